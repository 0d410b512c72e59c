// The pilots' radio chatter over the generated radio bank, heard through
// the recording audio output.
#include "core/files/FcHostFolderMount.h"
#include "core/random/FcRandomGenerator.h"
#include "server/remote/qcRadioChatter.h"
#include "server/remote/qiRadioChatterClient.h"
#include "services/sound/fcFixedSoundXbox.h"
#include "services/sound/fcSoundDeviceXbox.h"
#include "tests/support/RecordingSoundDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stands for a slot in which nobody speaks. The tables below write it as 7, one past the last
// taunt.
constexpr u32 kNone = qcRadioChatter::kNoTaunt;

// Returns whatever a test has stored in it, so position, facing and power move can be changed
// between two requests.
struct tProxy final : qiRadioSpeaker {
    FcVector position;
    FcQuaternion orientation;
    u32 player = 0;
    bool local = false;
    u32 power_move = 0;

    FcVector GetPosition() const override { return position; }
    FcQuaternion GetOrientation() const override { return orientation; }
    u32 GetPlayerIndex() const override { return player; }
    bool IsLocalPlayer() const override { return local; }
    u32 GetPowerMove() const override { return power_move; }
};

// Players 0 to 7 with a character and a proxy each, in a line along z.
struct tClient final : qiRadioChatterClient {
    tProxy proxies[8];
    u32 characters[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    // Only the first two players exist unless a test raises this. It must not go above 8, the size
    // of the arrays.
    u32 players = 2;
    u32 state = 7;
    u32 mode = 0;
    const qiRadioSpeaker* focus = nullptr;

    tClient()
    {
        // The proxies stand 10 units apart, which puts player 0 behind player 1 as long as both
        // face +z. Only player 0 is local.
        for (u32 i = 0; i < 8; ++i) {
            proxies[i].player = i;
            proxies[i].position = {0.0f, 0.0f, 10.0f * static_cast<float>(i)};
        }
        proxies[0].local = true;
    }
    u32 GetClientState() const override { return state; }
    bool GetPlayer(u32 index, u32& character, const qiRadioSpeaker*& proxy) const override
    {
        // Past the player count the outputs stay untouched, so a caller may use them only after
        // true. GetProxy has no such check and relies on its caller to stay below GetProxyCount.
        if (index >= players) {
            return false;
        }
        character = characters[index];
        proxy = &proxies[index];
        return true;
    }
    u32 GetProxyCount() const override { return players; }
    const qiRadioSpeaker* GetProxy(u32 index) const override { return &proxies[index]; }
    u32 GetDirectorMode() const override { return mode; }
    const qiRadioSpeaker* GetDirectorFocus() const override { return focus; }
};

std::string GeneratedContent()
{
    return std::string(QV_BINARY_DIR) + "/content";
}

// A seed of the shared generator whose next draws, each mod 3, are the
// slots given.
u32 SeedForSlots(const std::vector<u32>& slots)
{
    // Tries seeds in order until one fits and has no upper limit, so a sequence the generator
    // cannot produce would never return. Each added slot makes a match about three times rarer, so
    // lists should stay short.
    for (u32 seed = 1;; ++seed) {
        FcRandomGenerator g;
        g.Reset(seed);
        bool all = true;
        for (u32 slot : slots) {
            // After the first mismatch no more numbers are drawn. That does no harm, since the
            // next seed starts with a new generator.
            all = all && g.NextU32() % 3 == slot;
        }
        if (all) {
            return seed;
        }
    }
}

// Gives each test a mounted content folder and a recording sound device. The chatter is built by
// the test itself, after it has arranged the client.
class RadioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FcString error;
        ASSERT_TRUE(m_mount.Mount(GeneratedContent(), error)) << error.GetChars();
        m_sound = std::make_unique<tRecordingSoundDevice>();
        m_device = m_sound->Get();
        ASSERT_NE(m_device, nullptr);
        // The device has to be set before MakeChatter, because the constructor looks up the cues
        // through it.
        SetSoundDevice(m_device);
    }
    // Runs even when SetUp stopped early, so it has to cope with empty pointers. The chatter goes
    // first, while the device is still set, and the device is unset before it is destroyed.
    // Resetting the shared generator keeps a seed from leaking into the next test.
    void TearDown() override
    {
        m_chatter.reset();
        SetSoundDevice(nullptr);
        m_sound.reset();
        FcRandomGenerator::Shared().Reset(0);
    }

    // Kept out of SetUp so that a test can change the client, or take the device away, before the
    // constructor runs.
    void MakeChatter()
    {
        m_chatter = std::make_unique<qcRadioChatter>(&m_client, [this] { ++m_progress; });
    }
    platform::RecordingAudioOutput& Output() { return m_sound->Output(); }
    // Whether the line that sounds now is the cue of that pilot, taunt
    // and kind, and plays.
    ::testing::AssertionResult Says(u32 character, u32 taunt, bool player)
    {
        // The cast holds because the device set in SetUp is an fcSoundDeviceXbox. The pointer is
        // null while nobody speaks.
        const fcFixedSoundXbox* sound = static_cast<const fcFixedSoundXbox*>(m_chatter->GetCurrentSound());
        if (sound == nullptr) {
            return ::testing::AssertionFailure() << "nobody speaks";
        }
        u32 bank = 0;
        u32 cue = 0;
        // Turns the expected cue into its bank and index, since those are what the current sound
        // can be compared by.
        if (!m_device->ResolveSound(qcRadioChatter::GetCue(character, taunt, player), bank, cue)) {
            return ::testing::AssertionFailure() << "the bank has no such cue";
        }
        if (sound->sound_bank != bank || sound->cue != cue) {
            return ::testing::AssertionFailure() << "another cue: " << sound->cue << " for " << cue;
        }
        // Exactly one source may play, so a line started on top of another fails as well.
        if (!sound->playing || Output().PlayingSources().size() != 1) {
            return ::testing::AssertionFailure() << "it does not play";
        }
        return ::testing::AssertionSuccess();
    }
    // Ends the line that plays and lets a frame pass.
    void EndLine()
    {
        // The order matters: the output ends the sound, Update lets the device notice, and only
        // then can Continue find the line over and start a queued answer.
        Output().FinishAllOnce();
        m_device->Update();
        m_chatter->Continue();
    }

    tClient m_client;
    fcSoundDeviceXbox* m_device = nullptr;
    std::unique_ptr<qcRadioChatter> m_chatter;
    u32 m_progress = 0;

