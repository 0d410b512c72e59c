// Sound items over the sound device's recording output and the generated
// effects bank: when they start, restart, stop and hand over their parts,
// what their sounds receive, copies, and the one-shot item's end.
#include "core/time/FcFrameClock.h"
#include "scene/items/sound/FcLoopSoundItem.h"
#include "scene/items/sound/FcSoundItem.h"
#include "scene/items/sound/FcThreePartSoundItem.h"
#include "services/sound/fc3DSoundXbox.h"
#include "services/sound/FiListener.h"
#include "tests/scene/DemoScene.h"
#include "tests/scene/ItemTestSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/RecordingSoundDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// SetUp loads this bank and AttachSound writes the same string to each item's bank_name, so both
// sides agree on where the cue names are looked up.
constexpr const char* kBank = "audio/effects";

// Each test gets a fresh recording device installed as the global sound device, so the start and
// stop counts begin at zero. The items find the device through that global, which is why it must
// be in place before a test calls PostLoad.
class SoundItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The content volume comes first because LoadBank reads the bank from the generated
        // content.
        m_content = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        m_sound = std::make_unique<tRecordingSoundDevice>();
        m_device = m_sound->Get();
        ASSERT_NE(m_device, nullptr);
        ASSERT_TRUE(m_device->LoadBank(kBank));
        m_previous = GetSoundDevice();
        SetSoundDevice(m_device);
        m_listener = m_device->CreateListener();
        // Run overwrites this process-wide value, so it is kept here for TearDown to put back for
        // later tests.
        m_savedFrame = FcFrameClock::Global().game_frame_seconds;
    }
    void TearDown() override
    {
        FcFrameClock::Global().game_frame_seconds = m_savedFrame;
        // A failed ASSERT in SetUp returns before the listener is made, and gtest still calls
        // TearDown, so the pointer may be null here.
        if (m_listener != nullptr) {
            m_listener->Destroy();
        }
        // The global must stop pointing at the recording device before m_sound.reset() ends that
        // device's life. The content volume goes last, in the reverse of the order in SetUp.
        SetSoundDevice(m_previous);
        m_sound.reset();
        m_content.reset();
    }

    // A frame of the device: voices given, cues started and their ends
    // reported.
    void DeviceFrame() { m_device->Update(); }
    // Every playing cue that does not loop reaches its end.
    void FinishSounds()
    {
        // The first device update starts cues that were asked for since the last frame, so that
        // they too can be finished. The second one reports the ends, after which IsPlaying turns
        // false.
        m_device->Update();
        m_sound->Output().FinishAllOnce();
        m_device->Update();
    }
    // Counts the lines recorded since SetUp, so a test compares running totals and not the events
    // of one frame. A cue is recorded as started in a device update, so call DeviceFrame before
    // reading this.
    size_t Starts() const { return m_sound->Output().LinesStartingWith("start").size(); }
    size_t Stops() const { return m_sound->Output().LinesStartingWith("stop").size(); }

    // The cast is unchecked. It holds because the sounds come from the fixture's
    // fcSoundDeviceXbox, and it opens up fields such as position and variable_values that the
    // tests read directly.
    static const fc3DSoundXbox* Sound(Fi3DSound* sound) { return static_cast<const fc3DSoundXbox*>(sound); }

    // Borrowed from m_sound and valid only until TearDown resets it.
    fcSoundDeviceXbox* m_device = nullptr;

private:
    std::unique_ptr<ScopedContentVolume> m_content;
    std::unique_ptr<tRecordingSoundDevice> m_sound;
    FiSoundDevice* m_previous = nullptr;
    FiListener* m_listener = nullptr;
    float m_savedFrame = 0.0f;
};

// Creates an item and hangs it on the node without calling PostLoad. The caller first sets the
// sound names and channels, then calls PostLoad, which makes the sounds from them. The tests
// destroy just the node, and the item goes with it.
template <typename T>
T* AttachSound(FiSceneNode* node)
{
    T* item = T::Create();
    item->bank_name = kBank;
    FiSceneNode::AddItem(node, item);
    return item;
}

} // namespace

