/*
 * Keeps one set of timing values for mini explosions and describes its fields to the class system.
 * Each instance built by the default constructor enters itself in the module registry's live
 * objects and leaves them on destruction. Shared hands out a single instance, which the
 * initialiser at the end of the code forces into being.
 */
#include "track/effects/qcMiniExplosionConstants.h"

#include "core/object/FcModuleRegistry.h"

FC_DEFINE_CLASS(qcMiniExplosionConstants, FiObject, GetGameModule)
{
    FC_FIELD(fire_start);
    FC_FIELD(fire_end);
    FC_FIELD(smoke1_start);
    FC_FIELD(smoke1_end);
    FC_FIELD(paint_cornflakes_start);
    FC_FIELD(paint_cornflakes_end);
    FC_FIELD(black_cornflakes_start);
    FC_FIELD(black_cornflakes_end);
    FC_FIELD(emission_speed_drop_velocity);
    FC_FIELD(min_emission);
    FC_FIELD(smoke_emission_rate);
    FC_FIELD(sparks_start);
    FC_FIELD(sparks_end);
    FC_FIELD(sparks_burst_max);
    FC_FIELD(sparks_burst_min);
    FC_FIELD(sparks_burst_max_interval);
    FC_FIELD(clods_start);
    FC_FIELD(clods_end);
}

qcMiniExplosionConstants::qcMiniExplosionConstants()
{
    // The curve spans the smoke window as it stands now.
    smoke_emission_rate.Set(100.0f, 100.0f, 100.0f, 1.0f, smoke1_start, smoke1_end);
    FcModuleRegistry::Instance()->AddLiveObject(this);
}

qcMiniExplosionConstants::~qcMiniExplosionConstants()
{
    FcModuleRegistry::Instance()->RemoveLiveObject(this);
}

qcMiniExplosionConstants* qcMiniExplosionConstants::Shared()
{
    // Never destroyed: effects may still ask it while the program exits.
    static qcMiniExplosionConstants* const s_shared = Create();
    return s_shared;
}

namespace {
// The static inside Shared is made by whichever call comes first, so another static initialiser
// may ask for the instance before this line has run.
[[maybe_unused]] qcMiniExplosionConstants* const s_sharedAtStart = qcMiniExplosionConstants::Shared();
} // namespace