private:
    FcHostFolderMount m_mount;
    std::unique_ptr<tRecordingSoundDevice> m_sound;
};

} // namespace

TEST_F(RadioTest, TheConstructorLooksUpEveryCueWith84ProgressCalls)
{
    MakeChatter();
    // One call for each pair of character and taunt, 12 * 7 = 84, although each pair has two cues.
    // That makes 168 cues, of which 167 are found.
    EXPECT_EQ(m_progress, 84u);
    u32 found = 0;
    for (u32 c = 0; c < kCharacterCount; ++c) {
        for (u32 t = 0; t < qcRadioChatter::kTauntCount; ++t) {
            found += qcRadioChatter::GetCue(c, t, true) != qcRadioChatter::kNoCue ? 1 : 0;
            found += qcRadioChatter::GetCue(c, t, false) != qcRadioChatter::kNoCue ? 1 : 0;
        }
    }
    EXPECT_EQ(found, 167u);
    // The one the bank lacks; its pair is there.
    EXPECT_EQ(qcRadioChatter::GetCue(11, qcRadioChatter::kYouAnnoyMe, false), qcRadioChatter::kNoCue);
    EXPECT_NE(qcRadioChatter::GetCue(11, qcRadioChatter::kYouAnnoyMe, true), qcRadioChatter::kNoCue);
    EXPECT_EQ(qcRadioChatter::CueName(0, 0, true), "player_zizor_laugh");
    EXPECT_EQ(qcRadioChatter::CueName(9, 4, false), "vuvuzev_im_so_rubbish");
    EXPECT_EQ(m_chatter->GetCurrentLine().taunt, kNone);
    EXPECT_EQ(m_chatter->GetCurrentLine().character, qcRadioChatter::kNoCharacter);
    EXPECT_EQ(m_chatter->GetQueuedCue(), qcRadioChatter::kNoCue);

    m_chatter->Unload();
    // Once unloaded, the bank no longer answers for a name that it held before.
    EXPECT_EQ(m_device->FindSound("audio/radio", "player_zizor_laugh"), kNoSound);
}

