/*
 * Drives the pooled explosion cloud by hand through Acquire, Start, Update and Finish, and checks
 * its sound cue, which cloud is handed out when the pool is busy, the time windows of its emitters
 * and its lifetime. The fixture installs a counting sound device and a viewer lookup, makes the
 * pool and gives each test a scene to start clouds under. Cue results reach the tests through the
 * list of sounds the device was asked to play. The last test runs without the fixture, so it sets
 * up no device.
 */
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "services/sound/FiSoundDevice.h"
#include "track/effects/qcExplosionCloud.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A sound device that knows one cue and counts its plays.
class tCountingSoundDevice final : public FiSoundDevice {
public:
    // Differs from 0, which GetCue() gives when no device is installed, so a cue that was found
    // can be told from none.
    static constexpr u32 kCue = 7;
    FiObject* Clone() const override { return nullptr; }
    void Destroy() override {}
    bool Init(void*, const void*) override { return true; }
    void Shutdown() override {}
    bool Deactivate() override { return true; }
    bool Activate() override { return true; }
    bool Update() override { return true; }
    // Answers only for this exact bank and sound name, so a cue equal to kCue shows that the cloud
    // asked for precisely this pair.
    u32 FindSound(const FcString& bank, const FcString& sound) override
    {
        return bank == FcString("audio/effects") && sound == FcString("blade_explosion") ? kCue : kNoSound;
    }
    bool LoadBank(const FcString&) override { return true; }
    void UnloadBank(const FcString&) override {}
    // Only flat plays are recorded; the 3D calls are swallowed, so a cue sent through one of them
    // would count as not played.
    void PlaySound(u32 sound) override { played.push_back(sound); }
    FiFixedSound* CreateFixedSound(u32) override { return nullptr; }
    void Play3DSound(u32, const FcVector&) override {}
    Fi3DSound* Create3DSound(u32, const FcVector&, const FcVector&) override { return nullptr; }
    void Play3DSoundFar(u32, const FcVector&) override {}
    FiListener* CreateListener() override { return nullptr; }
    float GetVolume(u32) override { return 1.0f; }
    void SetVolume(u32, float) override {}
    void StopAllSounds() override {}
    void Pause() override {}
    void Resume() override {}
    const FcVector* GetListenerPosition(u32) override { return &zero; }
    const FcVector* GetListenerVelocity(u32) override { return &zero; }
    const FcMatrix3x3* GetListenerOrientation(u32) override { return &identity; }
    void Reserved(u32, u32, u32, u32) override {}
    u32 GetActive3DSoundCount() override { return 0; }
    u32 GetListenerCount() override { return 1; }

    std::vector<u32> played;
    FcVector zero;
    FcMatrix3x3 identity;
};

// Shared by the whole file because the lookup is a plain function pointer and can't carry fixture
// state; SetUp puts it back to the origin.
FcVector s_viewer;
bool TestViewer(FcVector& out)
{
    out = s_viewer;
    return true;
}
bool NoViewer(FcVector&)
{
    return false;
}

// A pool over a counting sound device, a track scene, and a viewer at the
// origin; everything is put back afterwards.
class ExplosionCloud : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device goes in before the pool is made: the cue test expects GetCue() to give kCue
        // straight after SetUp.
        SetSoundDevice(&sound);
        qcExplosionCloud::SetViewerLookup(&TestViewer);
        s_viewer = FcVector{};
        qcExplosionCloud::CreatePool();
        track_scene = FcSceneNode::Create();
    }
    void TearDown() override
    {
        // The pool goes before the scene: a test may end with a cloud still running, its node
        // linked under track_scene.
        qcExplosionCloud::DestroyPool();
        track_scene->Destroy();
        qcExplosionCloud::SetViewerLookup(nullptr);
        SetSoundDevice(nullptr);
    }

    tCountingSoundDevice sound;
    FcSceneNode* track_scene = nullptr;
};

} // namespace