TEST_F(SoundItemTest, ASoundItemStartsOnEachRiseOfItsPlayChannel)
{
    FcSceneNode* node = MakeNode(nullptr, {3, 0, 0});
    node->Update({nullptr, 0.02f});
    FcSoundItem* item = AttachSound<FcSoundItem>(node);
    item->sound_name = "collision";
    // The pair is the stored value followed by the CRC of the channel that replaces it on update.
    item->play_channel = {0.0f, CrcOfName("trigger")};
    item->PostLoad();
    ASSERT_NE(item->GetSound(), nullptr);
    struct Step {
        float play;
        bool playing;
        size_t starts;
    };
    // 0, 1, 1, 0, 1: started on the second update, not restarted on the
    // third, still playing when the channel falls, played again from its
    // beginning (stopped first) on the fifth.
    const Step steps[] = {{0, false, 0}, {1, true, 1}, {1, true, 1}, {0, true, 1}, {1, true, 2}};
    // Stands in for a channels item: Set gives a channel its value and Context passes the channels
    // to node->Update.
    tChannelScope scope;
    int update = 0;
    for (const Step& s : steps) {
        ++update;
        scope.Set("trigger", s.play);
        // The node update lets the item see the channel and ask for playback. The device frame
        // after it turns the request into recorded start and stop lines, so the order matters for
        // the counts below.
        node->Update(scope.Context());
        DeviceFrame();
        EXPECT_EQ(item->GetSound()->IsPlaying(), s.playing) << "update " << update;
        EXPECT_EQ(Starts(), s.starts) << "update " << update;
        // A restart is recorded as one stop and one more start, so two starts go with one stop.
        // The fall of the channel on the fourth update must add no stop.
        EXPECT_EQ(Stops(), s.starts > 1 ? 1u : 0u) << "update " << update;
    }
    EXPECT_EQ(Sound(item->GetSound())->position, (FcVector{3, 0, 0}));
    node->Destroy();
}

// With play_channel left at its default the item is not triggered, so its first update plays the
// sound and later ones leave it alone.
TEST_F(SoundItemTest, ASoundItemWithoutAPlayChannelPlaysOnceEvenWhenItsSoundEnds)
{
    FcSceneNode* node = MakeNode(nullptr);
    FcSoundItem* item = AttachSound<FcSoundItem>(node);
    item->sound_name = "collision";
    item->PostLoad();
    EXPECT_FALSE(item->IsTriggered());
    tChannelScope scope;
    node->Update(scope.Context());
    DeviceFrame();
    EXPECT_TRUE(item->GetSound()->IsPlaying());
    FinishSounds();
    EXPECT_FALSE(item->GetSound()->IsPlaying());
    // An item that replayed whenever its sound was not playing would start again here and bring
    // the count to 2.
    for (int i = 0; i < 3; ++i) {
        node->Update(scope.Context());
        DeviceFrame();
    }
    EXPECT_FALSE(item->GetSound()->IsPlaying());
    EXPECT_EQ(Starts(), 1u);
    node->Destroy();
}

TEST_F(SoundItemTest, ALoopItemPlaysWhileItsPlayValueIsAboveZero)
{
    // The values and playing lists must have the same length, since playing is indexed by the
    // position in values. When scoped is false the update gets no channels item at all, which
    // differs from a scope that lacks the channel.
    struct Case {
        const char* what;
        u32 crc;
        float stored;
        bool scoped;
        std::vector<float> values;
        std::vector<bool> playing;
    };
    const u32 throttle = CrcOfName("throttle");
    // The last two cases share the CRC and the stored 1.0 and differ only in the scope. With a
    // scope the failed lookup gives 0 and the loop stays silent; without one nothing replaces the
    // 1.0 and it plays. The 0.001 in the first case shows that anything above zero is enough, with
    // no higher threshold.
    const Case cases[] = {
        {"play channel 1, then 0.001, then 0.0", throttle, 0.0f, true, {1.0f, 0.001f, 0.0f}, {true, true, false}},
        {"CRC 0: always, whatever the channel", 0, 0.0f, true, {0.0f, -1.0f, 0.0f}, {true, true, true}},
        {"no such channel in scope: 0, never", FcChannel::kNoChannel, 1.0f, true, {1.0f, 1.0f}, {false, false}},
        {"no channels item: the stored value", FcChannel::kNoChannel, 1.0f, false, {0.0f, 0.0f}, {true, true}},
    };
    for (const Case& c : cases) {
        FcSceneNode* node = MakeNode(nullptr);
        FcLoopSoundItem* item = AttachSound<FcLoopSoundItem>(node);
        item->sound_name = "engine";
        item->play_channel = {c.stored, c.crc};
        item->range = 250.0f;
        item->PostLoad();
        ASSERT_NE(item->GetSound(), nullptr) << c.what;
        EXPECT_TRUE(item->GetSound()->IsLooping()) << c.what;
        // The item's range ends up as the sound's max_distance.
        EXPECT_EQ(Sound(item->GetSound())->max_distance, 250.0f) << c.what;
        tChannelScope scope;
        for (size_t i = 0; i < c.values.size(); ++i) {
            scope.Set("throttle", c.values[i]);
            // In the unscoped case the null context hides the value just set, so the item keeps
            // its stored one.
            node->Update(c.scoped ? scope.Context() : FsSceneUpdateContext{nullptr, 0.02f});
            DeviceFrame();
            EXPECT_EQ(item->GetSound()->IsPlaying(), c.playing[i]) << c.what << ", update " << i + 1;
        }
        node->Destroy();
    }
}

