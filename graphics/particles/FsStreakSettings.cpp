/*
 * Describes the streak settings' fields and hands their five curves to the base class's code.
 */
#include "graphics/particles/FsStreakSettings.h"

#include "graphics/particles/ParticleModule.h"
#include "graphics/textures/FcTextureMatrix.h"

FC_DEFINE_CLASS(FsStreakSettings, FiObject, FParticle)
{
    FC_FIELD(p_texture_matrix);
    FC_FIELD(use_random_frame);
    FC_FIELD(use_cycling_frame);
    FC_FIELD(size);
    FC_FIELD(alpha);
    FC_FIELD(red);
    FC_FIELD(green);
    FC_FIELD(blue);
}

// The pointers lead into this object, and the array needs room for five.
u32 FsStreakSettings::GetCurves(FcCurve** curves)
{
    curves[0] = &size;
    curves[1] = &alpha;
    curves[2] = &red;
    curves[3] = &green;
    curves[4] = &blue;
    return 5;
}