// Events of one speaker: the line is the row's entry of the draw.
TEST_F(RadioTest, TheEventTableChoosesTheLine)
{
    // Written out again so that a change to the table in the code shows up here. The row is the
    // event, the column is the random draw modulo 3.
    const u32 firstTaunts[qcRadioChatter::kEventCount][3] = {
        {1, 7, 7}, {1, 7, 2}, {1, 2, 4}, {1, 2, 7}, {1, 2, 7}, {1, 2, 4},
        {0, 3, 5}, {0, 3, 7}, {2, 2, 4}, {0, 0, 3}, {5, 5, 6},
    };
    const u32 replyTaunts[qcRadioChatter::kEventCount][3] = {
        {7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {2, 7, 7}, {2, 6, 7}, {2, 6, 5},
        {6, 6, 2}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7},
    };
    for (u32 e = 0; e < qcRadioChatter::kEventCount; ++e) {
        for (u32 slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(qcRadioChatter::kEventTable[e].first[slot], firstTaunts[e][slot]) << e;
            EXPECT_EQ(qcRadioChatter::kEventTable[e].reply[slot], replyTaunts[e][slot]) << e;
        }
    }
    MakeChatter();
    // These are the events whose reply row is all 7. Events 3 to 6 can bring an answer from
    // another pilot and would leave a line queued.
    for (u32 e : {0u, 1u, 2u, 7u, 8u, 9u, 10u}) {
        for (u32 slot = 0; slot < 3; ++slot) {
            FcRandomGenerator::Shared().Reset(SeedForSlots({slot}));
            m_chatter->Request(e, 0);
            const u32 taunt = firstTaunts[e][slot];
            // Event 0 with slot 1 holds 7, for example, so the request is silent and there is no
            // line to end.
            if (taunt == kNone) {
                EXPECT_FALSE(m_chatter->IsSpeaking()) << "event " << e << " slot " << slot;
                continue;
            }
            EXPECT_TRUE(Says(0, taunt, true)) << "event " << e << " slot " << slot;
            EXPECT_EQ(m_chatter->GetCurrentLine().taunt, taunt);
            EXPECT_TRUE(m_chatter->GetCurrentLine().local);
            // The line has to end before the next round, because a request made while somebody
            // speaks is dropped.
            EndLine();
            EXPECT_FALSE(m_chatter->IsSpeaking());
            EXPECT_EQ(m_chatter->GetCurrentLine().taunt, kNone);
        }
    }
}

TEST_F(RadioTest, EventsBeyondTheTableAndRequestsDuringALineAreDropped)
{
    MakeChatter();
    // The table has rows 0 to 10, so 11 is the first event past it.
    m_chatter->Request(11, 0);
    m_chatter->Request(0xFFFFFFFFu, 0);
    EXPECT_FALSE(m_chatter->IsSpeaking());
    FcRandomGenerator::Shared().Reset(SeedForSlots({0, 0}));
    m_chatter->Request(0, 0);
    ASSERT_TRUE(Says(0, qcRadioChatter::kOuch, true));
    // Event 9 has no slot that gives kOuch, so if the request were not dropped the line would
    // change.
    m_chatter->Request(9, 0);
    EXPECT_TRUE(Says(0, qcRadioChatter::kOuch, true));
    // Lines only for the players of this console: player 1 is not local.
    EndLine();
    FcRandomGenerator::Shared().Reset(SeedForSlots({0}));
    m_chatter->Request(0, 1);
    EXPECT_FALSE(m_chatter->IsSpeaking());
    // No such player, no line.
    m_chatter->Request(0, 5);
    // Index 5 still has a proxy in the array but is past the two players. Index 8 is past both.
    m_chatter->Request(0, 8);
    EXPECT_FALSE(m_chatter->IsSpeaking());
}

