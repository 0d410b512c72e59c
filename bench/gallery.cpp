// The gallery in the running application on the headless device (software
// renderer, 640 x 480): a frame of the viewer showing the 1024 x 1024
// poster, a frame of the credits with 200 lines, and the replay list built
// from 30 replay saves on the save drive.
#include "bench/support/BootApp.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "gui/qcGUIStorage.h"
#include "screens/gallery/GallerySupport.h"
#include "screens/gallery/qcCreditsScreen.h"
#include "screens/gallery/qcImageSelectScreen.h"
#include "screens/gallery/qcReplaySelectScreen.h"
#include "screens/progress/qcProfileWrapper.h"
#include "services/storage/FiStorageDevice.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Screen indices for GetScreen. The benchmarks cast each result to the expected class, so an index
// that leads to another kind of screen ends in a skip.
constexpr u32 kImages = 21;
constexpr u32 kReplays = 17;
constexpr u32 kCredits = 26;

// Walks the tape from its first index until the selected entry has the tag, and leaves it selected
// for a following OnAccept. When nothing matches, the tape stays on the last entry tried.
bool SelectTag(qcTapeMenuWidget& tape, const char* tag)
{
    for (u32 i = 0; i < tape.GetCount(); ++i) {
        // The scroll has to come first, because the comparison reads the entry through
        // tape.selected.
        tape.ScrollTo(i);
        if (GallerySupport::Narrow(tape.RingEntryFromNewest(tape.selected)->tag, 1024) == FcString(tag)) {
            return true;
        }
    }
    return false;
}

// The screen current and shown, its film or not.
bool Show(qcClientApp* app, u32 index)
{
    qcGUI* gui = app->GetGUI();
    gui->PushScreen(index, true);
    // Being current is not enough: the transition must have ended too, or the timed frames would
    // include it. The limit of 600 frames turns a screen that never settles into a failure instead
    // of an endless loop.
    for (u32 f = 0; f < 600; ++f) {
        Frame(app);
        if (gui->current_screen == gui->GetScreen(index) && gui->transition == qcGUI::kShown) {
            return true;
        }
    }
    return false;
}

void BM_ViewerFrameOf1024Picture(benchmark::State& state)
{
    tsBootApp boot("qv-bench-gallery-viewer");
    qcGUI* gui = boot.ready ? boot.app->GetGUI() : nullptr;
    if (gui == nullptr) {
        state.SkipWithError("no application");
        return;
    }
    // Set before the screen is pushed, so that it is already in force when the screen opens.
    gui->unlock_all = true;
    auto* images = dynamic_cast<qcImageSelectScreen*>(gui->GetScreen(kImages));
    // The conditions are steps and run from left to right: show the screen, select and accept the
    // art entry, then select and accept the poster, which is looked up in the same tape. The first
    // step that fails stops the rest.
    if (images == nullptr || !Show(boot.app, kImages) || !SelectTag(*images->tape_widget, "gallery_art") ||
        images->OnAccept(0, nullptr) != 0 || !SelectTag(*images->tape_widget, "art/poster.fab") ||
        images->OnAccept(0, nullptr) != 0 || images->Image() == nullptr) {
        state.SkipWithError("the poster was not shown");
        return;
    }
    images->zoom = 1.5f;
    for (auto _ : state) {
        Frame(boot.app);
    }
    state.counters["width"] = images->Image() != nullptr ? images->Image()->GetWidth() : 0;
}
BENCHMARK(BM_ViewerFrameOf1024Picture)->Unit(benchmark::kMillisecond);

void BM_CreditsFrameOf200Lines(benchmark::State& state)
{
    tsBootApp boot("qv-bench-gallery-credits");
    qcGUI* gui = boot.ready ? boot.app->GetGUI() : nullptr;
    auto* credits = gui != nullptr ? dynamic_cast<qcCreditsScreen*>(gui->GetScreen(kCredits)) : nullptr;
    if (credits == nullptr || !Show(boot.app, kCredits)) {
        state.SkipWithError("the credits were not shown");
        return;
    }
    // 200 lines, every tenth a heading and every fiftieth a picture.
    std::string text;
    for (u32 i = 0; i < 200; ++i) {
        text += i % 50 == 0 ? "<img>graphics/gui/icons/credits.fab\r"
                            : (i % 10 == 0 ? "*" : "") + std::string("credits line ") + std::to_string(i) + "\r";
    }
    // This happens after Show, so the generated lines replace whatever the screen held when it
    // opened.
    credits->elements = FcArray<qsCreditElement>();
    qcCreditsScreen::ParseCredits(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()),
                                  credits->elements);
    // The end position depends on the elements and is worked out again after they change. A total
    // height of 4000 would give an end of -4000 and a start of -2000.
    credits->end_y = -credits->TotalHeight();
    const float start = credits->end_y / 2.0f;
    for (auto _ : state) {
        // Half way through, where the screen is full of lines.
        credits->scroll_y = start;
        // As the position is put back before each frame, any scrolling during a frame does not
        // carry over and the iterations stay comparable.
        Frame(boot.app);
    }
    state.counters["elements"] = credits->elements.count;
}
BENCHMARK(BM_CreditsFrameOf200Lines)->Unit(benchmark::kMillisecond);

// Replay saves as the GUI's replay save writes them: the information
// record beside an object.
bool WriteReplays(u32 count)
{
    FiStorageDevice* storage = GetApplicationStorageDevice();
    if (storage == nullptr) {
        return false;
    }
    // One object serves for all the saves and is destroyed once, after the last save has ended.
    qcProfileWrapper* object = qcProfileWrapper::Create();
    FcMemoryOutputArchive header;
    bool written = true;
    for (u32 i = 0; i < count && written; ++i) {
        qcGUIStorage::WriteReplayHeader(header, FcString("dud-azu"), 60.0f + static_cast<float>(i), 3, 1);
        // The names are numbered from 1, so a count of 30 uses 1 to 30.
        written = storage->BeginSave(FiStorageDevice::kUserVolume, qcGUIStorage::MakeReplayName(i + 1),
                                     FcString("icon/championship.ico"), FiStorageDevice::kKindReplay, object,
                                     header.Data(), header.Size());
        float progress = 0.0f;
        u32 status = FiStorageDevice::kSaveInProgress;
        // The save proceeds in steps, so it is driven here until it leaves the in-progress state.
        // If BeginSave failed, the loop is not entered.
        while (written && status == FiStorageDevice::kSaveInProgress) {
            status = storage->ContinueSave(progress);
        }
        // Any final state other than done counts as a failure, which also ends the outer loop.
        written = written && status == FiStorageDevice::kSaveDone;
    }
    object->Destroy();
    return written;
}

void BM_ListingOf30ReplaySaves(benchmark::State& state)
{
    // The application is started before the saves are written, because they go to its storage
    // device.
    tsBootApp boot("qv-bench-gallery-replays");
    qcGUI* gui = boot.ready ? boot.app->GetGUI() : nullptr;
    auto* replays = gui != nullptr ? dynamic_cast<qcReplaySelectScreen*>(gui->GetScreen(kReplays)) : nullptr;
    if (replays == nullptr || !WriteReplays(30)) {
        state.SkipWithError("the replay saves were not written");
        return;
    }
    for (auto _ : state) {
        // The list is rebuilt directly, without showing the screen, so no frames are drawn in the
        // timed part.
        replays->RebuildList();
    }
    state.counters["saves"] = replays->tape_widget->GetCount();
}
BENCHMARK(BM_ListingOf30ReplaySaves)->Unit(benchmark::kMillisecond);

}  // namespace
