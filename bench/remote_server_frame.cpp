// The race server's frame on a host with seven remote consoles and eight
// blades (each console's player and one AI player) racing on the generated
// oval: the host device's update that hands the consoles' inputs to the
// server, then the server's update, which steps the race and gives every
// console its compact keyframe. The consoles run in the same program over
// an in-memory link; their own work (reading keyframes, driving, sending
// inputs) is not timed.
#include "tests/server/remote/FakeNetworkDevices.cpp"
#include "tools/racesim/CentreLineDriver.cpp"

#include "core/files/FcHostFolderMount.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "server/remote/qcRemoteClientManager.h"
#include "server/remote/qcRemoteServerConnection.h"
#include "server/remote/qiJoiningClient.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/catalogue/qcBladeCatalogue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>

namespace {

// Takes QV_CONTENT_DIR as it stands when it is set. Otherwise the folder is found from the running
// program, so /build/bench/x gives /build/bench/../content. When the link to the program can't be
// read, the result is the relative path "content", which depends on the working directory.
std::string ContentFolder()
{
    if (const char* dir = std::getenv("QV_CONTENT_DIR"); dir != nullptr) {
        return dir;
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("content") : (program.parent_path() / ".." / "content").string();
}

// A remote console: joins, adds one player, makes it ready and answers the
// load and the intro; everything else it is told it takes and drops.
class BenchConsole final : public qiJoiningClient {
public:
    BenchConsole()
    {
        // The link lives exactly as long as the console, from here to the destructor. It is handed
        // the console's own address as its client, so the console has to stay where it was built.
        link = qcRemoteServerConnection::Create();
        link->device_module = kFakeDeviceModule;
        link->SetClient(this);
    }
    ~BenchConsole() override { link->Destroy(); }
    FiObject* Clone() const override { return nullptr; }

    void ConnectToServer(u8 connection) override
    {
        // The index is kept before the player is added, because PlayerAdded compares the owner
        // with it to tell this console's player from the others.
        index = connection;
        link->ConnectClient(connection, this);
        qsPlayerInfo info;
        // The remainder keeps the character below kCharacterCount for high connection numbers too.
        info.character = connection % kCharacterCount;
        link->AddPlayer(connection, 0, 0, info);
    }
    void ResetToFrontEnd() override {}
    void ConnectionAdded(u8) override {}
    void ConnectionRemoved(u8) override {}
    void PlayerAdded(u8 owner, u8, u8 p, u32, const qsPlayerInfo&, u8, u32 state) override
    {
        // Players of other consoles are passed over. The player's number is kept here because the
        // benchmark uses it to find the blade on the server and to label the inputs.
        if (owner == index && state != qiPlayer::kStateReady) {
            player = p;
            link->SetPlayerState(p, qiPlayer::kStateReady);
        }
    }
    void PlayerRejected(u8) override {}
    void PlayerRemoved(u8, float) override {}
    void PlayerInfoChanged(u8, const qsPlayerInfo&) override {}
    // There is nothing to load on this side, so the answer goes back at once.
    void LoadTrack(const FcString&, u8) override { link->TrackLoaded(index); }
    void UpdateCountdown(float) override {}
    void PlaceOnGrid(u8, const FcVector&, const FcQuaternion&, u32, bool) override {}
    void RaceInitialised(const qsServerKeyframe&, const FcArray<u8>&) override { link->ReadyToStart(index); }
    void StartRace() override {}
    void RaceResults(float, const FcArray<u8>&) override {}
    void ReturnToLobby() override {}
    void PlayerStateChanged(u8, u32) override {}
    void UpdateKeyframe(const qsServerKeyframe&) override { keyframes += 1; }
    void SetLapData(u8, const sLapData&) override {}
    void RaceFinished(u8) override {}
    void SetPlayerPosition(u8, u8) override {}
    void SetPaused(bool, u8) override {}
    void ReceiveVoiceData(u8, const qsVoicePacketList&) override {}
    void SetVoiceMute(u8, u8, u8, bool) override {}
    void SetCommunicatorState(u8, u8, bool) override {}
    void SetLobbyTrack(u32, u32) override {}

    qcRemoteServerConnection* link = nullptr;
    u8 index = 255;
    // 255 stands for no player yet; the driving step skips such a console because it takes only
    // numbers below 8.
    u8 player = 255;
    u64 keyframes = 0;
    CentreLineDriver driver;
};

void RemoteServerFrame(benchmark::State& state)
{
    // The number of consoles comes from the benchmark's argument, so one function serves both the
    // run with seven and the run with one.
    const u32 consoleCount = static_cast<u32>(state.range(0));
    const float dt = 1.0f / 60.0f;
    const FsFrameTime frame = FsFrameTime::FromSeconds(dt);
    FcHostFolderMount content;
    FcString error;
    if (!content.Mount(ContentFolder(), error)) {
        state.SkipWithError(error.GetChars());
        return;
    }
    ScopedCentreLineDrivers drivers;
    GetBladeSimTemplates().LoadBladeSimTemplates();
    FcRandom::Global();
    // A fixed seed starts each run from the same random state. The fake network is shared by the
    // whole process and this function is called more than once, so what an earlier run left there
    // has to go as well.
    FcRandomGenerator::Shared().Reset(3);
    FakeNetwork::Instance().Reset();

    qcServer* server = qcServer::Create();
    qcRemoteClientManager* manager = qcRemoteClientManager::Create();
    manager->device_module = kFakeDeviceModule;
    manager->SetServer(server);
    server->Reset();
    if (!manager->StartHosting(u"bench", false, true)) {
        state.SkipWithError("no host device");
        return;
    }
    // A deque leaves its elements in place when it grows at the end. A vector would relocate them,
    // while each link was given its console's address.
    std::deque<BenchConsole> consoles;
    auto pump = [&] {
        // The host goes first, so what a console sends while polling waits for the host's next
        // update. A join therefore needs several rounds.
        manager->Update(dt);
        for (BenchConsole& console : consoles) {
            console.link->Poll(frame);
        }
    };
    for (u32 i = 0; i < consoleCount; ++i) {
        // Consoles join one at a time, with three rounds of exchange before the next one is made.
        // The target's name matches the one the host was started with.
        BenchConsole& console = consoles.emplace_back();
        console.link->StartNetwork();
        console.link->GetTarget().name = u"bench";
        console.link->Poll(frame);
        for (int k = 0; k < 3; ++k) {
            pump();
        }
    }
    qsRaceSettings event;
    event.name = "oval";
    event.wanted_players = 8;
    // A high lap count puts the finish far beyond the run up to speed.
    event.lap_count = 255;
    if (!server->LoadTrack(event)) {
        state.SkipWithError(server->GetLastError().GetChars());
        return;
    }
    // The consoles' players drive as their consoles would, from the blades.
    auto drive = [&] {
        for (BenchConsole& console : consoles) {
            // Console numbers of 8 and above give no player, and a player may not have a blade
            // yet; both cases send no input for this frame.
            qcServerPlayer* player = console.player < 8 ? server->GetPlayer(console.player) : nullptr;
            if (player == nullptr || player->blade == nullptr) {
                continue;
            }
            // The driver steers from the server's own blade instead of the keyframes the console
            // received. It is given the blade's present yoke and its new one is sent over the
            // link.
            console.driver.Think(*player->blade, frame, player->blade->yoke);
            FcArray<qsPlayerInput> inputs;
            qsPlayerInput input;
            input.player = console.player;
            input.yoke = console.driver.GetYoke();
            inputs.Add(input);
            console.link->SendInputs(inputs, dt);
        }
    };
    // Through the load, the countdown and up to speed first.
    for (int i = 0; i < 900; ++i) {
        // 900 steps of 1/60 s make 15 s of game time. The inputs sent here are taken in by the
        // host during the exchange at the end of the pass, so the server uses them in the next
        // one.
        drive();
        server->Update(frame);
        pump();
    }
    // Without this check a race that never got going would be timed as if it were a racing frame.
    if (server->GetState() != qcServer::kStateRacing) {
        state.SkipWithError("the race did not start");
        return;
    }
    u64 bytes = 0;
    for (auto _ : state) {
        // Driving and the consoles' reading of the last keyframe happen with the clock stopped.
        state.PauseTiming();
        drive();
        for (BenchConsole& console : consoles) {
            console.link->Poll(frame);
        }
        // Emptied after the consoles have sent their inputs, so the bytes counted below come from
        // the two timed updates.
        FakeNetwork::Instance().sent.clear();
        state.ResumeTiming();
        // The host comes before the server so that this frame's inputs are there when the race
        // steps; the other order would step with older ones.
        manager->Update(dt);
        server->Update(frame);
        state.PauseTiming();
        for (const FakeNetwork::sSent& sent : FakeNetwork::Instance().sent) {
            // Packets on their way to the host add nothing; the sum is what goes out to the
            // consoles.
            bytes += sent.to_host ? 0 : sent.bytes.size();
        }
        // The benchmark loop stops the clock itself when it ends, so the clock must be running
        // again by then.
        state.ResumeTiming();
    }
    state.counters["consoles"] = consoleCount;
    // An average over the timed frames for all consoles together, not for each one.
    state.counters["bytes_out_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
    // The consoles go first, so their links are destroyed while the host still exists; the manager
    // then goes before the server it was given.
    consoles.clear();
    manager->Destroy();
    server->Shutdown();
    server->Destroy();
}
// Seven consoles (and, for comparison, one) at 60 Hz.
BENCHMARK(RemoteServerFrame)->ArgNames({"consoles"})->Arg(7)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