TEST_F(RadioTest, TheOtherPilotAnswersAfterTheFirstLine)
{
    // The local player 0 is behind player 1 (10 units further along z);
    // both face +z.
    MakeChatter();
    // The first draw picks the opening line and the second the answer. Row 4 with slots 0 and 0
    // gives taunt 1, kOuch, and then taunt 2, kSwear.
    FcRandomGenerator::Shared().Reset(SeedForSlots({0, 0}));
    m_chatter->Request(4, 0);
    ASSERT_TRUE(Says(0, qcRadioChatter::kOuch, true)) << "the local player speaks first";
    EXPECT_EQ(m_chatter->GetQueuedLine().taunt, qcRadioChatter::kSwear);
    EXPECT_EQ(m_chatter->GetQueuedLine().character, 1u);
    EXPECT_FALSE(m_chatter->GetQueuedLine().local);
    EXPECT_EQ(m_chatter->GetQueuedCue(), qcRadioChatter::GetCue(1, qcRadioChatter::kSwear, false));
    // A frame passes while the first line still sounds, so the answer must stay in the queue.
    m_device->Update();
    m_chatter->Continue();
    EXPECT_TRUE(Says(0, qcRadioChatter::kOuch, true)) << "the answer waits";
    EndLine();
    EXPECT_TRUE(Says(1, qcRadioChatter::kSwear, false));
    EXPECT_EQ(m_chatter->GetCurrentLine().character, 1u);
    EXPECT_EQ(m_chatter->GetQueuedCue(), qcRadioChatter::kNoCue);
    EndLine();
    EXPECT_FALSE(m_chatter->IsSpeaking());
    EXPECT_EQ(m_chatter->GetCurrentLine().taunt, kNone);

    // The same collision raised by the blade in front: the blade behind
    // still speaks first.
    FcRandomGenerator::Shared().Reset(SeedForSlots({1, 1}));
    // Row 5 with slots 1 and 1 gives taunt 2 and the answer 6. Player 1 makes the request, yet
    // player 0 opens: the order comes from the positions and not from who asked.
    m_chatter->Request(5, 1);
    EXPECT_TRUE(Says(0, qcRadioChatter::kSwear, true));
    EXPECT_EQ(m_chatter->GetQueuedLine().taunt, qcRadioChatter::kYouAnnoyMe);
    EXPECT_EQ(m_chatter->GetQueuedLine().character, 1u);
}

TEST_F(RadioTest, BladesFacingEachOtherLetTheOtherSpeakFirst)
{
    // Player 0 turned round: it faces -z, towards nobody; 1 faces +z, away.
    m_client.proxies[0].orientation = {0.0f, 0.0f, 1.0f, 0.0f};
    MakeChatter();
    // Row 4 with slots 0 and 1 gives kOuch to whoever opens and taunt 6, kYouAnnoyMe, to the one
    // who answers.
    FcRandomGenerator::Shared().Reset(SeedForSlots({0, 1}));
    m_chatter->Request(4, 0);
    // The other pilot speaks first, over the radio (its plain cue); the
    // local player's answer is its own cue.
    EXPECT_TRUE(Says(1, qcRadioChatter::kOuch, false));
    EXPECT_EQ(m_chatter->GetCurrentLine().character, 1u);
    EXPECT_EQ(m_chatter->GetQueuedLine().character, 0u);
    EXPECT_TRUE(m_chatter->GetQueuedLine().local);
    EndLine();
    EXPECT_TRUE(Says(0, qcRadioChatter::kYouAnnoyMe, true));
}

