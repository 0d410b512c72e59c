// Whole races through the client application: a scripted pad drives the
// player's blade, the session passes through its states, records the race,
// and twenty races in a row leave nothing behind.
#include "ClientAppTestSupport.h"

#include "client/app/qcClientApp.h"
#include "client/replay/qcRaceReplay.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "core/memory/FcChunkRegistry.h"
#include "core/memory/FcHeap.h"
#include "core/object/FcClassIterator.h"
#include "core/object/FiClass.h"
#include "core/time/FcFrameClock.h"
#include "gui/qcGUI.h"
#include "platform/input/PadCalls.h"
#include "platform/input/ScriptedPadCalls.h"
#include "blades/BladeEventLinks.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "server/race/qiPlayer.h"
#include "server/remote/qcRadioChatter.h"
#include "services/sound/fcFixedSoundXbox.h"
#include "services/sound/fcSoundDeviceXbox.h"
#include "services/sound/FcMusicPlayer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The application started as the game starts it, with a scripted pad in
// port 0 holding the throttle (or no pad), asking for an event of `blades`
// blades and one lap again and again.
class tRunningApp {
public:
    tRunningApp(const char* scratchName, bool pad, u32 blades)
        : m_scratch(scratchName), m_settings(m_scratch.Path()), m_saved(FcFrameClock::Global())
    {
        if (pad) {
            std::string error;
            m_pads.Parse("0 insert 0 pad\n1 state 0 rt=255 a=255\n", error);
            platform::SetPadCalls(&m_pads);
        }
        app = qcClientApp::Create();
        app->arguments = &m_args;
        started = app->Init();
        if (!started || app->GetGUI() == nullptr || app->GetClient() == nullptr) {
            started = false;
            return;
        }
        client()->video_capture_enabled = true;
        qsRaceSettings& race = app->GetGUI()->race_settings;
        race.name = "oval";
        race.wanted_players = blades;
        race.lap_count = 1;
        client()->restart_event = true;
        FcFrameClock::Global().StartApplicationClock();
        client()->StartEvent(race);
    }
    ~tRunningApp()
    {
        if (app != nullptr) {
            if (started) {
                app->Shutdown();
            }
            app->arguments = nullptr;
            app->Destroy();
        }
        platform::SetPadCalls(nullptr);
        // The music player is the process's: its pieces go with the run.
        FcMusicPlayer::Get().StopAll();
        FcFrameClock::Global() = m_saved;
    }
    qcClient* client() const { return app->GetClient(); }
    // One frame as the application's loop runs it; false when it ended.
    bool Frame()
    {
        if (!app->PumpFrame()) {
            return false;
        }
        app->RunFrame();
        return app->GetClient() != nullptr;
    }

    qcClientApp* app = nullptr;
    bool started = false;

private:
    ScratchFolder m_scratch;
    ScopedAppSettings m_settings;
    FcFrameClock m_saved;
    platform::ScriptedPadCalls m_pads;
    FcArray<FcString> m_args;
};

TEST(ClientRaceRun, AScriptedRaceRunsFromLoadingToTheReplayAndIsRecorded)
{
    tRunningApp run("client-race-run", true, 4);
    ASSERT_TRUE(run.started) << run.app->GetFailure().GetChars();
    qcClient* client = run.client();
    u32 recorded = 0;
    float first = 0.0f;
    float last = 0.0f;
    bool humanFinished = false;
    for (u32 frame = 0; frame < 8000 && run.Frame(); ++frame) {
        if (client->state == qiClientConnection::kStateReplay) {
            break;
        }
        if (client->recording != nullptr && client->recording->data.GetStoredCount() != 0) {
            recorded = client->recording->data.GetStoredCount();
            first = client->recording->data.GetEarliestTime();
            last = client->last_server_time;
        }
        if (client->local_players[0].player != nullptr) {
            humanFinished = humanFinished || client->local_players[0].player->final_place != 0;
        }
    }
    const std::vector<u32> trace(client->state_trace, client->state_trace + client->state_trace_count);
    std::string shown;
    for (u32 s : trace) {
        shown += std::to_string(s) + " ";
    }
    ASSERT_EQ(client->state, qiClientConnection::kStateReplay) << shown;
    const std::vector<u32> expected = {3, 4, 5, 6, 7, 8, 9, 6, 10};
    ASSERT_GE(trace.size(), expected.size());
    EXPECT_EQ(std::vector<u32>(trace.end() - static_cast<long>(expected.size()), trace.end()), expected);
    // The pad drove a human player, who finished with a place.
    const qcClientPlayer* player = client->local_players[0].player;
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->control_method, qiPlayer::kControlHuman);
    EXPECT_TRUE(humanFinished);
    // One frame in every 0.4 s of server time the recording ran (from the
    // first racing keyframe on), the lead-in a second before the first, and
    // the last frame again for the replay.
    const float span = last - (first + 1.0f);
    EXPECT_GT(span, 15.0f);
    EXPECT_NEAR(static_cast<float>(recorded), span / 0.4f + 1.0f + 1.0f + 1.0f, 1.5f) << "span " << span;
    EXPECT_EQ(client->recording->players.count, 4u);
    EXPECT_EQ(client->recording->initial_positions.count, 4u);
}

