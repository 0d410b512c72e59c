/*
 * Loads the generated effect scenes and checks that the emitters in them match the control CRCs
 * their owners define. For the damage explosion, the cloud and each kind of debris piece, it walks
 * the scene tree, gathers CRCs and controllers into sets and compares those with the expected
 * ones. The content volume has to be mounted before any of the effects is created.
 */
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/nodes/FcVelocityNode.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The control CRCs of every controlled emitter under node, with the
// controller each was given.
void Collect(FiSceneNode* node, std::set<u32>& crcs, std::set<FiEmitterController*>& controllers)
{
    // Sets drop duplicates, so the tests see which kinds of emitter exist, not how many of each.
    // An emitter that was given no controller adds a null entry and so fails the comparison.
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        if (auto* e = CastObject<FcControlledParticleEmitterItem>(item)) {
            crcs.insert(e->GetControlCrc());
            controllers.insert(e->GetController());
        }
    }
    for (FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        Collect(child, crcs, controllers);
    }
}

} // namespace

// The generated scenes load, and each of their emitters is one the effect
// that owns the scene drives.
TEST(ExplosionContent, EveryEmitterIsOneTheEffectKnows)
{
    ScopedContentVolume content(GeneratedContentFolder());
    using Effect = qcDamageIncrementExplosionEffect;

    Effect* mini = Effect::Create();
    mini->Load();
    ASSERT_NE(mini->scene, nullptr);
    std::set<u32> crcs;
    std::set<FiEmitterController*> controllers;
    Collect(mini->scene, crcs, controllers);
    EXPECT_EQ(crcs, (std::set<u32>{Effect::kFlameCrc, Effect::kSmokeCrc, Effect::kPaintFlakesCrc,
                                   Effect::kBlackFlakesCrc, Effect::kSparksCrc, Effect::kClodsCrc}));
    // A set of exactly one element means that every emitter found answers to this effect and to
    // nothing else.
    EXPECT_EQ(controllers, (std::set<FiEmitterController*>{mini}));
    mini->Destroy();

    qcExplosionCloud* cloud = qcExplosionCloud::Create();
    crcs.clear();
    controllers.clear();
    Collect(cloud->node, crcs, controllers);
    // Equality works both ways: an unknown CRC in the scene fails, and so does a CRC whose emitter
    // is absent.
    EXPECT_EQ(crcs, (std::set<u32>{qcExplosionCloud::kFlameCrc, qcExplosionCloud::kSmokeCrc,
                                   qcExplosionCloud::kThirdCrc, qcExplosionCloud::kFlakesCrc}));
    EXPECT_EQ(controllers, (std::set<FiEmitterController*>{cloud}));
    cloud->Destroy();

    qcDebrisProxy::CreatePool(nullptr);
    for (u32 kind = 0; kind < qcDebrisProxy::kKinds; ++kind) {
        SCOPED_TRACE(kind);
        // Pieces are not handed back between kinds; DestroyPool at the end takes them all.
        qcDebrisProxy* piece = qcDebrisProxy::Acquire(kind);
        ASSERT_NE(piece, nullptr);
        crcs.clear();
        controllers.clear();
        Collect(piece->p_avatar, crcs, controllers);
        EXPECT_EQ(crcs, (std::set<u32>{qcDebrisProxy::kSmokeCrc, qcDebrisProxy::kFireCrc, qcDebrisProxy::kFlakesCrc}));
        EXPECT_EQ(controllers, (std::set<FiEmitterController*>{piece}));
    }
    qcDebrisProxy::DestroyPool();
}
