/*
 * Checks what the proxy base class does by itself, using a stub subclass whose overrides return
 * null, its own members or nothing. The first two tests delete heap proxies to watch teardown: the
 * avatar goes with its proxy, and a linked proxy also leaves its track and scene. The others use
 * proxies on the stack to check track, name and avatar placement. Each test builds its own
 * objects, so they can run in any order.
 */
#include "blades/qiProxy.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>

namespace {

// The least proxy: the base's behaviour with the derived operations empty.
class TestProxy : public qiProxy {
public:
    explicit TestProxy(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~TestProxy() override
    {
        if (m_destroyed != nullptr) {
            *m_destroyed = true;
        }
    }
    FiObject* Clone() const override { return nullptr; }
    void Update(const float*) override {}
    const qsCameraContext* GetCameraContext() const override { return nullptr; }
    const FcVector* GetVelocity() const override { return &m_zero; }
    const FcVector* GetPosition() const override { return &m_zero; }
    const FcQuaternion* GetOrientation() const override { return &m_identity; }
    qsAISegmentCursor* GetTrackPosition() override { return &m_cursor; }
    void UpdateHover() override {}
    qiCameraItem* FindCamera(const FcString&, FiClass*, qiProxy*) override { return nullptr; }

private:
    // Borrowed from the test, which must keep the bool alive until the proxy is gone; null when
    // nobody watches.
    bool* m_destroyed;
    FcVector m_zero;
    FcQuaternion m_identity;
    qsAISegmentCursor m_cursor;
};

} // namespace

TEST(ProxyBase, DestroyingADetachedProxyDestroysItsAvatar)
{
    // A proxy never added to a track, with an unparented avatar: nothing to
    // unlink, the avatar still goes (the sanitizer build sees any leak).
    auto* proxy = new (std::nothrow) TestProxy();
    proxy->p_avatar = FcSceneNode::Create();
    ASSERT_NE(proxy->p_avatar, nullptr);
    delete proxy;
}

TEST(ProxyBase, DestroyingALinkedProxyLeavesTheTrackAndUnlinksTheAvatar)
{
    qcClientTrack* track = qcClientTrack::Create();
    ASSERT_NE(track, nullptr);
    track->p_scene = FcSceneNode::Create();
    bool destroyed = false;
    auto* proxy = new (std::nothrow) TestProxy(&destroyed);
    proxy->p_avatar = FcVelocityNode::Create();
    // Scene and avatar are both set by now, since the checks below expect this one call to set the
    // back pointer and hang the avatar under the scene.
    track->AddProxy(proxy);
    ASSERT_EQ(track->proxies.count, 1u);
    EXPECT_EQ(proxy->p_track, track);
    EXPECT_EQ(track->p_scene->p_first_child, proxy->p_avatar);

    // The track must still exist here, as the proxy takes itself off it while being destroyed.
    delete proxy;
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(track->proxies.count, 0u);
    EXPECT_EQ(track->p_scene->p_first_child, nullptr);
    track->Destroy();
}

TEST(ProxyBase, SetTrackWithoutACommonTrackLeavesNoSegment)
{
    TestProxy proxy;
    proxy.SetTrack(nullptr);
    EXPECT_EQ(proxy.p_track, nullptr);
    EXPECT_EQ(proxy.segment, nullptr);
}

TEST(ProxyBase, SetNameWithItsOwnNameKeepsIt)
{
    TestProxy proxy;
    proxy.SetName(FcString("blade_3"));
    // If the argument refers to the proxy's own string, clearing that string before copying would
    // lose the name.
    proxy.SetName(proxy.GetName());
    EXPECT_TRUE(proxy.GetName() == "blade_3");
}

TEST(ProxyBase, PlaceAvatarWritesPoseAndVelocity)
{
    TestProxy proxy;
    auto* avatar = FcVelocityNode::Create();
    proxy.p_avatar = avatar;
    // 90 degrees about y: w = cos 45, y = sin 45.
    const float h = std::sqrt(0.5f);
    proxy.PlaceAvatar(FcQuaternion{h, 0.0f, h, 0.0f}, FcVector{1.0f, 2.0f, 3.0f}, FcVector{4.0f, 5.0f, 6.0f});

    const FcTransform& t = *avatar->GetTransform();
    EXPECT_EQ(t.translation, (FcVector{1.0f, 2.0f, 3.0f}));
    // With h * h = 0.5, the x and z diagonals are 1 - 2 * 0.5 = 0 and the off-diagonal terms 2 *
    // 0.5 = 1. Rows are the turned axes: local z, the last row, points along +x.
    const float expected[3][3] = {{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    const float got[3][3] = {{t.rotation.m00, t.rotation.m01, t.rotation.m02},
                             {t.rotation.m10, t.rotation.m11, t.rotation.m12},
                             {t.rotation.m20, t.rotation.m21, t.rotation.m22}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The root of 0.5 is rounded, so the products may miss 0 and 1 slightly; translation
            // and velocity are compared exactly.
            EXPECT_NEAR(got[r][c], expected[r][c], 1e-6f) << "row " << r << " column " << c;
        }
    }
    EXPECT_EQ(avatar->velocity, (FcVector{4.0f, 5.0f, 6.0f}));
}

TEST(ProxyBase, PlaceAvatarWithoutAvatarDoesNothing)
{
    TestProxy proxy;
    proxy.PlaceAvatar(FcQuaternion{}, FcVector{1.0f, 0.0f, 0.0f}, FcVector{});
    EXPECT_EQ(proxy.p_avatar, nullptr);
}