// The sound device of the running application and its recording output.
fcSoundDeviceXbox* SoundDevice()
{
    return static_cast<fcSoundDeviceXbox*>(GetSoundDevice());
}

platform::RecordingAudioOutput* RecordingOutput()
{
    fcSoundDeviceXbox* device = SoundDevice();
    if (device == nullptr || device->GetAudioEngine() == nullptr) {
        return nullptr;
    }
    return dynamic_cast<platform::RecordingAudioOutput*>(&device->GetAudioEngine()->GetOutput());
}

bool RadioBankLoaded()
{
    const fcSoundDeviceXbox* device = SoundDevice();
    if (device == nullptr) {
        return false;
    }
    const auto& banks = device->GetBanks();
    for (u32 i = 0; i < banks.count; ++i) {
        if (banks[i].loaded && banks[i].name == qcRadioChatter::kBankName) {
            return true;
        }
    }
    return false;
}

// The requests the blade proxies raised this frame, passed on to the
// session's own hook.
std::vector<u32> s_requests;

void WatchRequest(u32 event, u32 player)
{
    s_requests.push_back(event);
    qcClient::RequestChatterHook(event, player);
}

TEST(ClientRaceRun, CollisionsInARaceMakeThePilotsSpeakOnTheRadioAndOnlyThen)
{
    tRunningApp run("client-race-radio", true, 8);
    ASSERT_TRUE(run.started) << run.app->GetFailure().GetChars();
    qcClient* client = run.client();
    platform::RecordingAudioOutput* output = RecordingOutput();
    ASSERT_NE(output, nullptr);
    // Before the race: no chatter, no bank, nobody to hear the blades.
    EXPECT_EQ(client->radio_chatter, nullptr);
    EXPECT_FALSE(RadioBankLoaded());
    s_requests.clear();
    u32 linesAfterContact = 0;
    u32 linesOtherwise = 0;
    u32 speakingFrames = 0;
    u32 racingFrames = 0;
    bool sawChatter = false;
    bool wasSpeaking = false;
    bool replayed = false;
    for (u32 frame = 0; frame < 12000 && run.Frame(); ++frame) {
        const u32 state = client->state;
        qcRadioChatter* chatter = client->radio_chatter;
        replayed = replayed || state == qiClientConnection::kStateReplay;
        if (replayed && state == qiClientConnection::kStateWaiting) {
            break;
        }
        racingFrames += state == qiClientConnection::kStateRacing ? 1 : 0;
        if (chatter != nullptr) {
            sawChatter = true;
            EXPECT_TRUE(RadioBankLoaded());
            EXPECT_NE(ProxyEventLinks().request_chatter, nullptr);
            if (ProxyEventLinks().request_chatter == &qcClient::RequestChatterHook) {
                ProxyEventLinks().request_chatter = &WatchRequest;
            }
        }
        const bool speaking = chatter != nullptr && chatter->IsSpeaking();
        if (speaking) {
            ++speakingFrames;
            // The line said is a radio cue of the line's pilot, and sounds.
            const auto* sound = static_cast<const fcFixedSoundXbox*>(chatter->GetCurrentSound());
            EXPECT_TRUE(sound->playing);
            const qcRadioChatter::sLine& line = chatter->GetCurrentLine();
            ASSERT_LT(line.taunt, qcRadioChatter::kNoTaunt);
            u32 bank = 0;
            u32 cue = 0;
            ASSERT_TRUE(SoundDevice()->ResolveSound(qcRadioChatter::GetCue(line.character, line.taunt, line.local),
                                                    bank, cue));
            EXPECT_EQ(sound->sound_bank, bank);
            EXPECT_EQ(sound->cue, cue);
            if (!wasSpeaking) {
                // A line starts on a frame whose proxies hit the track or
                // another blade (0-5, 6 for a power move) or gestured.
                bool contact = false;
                for (u32 event : s_requests) {
                    contact = contact || event <= 6;
                }
                (contact ? linesAfterContact : linesOtherwise) += 1;
            }
            // The output never ends a line by itself: end it a while later
            // so that the next request may speak.
            if (speakingFrames % 40 == 0) {
                output->FinishAllOnce();
            }
        }
        wasSpeaking = speaking;
        s_requests.clear();
    }
    ASSERT_TRUE(replayed);
    ASSERT_EQ(client->state, qiClientConnection::kStateWaiting);
    EXPECT_TRUE(sawChatter);
    EXPECT_GT(linesAfterContact, 0u) << "no pilot spoke in " << racingFrames << " racing frames";
    // Back in the lobby: the chatter and its bank are gone, and the blades
    // of no race reach it.
    EXPECT_EQ(client->radio_chatter, nullptr);
    EXPECT_EQ(client->radio_client, nullptr);
    EXPECT_FALSE(RadioBankLoaded());
    EXPECT_EQ(ProxyEventLinks().request_chatter, nullptr);
    for (u32 source : output->PlayingSources()) {
        const platform::RecordingAudioOutput::sSource* playing = output->FindSource(source);
        EXPECT_TRUE(playing == nullptr || playing->looping) << "a line still sounds on source " << source;
    }
    // The others are answers, started as the line before ended, and gestures.
    EXPECT_GT(linesOtherwise, 0u);
}

