// 3D sounds and listeners: approximate distances, the voices of the nearest
// 32, placement in the listener's frame, the speed-dependent levels.
#include "services/sound/Fi3DSound.h"
#include "services/sound/FiListener.h"
#include "services/sound/fc3DSoundXbox.h"
#include "services/sound/fcListenerXbox.h"
#include "tests/services/SoundTestSupport.h"

#include <vector>

namespace {

struct sDistanceCase {
    FcVector at;
    float distance;
};

// The sounds placed on the x axis at the given distances from the origin.
class VoiceTest : public SoundTest {
protected:
    // Tests that do not call Set on this listener count on it standing at the origin with the axes
    // of the world, so a sound at x = 5 is 5 units away.
    void SetUp() override
    {
        SoundTest::SetUp();
        ASSERT_TRUE(m_device->LoadBank("audio/test"));
        m_listener = m_device->CreateListener();
    }
    void TearDown() override
    {
        // A sound that has ended leaves the active list but is not destroyed, so the ones made by
        // Add are destroyed here whether they still play or not. Fire-and-forget sounds must not
        // be in m_sounds: they destroy themselves and would be destroyed twice.
        for (Fi3DSound* sound : m_sounds) {
            sound->Destroy();
        }
        if (m_listener != nullptr) {
            m_listener->Destroy();
        }
        SoundTest::TearDown();
    }
    // The looping flag set here belongs to the sound and is separate from that of the cue. It
    // decides whether a sound without a voice waits or ends. Voices are handed out in Update, so
    // tests call that before they look at the voice.
    fc3DSoundXbox* Add(const char* cue, const FcVector& at, bool looping)
    {
        Fi3DSound* sound = m_device->Create3DSound(Find("audio/test", cue), at, {});
        EXPECT_NE(sound, nullptr);
        sound->SetLooping(looping);
        sound->Play();
        m_sounds.push_back(sound);
        return static_cast<fc3DSoundXbox*>(sound);
    }
    // A voice of 0 means none. Sounds started by Play3DSound and Play3DSoundFar are not counted,
    // as they are not in m_sounds.
    u32 Voiced() const
    {
        u32 n = 0;
        for (Fi3DSound* sound : m_sounds) {
            n += static_cast<fc3DSoundXbox*>(sound)->voice != 0 ? 1 : 0;
        }
        return n;
    }
    // Where the voice of the sound was last placed.
    platform::AudioVector PlacedAt(const fc3DSoundXbox* sound)
    {
        const u32 source = Engine().GetVoiceSource(sound->voice);
        const platform::RecordingAudioOutput::sSource* s = Output().FindSource(source);
        // The place of -999 matches none of the expected coordinates, so a sound without a source
        // fails the comparison instead of dereferencing null.
        return s != nullptr ? s->position : platform::AudioVector{-999.0f, -999.0f, -999.0f};
    }

    FiListener* m_listener = nullptr;
    std::vector<Fi3DSound*> m_sounds;
};

} // namespace

// The largest component counts in full and the others by 11/32 and 1/4, so (1, 1, 1) gives 1 +
// 0.34375 + 0.25 = 1.59375. The two smaller ones are not sorted by size: (0, 3, 4) gives 4 + 3 *
// 0.34375 = 5.03125, but (3, 4, 0) gives 4 + 3 * 0.25 = 4.75. The true length of both is 5.
TEST(ApproximateDistanceTest, AbsoluteValuesAndOneMultiplyAddPair)
{
    const sDistanceCase cases[] = {
        {{3.0f, 4.0f, 0.0f}, 4.75f},    {{4.0f, 3.0f, 0.0f}, 4.75f},     {{0.0f, 3.0f, 4.0f}, 5.03125f},
        {{-3.0f, -4.0f, 0.0f}, 4.75f},  {{0.0f, 0.0f, 0.0f}, 0.0f},      {{1.0f, 1.0f, 1.0f}, 1.59375f},
        {{0.0f, 0.0f, -10.0f}, 10.0f},
    };
    for (const sDistanceCase& c : cases) {
        EXPECT_FLOAT_EQ(fcSoundDeviceXbox::ApproximateDistance(c.at, {}), c.distance)
            << c.at.x << " " << c.at.y << " " << c.at.z;
    }
}

