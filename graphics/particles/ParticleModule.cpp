/*
 * Defines the FParticle module that the particle settings classes name.
 */
#include "graphics/particles/ParticleModule.h"

#include "core/object/FcModule.h"

FC_DEFINE_MODULE(FParticle, "FParticle")
