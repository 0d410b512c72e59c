// The road from power-on to the main menu, in the running application on
// the headless device (software renderer, 640 x 480): start-up to the first
// drawn frame of the first film, a main-menu frame with its film behind it,
// and the profile list built from 50 saves on the save drive (alone, and
// with the frame that draws it).
#include "bench/support/BootApp.h"
#include "client/app/qcClientApp.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/time/FcFrameClock.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "platform/settings/PlatformSettings.h"
#include "screens/frontend/qcProfileScreen.h"
#include "screens/progress/qcProfileWrapper.h"
#include "screens/progress/qcProgress.h"
#include "services/storage/FiStorageDevice.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

void BM_StartUpToFirstFilmFrame(benchmark::State& state)
{
    const std::string scratch = BootSettings("qv-bench-boot-start");
    const FcArray<FcString> args;
    u32 frames = 0;
    for (auto _ : state) {
        qcClientApp* app = qcClientApp::Create();
        app->arguments = &args;
        if (!app->Init()) {
            state.SkipWithError(app->GetFailure().GetChars());
            app->Destroy();
            break;
        }
        FcFrameClock::Global().StartApplicationClock();
        frames = 0;
        // The frame that opens the film draws its first picture.
        while (frames < 600 && !FilmPlaying(app)) {
            Frame(app);
            ++frames;
        }
        if (!FilmPlaying(app)) {
            state.SkipWithError("no film started");
        }
        state.PauseTiming();
        app->Shutdown();
        app->arguments = nullptr;
        app->Destroy();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_StartUpToFirstFilmFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MainMenuFrameWithFilm(benchmark::State& state)
{
    tsBootApp boot("qv-bench-boot-menu");
    if (!boot.ready || !ReachScreen(boot.app, qcGUI::kScreenMainMenu)) {
        state.SkipWithError("the main menu was not reached");
        return;
    }
    // Between two rounds of its film the menu stands a few frames alone:
    // those are run untimed and counted.
    u32 gaps = 0, gapFrames = 0;
    for (auto _ : state) {
        if (!FilmPlaying(boot.app)) {
            state.PauseTiming();
            ++gaps;
            for (u32 f = 0; f < 600 && !FilmPlaying(boot.app); ++f, ++gapFrames) {
                Frame(boot.app);
            }
            state.ResumeTiming();
        }
        Frame(boot.app);
    }
    state.counters["gaps"] = gaps;
    state.counters["gap_frames"] = gapFrames;
}
BENCHMARK(BM_MainMenuFrameWithFilm)->Unit(benchmark::kMillisecond);

// Writes the saves as the profile screen does, each to its end.
bool WriteProfiles(u32 count)
{
    FiStorageDevice* storage = GetApplicationStorageDevice();
    if (storage == nullptr) {
        return false;
    }
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    qcProfileWrapper* profile = qcProfileWrapper::Create();
    FcMemoryOutputArchive extra;
    extra.Nat32(qcProfileWrapper::kProfileMarker);
    bool written = true;
    for (u32 i = 0; i < count && written; ++i) {
        const std::string name = "PILOT" + std::to_string(i);
        qcProgress::ResetProgressDatabase(record);
        record.SetProfileName(FcUnicodeString::FromString(FcString(name.c_str())));
        profile->CaptureFromDatabase(record);
        written = storage->BeginSave(qcProfileWrapper::kVolume, FcUnicodeString::FromString(FcString(name.c_str())),
                                     FcString("icon/championship.ico"), FiStorageDevice::kKindGame, profile,
                                     extra.Data(), extra.Size());
        float progress = 0.0f;
        u32 status = FiStorageDevice::kSaveInProgress;
        while (written && status == FiStorageDevice::kSaveInProgress) {
            status = storage->ContinueSave(progress);
        }
        written = written && status == FiStorageDevice::kSaveDone;
    }
    profile->Destroy();
    qcProgress::ResetProgressDatabase(record);
    return written;
}

// range(0): 0 builds the list alone (the drive listed, each save's header
// read), 1 builds it and runs the frame that draws it.
void BM_ProfileListOf50Saves(benchmark::State& state)
{
    tsBootApp boot("qv-bench-boot-profiles");
    if (!boot.ready || !WriteProfiles(50)) {
        state.SkipWithError("the saves were not written");
        return;
    }
    if (!ReachScreen(boot.app, qcGUI::kScreenProfile)) {
        state.SkipWithError("the profile screen was not reached");
        return;
    }
    auto* screen = dynamic_cast<qcProfileScreen*>(boot.app->GetGUI()->GetScreen(qcGUI::kScreenProfile));
    if (screen == nullptr || !screen->OnLoadGame()) {
        state.SkipWithError("no profile list");
        return;
    }
    for (auto _ : state) {
        screen->BuildProfileList();
        if (state.range(0) != 0) {
            Frame(boot.app);
        }
    }
    state.counters["saves"] = screen->tape->GetCount();
}
BENCHMARK(BM_ProfileListOf50Saves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
