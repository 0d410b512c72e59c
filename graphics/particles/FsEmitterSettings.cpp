/*
 * Lists the emitter settings that the FParticle class description exposes as fields; whether an
 * emitter bursts is derived from age_limit, so it has no entry.
 */
#include "graphics/particles/FsEmitterSettings.h"

#include "graphics/particles/ParticleModule.h"

FC_DEFINE_CLASS(FsEmitterSettings, FiObject, FParticle)
{
    FC_FIELD(age_limit);
    FC_FIELD(age_variance);
    FC_FIELD(emission_rate);
    FC_FIELD(fixed_count);
    FC_FIELD(direction_cone_angle);
    FC_FIELD(speed_initial);
    FC_FIELD(speed_variance);
    FC_FIELD(use_velocity);
    FC_FIELD(force);
    FC_FIELD(drag);
    FC_FIELD(size_variance);
    FC_FIELD(mass_initial);
    FC_FIELD(mass_variance);
}