TEST_F(SoundItemTest, ALoopItemsVariablesFollowTheirChannelsHeldToZeroToOne)
{
    FcSceneNode* node = MakeNode(nullptr, {0, 0, 5});
    FcLoopSoundItem* item = AttachSound<FcLoopSoundItem>(node);
    item->sound_name = "engine";
    // CRC 0 means always playing, so the variables can be checked from the first update without a
    // play channel.
    item->play_channel = {0.0f, 0};
    item->channel_name_a = "rpm";
    item->channel_a = {0.0f, CrcOfName("engine_rpm")};
    item->channel_name_b = "load";
    item->channel_b = {0.0f, CrcOfName("engine_load")};
    node->Update({nullptr, 0.02f});
    item->PostLoad();
    struct Step {
        float rpm, load;
        float a, b;
    };
    // Values outside 0 to 1 are held to the nearer end: 1.7 arrives as 1.0 and -0.3 as 0.0. Values
    // inside pass unchanged, so 0.4 and 0.6 can be compared exactly.
    const Step steps[] = {{1.7f, -0.3f, 1.0f, 0.0f}, {0.4f, 0.6f, 0.4f, 0.6f}};
    tChannelScope scope;
    for (const Step& s : steps) {
        scope.Set("engine_rpm", s.rpm);
        scope.Set("engine_load", s.load);
        node->Update(scope.Context());
        const fc3DSoundXbox* sound = Sound(item->GetSound());
        // No device frame is needed here: the playing flag, variables and position are already on
        // the sound object once the node has updated.
        ASSERT_TRUE(sound->playing);
        EXPECT_STREQ(sound->variable_names[0].GetChars(), "rpm");
        EXPECT_EQ(sound->variable_values[0], s.a) << s.rpm;
        EXPECT_STREQ(sound->variable_names[1].GetChars(), "load");
        EXPECT_EQ(sound->variable_values[1], s.b) << s.load;
        EXPECT_EQ(sound->position, (FcVector{0, 0, 5}));
    }
    node->Destroy();
}

namespace {

// One update of a three-part item: the command, the game frame time, whether
// every sound that does not loop ends before it, and the state after it.
struct tPartStep {
    float command;
    float frame;
    bool finish_before;
    FcThreePartSoundItem::eState state;
};

} // namespace

// Adds a ready three-part item and a step runner to the sound fixture, whose TearDown also
// restores the frame time that the runner changes.
class ThreePartSoundItemTest : public SoundItemTest {
protected:
    // The attack, early out and decay share one cue that ends, while the sustain uses a looping
    // one. FinishSounds can therefore end the first three but leaves the sustain playing.
    FcThreePartSoundItem* MakeItem(FiSceneNode* node, bool oneShot = false)
    {
        FcThreePartSoundItem* item = AttachSound<FcThreePartSoundItem>(node);
        item->attack_url = "collision";
        item->early_out_url = "collision";
        item->sustain_url = "engine";
        item->decay_url = "collision";
        item->play_channel = {0.0f, CrcOfName("command")};
        item->one_shot = oneShot;
        item->PostLoad();
        return item;
    }

