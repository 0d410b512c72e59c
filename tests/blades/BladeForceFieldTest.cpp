// The blade proxy's force field flash: started by the frame's force field
// contacts at their mean place, stepped by the proxy's update, restarted by
// a later contact, and stopped with the proxy's other effects.
#include "blades/BladeEventLinks.h"
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/effects/qcForceField.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct sContact {
    u8 type;
    FcVector offset;
    FcVector normal;
};

// One frame of a script: its contact (if any), then optionally the client's stop of
// all blade effects.
struct sFrame {
    std::vector<sContact> contacts;
    bool stop = false;
};

class BladeForceField : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProxySessionView() = sProxySessionView{};
        ProxyEventLinks() = sProxyEventLinks{};
        track = qcClientTrack::Create();
        track->p_scene = FcSceneNode::Create();
        blade = qcBladeProxy::Create();
        blade->prediction = false;
        blade->p_track = track;
    }
    void TearDown() override
    {
        blade->Destroy();
        track->Destroy();
        ProxyEventLinks() = sProxyEventLinks{};
        ProxySessionView() = sProxySessionView{};
    }

    void Run(const sFrame& f, float dt)
    {
        qsBladeCollisionStateContainer& block = blade->display_state.collisions;
        // A blade state carries at most one contact.
        ASSERT_LE(f.contacts.size(), size_t{qsBladeCollisionStateContainer::kCapacity});
        block.count = static_cast<u32>(f.contacts.size());
        for (size_t i = 0; i < f.contacts.size(); ++i) {
            qsBladeCollisionState c;
            c.type = f.contacts[i].type;
            c.delta = f.contacts[i].offset;
            c.normal = f.contacts[i].normal;
            c.velocity = {-40.0f, 0, 0};
            block.collisions[i] = c;
        }
        const float frame[2] = {dt, 1.0f / dt};
        blade->Update(frame);
        block.count = 0;
        if (f.stop) {
            blade->StopEffects();
        }
    }

    qcClientTrack* track = nullptr;
    qcBladeProxy* blade = nullptr;
};

u32 ChildCount(const FiSceneNode* node)
{
    u32 n = 0;
    for (const FiSceneNode* c = node->p_first_child; c != nullptr; c = c->p_next_sibling) {
        ++n;
    }
    return n;
}

} // namespace

TEST_F(BladeForceField, ContactsStartRestartAndStopOneFlash)
{
    const FcVector at{100.0f, 5.0f, -20.0f};
    const sContact wallRight{0, {1, 0, 0}, {1, 0, 0}};
    const sContact fieldRight{3, {1, 0, 0}, {1, 0, 0}};
    const sContact fieldLeft{3, {-3, 0, 0}, {0, 0, 1}};
    const sContact fieldAhead{3, {0, 0, 4}, {0, 0, -1}};
    const sContact fieldSlanted{3, {0, 2, 0}, {3, 0, 4}};
    const sContact water{1, {0, 0, 0}, {0, 1, 0}};
    const float dt = 0.0625f;  // exact steps: 0.3 s falls between the fourth and fifth
    struct Case {
        const char* name;
        std::vector<sFrame> frames;
        bool running;
        float elapsed;       // of a running flash
        FcVector position;   // of a running flash, relative to the blade
        FcVector direction;  // the node's third rotation row
    } cases[] = {
        // Stepped in the frame that starts it.
        {"one field contact", {{{fieldRight}}}, true, dt, {1, 0, 0}, {1, 0, 0}},
        {"a wall scrape", {{{wallRight}}}, false, 0, {}, {}},
        {"water", {{{water}}}, false, 0, {}, {}},
        // The flash faces the unit contact normal.
        {"a slanted field contact", {{{fieldSlanted}}}, true, dt, {0, 2, 0}, {0.6f, 0, 0.8f}},
        // A later contact while it runs restarts it at the new place.
        {"restarted while running", {{{fieldRight}}, {}, {{fieldAhead}}}, true, dt, {0, 0, 4}, {0, 0, -1}},
        // Past 0.3 s after the trigger: the fifth step takes it there.
        {"runs out", {{{fieldRight}}, {}, {}, {}, {}}, false, 0, {}, {}},
        {"still running after four steps", {{{fieldRight}}, {}, {}, {}}, true, 4 * dt, {1, 0, 0}, {1, 0, 0}},
        {"a new contact after it ran out", {{{fieldRight}}, {}, {}, {}, {}, {{fieldLeft}}}, true, dt, {-3, 0, 0},
         {0, 0, 1}},
        {"stopped with the blade's effects", {{{fieldRight}}, {{}, true}}, false, 0, {}, {}},
        {"stopped in the frame it started", {{{{fieldRight}}, true}}, false, 0, {}, {}},
    };
    ASSERT_NE(blade->force_field, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        blade->StopEffects();
        blade->display_state.position = at;
        for (const sFrame& f : c.frames) {
            Run(f, dt);
        }
        const qcForceField* flash = blade->force_field;
        ASSERT_EQ(flash->IsRunning(), c.running);
        // Never more than the one flash under the track's scene.
        EXPECT_EQ(ChildCount(track->p_scene), c.running ? 1u : 0u);
        if (!c.running) {
            continue;
        }
        EXPECT_EQ(flash->node->p_parent, track->p_scene);
        EXPECT_EQ(track->p_scene->p_first_child, flash->node);
        EXPECT_NEAR(flash->elapsed, c.elapsed, 1e-5f);
        const FcTransform& t = flash->node->transform;
        EXPECT_FLOAT_EQ(t.translation.x, at.x + c.position.x);
        EXPECT_FLOAT_EQ(t.translation.y, at.y + c.position.y);
        EXPECT_FLOAT_EQ(t.translation.z, at.z + c.position.z);
        EXPECT_FLOAT_EQ(t.rotation.m20, c.direction.x);
        EXPECT_FLOAT_EQ(t.rotation.m21, c.direction.y);
        EXPECT_FLOAT_EQ(t.rotation.m22, c.direction.z);
    }
}

// Without a track scene to hang it under the flash does not start, and the
// contact's other effects still happen.
TEST_F(BladeForceField, NoTrackSceneNoFlash)
{
    track->p_scene->Destroy();
    track->p_scene = nullptr;
    Run({{{3, {1, 0, 0}, {1, 0, 0}}}}, 0.05f);
    EXPECT_FALSE(blade->force_field->IsRunning());
    EXPECT_EQ(blade->force_field_contacts, 1u);
    EXPECT_TRUE(blade->IsActive(qcBladeProxy::kRightSparksCrc, nullptr));
}

// A blade destroyed mid-flash takes its flash out of the track's scene.
TEST_F(BladeForceField, DestroyingTheBladeUnlinksItsFlash)
{
    Run({{{3, {1, 0, 0}, {1, 0, 0}}}}, 0.05f);
    ASSERT_EQ(ChildCount(track->p_scene), 1u);
    blade->Destroy();
    blade = qcBladeProxy::Create();
    EXPECT_EQ(ChildCount(track->p_scene), 0u);
}
