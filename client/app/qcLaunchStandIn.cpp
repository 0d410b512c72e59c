// The launch options' stand-ins for the front end.
#include "client/app/qcLaunchStandIn.h"

#include "cameras/CameraLinks.h"
#include "client/app/qcClientApp.h"
#include "client/replay/qcRaceReplay.h"
#include "client/session/qcClient.h"
#include "client/session/qsReplayRequest.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "core/files/FiInputFile.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIStorage.h"
#include "platform/kernel/CycleSource.h"
#include "platform/kernel/TerminationSignal.h"
#include "server/remote/qcRemoteClientManager.h"
#include "server/remote/qcRemoteServerConnection.h"
#include "services/network/FiNetworkDeviceClient.h"
#include "services/storage/FiStorageDevice.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The chase camera's place in the in-game camera list.
constexpr u32 kChaseCameraShot = 1;
constexpr const char* kDiskModule = "FDiskDeviceXbox";

FcUnicodeString Wide(const std::string& text)
{
    std::u16string wide;
    for (const char c : text) {
        wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    return FcUnicodeString(wide.c_str());
}

bool TrackExists(const std::string& track)
{
    // A name, never a path.
    if (track.empty() || track.find_first_of("/\\:.") != std::string::npos) {
        return false;
    }
    // The open can wait (a track file on a pipe or a slow disk) before any
    // frame reads the flag: a signal, or one that came during the start-up,
    // ends the program here as it does in the race's load.
    const platform::ImmediateTerminationScope opening;
    FiInputFile* file = FcFileVolumeList::Instance().OpenRead(FcString(("tracks/" + track + "/" + track + ".fab").c_str()));
    const bool found = file != nullptr;
    delete file;
    return found;
}

}  // namespace

bool qcLaunchStandIn::WantsReplays()
{
    return qsClientLaunchOptions::Get().WantsLaunchReplay();
}

void qcLaunchStandIn::StartEvent(qcClientApp& app)
{
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    if (app.client == nullptr || app.gui == nullptr || options.race_track.empty()) {
        return;
    }
    // The client stage ran before the launch arguments named the network
    // mode: a joining or hosting console gets its wiring now.
    if (!options.join_address.empty()) {
        app.network_mode = qcClientApp::kModeJoining;
    }
    // The run was asked for this race alone: a track the content does not
    // have ends it with the reason, rather than wait for a race that never
    // comes. (A joining console races the host's track.)
    if (options.join_address.empty() && !TrackExists(options.race_track)) {
        std::fprintf(stderr, "quintavale: --race %s: there is no such track (\"tracks/%s/%s.fab\" is not in the "
                             "content)\n",
                     options.race_track.c_str(), options.race_track.c_str(), options.race_track.c_str());
        app.exit_status = 1;
        app.quit_requested = true;
        return;
    }
    const bool networked = app.network_mode == qcClientApp::kModeJoining || app.network_mode == qcClientApp::kModeHosting;
    if (networked && app.remote_server == nullptr && app.remote_clients == nullptr) {
        app.DestroyClient();
        if (!app.CreateClient() || app.client == nullptr) {
            return;
        }
    }
    qsRaceSettings& race = app.gui->race_settings;
    race = qsRaceSettings{};
    race.name = options.race_track.c_str();
    // The field holds at least the local pilots.
    race.wanted_players = options.race_blades < options.race_players ? options.race_players : options.race_blades;
    app.client->launch_players = options.race_players;
    race.lap_count = options.race_laps;
    race.time_trial = options.race_mode == "timetrial" ? 1 : 0;
    race.hot_lap = options.race_mode == "hotlap" ? 1 : 0;
    race.elimination = options.race_mode == "elimination" ? 1 : 0;
    // A joining or hosting console plays a network game.
    race.online = networked ? 1 : 0;
    // The launch event is watched from behind the blade.
    for (u32 view = 0; view < 4; ++view) {
        SetChosenCamera(view, kChaseCameraShot);
    }
    // The event is asked for again whenever the session is back in the
    // lobby: races follow one another.
    app.client->restart_event = true;
}

