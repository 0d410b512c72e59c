/*
 * Brings the game up, runs its main loop and takes it down again. Each pass of Run pumps the
 * window, clock, devices and network in PumpFrame, updates and draws the session and the front end
 * in RunFrame, then waits in PaceFrame. BeginFrame and EndFrame bracket what is drawn, and
 * EndFrame counts the frames that the launch options refer to. The client session can vanish or be
 * replaced during a pass, so it is tested for null again at several points. front_end decides
 * whether the GUI is updated and drawn.
 */
#include "client/app/qcClientApp.h"

#include "cameras/qcCameraDirector.h"
#include "client/app/qcRunStats.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/replay/qcRaceReplay.h"
#include "client/session/qcClient.h"
#include "core/object/FcModuleRegistry.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qiScreen.h"
#include "gui/qiWidget.h"
#include "platform/graphics/PngImage.h"
#include "platform/kernel/CycleSource.h"
#include "platform/kernel/TerminationSignal.h"
#include "server/race/qcServer.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/remote/qcRemoteClientManager.h"
#include "server/remote/qcRemoteServerConnection.h"
#include "services/input/FiInputDevice.h"
#include "services/sound/FcMusicPlayer.h"
#include "services/sound/FiSoundDevice.h"
#include "services/storage/FiStorageDevice.h"
#include "services/window/FiWindowDevice.h"
#include "sim/catalogue/qcBladeCatalogue.h"

#include <cstdio>
#include <new>


FC_DEFINE_CLASS(qcClientApp, FiApp, GetGameModule) {}

FiStorageDevice* qcClientApp::GetStorageDevice()
{
    return s_storage;
}

FiInputDevice* qcClientApp::GetInputDevice()
{
    return s_input;
}

FsFrameTime qcClientApp::MakeFrameTime(float dt)
{
    return FsFrameTime::FromSeconds(dt);
}

qcClientApp::qcClientApp() : session_name(kDefaultSessionName) {}

qcClientApp::qcClientApp(const qcClientApp& other) = default;

// Only the instance that s_running points to clears it, so destroying a copy leaves the pointer to
// the running one intact.
qcClientApp::~qcClientApp()
{
    if (s_running == this) {
        s_running = nullptr;
    }
}

// Returns -1 when start-up fails, otherwise exit_status, which OnLastRaceReplay sets to 1 when a
// recording cannot be saved.
s32 qcClientApp::Run(const FcArray<FcString>& args)
{
    arguments = &args;
    qcRunStats stats;
    FcFrameClock& clock = FcFrameClock::Global();
    if (!clock.application_running) {
        clock.application_running = true;
        clock.application_skip = true;
    }
    if (!Init()) {
        // The stages already started have been stopped; what Init made
        // whatever the stages did goes too.
        delete qcCameraDirector::Get();
        std::fprintf(stderr, "quintavale: start-up failed: %s\n", m_failure.GetChars());
        return -1;
    }
    // The loop relies on a client session; a start-up without one ends here.
    if (client == nullptr) {
        std::fprintf(stderr, "quintavale: start-up failed: no client session\n");
        // Init succeeded here, so unlike in the failure above the stages are still running and
        // have to be stopped.
        Shutdown();
        return -1;
    }
    launch.StartEvent(*this);
    if (client->restart_event && gui != nullptr) {
        client->StartEvent(gui->race_settings);
    } else if (!front_end) {
        EnterFrontEnd();
    }
    // A rebuild of the wiring that fails leaves no client session: the loop
    // ends there rather than run without one.
    stats.NoteFrame(client->state);
    // The tests run left to right: a missing session or a quit request ends the loop before
    // PumpFrame ticks the clock or touches a device.
    while (client != nullptr && !quit_requested && PumpFrame()) {
        RunFrame();
        PaceFrame();
        if (client != nullptr) {
            stats.NoteFrame(client->state);
            if (auto* console = CastObject<fcGraphicsDeviceXbox>(s_graphics);
                console != nullptr && console->GetPlatformDevice() != nullptr) {
                stats.NoteDevice(console->GetPlatformDevice()->Counters());
            }
        }
    }
    if (qsClientLaunchOptions::Get().stats) {
        stats.Print(stdout);
    }
    if (clock.application_running) {
        clock.application_running = false;
        clock.application_frame_ms = 0;
    }
    Shutdown();
    FcModuleRegistry::Instance()->UnloadIdleLibraries();
    arguments = nullptr;
    return exit_status;
}

