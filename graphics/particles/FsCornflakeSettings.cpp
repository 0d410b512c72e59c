/*
 * Registers the cornflake fields for reflection and lists the curves for age fitting.
 */
#include "graphics/particles/FsCornflakeSettings.h"

#include "graphics/particles/ParticleModule.h"
#include "graphics/textures/FcTextureMatrix.h"

FC_DEFINE_CLASS(FsCornflakeSettings, FiObject, FParticle)
{
    FC_FIELD(p_texture_matrix);
    FC_FIELD(colour);
    FC_FIELD(additive);
    FC_FIELD(use_random_frame);
    FC_FIELD(use_cycling_frame);
    FC_FIELD(rotation_speed);
    FC_FIELD(alpha);
    FC_FIELD(scale);
}

u32 FsCornflakeSettings::GetCurves(FcCurve** curves)
{
    curves[0] = &alpha;
    curves[1] = &scale;
    // The caller reads this many entries, so the count must match the slots filled.
    return 2;
}