    // Feeds the steps to the item one update at a time and checks the state after each. The item
    // keeps its state between calls, so a second Run carries on where the first stopped.
    void Run(FiSceneNode* node, FcThreePartSoundItem* item, const std::vector<tPartStep>& steps, const char* what)
    {
        tChannelScope scope;
        int update = 0;
        for (const tPartStep& s : steps) {
            ++update;
            if (s.finish_before) {
                // The ends are reported before the node update, so the item can react to them in
                // this same step.
                FinishSounds();
            }
            // The part timer advances by the global game frame time and not by the time in the
            // update context, so this has to be set before node->Update.
            FcFrameClock::Global().game_frame_seconds = s.frame;
            scope.Set("command", s.command);
            node->Update(scope.Context());
            DeviceFrame();
            EXPECT_EQ(item->GetState(), s.state) << what << ", update " << update;
        }
    }
};

TEST_F(ThreePartSoundItemTest, TheCommandsTakeTheItemThroughItsParts)
{
    using S = FcThreePartSoundItem;
    struct Case {
        const char* what;
        std::vector<tPartStep> steps;
    };
    // The update that enters the attack leaves its timer at 0, and each later one adds its frame
    // time. With frames of 0.125 the timer reads 0, 0.125, 0.25 and 0.375 over four updates, still
    // in the attack; the fifth gives 0.5, past 0.4, and the sustain follows. The value -2 is
    // special among negative commands: it enters and holds the sustain, where -0.5 or -1 leads to
    // the early out. In the paused case five frames of 0 add nothing, and the single 0.5 then
    // passes the limit.
    const Case cases[] = {
        {"1 for 0.375 s, then 0: attack, then the early out",
         {{1, 0.125f, false, S::kAttack},
          {1, 0.125f, false, S::kAttack},
          {1, 0.125f, false, S::kAttack},
          {1, 0.125f, false, S::kAttack},
          {0, 0.125f, false, S::kEarlyOut}}},
        {"1 held: the sustain once the attack is older than 0.4 s, until 0 gives the decay",
         {{1, 0.125f, false, S::kAttack},
          {1, 0.125f, false, S::kAttack},
          {1, 0.125f, false, S::kAttack},
          {1, 0.125f, false, S::kAttack},
          {1, 0.125f, false, S::kSustain},
          {1, 0.125f, true, S::kSustain},
          {0, 0.125f, false, S::kDecay},
          {0, 0.125f, true, S::kIdle}}},
        {"the attack ends before 0.4 s: the sustain at once", {{1, 0.1f, false, S::kAttack}, {1, 0.1f, true, S::kSustain}}},
        {"a negative command in the sustain cuts to the early out",
         {{-2, 0.1f, false, S::kSustain}, {-2, 0.1f, false, S::kSustain}, {-0.5f, 0.1f, false, S::kEarlyOut}}},
        {"-2 from idle: straight to the sustain; a negative value from idle: the early out",
         {{-2, 0.1f, false, S::kSustain}, {0, 0.1f, false, S::kDecay}, {0, 0.1f, true, S::kIdle},
          {-1, 0.1f, false, S::kEarlyOut}}},
        {"a positive command during the decay: the attack at once",
         {{-2, 0.1f, false, S::kSustain}, {0, 0.1f, false, S::kDecay}, {1, 0.1f, false, S::kAttack}}},
        {"a paused game clock holds the attack",
         {{1, 0.0f, false, S::kAttack}, {1, 0.0f, false, S::kAttack}, {1, 0.0f, false, S::kAttack},
          {1, 0.0f, false, S::kAttack}, {1, 0.0f, false, S::kAttack}, {1, 0.5f, false, S::kSustain}}},
        {"0 in the attack: the early out", {{1, 0.1f, false, S::kAttack}, {0, 0.1f, false, S::kEarlyOut}}},
    };
    for (const Case& c : cases) {
        // A new node and item for each case, so that every list of steps begins from idle.
        FcSceneNode* node = MakeNode(nullptr);
        FcThreePartSoundItem* item = MakeItem(node);
        Run(node, item, c.steps, c.what);
        node->Destroy();
    }
}