// One frame of the session and the front end. The session gets both real and scaled time, the GUI
// real time alone, so its screens and films keep their pace whatever GetFrameTime makes of the
// frame.
void qcClientApp::RunFrame()
{
    const FsFrameTime real = MakeFrameTime(FcFrameClock::Global().application_frame_seconds);
    if (client == nullptr) {
        return;
    }
    const FsFrameTime scaled = client->GetFrameTime(real);
    client->Update(real, scaled);
    if (qsClientLaunchOptions::Get().trace_gui && client != nullptr) {
        gui_trace.ObserveRace(*client, m_frames);
    }

    // The GUI, in the front end only. Under an open options menu, online
    // list or confirmation the screen waits (the presses are the menu's):
    // only the films go on.
    const qsInGameMenuState* menuState = client->menus != nullptr ? client->menus->menu_state : nullptr;
    const bool menuHolds = menuState != nullptr && !menuState->IsIdle() &&
                           menuState->state != qsInGameMenuState::kCablePrompt;
    if (front_end && gui != nullptr && menuHolds) {
        if (gui->video_queue != nullptr) {
            gui->video_queue->Update(real.dt);
        }
    } else if (front_end && gui != nullptr) {
        if (gui->IsOnlineGame() && s_online != nullptr && !s_online->GetErrorText().IsEmpty()) {
            gui->PushScreen(qcGUI::kScreenOnlineError, false);
        }
        gui->Update(real.dt);
        if (qsClientLaunchOptions::Get().trace_gui) {
            gui_trace.Observe(*gui, m_frames);
        }
    }

    if (client == nullptr) {
        return;
    }
    if (launch.EndFailedEvent(*this)) {
        return;
    }
    // While ReportLostLink answers true, the notice is all that is drawn and the session is not
    // yet rebuilt. Once it answers false, the next branch does that.
    if (client->state == qiClientConnection::kStateFrontEnd && launch.ReportLostLink(*this, real.dt)) {
        if (BeginFrame()) {
            qcClient::DrawLoadingScreen("lan_connection_lost", false, 1);
            EndFrame();
        }
        return;
    }
    if (client->state == qiClientConnection::kStateFrontEnd) {
        // Read before RestartClient, which undoes the network wiring that remote_clients belongs
        // to; a host and a guest return to different screens below.
        const bool hosting = remote_clients != nullptr;
        // A network game's wiring goes back to the local one.
        RestartClient();
        // Without a client session the loop cannot go on: the program ends
        // at the next pump.
        if (client == nullptr) {
            return;
        }
        if (client->restart_event && gui != nullptr) {
            client->StartEvent(gui->race_settings);
        } else if (!front_end) {
            EnterFrontEnd();
        }
        if (gui != nullptr) {
            // A session that was not hosting shows the disconnected screen. A host goes back to
            // the multiplayer screen, or to the main menu when BackToScreen finds no multiplayer
            // screen.
            if (!hosting) {
                gui->PushScreen(qcGUI::kScreenDisconnected, true);
            } else {
                const bool multiplayerShown = gui->BackToScreen(qcGUI::kScreenMultiplayer, false) != nullptr;
                if (!multiplayerShown) {
                    gui->BackToScreen(qcGUI::kScreenMainMenu, false);
                }
            }
        }
    } else if (client->state == qiClientConnection::kStateLobby && qcLaunchStandIn::WantsReplays()) {
        launch.ContinueReplay(*this);
    } else if (client->state == qiClientConnection::kStateLobby && !front_end) {
        if (client->restart_event && gui != nullptr) {
            client->StartEvent(gui->race_settings);
        } else {
            EnterFrontEnd();
        }
    }

    // EndFrame is called only after a BeginFrame that answered true, so an inactive program
    // neither draws nor counts frames here. The GUI is rendered first and the session after it.
    if (BeginFrame()) {
        if (front_end && gui != nullptr) {
            gui->Render(real.dt);
        }
        client->Render(display_mode, scaled);
        EndFrame();
    }
}


