/*
 * Describes the trail settings' fields and hands out their five curves, the colour ones first and
 * the width last.
 */
#include "graphics/particles/FsTrailSettings.h"

#include "graphics/particles/ParticleModule.h"
#include "graphics/textures/FcTextureMatrix.h"

FC_DEFINE_CLASS(FsTrailSettings, FiObject, FParticle)
{
    FC_FIELD(p_texture_matrix);
    FC_FIELD(additive);
    FC_FIELD(use_random_frame);
    FC_FIELD(use_cycling_frame);
    FC_FIELD(alpha);
    FC_FIELD(red);
    FC_FIELD(green);
    FC_FIELD(blue);
    FC_FIELD(scale);
}

u32 FsTrailSettings::GetCurves(FcCurve** curves)
{
    // These are addresses of members, valid only while this object lives.
    curves[0] = &alpha;
    curves[1] = &red;
    curves[2] = &green;
    curves[3] = &blue;
    curves[4] = &scale;
    return 5;
}