TEST_F(ExplosionCloud, CueWithin750OfTheViewer)
{
    ASSERT_EQ(qcExplosionCloud::GetCue(), tCountingSoundDevice::kCue);
    // The limit is inclusive: 750 plays and 751 does not. Without a known viewer nothing plays,
    // even at 10.
    struct Case {
        float distance;
        bool (*viewer)(FcVector&);
        size_t plays;
    } cases[] = {{749.0f, &TestViewer, 1}, {750.0f, &TestViewer, 1}, {751.0f, &TestViewer, 0},
                 {10.0f, &NoViewer, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        sound.played.clear();
        qcExplosionCloud::SetViewerLookup(c.viewer);
        qcExplosionCloud* cloud = qcExplosionCloud::Acquire();
        cloud->Start(FcVector{0.0f, 0.0f, c.distance}, FcVector{}, track_scene);
        // The cue is decided at the first step only: a viewer that comes
        // closer later never hears this start.
        cloud->Update(0.0f);  // paused: nothing
        cloud->Update(0.02f);
        // Puts the viewer right on the cloud for the second step. The 751 case must stay at no
        // plays, and the 749 and 750 cases must not play a second time.
        s_viewer = FcVector{0.0f, 0.0f, c.distance};
        cloud->Update(0.02f);
        // Back to the origin, since the next case's distance is measured from there.
        s_viewer = FcVector{};
        EXPECT_EQ(sound.played.size(), c.plays);
        cloud->Finish();
    }
}

TEST_F(ExplosionCloud, FourthQuickExplosionTakesTheCloudTheThirdStarted)
{
    qcExplosionCloud* started[3];
    for (int i = 0; i < 3; ++i) {
        started[i] = qcExplosionCloud::Acquire();
        ASSERT_FALSE(started[i]->IsRunning());
        started[i]->Start(FcVector{float(i), 0.0f, 0.0f}, FcVector{}, track_scene);
        // Every pool entry is stepped, started or not, so the clouds end up with different ages:
        // 0.3 s for the first, 0.2 s for the second and 0.1 s for the third.
        for (qcExplosionCloud* c : {qcExplosionCloud::GetPoolEntry(0), qcExplosionCloud::GetPoolEntry(1),
                                    qcExplosionCloud::GetPoolEntry(2)}) {
            c->Update(0.1f);
        }
    }
    qcExplosionCloud* fourth = qcExplosionCloud::Acquire();
    // With all three running, the one with the least time behind it is taken, here 0.1 s, and the
    // two older ones play on.
    EXPECT_EQ(fourth, started[2]);
    // Acquire itself has already stopped the cloud; the caller gets it idle and has to call Start.
    EXPECT_FALSE(fourth->IsRunning());
    fourth->Start(FcVector{9.0f, 0.0f, 0.0f}, FcVector{}, track_scene);
    EXPECT_EQ(fourth->elapsed, 0.0f);
    EXPECT_EQ(fourth->node->transform.translation.x, 9.0f);
    EXPECT_TRUE(started[0]->IsRunning());
    EXPECT_TRUE(started[1]->IsRunning());
    // Three steps of 0.1 don't add up exactly in binary, hence the tolerant comparison; the reset
    // to 0 above is exact.
    EXPECT_FLOAT_EQ(started[0]->elapsed, 0.3f);

    qcExplosionCloud::DetachAll();
    for (qcExplosionCloud* c : started) {
        EXPECT_FALSE(c->IsRunning());
    }
    qcExplosionCloud::DetachAll();  // nothing running: nothing changes
    // Stopping a cloud also unlinks its node, so the scene is left without children.
    EXPECT_EQ(track_scene->p_first_child, nullptr);
}

TEST_F(ExplosionCloud, EmitterWindowsAndFlakeRate)
{
    qcExplosionCloud* cloud = qcExplosionCloud::Acquire();
    // A hand-built emitter is enough here: IsActive takes the CRC as an argument, so one item can
    // stand for each kind in turn.
    FcControlledParticleEmitterItem* item = FcControlledParticleEmitterItem::Create();
    item->p_emitter = FcEmitter::Create();
    item->p_emitter->p_settings = FsEmitterSettings::Create();
    FiSceneNode::AddItem(cloud->node, item);
    // Window ends are inclusive: flame is on at 0.5 and off at 0.51, flakes on at 0.1 and at 1.3
    // but off at 1.31. Flakes also change rate inside their window, 1500 up to 0.17 and 120 from
    // 0.18. A CRC the cloud doesn't know is inactive.
    struct Case {
        u32 crc;
        float t;
        bool active;
        float rate;  // the flakes' rate afterwards, 0 when not checked
    } cases[] = {
        {qcExplosionCloud::kFlameCrc, 0.0f, true, 0},   {qcExplosionCloud::kFlameCrc, 0.5f, true, 0},
        {qcExplosionCloud::kFlameCrc, 0.51f, false, 0}, {qcExplosionCloud::kSmokeCrc, 0.04f, false, 0},
        {qcExplosionCloud::kSmokeCrc, 0.2f, true, 0},   {qcExplosionCloud::kThirdCrc, 0.18f, true, 0},
        {qcExplosionCloud::kThirdCrc, 0.39f, false, 0}, {qcExplosionCloud::kFlakesCrc, 0.09f, false, 0},
        {qcExplosionCloud::kFlakesCrc, 0.1f, true, 1500.0f}, {qcExplosionCloud::kFlakesCrc, 0.17f, true, 1500.0f},
        {qcExplosionCloud::kFlakesCrc, 0.18f, true, 120.0f}, {qcExplosionCloud::kFlakesCrc, 1.3f, true, 120.0f},
        {qcExplosionCloud::kFlakesCrc, 1.31f, false, 0}, {0xDEADBEEFu, 0.2f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.crc << std::dec << " at " << c.t);
        // Set directly, without Start or Update, so that each case tests one moment regardless of
        // the order of the rows.
        cloud->elapsed = c.t;
        EXPECT_EQ(cloud->IsActive(c.crc, item), c.active);
        // IsActive does more than answer: for the flakes it writes the rate into the emitter's own
        // settings.
        if (c.rate != 0.0f) {
            EXPECT_EQ(item->p_emitter->p_settings->emission_rate, c.rate);
        }
    }

    // The first frame after a start clears what the emitter held.
    cloud->Start(FcVector{}, FcVector{}, track_scene);
    item->p_emitter->live_count = 5;
    cloud->IsActive(qcExplosionCloud::kFlameCrc, item);
    EXPECT_EQ(item->p_emitter->live_count, 0u);
    // The mark stays up until the next Update, so other emitters asked in the same frame can be
    // cleared too. After that Update the count of 5 survives.
    EXPECT_EQ(cloud->first_use, 2);
    cloud->Update(0.02f);
    EXPECT_EQ(cloud->first_use, 0);
    item->p_emitter->live_count = 5;
    cloud->IsActive(qcExplosionCloud::kFlameCrc, item);
    EXPECT_EQ(item->p_emitter->live_count, 5u);
    // The count was written by hand with no particles behind it, so it returns to zero before the
    // emitter is torn down.
    item->p_emitter->live_count = 0;
}

TEST_F(ExplosionCloud, RunsItsLifetimeThenFinishes)
{
    qcExplosionCloud* cloud = qcExplosionCloud::Acquire();
    cloud->Start(FcVector{}, FcVector{1.0f, 2.0f, 3.0f}, track_scene);
    EXPECT_EQ(cloud->node->velocity.z, 3.0f);
    EXPECT_EQ(track_scene->p_first_child, cloud->node);
    int frames = 0;
    // The cap of 1000 makes a cloud that never finishes fail the frame count below instead of
    // hanging the run.
    while (cloud->IsRunning() && frames < 1000) {
        cloud->Update(0.25f);  // exact in binary: 40 steps reach 10.0
        ++frames;
    }
    EXPECT_EQ(frames, 41);  // finished at the first step past 10 s
    cloud->Update(0.25f);   // a finished cloud stays as it is
    EXPECT_EQ(cloud->elapsed, 10.25f);
}

TEST(ExplosionCloudPool, WithoutPoolOrDeviceNothingBreaks)
{
    // Must be harmless with no pool there, as must Acquire and DetachAll below.
    qcExplosionCloud::DestroyPool();
    EXPECT_EQ(qcExplosionCloud::Acquire(), nullptr);
    qcExplosionCloud::DetachAll();
    qcExplosionCloud::CreatePool();
    EXPECT_EQ(qcExplosionCloud::GetCue(), 0u);
    EXPECT_NE(qcExplosionCloud::Acquire(), nullptr);
    auto* copy = CastObject<qcExplosionCloud>(qcExplosionCloud::GetPoolEntry(0)->Clone());
    ASSERT_NE(copy, nullptr);
    // The copy doesn't share the entry's scene node, so it can be destroyed on its own while the
    // pool entry keeps its node.
    EXPECT_EQ(copy->node, nullptr);
    copy->Destroy();
    qcExplosionCloud::DestroyPool();
}
