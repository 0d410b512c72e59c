/*
 * Registers the billboard fields for reflection and lists the curves that the base class fits to
 * the age limit.
 */
#include "graphics/particles/FsBillboardSettings.h"

#include "graphics/particles/ParticleModule.h"
#include "graphics/textures/FcTextureMatrix.h"

FC_DEFINE_CLASS(FsBillboardSettings, FiObject, FParticle)
{
    FC_FIELD(p_texture_matrix);
    FC_FIELD(additive);
    FC_FIELD(use_random_frame);
    FC_FIELD(use_cycling_frame);
    FC_FIELD(rotation_speed);
    FC_FIELD(alternate_spin);
    FC_FIELD(alpha);
    FC_FIELD(width);
    FC_FIELD(height);
    FC_FIELD(red);
    FC_FIELD(green);
    FC_FIELD(blue);
}

u32 FsBillboardSettings::GetCurves(FcCurve** curves)
{
    curves[0] = &alpha;
    curves[1] = &width;
    curves[2] = &height;
    curves[3] = &red;
    curves[4] = &green;
    curves[5] = &blue;
    // Six fills the caller's array of kMaxCurves pointers; another curve needs that constant
    // raised first.
    return 6;
}