TEST_F(RadioTest, APowerMoveTwoChangesTheRow)
{
    m_client.proxies[0].power_move = 2;
    MakeChatter();
    FcRandomGenerator::Shared().Reset(SeedForSlots({1, 0}));
    // Row 3 would give kSwear both times for these draws. The expected answer, taunt 6, stands in
    // reply slot 0 of row 6 alone, so the power move of 2 must have led there.
    m_chatter->Request(3, 0);
    EXPECT_TRUE(Says(0, qcRadioChatter::kImSoCool, true));
    EXPECT_EQ(m_chatter->GetQueuedLine().taunt, qcRadioChatter::kYouAnnoyMe);
}

TEST_F(RadioTest, DuringAReplayOnlyTheFollowedBladeIsHeardWithPlainCues)
{
    m_client.state = qiRadioChatterClient::kStateReplay;
    m_client.focus = &m_client.proxies[3];
    // Player 3 has to exist before it can be followed, and the default is two players.
    m_client.players = 4;
    MakeChatter();
    FcRandomGenerator::Shared().Reset(SeedForSlots({0}));
    m_chatter->Request(0, 0);
    EXPECT_FALSE(m_chatter->IsSpeaking()) << "the local player is not followed";
    FcRandomGenerator::Shared().Reset(SeedForSlots({0}));
    // Player 3 is not local and is heard all the same, because in a replay being followed is what
    // counts.
    m_chatter->Request(0, 3);
    EXPECT_TRUE(Says(3, qcRadioChatter::kOuch, false));
    EXPECT_FALSE(m_chatter->GetCurrentLine().local);
    EndLine();

    // The director's modes 2 and 3 filter the same way outside replays.
    m_client.state = 7;
    m_client.mode = 2;
    m_client.focus = &m_client.proxies[0];
    FcRandomGenerator::Shared().Reset(SeedForSlots({0}));
    m_chatter->Request(0, 0);
    EXPECT_TRUE(Says(0, qcRadioChatter::kOuch, false)) << "heard from outside: the plain cue";
    EndLine();
    // Mode 1 lifts the filter. The local player gets the player cue again, although the focus
    // still points at it.
    m_client.mode = 1;
    FcRandomGenerator::Shared().Reset(SeedForSlots({0}));
    m_chatter->Request(0, 0);
    EXPECT_TRUE(Says(0, qcRadioChatter::kOuch, true));
}

TEST_F(RadioTest, AMissingCueIsSilentAndLeavesTheLineAlone)
{
    m_client.characters[0] = 11;
    // Being followed in a replay without being local makes the chatter ask for the plain cue, the
    // one that character 11 lacks for this taunt.
    m_client.proxies[0].local = false;
    m_client.state = qiRadioChatterClient::kStateReplay;
    m_client.focus = &m_client.proxies[0];
    MakeChatter();
    // Gesture 3 or 4: slot 2 gives "you annoy me", whose plain cue the bank
    // lacks.
    FcRandomGenerator::Shared().Reset(SeedForSlots({2}));
    m_chatter->Request(10, 0);
    EXPECT_FALSE(m_chatter->IsSpeaking());
    // The taunt was drawn but must not be recorded as the current line, or the chatter would seem
    // busy with a line that makes no sound.
    EXPECT_EQ(m_chatter->GetCurrentLine().taunt, kNone);
    // Its pair, the player cue, is there for the local player.
    m_client.state = 7;
    m_client.proxies[0].local = true;
    FcRandomGenerator::Shared().Reset(SeedForSlots({2}));
    m_chatter->Request(10, 0);
    EXPECT_TRUE(Says(11, qcRadioChatter::kYouAnnoyMe, true));
}