bool qcLaunchStandIn::GiveUpJoining(qcClientApp& app)
{
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    if (app.remote_server->IsConnected()) {
        m_joined = true;
    }
    if (m_joined || app.quit_requested) {
        return false;
    }
    // Real time, not frames: a fixed-step run steps faster than the host can
    // answer.
    const u32 now = platform::GetTickMs();
    if (!m_joinClockStarted) {
        m_joinStartMs = now;
        m_joinClockStarted = true;
    }
    const double waited = (now - m_joinStartMs) / 1000.0;
    if (app.remote_server->WasRefused()) {
        std::fprintf(stderr, "quintavale: --join %s: the session is full: its host refused this console\n",
                     options.join_address.c_str());
    } else if (app.remote_server->HasGivenUp() || waited >= options.join_wait) {
        std::fprintf(stderr,
                     "quintavale: --join %s: no session joined in %.1f s: is a host running there (qvserver, or "
                     "quintavale server) with room for a console? --join-wait gives it longer\n",
                     options.join_address.c_str(), waited);
    } else {
        return false;
    }
    app.exit_status = 1;
    app.quit_requested = true;
    return true;
}

void qcLaunchStandIn::SearchForSession(qcClientApp& app)
{
    const std::string& address = qsClientLaunchOptions::Get().join_address;
    if (app.remote_server == nullptr || address.empty() || GiveUpJoining(app) || app.remote_server->IsConnected() ||
        !app.remote_server->GetTarget().name.IsEmpty() || app.remote_server->HasGivenUp()) {
        return;
    }
    FiNetworkDeviceClient* device = app.remote_server->GetDevice();
    if (device == nullptr) {
        return;
    }
    if (!m_searching) {
        m_searching = device->StartSearch(FcString(address.c_str()));
        m_searchStartMs = platform::GetTickMs();
    }
    if (FcList<FsFoundSession>* found = app.remote_server->GetFoundSessions()) {
        if (found->head != nullptr) {
            // The name is the terminated wide text at the start of the record.
            const FsFoundSession& session = found->head->value;
            u32 length = 0;
            while (length < FsFoundSession::kNameUnits && session.name[length] != 0) {
                ++length;
            }
            std::string name;
            for (u32 i = 0; i < length; ++i) {
                name += static_cast<char>(session.name[i] < 128 ? session.name[i] : '?');
            }
            qsSessionTarget& target = app.remote_server->GetTarget();
            target.kind = 0;
            target.name = FcUnicodeString::FromString(FcString(name.c_str()));
        }
        delete found;
    }
    // A search probes a few times only: the host may not have been up yet.
    // Real time, as for giving up: a fixed-step run's frames can pass half a
    // second of its clock before the host's answer is back.
    const u32 now = platform::GetTickMs();
    if (app.remote_server->GetTarget().name.IsEmpty() && now - m_searchStartMs >= 500) {
        m_searchStartMs = now;
        device->StopSearch();
        m_searching = device->StartSearch(FcString(address.c_str()));
    }
}

bool qcLaunchStandIn::ReportLostLink(qcClientApp& app, float dt)
{
    const std::string& address = qsClientLaunchOptions::Get().join_address;
    // A console that joined its host and fell back to the front end lost
    // its link, whatever its event's state.
    if (address.empty() || app.client == nullptr || (!app.client->restart_event && !m_joined)) {
        return false;
    }
    if (m_lostLinkTime < 0.0f) {
        std::fprintf(stderr, "quintavale: the connection to the server at %s was lost\n", address.c_str());
        m_lostLinkTime = 0.0f;
    }
    m_lostLinkTime += dt;
    if (m_lostLinkTime >= kLostLinkSeconds) {
        app.exit_status = 1;
        app.quit_requested = true;
    }
    return true;
}

bool qcLaunchStandIn::EndFailedEvent(qcClientApp& app)
{
    if (app.client == nullptr || !app.client->event_failed || qsClientLaunchOptions::Get().race_track.empty()) {
        return false;
    }
    app.client->event_failed = false;
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    if (options.join_address.empty()) {
        std::fprintf(stderr, "quintavale: --race %s: the event cannot start; the run ends\n", options.race_track.c_str());
    } else {
        std::fprintf(stderr, "quintavale: --join %s: the host's event cannot start here; the run ends\n",
                     options.join_address.c_str());
    }
    app.exit_status = 1;
    app.quit_requested = true;
    return true;
}