// Puts the GUI back in charge after start-up, a race or a lost session. The old music and sounds
// stop before the GUI's music starts, as StopAll would silence that too, and the media is switched
// before the current screen is entered again. Without a GUI the sound, the media and the flag are
// still dealt with.
void qcClientApp::EnterFrontEnd()
{
    FcMusicPlayer::Get().StopAll();
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->StopAllSounds();
    }
    // A movie the race left behind ends unless it must play out.
    if (gui != nullptr && gui->video_queue != nullptr) {
        gui->video_queue->Stop();
    }
    if (qcGUIMediaManager* media = GetGUIMediaManager()) {
        media->SwitchResources(this, qcGUIMediaManager::kFrontEnd);
    }
    front_end = true;
    FcMusicPlayer::Get().Play(0, "gui_music", "audio/gui");
    if (gui != nullptr && gui->current_screen != nullptr) {
        gui->transition = qcGUI::kFadingIn;
        gui->fade_accumulator = gui->second_fade_accumulator = gui->fade = 0.0f;
        // The screen starts again as if just entered.
        gui->current_screen->OnLeave(gui->video_queue);
        gui->current_screen->OnEnter(gui->video_queue);
    }
    if (s_frontEndEntered != nullptr) {
        s_frontEndEntered();
    }
}

// Answers false to end the loop: the window closed, a termination signal came, or the frame limit
// was reached. Those tests precede the clock tick, so the ending pass advances no time. After the
// tick, input, sound, the online service and the servers are updated in turn, ahead of RunFrame.
bool qcClientApp::PumpFrame()
{
    if (FiWindowDevice* window = GetWindowDevice()) {
        if (!window->PumpMessages()) {
            return false;
        }
    }
    // SIGINT and SIGTERM end the program as closing its window does.
    if (platform::IsTerminationRequested()) {
        return false;
    }
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    if (options.frames != 0 && m_frames >= options.frames) {
        return false;
    }
    FcFrameClock& clock = FcFrameClock::Global();
    // The step is chosen before the tick it governs, so that no frame of a
    // fixed-step run counts the host's own time.
    clock.fixed_step = client != nullptr && client->video_capture_enabled ? kFixedStepMs : 0;
    clock.Tick();
    const FsFrameTime real = MakeFrameTime(clock.application_frame_seconds);
    // Input and sound rest while the program is inactive, but the online service and the servers
    // below go on, so that other players are still served.
    if (active) {
        if (s_input != nullptr) {
            s_input->Update();
        }
        if (FiSoundDevice* sound = GetSoundDevice()) {
            sound->Update();
            FcMusicPlayer::Get();
        }
    }
    if (s_online != nullptr) {
        s_online->Update(real.dt);
        UpdateOnlineLaunch();
    }
    if (race_server != nullptr) {
        if (client != nullptr && client->state == qiClientConnection::kStateStarted) {
            client->ConnectToServer(0);
        }
        race_server->Update(real);
    }
    if (remote_server != nullptr) {
        remote_server->Poll(real);
        launch.SearchForSession(*this);
    }
    if (remote_clients != nullptr) {
        remote_clients->Update(real.dt);
    }
    return true;
}