TEST_F(RadioTest, CharactersOutsideTheTableNeverIndexIt)
{
    m_client.characters[0] = 12;
    m_client.characters[1] = 0xFFFFFFFFu;
    MakeChatter();
    EXPECT_EQ(qcRadioChatter::GetCue(12, 0, true), qcRadioChatter::kNoCue);
    EXPECT_EQ(qcRadioChatter::GetCue(0xFFFFFFFFu, 6, false), qcRadioChatter::kNoCue);
    // The taunt has its own limit: 7 is one past the last, even for a valid character.
    EXPECT_EQ(qcRadioChatter::GetCue(0, 7, false), qcRadioChatter::kNoCue);
    EXPECT_TRUE(qcRadioChatter::CueName(12, 0, true).IsEmpty());
    // Both draws pick real taunts, 1 and 2, so the silence comes from the two characters and not
    // from an empty slot.
    FcRandomGenerator::Shared().Reset(SeedForSlots({0, 0}));
    m_chatter->Request(4, 0);
    EXPECT_FALSE(m_chatter->IsSpeaking());
    EXPECT_EQ(m_chatter->GetQueuedCue(), qcRadioChatter::kNoCue);
}

TEST_F(RadioTest, ALineThatCouldNotStartIsNotWaitedFor)
{
    MakeChatter();
    Output().SetRejectStarts(true);
    FcRandomGenerator::Shared().Reset(SeedForSlots({0, 0}));
    m_chatter->Request(4, 0);
    // IsSpeaking tells that a line is held, not that its sound plays. The next check shows the
    // difference.
    EXPECT_TRUE(m_chatter->IsSpeaking());
    EXPECT_FALSE(static_cast<const fcFixedSoundXbox*>(m_chatter->GetCurrentSound())->playing);
    Output().SetRejectStarts(false);
    // Continue alone is enough here. The first line is not playing, so there is no end to wait for
    // before the answer starts.
    m_chatter->Continue();
    EXPECT_TRUE(Says(1, qcRadioChatter::kSwear, false)) << "the answer follows at once";
    EndLine();
    EXPECT_FALSE(m_chatter->IsSpeaking());
}

TEST_F(RadioTest, WithoutASoundDeviceLinesAreChosenButNothingPlays)
{
    // Takes the device away before the constructor runs, so no cue is looked up and the progress
    // callback is not called. The fixture still owns the device and can be asked about it.
    SetSoundDevice(nullptr);
    MakeChatter();
    EXPECT_EQ(m_progress, 0u);
    EXPECT_EQ(m_device->FindSound("audio/radio", "zizor_ouch"), kNoSound);
    FcRandomGenerator::Shared().Reset(SeedForSlots({0, 0}));
    m_chatter->Request(4, 0);
    EXPECT_FALSE(m_chatter->IsSpeaking());
    // The draw and the queue do not depend on sound: the answer is chosen even though the first
    // line could not be played.
    EXPECT_EQ(m_chatter->GetQueuedLine().taunt, qcRadioChatter::kSwear);
    // Both calls have to cope with a device that is not there, and the recorded output must show
    // no start at all.
    m_chatter->Continue();
    m_chatter->Unload();
    EXPECT_TRUE(Output().LinesStartingWith("start").empty());
}

TEST_F(RadioTest, UnloadStopsTheLineAndTheBank)
{
    MakeChatter();
    FcRandomGenerator::Shared().Reset(SeedForSlots({0}));
    m_chatter->Request(0, 0);
    ASSERT_TRUE(m_chatter->IsSpeaking());
    // Unloading in the middle of a line has to stop the playing source as well, not just forget
    // the line, and it takes the bank with it.
    m_chatter->Unload();
    EXPECT_FALSE(m_chatter->IsSpeaking());
    EXPECT_TRUE(Output().PlayingSources().empty());
    EXPECT_EQ(m_device->FindSound("audio/radio", "zizor_ouch"), kNoSound);
}