TEST_F(VoiceTest, TheNearest32HoldVoicesAndALoopingSoundRegainsOne)
{
    std::vector<fc3DSoundXbox*> sounds;
    for (int i = 1; i <= 40; ++i) {
        sounds.push_back(Add("loop", {static_cast<float>(i), 0.0f, 0.0f}, true));
    }
    m_device->Update();
    EXPECT_EQ(Voiced(), 32u);
    EXPECT_EQ(Output().PlayingSources().size(), 32u);
    for (int i = 0; i < 40; ++i) {
        // The sound at index i is i + 1 units away, so indices 0 to 31 are the nearest 32.
        EXPECT_EQ(sounds[i]->voice != 0, i < 32) << "the sound " << i + 1 << " units away";
    }
    EXPECT_EQ(m_device->GetFreeVoices().count, 0u);

    // The nearest goes beyond the rest: the 33rd gains its voice.
    fc3DSoundXbox* thirtyThird = sounds[32];
    sounds[0]->SetPosition({100.0f, 0.0f, 0.0f});
    m_device->Update();
    EXPECT_NE(thirtyThird->voice, 0u);
    EXPECT_EQ(sounds[0]->voice, 0u);
    EXPECT_TRUE(sounds[0]->IsPlaying());
    EXPECT_EQ(Voiced(), 32u);

    // Back again: the 33rd loses it, stays active and waits.
    sounds[0]->SetPosition({1.0f, 0.0f, 0.0f});
    m_device->Update();
    EXPECT_EQ(thirtyThird->voice, 0u);
    EXPECT_EQ(thirtyThird->cue_instance, 0u);
    EXPECT_TRUE(thirtyThird->IsPlaying());
    EXPECT_EQ(m_device->GetActive3DSoundCount(), 40u);

    // And once more: it regains a voice and its cue starts from the start.
    const std::size_t starts = Output().LinesStartingWith("start").size();
    sounds[0]->SetPosition({100.0f, 0.0f, 0.0f});
    m_device->Update();
    EXPECT_NE(thirtyThird->voice, 0u);
    EXPECT_NE(thirtyThird->cue_instance, 0u);
    EXPECT_EQ(Output().LinesStartingWith("start").size(), starts + 1);
    EXPECT_EQ(Voiced(), 32u);
}

TEST_F(VoiceTest, ASoundThatDropsTo33rdStopsUnlessItLoops)
{
    std::vector<fc3DSoundXbox*> sounds;
    for (int i = 1; i <= 32; ++i) {
        sounds.push_back(Add("loop", {static_cast<float>(i), 0.0f, 0.0f}, true));
    }
    // At 31.5 it ranks between the sounds at 31 and 32 units, so it takes the 32nd voice and the
    // loop at 32 units goes without.
    fc3DSoundXbox* once = Add("beep", {31.5f, 0.0f, 0.0f}, false);
    m_device->Update();
    EXPECT_NE(once->voice, 0u);
    EXPECT_EQ(sounds[31]->voice, 0u);
    // A nearer sound arrives: the non-looping one is 33rd now.
    sounds.push_back(Add("loop", {0.5f, 0.0f, 0.0f}, true));
    m_device->Update();
    // The order is now 0.5, then 1 to 31, then 31.5. The sound ends for good instead of waiting,
    // and of 34 active sounds 33 remain.
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(once->voice, 0u);
    EXPECT_EQ(m_device->GetActive3DSoundCount(), 33u);
}

TEST_F(VoiceTest, ASoundAtItsMaximumDistanceGetsNoVoice)
{
    fc3DSoundXbox* edge = Add("loop", {0.0f, 0.0f, 0.0f}, true);
    edge->SetPosition({3.0f, 4.0f, 0.0f});
    // The limit itself is out of range: the approximate distance of (3, 4, 0) is 4.75, which gets
    // no voice at a maximum of 4.75 but does at 4.76. The true distance of 5 would fail both, so
    // this also shows which distance is compared.
    edge->SetMaxDistance(4.75f);
    fc3DSoundXbox* inside = Add("loop", {3.0f, 4.0f, 0.0f}, true);
    inside->SetMaxDistance(4.76f);
    m_device->Update();
    EXPECT_EQ(edge->voice, 0u);
    EXPECT_NE(inside->voice, 0u);
    EXPECT_TRUE(edge->IsPlaying());
}