// Every class's live instances, by name.
std::map<std::string, u32> LiveInstances()
{
    std::map<std::string, u32> live;
    FcClassIterator it;
    for (FiClass* c = it.First(); c != nullptr; c = it.Next()) {
        if (c->GetLiveInstances() != 0) {
            live[c->GetName().GetChars()] = c->GetLiveInstances();
        }
    }
    return live;
}

// Heap blocks but the pools' chunks: pools keep the chunks of their highest
// use for good, and a race that strings or items peak in a little higher
// than before takes one more (at whichever race that happens).
s64 LiveBlocksOutsidePools()
{
    return FcHeap::Instance().GetLiveBlocks() - FcChunkRegistry::Instance().GetHeldChunks();
}

// Twenty races in the release build; the sanitizer build, many times slower,
// runs twelve, which still count eight races after the first four, the
// tenth's whole replay among them.
#ifdef NDEBUG
constexpr u32 kLeakRaces = 20;
#else
constexpr u32 kLeakRaces = 12;
#endif

TEST(ClientRaceRun, TwentyRacesInOneProcessLeaveNoObjectsOrHeapBehind)
{
    tRunningApp run("client-race-leaks", false, 3);
    ASSERT_TRUE(run.started) << run.app->GetFailure().GetChars();
    qcClient* client = run.client();
    u32 races = 0;
    u32 previous = client->state;
    std::map<std::string, u32> before;
    s64 heapBefore = 0;
    std::size_t buffersBefore = 0;
    platform::RecordingAudioOutput* output = RecordingOutput();
    ASSERT_NE(output, nullptr);
    for (u32 frame = 0; frame < 60000 && races < kLeakRaces; ++frame) {
        // The replay after a race is played whole after the first race (what
        // it makes once is there before the count) and after the tenth (what
        // it makes each time must go again); after the others it is left at
        // once, which still loads and unloads it.
        client->replay_length_limit = races == 0 || races == 9 ? -1.0f : 0.0f;
        if (!run.Frame()) {
            break;
        }
        const u32 now = client->state;
        // Each race counts once it is back in the lobby and the next is
        // asked for. The count starts after four whole races: the second
        // race's load still makes one block that stays for good (the pilots
        // aboard); the blocks then hold steady over the other races.
        if (now == qiClientConnection::kStateWaiting && previous != now) {
            ++races;
            if (races == 4) {
                before = LiveInstances();
                heapBefore = LiveBlocksOutsidePools();
                buffersBefore = output->GetBufferCount();
            }
        }
        previous = now;
    }
    ASSERT_EQ(races, kLeakRaces);
    const std::map<std::string, u32> after = LiveInstances();
    for (const auto& [name, count] : after) {
        const auto found = before.find(name);
        EXPECT_LE(count, found != before.end() ? found->second : 0u) << name;
    }
    EXPECT_LE(LiveBlocksOutsidePools(), heapBefore);
    // Each race's banks (the radio's among them) went with it.
    EXPECT_LE(output->GetBufferCount(), buffersBefore);
}

}  // namespace