void qcLaunchStandIn::ContinueReplay(qcClientApp& app)
{
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    if (app.client == nullptr || app.quit_requested) {
        return;
    }
    qsReplayRequest request;
    if (!options.attract) {
        // One replay, then the program ends.
        if (replays_started != 0) {
            app.quit_requested = true;
            return;
        }
        ++replays_started;
        const bool fromFile = options.replay_name.empty();
        request.name = Wide(fromFile ? options.replay_file : options.replay_name);
        request.from_file = fromFile ? 1 : 0;
        if (!app.client->PlayReplay(request)) {
            std::fprintf(stderr, "quintavale: the replay cannot be played: %s\n", app.client->replay_error.GetChars());
            app.exit_status = 1;
            app.quit_requested = true;
        }
        return;
    }
    // The attract cycle: the recordings of the "attract/" folders of every
    // volume (the overlay's and the content tree's), in name order, each
    // name once.
    FcArray<FcString> found;
    for (FcFileVolumeList::Node* node = FcFileVolumeList::Instance().GetHead(); node != nullptr; node = node->Next()) {
        if (node->value != nullptr) {
            node->value->ListFiles("attract/", "fab", found);
        }
    }
    std::vector<std::string> names;
    for (const FcString& name : found) {
        names.emplace_back(name.GetChars());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    request.from_file = 1;
    request.attract = 1;
    for (size_t tried = 0; tried < names.size(); ++tried) {
        const std::string name = names[attract_track % names.size()];
        attract_track = static_cast<u32>((attract_track + 1) % names.size());
        request.name = Wide(name);
        if (app.client->PlayReplay(request)) {
            ++replays_started;
            return;
        }
        // A damaged one is told and passed over.
        std::fprintf(stderr, "quintavale: attract recording skipped: %s\n", app.client->replay_error.GetChars());
    }
    if (replays_started == 0) {
        std::fprintf(stderr, "quintavale: no attract recording can be played (\"attract/<track>.fab\")\n");
        app.exit_status = 1;
    }
    app.quit_requested = true;
}

bool qcLaunchStandIn::MountContentOverlay()
{
    FiFileVolume* overlay = CreateFileVolume(kDiskModule);
    if (overlay == nullptr) {
        return !qsClientLaunchOptions::Get().WantsContentOverlay();
    }
    overlay->Initialise(FiFileVolume::kLocationUser);
    overlay->SetBasePath(qsClientLaunchOptions::kContentOverlay);
    overlay->SetWritable(true);
    // Always there, even before anything was written into it: the post-race
    // menu's save writes the attract recording into it, and what an earlier
    // run wrote is read first, so that the title screen's attract mode finds
    // it.
    if (FcFileVolumeList::Instance().PushFront(overlay) == nullptr) {
        overlay->Destroy();
        return false;
    }
    return true;
}

bool qcLaunchStandIn::SaveRecording(qcClient& client)
{
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    qcRaceReplay* recording = client.recording;
    if (recording == nullptr) {
        return true;
    }
    bool saved = true;
    if (!options.save_replay.empty()) {
        const FcUnicodeString name = Wide(options.save_replay);
        FiStorageDevice* device = GetApplicationStorageDevice();
        u32 result = FiStorageDevice::kSaveFailed;
        // The header the replay lists show, as the front end writes it.
        const qcGUIStorage::qsReplayHeader header = recording->GetSaveHeader();
        FcMemoryOutputArchive stream;
        FcUnicodeString used;
        if (device != nullptr && qcGUIStorage::BeginReplaySave(*device, name, recording, header, stream, used)) {
            float progress = 0.0f;
            // The device answers in a few calls; the bound keeps a stuck
            // one from holding the game.
            for (u32 polls = 0; polls < client.replay_load_polls; ++polls) {
                result = device->ContinueSave(progress);
                if (result != FiStorageDevice::kSaveInProgress) {
                    break;
                }
                client.OnProgress(progress);
            }
        }
        if (result == FiStorageDevice::kSaveDone) {
            client.unsaved_recording = false;
            std::fprintf(stderr, "replay saved as \"%s\"\n", options.save_replay.c_str());
        } else {
            const std::string reason = device == nullptr ? "no save storage device" : device->GetLastSaveError();
            std::fprintf(stderr, "quintavale: the replay could not be saved as \"%s\"%s%s\n",
                         options.save_replay.c_str(), reason.empty() ? "" : ": ", reason.c_str());
            saved = false;
        }
    }
    if (options.save_attract) {
        const std::string file = std::string("attract/") + client.track_name.GetChars() + ".fab";
        if (qcRaceReplay::SaveToFile(recording, file.c_str())) {
            std::fprintf(stderr, "attract recording saved as \"%s\"\n", file.c_str());
        } else {
            std::fprintf(stderr, "quintavale: the attract recording \"%s\" could not be written\n", file.c_str());
            saved = false;
        }
    }
    return saved;
}