// A sound 5 units behind is moved to z = 1, while one 10 units behind keeps its z of -10. Just z
// is replaced: the sound at (2, 3, -1) keeps its x and y.
TEST_F(VoiceTest, NearSoundsBehindTheListenerAreHeardJustInFront)
{
    fc3DSoundXbox* near = Add("loop", {0.0f, 0.0f, -5.0f}, true);
    fc3DSoundXbox* far = Add("loop", {0.0f, 0.0f, -10.0f}, true);
    fc3DSoundXbox* side = Add("loop", {2.0f, 3.0f, -1.0f}, true);
    m_device->Update();
    EXPECT_FLOAT_EQ(PlacedAt(near).z, 1.0f);
    EXPECT_FLOAT_EQ(PlacedAt(far).z, -10.0f);
    EXPECT_FLOAT_EQ(PlacedAt(side).x, 2.0f);
    EXPECT_FLOAT_EQ(PlacedAt(side).y, 3.0f);
    EXPECT_FLOAT_EQ(PlacedAt(side).z, 1.0f);
}

TEST_F(VoiceTest, PlacesAreInTheListenersFrame)
{
    // The listener at (10, 0, 0) looks along +x: its rows are its right
    // (0, 0, -1), up and ahead (1, 0, 0).
    FcMatrix3x3 turned;
    turned.m00 = 0.0f;
    turned.m02 = -1.0f;
    turned.m20 = 1.0f;
    turned.m22 = 0.0f;
    m_listener->Set({10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, turned);
    const FcMatrix3x3* stored = m_device->GetListenerOrientation(0);
    ASSERT_NE(stored, nullptr);
    // The device stores the matrix transposed: the -1 given in m02 is found in m20, and the 1
    // given in m20 in m02. Code that reads the stored orientation must not take its rows for the
    // listener's axes.
    EXPECT_EQ(stored->m02, 1.0f);
    EXPECT_EQ(stored->m20, -1.0f);
    fc3DSoundXbox* ahead = Add("loop", {30.0f, 0.0f, -2.0f}, true);
    ahead->SetVelocity({5.0f, 0.0f, 0.0f});
    m_device->Update();
    // The offset from the listener is (20, 0, -2). Along the right axis (0, 0, -1) that is 2, and
    // along the axis ahead (1, 0, 0) it is 20.
    EXPECT_FLOAT_EQ(PlacedAt(ahead).x, 2.0f);
    EXPECT_FLOAT_EQ(PlacedAt(ahead).z, 20.0f);
    const platform::RecordingAudioOutput::sSource* s =
        Output().FindSource(Engine().GetVoiceSource(ahead->voice));
    // Velocity is relative to the listener as well: 5 - 1 = 4 along +x, which is straight ahead
    // and so ends up in z.
    EXPECT_FLOAT_EQ(s->velocity.z, 4.0f);
}

TEST_F(VoiceTest, ALongRangeSoundOutranksANearOne)
{
    std::vector<fc3DSoundXbox*> near;
    for (int i = 0; i < 32; ++i) {
        near.push_back(Add("loop", {0.0f, 1.0f, 0.0f}, true));
    }
    m_device->Update();
    EXPECT_EQ(Voiced(), 32u);
    m_device->Play3DSoundFar(Find("audio/test", "beep"), {0.0f, 0.0f, -4000.0f});
    m_device->Update();
    u32 nearVoiced = 0;
    // The near sounds are equally far away, so the test counts how many kept a voice and does not
    // say which one lost it.
    for (fc3DSoundXbox* sound : near) {
        nearVoiced += sound->voice != 0 ? 1 : 0;
    }
    EXPECT_EQ(nearVoiced, 31u);
    // The far one holds the 32nd voice, placed behind at 1.0 and not again.
    bool found = false;
    for (fc3DSoundXbox* sound : m_device->GetActive3DSounds()) {
        if ((sound->placement & fc3DSoundXbox::kLongRange) != 0) {
            found = true;
            EXPECT_NE(sound->voice, 0u);
            EXPECT_FLOAT_EQ(PlacedAt(sound).z, 1.0f);
            // Equality with the one flag, not just a test of its bit, shows that nothing else is
            // left in placement once the sound has been placed.
            EXPECT_EQ(sound->placement, fc3DSoundXbox::kLongRange);
            EXPECT_EQ(sound->max_distance, 5000.0f);
        }
    }
    EXPECT_TRUE(found);
    // When it ends it destroys itself.
    Output().FinishAllOnce();
    m_device->Update();
    EXPECT_EQ(m_device->GetActive3DSoundCount(), 32u);
    // Its voice came back after this frame's assignment; the next one gives
    // it to the near sound that waited.
    EXPECT_EQ(Voiced(), 31u);
    m_device->Update();
    EXPECT_EQ(Voiced(), 32u);
}

TEST_F(VoiceTest, AFireAndForgetSoundIsPlacedOnceAndDestroysItselfWhenItEnds)
{
    m_device->Play3DSound(Find("audio/test", "beep"), {0.0f, 0.0f, 20.0f});
    ASSERT_EQ(m_device->GetActive3DSoundCount(), 1u);
    fc3DSoundXbox* sound = m_device->GetActive3DSounds()[0];
    EXPECT_TRUE(sound->destroy_when_ended);
    m_device->Update();
    EXPECT_EQ(sound->placement, 0u);
    Output().ClearLog();
    // Moving the listener changes the sound's place in its frame, so a sound that was still being
    // followed would log a new "place" line here.
    m_listener->Set({0.0f, 0.0f, 5.0f}, {}, FcMatrix3x3());
    m_device->Update();
    EXPECT_TRUE(Output().LinesStartingWith("place").empty()) << "placed once only";
    // The count is taken while the sound lives. After the next Update the pointer is dead, so the
    // test looks at the class's count and not at the object.
    const u32 live = fc3DSoundXbox::GetStaticClass()->GetLiveInstances();
    Output().FinishAllOnce();
    m_device->Update();
    EXPECT_EQ(m_device->GetActive3DSoundCount(), 0u);
    EXPECT_EQ(fc3DSoundXbox::GetStaticClass()->GetLiveInstances(), live - 1);
    EXPECT_EQ(m_device->GetFreeVoices().count, fcSoundDeviceXbox::kVoiceCount);
}

TEST_F(VoiceTest, ARefusedStartFreesTheVoiceAndTriesAgain)
{
    Output().SetRejectStarts(true);
    fc3DSoundXbox* held = Add("loop", {1.0f, 0.0f, 0.0f}, true);
    m_device->Play3DSound(Find("audio/test", "beep"), {2.0f, 0.0f, 0.0f});
    // Both starts are refused in this one Update. The looping sound stays active without a voice,
    // and the next Update tries it again without another Play; the fire-and-forget sound is
    // destroyed. Both voices have to come back, or repeated refusals would use up the pool.
    m_device->Update();
    EXPECT_EQ(held->voice, 0u);
    EXPECT_TRUE(held->IsPlaying());
    EXPECT_EQ(m_device->GetActive3DSoundCount(), 1u) << "the fire-and-forget sound is gone";
    EXPECT_EQ(m_device->GetFreeVoices().count, fcSoundDeviceXbox::kVoiceCount);
    Output().SetRejectStarts(false);
    m_device->Update();
    EXPECT_NE(held->voice, 0u);
}

TEST_F(VoiceTest, PausedSoundsWaitForResume)
{
    m_device->Pause();
    fc3DSoundXbox* sound = Add("loop", {1.0f, 0.0f, 0.0f}, true);
    // Unlike a fixed sound, a 3D sound played during a pause counts as playing and joins the
    // active list. It gets its voice in the first Update after Resume.
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(m_device->GetActive3DSoundCount(), 1u);
    m_device->Update();
    EXPECT_EQ(sound->voice, 0u);
    m_device->Resume();
    m_device->Update();
    EXPECT_NE(sound->voice, 0u);
}

TEST_F(VoiceTest, TwoVariablesAtMost)
{
    fc3DSoundXbox* sound = Add("engine", {1.0f, 0.0f, 0.0f}, true);
    sound->SetVariable(1.0f, "a");
    sound->SetVariable(2.0f, "b");
    // Both slots are taken, so a third name is dropped without a sign to the caller. A name
    // already stored is updated in its slot, as "a" is below.
    sound->SetVariable(3.0f, "c");
    EXPECT_EQ(sound->variable_names[0], "a");
    EXPECT_EQ(sound->variable_names[1], "b");
    EXPECT_EQ(sound->variable_values[0], 1.0f);
    EXPECT_EQ(sound->variable_values[1], 2.0f);
    sound->SetVariable(4.0f, "a");
    EXPECT_EQ(sound->variable_values[0], 4.0f);
    // Variables go with the cue when it starts and every frame after.
    sound->SetVariable(1.0f, "rpm");
    sound->SetVariable(0.0f, "rpm");
    EXPECT_EQ(sound->variable_names[1], "b");
}

TEST_F(VoiceTest, SpeedDependentEffectLevelsFollowTheFastestListener)
{
    Add("loop", {1.0f, 0.0f, 0.0f}, true);
    FiListener* second = m_device->CreateListener();
    // Speeds are divided by 2.25 because the rows are chosen after a scaling by that factor: 200
    // becomes 450. All rows fit two straight lines. The slow level falls from 1 at 300 to 0 at
    // 1000, so 450 gives 1 - 150 / 700 = 0.7857, or -482. The fast level rises from 0 at 100 to 1
    // at 600, so 450 gives 350 / 500 = 0.7, or -713.
    struct sCase {
        float speed;
        s32 slow;
        s32 fast;
    };
    const sCase cases[] = {
        {200.0f, -482, -713},
        {300.0f / 2.25f, 0, -1832},
        {100.0f / 2.25f, 0, -9210},
        {650.0f / 2.25f, -1386, 0},
        {1000.0f / 2.25f, -9210, 0},
        {2000.0f, -9210, 0},
    };
    for (const sCase& c : cases) {
        // The first listener has half the speed and another direction, so the expected levels come
        // out only if the faster of the two is used.
        m_listener->Set({}, {0.0f, c.speed * 0.5f, 0.0f}, FcMatrix3x3());
        second->Set({}, {c.speed, 0.0f, 0.0f}, FcMatrix3x3());
        m_device->Update();
        EXPECT_EQ(Engine().GetCategoryVolume(4), c.slow) << c.speed;
        EXPECT_EQ(Engine().GetCategoryVolume(3), c.fast) << c.speed;
    }
    // Scaled by the effects level.
    m_device->SetVolume(0, 0.5f);
    m_listener->Set({}, {}, FcMatrix3x3());
    second->Set({}, {}, FcMatrix3x3());
    m_device->Update();
    // At rest the slow level is 1, and 1 * 0.5 gives -1386.
    EXPECT_EQ(Engine().GetCategoryVolume(4), -1386);
    second->Destroy();
}

TEST_F(VoiceTest, ListenersLeaveTheListWithTheLastTakingTheirPlace)
{
    FiListener* b = m_device->CreateListener();
    FiListener* c = m_device->CreateListener();
    b->Set({2.0f, 0.0f, 0.0f}, {}, FcMatrix3x3());
    c->Set({3.0f, 0.0f, 0.0f}, {}, FcMatrix3x3());
    EXPECT_EQ(m_device->GetListenerCount(), 3u);
    m_listener->Destroy();
    // Cleared so that TearDown does not destroy the listener a second time.
    m_listener = nullptr;
    EXPECT_EQ(m_device->GetListenerCount(), 2u);
    // The list was first, b, c. The last entry moves into the gap and gives c, b, so an index into
    // the list is not a lasting name for a listener. Indices past the end give null.
    EXPECT_EQ(m_device->GetListenerPosition(0)->x, 3.0f);
    EXPECT_EQ(m_device->GetListenerPosition(1)->x, 2.0f);
    EXPECT_EQ(m_device->GetListenerPosition(2), nullptr);
    EXPECT_EQ(m_device->GetListenerVelocity(7), nullptr);
    EXPECT_EQ(m_device->GetListenerOrientation(2), nullptr);
    b->Destroy();
    c->Destroy();
}

TEST_F(VoiceTest, TheNearestListenerInRangeHearsASound)
{
    FiListener* second = m_device->CreateListener();
    m_listener->Set({0.0f, 0.0f, 0.0f}, {}, FcMatrix3x3());
    second->Set({100.0f, 0.0f, 0.0f}, {}, FcMatrix3x3());
    fc3DSoundXbox* sound = Add("loop", {90.0f, 0.0f, 0.0f}, true);
    m_device->Update();
    // The sound is 90 units from the first listener and 10 from the second. The place 90 - 100 =
    // -10 is in the frame of the second; the first would give 90.
    EXPECT_FLOAT_EQ(PlacedAt(sound).x, -10.0f);
    second->Destroy();
}
