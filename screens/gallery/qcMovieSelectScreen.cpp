/*
 * Lists the gallery's films and plays the chosen one through the video queue that OnEnter is
 * given. playing is the switch: at 0 the tape gets the input and is drawn, at 1 accept and back
 * stop the film and just a button prompt is drawn. OnAccept queues the film and silences the
 * music; BackToList undoes both, reached through StopMovie on a button press or from Update once
 * the queue is idle.
 */
#include "screens/gallery/qcMovieSelectScreen.h"

#include "graphics/twod/FcFont.h"
#include "gui/PromptButtons.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "screens/base/ScreenInput.h"
#include "screens/gallery/GallerySupport.h"
#include "screens/progress/qcProgress.h"
#include "services/sound/FcMusicPlayer.h"
#include "widgets/menus/qcTapeMenuWidget.h"

FC_DEFINE_CLASS(qcMovieSelectScreen, qcScreenBase, GetGameModule) {}

using namespace GallerySupport;

qcMovieSelectScreen::qcMovieSelectScreen()
{
    AddTitleAndTape(*this, "gui_gallery_movie", title_widget, tape_widget);
}

FcString qcMovieSelectScreen::FilmKey(const FcString& filename)
{
    const char* chars = filename.GetChars();
    s32 dot = -1;
    // The scan does not stop at the first dot, so the last one wins: "intro.part2.wmv" has it at
    // index 11 and becomes "intro.part2".
    for (u32 i = 0; i < filename.GetLength(); ++i) {
        if (chars[i] == '.') {
            dot = static_cast<s32>(i);
        }
    }
    return dot < 0 ? filename : filename.Left(static_cast<u32>(dot));
}

void qcMovieSelectScreen::RebuildList()
{
    if (tape_widget == nullptr) {
        return;
    }
    qcTapeMenuWidget& tape = *tape_widget;
    // The selection is read before Clear and put back after Sort, since ScrollTo takes a position
    // in the finished list. The bounds check also covers an empty tape.
    const u32 previous = SelectedIndex(tape);
    tape.Clear();
    const qsGalleryTable& table = qcProgress::GetGalleryTable();
    const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    const bool all = p_gui != nullptr && p_gui->unlock_all;
    for (u32 i = 0; i < table.item_count; ++i) {
        const qsGalleryItem& item = table.items[i];
        if (item.type != qsGalleryItem::kMovie) {
            continue;
        }
        const bool open = all || qcProgress::IsGalleryItemUnlocked(i, record);
        tape.AddPictureEntry(FcString("gallery/thumbnails/") + item.thumb, nullptr, Wide(item.name),
                             Wide(item.flavour_text), Wide(FilmKey(item.filename)), FcString(),
                             open ? qsTapeMenuEntry::kPlain : qsTapeMenuEntry::kHidden);
    }
    tape.Sort(1);
    if (previous < tape.GetCount()) {
        tape.ScrollTo(previous);
    }
}

void qcMovieSelectScreen::BackToList()
{
    if (video_queue != nullptr) {
        video_queue->Enqueue(true, FcString(kBackgroundFilm), 1, 1);
    }
    playing = 0;
    RestoreGuiMusic();
}

void qcMovieSelectScreen::StopMovie()
{
    if (video_queue != nullptr) {
        video_queue->Stop();
        // Emptying the queue has to come before BackToList, or count = 0 would also drop the
        // background film queued there.
        video_queue->count = 0;
    }
    BackToList();
}

void qcMovieSelectScreen::OnEnter(qcGUIVideoQueue* videos)
{
    RebuildList();
    playing = 0;
    if (videos != nullptr) {
        videos->Enqueue(true, FcString(kBackgroundFilm), 1, 1);
    }
    video_queue = videos;
}

int qcMovieSelectScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    if (playing == 1) {
        StopMovie();
        return 0;
    }
    // The queue is tested first, so with nowhere to play a film the tape is not asked to react at
    // all. The entries carry no action; the film is started here from the entry's key.
    if (video_queue == nullptr || tape_widget == nullptr ||
        !tape_widget->OnAccept(controller, AcceptState(record))) {
        return 1;
    }
    const qsTapeMenuEntry* entry = tape_widget->RingEntryFromNewest(tape_widget->selected);
    video_queue->Enqueue(true, FcString("gallery/movies/") + TapeEntryKeyText(*entry), 0, 1);
    playing = 1;
    FcMusicPlayer::Get().StopAll();
    return 0;
}

bool qcMovieSelectScreen::OnBack(int controller, qsLocalPlayer* record)
{
    // Stopping a film keeps the screen open and returns false; leaving the screen returns true.
    if (playing == 1) {
        StopMovie();
        return false;
    }
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

bool qcMovieSelectScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    if (playing == 1) {
        return false;
    }
    return tape_widget != nullptr && tape_widget->OnDirection(direction, controller, AcceptState(record));
}

void qcMovieSelectScreen::Update(float dt, int state, float fade)
{
    qiScreen::Update(dt, state, fade);
    // Nothing queued or playing: the film ended or could not be opened.
    if (playing == 1 && video_queue != nullptr && video_queue->IsIdle()) {
        BackToList();
    }
}

void qcMovieSelectScreen::Render(float dt, int state, float fade)
{
    if (playing == 0) {
        qiScreen::Render(dt, state, fade);
        return;
    }
    if (FcFont* font = GetGameFonts().Get(3)) {
        const qsScreenMetrics& metrics = qsScreenMetrics::Get();
        const FcUnicodeString text = Wide(WithPromptButtonIcons(FcString("{a} ") + Localised("gui_back")));
        // The text is anchored by its bottom centre: with a width of 1280 and safe_bottom at 680,
        // the anchor is (640, 660).
        font->DrawTextW(static_cast<float>(metrics.width) / 2.0f,
                        static_cast<float>(metrics.display_mode.safe_bottom) - 20.0f, text.GetChars(),
                        FcFont::kAlignCentre | FcFont::kAlignBottom);
    }
}