TEST_F(ThreePartSoundItemTest, EachPartPlaysItsOwnSoundAndOnlyTheSustainIsStopped)
{
    using S = FcThreePartSoundItem;
    FcSceneNode* node = MakeNode(nullptr, {1, 2, 3});
    // Gives the node its world position before PostLoad makes the sounds.
    node->Update({nullptr, 0.02f});
    FcThreePartSoundItem* item = MakeItem(node);
    // Idle is a state without a sound, so asking for its sound gives null.
    EXPECT_EQ(item->GetSound(S::kIdle), nullptr);
    EXPECT_TRUE(item->GetSound(S::kSustain)->IsLooping());
    EXPECT_FALSE(item->GetSound(S::kAttack)->IsLooping());
    // The timer goes 0, 0.3, 0.6, so the third update passes 0.4 s while the attack is still
    // sounding.
    Run(node, item, {{1, 0.3f, false, S::kAttack}, {1, 0.3f, false, S::kAttack}, {1, 0.3f, false, S::kSustain}},
        "attack to sustain");
    // The attack plays out under the sustain.
    EXPECT_TRUE(item->GetSound(S::kAttack)->IsPlaying());
    EXPECT_TRUE(item->GetSound(S::kSustain)->IsPlaying());
    // The timer starts again from zero when a new part begins.
    EXPECT_EQ(item->GetPartTimer(), 0.0f);
    EXPECT_EQ(Sound(item->GetSound(S::kSustain))->position, (FcVector{1, 2, 3}));
    Run(node, item, {{0, 0.1f, false, S::kDecay}}, "sustain to decay");
    // The sustain loops and would not end by itself, so entering the decay has to stop it.
    EXPECT_FALSE(item->GetSound(S::kSustain)->IsPlaying());
    EXPECT_TRUE(item->GetSound(S::kDecay)->IsPlaying());
    node->Destroy();
}

TEST_F(ThreePartSoundItemTest, AOneShotItemLeavesItsNodeOnceItsEndingHasPlayedOut)
{
    using S = FcThreePartSoundItem;
    FcSceneNode* node = MakeNode(nullptr);
    // One probe before the item and one after it: the item removes itself while the node is
    // walking its list, and both neighbours must survive with their links intact.
    AttachProbe(node, 1);
    FcThreePartSoundItem* item = MakeItem(node, true);
    AttachProbe(node, 2);
    const u32 live = LiveCount<FcThreePartSoundItem>();
    // The second decay step, with the sound still playing, shows that reaching the decay is not
    // enough: the item stays until that sound has ended.
    Run(node, item,
        {{1, 0.1f, false, S::kAttack},
         {1, 0.1f, true, S::kSustain},
         {0, 0.1f, false, S::kDecay},
         {0, 0.1f, false, S::kDecay}},
        "one shot");
    tChannelScope scope;
    FinishSounds();
    // The item sees the end of its decay in this update and destroys itself, so the item pointer
    // must not be used from here on.
    node->Update(scope.Context());
    EXPECT_EQ(LiveCount<FcThreePartSoundItem>(), live - 1);
    // Only the probes are left, and the node goes on working.
    u32 items = 0;
    for (FiSceneItem* i = node->p_item; i != nullptr; i = i->p_next) {
        EXPECT_NE(CastObject<tsProbeItem>(i), nullptr);
        ++items;
    }
    EXPECT_EQ(items, 2u);
    // Another update and a submit walk the list again, which would go wrong if it still led to the
    // destroyed item.
    node->Update(scope.Context());
    node->Submit(nullptr);
    node->Destroy();
}

