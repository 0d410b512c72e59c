/*
 * Lists a particle field's four kind switches, its force and its turn rate as reflected fields.
 */
#include "graphics/particles/FsFieldSettings.h"

#include "graphics/particles/ParticleModule.h"

FC_DEFINE_CLASS(FsFieldSettings, FiObject, FParticle)
{
    FC_FIELD(type_force);
    FC_FIELD(type_vortex);
    FC_FIELD(type_containment);
    FC_FIELD(type_exclusion);
    FC_FIELD(force);
    FC_FIELD(angular_velocity);
}