// Answers active, not whether a device exists: a run without graphics still goes through EndFrame
// and is counted.
bool qcClientApp::BeginFrame()
{
    if (active && s_graphics != nullptr) {
        const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
        if (options.no_raster || (options.png_every != 0 && options.draw_before_kept != 0)) {
            if (auto* console = CastObject<fcGraphicsDeviceXbox>(s_graphics);
                console != nullptr && console->GetPlatformDevice() != nullptr) {
                bool skipped = options.no_raster;
                if (!skipped) {
                    // EndFrame numbers this frame m_frames + 1.
                    const u64 frame = m_frames + 1;
                    // Rounds the frame up to a multiple of png_every, the next one to be written.
                    // With png_every 10 and draw_before_kept 3, frame 14 gives 20, which is 6
                    // away, so rasterising is skipped; frame 18 is 2 away and is drawn, as are 19
                    // and 20.
                    const u64 kept = (frame + options.png_every - 1) / options.png_every * options.png_every;
                    skipped = kept - frame >= options.draw_before_kept;
                }
                console->GetPlatformDevice()->SetRasterSkipped(skipped);
            }
        }
        s_graphics->BeginFrame();
    }
    return active;
}

void qcClientApp::EndFrame()
{
    if (const u32 sleep = qsClientLaunchOptions::Get().frame_sleep_ms; sleep != 0) {
        platform::SleepMs(sleep);
    }
    // A frame counts whether or not a device draws it: --frames ends a run
    // without a picture too.
    ++m_frames;
    if (s_graphics == nullptr) {
        // Nothing waits for the display: a real-time loop would spin.
        if (FcFrameClock::Global().fixed_step == 0) {
            platform::SleepMs(kFixedStepMs / 2);
        }
        return;
    }
    s_graphics->EndFrame();
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    if (options.trace_frames) {
        m_framesSeconds += FcFrameClock::Global().application_frame_seconds;
        // m_frames has already been counted up, hence the - 1: the first frame prints as 0. The
        // seconds are summed only while tracing, so they cover the traced frames.
        std::printf("frame %llu drawn %.3f\n", static_cast<unsigned long long>(m_frames - 1), m_framesSeconds);
        std::fflush(stdout);
    }
    if (options.png_every != 0 && m_frames % options.png_every == 0) {
        WriteFramePng();
    }
}

// A fixed step, a frame limit or a missing graphics device means no waiting. Otherwise the pacer
// gets the synced refresh rate, or kUnsyncedFrameRate when that is 0, which is also the case when
// there is no platform device to ask.
void qcClientApp::PaceFrame()
{
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    if (options.fixed_step || options.frames != 0 || s_graphics == nullptr) {
        return;
    }
    u32 rate = 0;
    if (auto* console = CastObject<fcGraphicsDeviceXbox>(s_graphics);
        console != nullptr && console->GetPlatformDevice() != nullptr) {
        rate = console->GetPlatformDevice()->GetSyncedRefreshRate();
    }
    m_pacer.EndFrame(rate != 0 ? rate : kUnsyncedFrameRate);
}

void qcClientApp::WriteFramePng()
{
    auto* console = CastObject<fcGraphicsDeviceXbox>(s_graphics);
    if (console == nullptr || console->GetPlatformDevice() == nullptr) {
        return;
    }
    platform::PngImage image;
    image.width = console->GetWidth();
    image.height = console->GetHeight();
    if (!console->GetPlatformDevice()->ReadColour(console->back_buffer, image.argb)) {
        std::fprintf(stderr, "quintavale: frame %llu cannot be read back\n", static_cast<unsigned long long>(m_frames));
        return;
    }
    for (std::uint32_t& pixel : image.argb) {
        // Makes every pixel opaque whatever alpha was drawn: 0x00123456 becomes 0xFF123456.
        pixel |= 0xFF000000u;
    }
    // 32 characters hold even the longest 64-bit number: 6 for the prefix, 20 digits, 4 for the
    // extension and the closing zero make 31. Frame 20 gives frame_000020.png, so names sort in
    // frame order up to six digits.
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(m_frames));
    const std::string& folder = qsClientLaunchOptions::Get().png_folder;
    const std::string path = folder.empty() ? std::string(name) : folder + "/" + name;
    std::string error;
    if (!image.Write(path, error)) {
        std::fprintf(stderr, "quintavale: %s\n", error.c_str());
    }
}

bool qcClientApp::IsActive()
{
    return active && (s_graphics == nullptr || s_graphics->IsActive());
}