// Volume is held to 0 to 1 and priority to 0 to 10. The pitch in use lies within a tenth of the
// stored pitch_bend either way, so a stored 2.0 gives a GetPitch between 1.8 and 2.2. The 1e-6
// margin allows for float rounding at the ends.
TEST_F(ThreePartSoundItemTest, PostLoadHoldsVolumeAndPriorityAndBendsThePitchOfTheItemNotTheStoredOne)
{
    struct Case {
        float volume, pitch;
        s32 priority;
        float heldVolume;
        s32 heldPriority;
    };
    const Case cases[] = {{1.5f, 1.0f, 12, 1.0f, 10}, {-0.5f, 2.0f, -3, 0.0f, 0}, {0.25f, 1.0f, 4, 0.25f, 4}};
    for (const Case& c : cases) {
        FcThreePartSoundItem* item = FcThreePartSoundItem::Create();
        item->volume = c.volume;
        item->pitch_bend = c.pitch;
        item->priority = c.priority;
        item->PostLoad();
        EXPECT_EQ(item->volume, c.heldVolume);
        EXPECT_EQ(item->priority, c.heldPriority);
        EXPECT_GE(item->GetPitch(), 0.9f * c.pitch - 1e-6f);
        EXPECT_LE(item->GetPitch(), 1.1f * c.pitch + 1e-6f);
        // The stored value stays: a loaded scene saves as it was read, and a
        // copy bends the stored value afresh rather than its source's bend.
        EXPECT_EQ(item->pitch_bend, c.pitch);
        // Bending the source's bent pitch again could reach 2.0 * 1.1 * 1.1 = 2.42, outside the
        // limits checked below.
        FcThreePartSoundItem* copy = CastObject<FcThreePartSoundItem>(item->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->pitch_bend, c.pitch);
        EXPECT_GE(copy->GetPitch(), 0.9f * c.pitch - 1e-6f);
        EXPECT_LE(copy->GetPitch(), 1.1f * c.pitch + 1e-6f);
        copy->Destroy();
        EXPECT_EQ(item->GetState(), FcThreePartSoundItem::kIdle);
        // The item was never added to a node, so it has to be destroyed directly, as does its
        // copy.
        item->Destroy();
    }
}

TEST_F(SoundItemTest, ACopyMakesSoundsOfItsOwnAtTheOriginWhileDetached)
{
    FcSceneNode* node = MakeNode(nullptr, {5, 0, 0});
    // Without this update the node's position would not yet be known when PostLoad places the
    // sounds, and the check for {5, 0, 0} relies on it.
    node->Update({nullptr, 0.02f});
    FcLoopSoundItem* loop = AttachSound<FcLoopSoundItem>(node);
    loop->sound_name = "engine";
    loop->PostLoad();
    FcSoundItem* once = AttachSound<FcSoundItem>(node);
    once->sound_name = "collision";
    once->PostLoad();
    FcThreePartSoundItem* parts = AttachSound<FcThreePartSoundItem>(node);
    parts->attack_url = "collision";
    parts->PostLoad();
    EXPECT_EQ(Sound(loop->GetSound())->position, (FcVector{5, 0, 0}));
    for (FiSceneItem* item : std::initializer_list<FiSceneItem*>{loop, once, parts}) {
        FiSceneItem* copy = CastObject<FiSceneItem>(item->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->p_node, nullptr);
        // CastObject gives null for another type, so the branch that matches the copy fills in
        // both pointers. If none matched, sound would stay null and the ASSERT below would end the
        // test.
        Fi3DSound* sound = nullptr;
        Fi3DSound* original = nullptr;
        if (auto* l = CastObject<FcLoopSoundItem>(copy)) {
            sound = l->GetSound(), original = loop->GetSound();
            EXPECT_TRUE(sound->IsLooping());
        } else if (auto* s = CastObject<FcSoundItem>(copy)) {
            sound = s->GetSound(), original = once->GetSound();
        } else if (auto* p = CastObject<FcThreePartSoundItem>(copy)) {
            sound = p->GetSound(FcThreePartSoundItem::kAttack), original = parts->GetSound(FcThreePartSoundItem::kAttack);
            EXPECT_EQ(p->GetState(), FcThreePartSoundItem::kIdle);
        }
        ASSERT_NE(sound, nullptr);
        EXPECT_NE(sound, original);
        // The source's sound is at {5, 0, 0}, so a position at the origin shows that the copy did
        // not take it over. A copy has no node to give it a place.
        EXPECT_EQ(Sound(sound)->position, FcVector{});
        EXPECT_EQ(Sound(sound)->velocity, FcVector{});
        EXPECT_FALSE(sound->IsPlaying());
        // A detached copy belongs to no node, so node->Destroy() would not reach it.
        copy->Destroy();
    }
    node->Destroy();
}

// Uses TEST and not the fixture, so no device is installed. It also relies on the fixture's
// TearDown having put the previous null device back when other tests ran first.
TEST(SoundItemsWithoutADevice, StaySilentAndStillChangeState)
{
    ASSERT_EQ(GetSoundDevice(), nullptr);
    FcSceneNode* node = MakeNode(nullptr);
    FcLoopSoundItem* loop = FcLoopSoundItem::Create();
    loop->sound_name = "engine";
    FcSoundItem* once = FcSoundItem::Create();
    once->sound_name = "collision";
    once->play_channel = {0.0f, CrcOfName("trigger")};
    FcThreePartSoundItem* parts = FcThreePartSoundItem::Create();
    parts->attack_url = "collision";
    parts->play_channel = {0.0f, CrcOfName("command")};
    for (FiSceneItem* item : std::initializer_list<FiSceneItem*>{loop, once, parts}) {
        FiSceneNode::AddItem(node, item);
        item->PostLoad();
    }
    EXPECT_EQ(loop->GetSound(), nullptr);
    EXPECT_EQ(once->GetSound(), nullptr);
    tChannelScope scope;
    scope.Set("trigger", 0.5f);
    scope.Set("command", 1.0f);
    node->Update(scope.Context());
    // The play channel is read even without a sound; a missing part ends at
    // once.
    EXPECT_EQ(once->play_channel.value, 0.5f);
    // The first update enters the attack even though it has no sound. The second finds nothing
    // playing, takes the attack as ended and moves on to the sustain, since the command is still
    // 1.
    EXPECT_EQ(parts->GetState(), FcThreePartSoundItem::kAttack);
    node->Update(scope.Context());
    EXPECT_EQ(parts->GetState(), FcThreePartSoundItem::kSustain);
    node->Destroy();
}


TEST_F(SoundItemTest, TheGeneratedSoundsSceneMakesItsSoundsWhenLoadedAndTheAmbienceAlwaysPlays)
{
    FcString error;
    // The test never calls PostLoad itself: the sounds checked below must already exist when
    // LoadSceneFile returns.
    FiSceneNode* root = LoadSceneFile("scenes/sounds.fab", error);
    ASSERT_NE(root, nullptr) << error.GetChars();
    const std::vector<FcLoopSoundItem*> loops = ItemsOf<FcLoopSoundItem>(root);
    const std::vector<FcThreePartSoundItem*> boosts = ItemsOf<FcThreePartSoundItem>(root);
    const std::vector<FcSoundItem*> impacts = ItemsOf<FcSoundItem>(root);
    ASSERT_EQ(loops.size(), 2u);
    ASSERT_EQ(boosts.size(), 1u);
    ASSERT_EQ(impacts.size(), 1u);
    const FcThreePartSoundItem* boost = boosts[0];
    const FcSoundItem* impact = impacts[0];
    EXPECT_NE(impact->GetSound(), nullptr);
    // Starts at kAttack because idle has no sound, and runs to kStateCount so that the other parts
    // are covered.
    for (s32 part = FcThreePartSoundItem::kAttack; part < FcThreePartSoundItem::kStateCount; ++part) {
        EXPECT_NE(boost->GetSound(static_cast<FcThreePartSoundItem::eState>(part)), nullptr) << part;
    }
    tDriverTable table(7);
    // The channels item must be the first on the root, since only the head of the list is looked
    // at.
    FcChannelsItem* channels = CastObject<FcChannelsItem>(root->p_item);
    ASSERT_NE(channels, nullptr);
    // The item only borrows the table, a local of this test, so the root has to be destroyed
    // before the function returns.
    channels->p_driver_table = &table;
    table.Set(CrcOfName("speed"), 200.0f);
    root->Update({nullptr, 0.02f});
    for (const FcLoopSoundItem* loop : loops) {
        ASSERT_NE(loop->GetSound(), nullptr);
        // The hum always plays; the engine waits for the throttle.
        EXPECT_EQ(loop->GetSound()->IsPlaying(), loop->play_channel.crc == 0) << loop->sound_name.GetChars();
    }
    table.Set(CrcOfName("throttle"), 1.0f);
    root->Update({nullptr, 0.02f});
    for (const FcLoopSoundItem* loop : loops) {
        EXPECT_TRUE(loop->GetSound()->IsPlaying()) << loop->sound_name.GetChars();
        // Loops without a name for their first variable are passed over. With speed at 200 and
        // throttle at 1, the variable must read 0.5.
        if (!loop->channel_name_a.IsEmpty()) {
            EXPECT_EQ(Sound(loop->GetSound())->variable_values[0], 0.5f);
        }
    }
    root->Destroy();
}