void qcClientApp::Activate(u32)
{
    if (s_graphics != nullptr) {
        s_graphics->Activate();
    }
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->Activate();
    }
    active = true;
}

void qcClientApp::Deactivate(u32)
{
    if (s_graphics != nullptr) {
        s_graphics->Deactivate();
    }
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->Deactivate();
    }
    active = false;
}

void qcClientApp::RequestReplaySave(qcRaceReplay* recording)
{
    if (gui == nullptr || recording == nullptr) {
        return;
    }
    // The session's recording goes with the next race (or the next replay)
    // while the save may wait for the overwrite screen: the GUI saves a
    // copy of its own.
    FcString reason;
    qcRaceReplay* copy = recording->MakeSaveCopy(reason);
    if (copy == nullptr) {
        std::fprintf(stderr, "quintavale: the replay cannot be saved: %s\n", reason.GetChars());
        return;
    }
    // The header comes from the copy, not the recording, so that it does not depend on a recording
    // that may be gone by the time of the save.
    gui->RequestReplaySave(copy, copy->GetSaveHeader());
}

// Runs the start-up stages and, when they succeed, makes the GUI on top of them. The director and
// the blade templates are made even when a stage failed, which is why Run deletes the director on
// that path.
bool qcClientApp::Init()
{
    const bool ok = RunStartupStages(this, kStageCount, GetStartupStages());
    if (ok) {
        active = true;
        qiWidget::InitScreenMetrics(display_mode);
        s_running = this;
        gui = qcGUI::Create();
        HandRecordsToGUI();
    }
    // The director makes itself the global one; null when memory runs out.
    if (qcCameraDirector::Get() == nullptr) {
        new (std::nothrow) qcCameraDirector();
    }
    if (qcCameraDirector* director = qcCameraDirector::Get()) {
        director->trace = qsClientLaunchOptions::Get().trace_director;
    }
    // A static local runs its initialiser once per process, so a second Init does not load the
    // templates again.
    static const bool templatesLoaded = [] {
        GetBladeSimTemplates().LoadBladeSimTemplates();
        return true;
    }();
    (void)templatesLoaded;
    return ok;
}

// Takes things down from the top: the director, the GUI, then the stages with the devices. The
// director may be missing, as deleting a null pointer does nothing.
void qcClientApp::Shutdown()
{
    delete qcCameraDirector::Get();
    // The front end goes before the devices its screens and films use.
    if (gui != nullptr) {
        gui->Destroy();
        gui = nullptr;
    }
    if (s_running == this) {
        s_running = nullptr;
    }
    StopStartupStages(this, kStageCount, GetStartupStages());
}

void qcClientApp::OnLastRaceReplay(qcClient& finished)
{
    if (!qcLaunchStandIn::SaveRecording(finished)) {
        exit_status = 1;
    }
}

// Gives the GUI pointers into the session: its player records, the address of their count so that
// later changes are seen, and the session itself as the context of two callbacks. They are
// borrowed, so this has to run again when the session is replaced; without a session they are all
// cleared.
void qcClientApp::HandRecordsToGUI()
{
    if (gui != nullptr) {
        gui->SetInputRecords(client != nullptr ? client->local_players : nullptr,
                             client != nullptr ? &client->local_player_count : nullptr);
        if (client != nullptr) {
            gui->SetPortMapper(
                [](void* context, u32 port, qsLocalPlayer* record) {
                    static_cast<qcClient*>(context)->MapControllerPort(port, record);
                },
                client);
            // The menus are made and freed with the race's art: the word
            // is looked up through the session each time.
            gui->SetMenuStateReader(
                [](const void* context) -> u32 {
                    const qcInRaceMenus* menus = static_cast<const qcClient*>(context)->menus;
                    return menus != nullptr && menus->menu_state != nullptr ? menus->menu_state->state : 0;
                },
                client);
        } else {
            gui->SetPortMapper(nullptr, nullptr);
            gui->SetMenuStateReader(nullptr, nullptr);
        }
    }
}
