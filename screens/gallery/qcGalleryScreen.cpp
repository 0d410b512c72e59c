/*
 * Shows a tape of gallery entries, each leading to a screen of its own. The constructor makes the
 * widgets, the first OnEnter fills the tape from a table, and each OnEnter refreshes the online
 * entry's lock and queues the background film. Presses go to the tape, whose entries carry action
 * objects bound to the Show methods, and these end in Push. OnAccept must store accept_port before
 * it passes the press on, because ShowOnlineRecords reads it.
 */
#include "screens/gallery/qcGalleryScreen.h"

#include "gui/GameRegion.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "screens/base/ScreenInput.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/base/tcScreenAction.h"
#include "screens/gallery/GallerySupport.h"
#include "server/race/qiClientOnlineManager.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

FC_DEFINE_CLASS(qcGalleryScreen, qcScreenBase, GetGameModule) {}

using namespace GallerySupport;

namespace {

// Kept at file scope because the table below and the tape's entries hold their addresses, which
// must stay valid however often the screen is made.
tcScreenAction<qcGalleryScreen, &qcGalleryScreen::ShowImages> sImages;
tcScreenAction<qcGalleryScreen, &qcGalleryScreen::ShowMovies> sMovies;
tcScreenAction<qcGalleryScreen, &qcGalleryScreen::ShowReplays> sReplays;
tcScreenAction<qcGalleryScreen, &qcGalleryScreen::ShowRecords> sRecords;
tcScreenAction<qcGalleryScreen, &qcGalleryScreen::ShowOnlineRecords> sOnlineRecords;
tcScreenAction<qcGalleryScreen, &qcGalleryScreen::ShowCredits> sCredits;

// One row of the tape. Both titles are text keys, handed to the tape as they stand and not looked
// up here.
struct sEntry {
    const char* picture;
    const char* title;
    const char* sub_title;
    qiMenuAction* action;
};
// The rows' order is the order in which the tape is filled. kOnlineRecordsEntry has to point at
// the online records row, so moving rows without it would lock a different entry.
const sEntry kEntries[qcGalleryScreen::kEntryCount] = {
    {"gallery/thumbnails/Gal_images.fab", "gui_gallery_image", "gui_gallery_image_sub", &sImages},
    {"gallery/thumbnails/Gal_movies.fab", "gui_gallery_movie", "gui_gallery_movie_sub", &sMovies},
    {"gallery/thumbnails/Gal_replays.fab", "gui_gallery_replay", "gui_gallery_replay_sub", &sReplays},
    {"gallery/thumbnails/Gal_records.fab", "gui_gallery_record", "gui_gallery_record_sub", &sRecords},
    {"gallery/thumbnails/Gal_onlinerecords.fab", "gui_gallery_online_record", "gui_gallery_online_record_sub",
     &sOnlineRecords},
    {"graphics/gui/icons/credits.fab", "gui_credits", "gui_credits_sub", &sCredits},
};

} // namespace

qcGalleryScreen::qcGalleryScreen()
{
    // The tape is added before the title, the reverse of AddTitleAndTape, so using that helper
    // here would change the order of the screen's widgets.
    tape = qcTapeMenuWidget::Create();
    if (tape != nullptr) {
        tape->hint_accept = FcString("gui_select");
        tape->hint_back = FcString("gui_back");
        tape->hint_extra = FcString();
        tape->panel_colour = FcColour{1.0f, 1.0f, 1.0f};
        if (!AddWidget(tape)) {
            tape->Destroy();
            tape = nullptr;
        }
    }
    title = qcTitleWidget::Create();
    if (title != nullptr) {
        title->text = Wide("gui_gallery");
        if (!AddWidget(title)) {
            title->Destroy();
            title = nullptr;
        }
    }
    if (tape != nullptr) {
        tape->ScrollTo(0);
    }
}

const char* qcGalleryScreen::BackgroundFilm(u32 region)
{
    return region == kRegionJapan || region == kRegionRestOfWorld ? "videos/eu_gallery" : "videos/us_gallery";
}

void qcGalleryScreen::OnEnter(qcGUIVideoQueue* videos)
{
    if (p_gui != nullptr) {
        // Clears what an earlier online or system link choice may have left in the shared GUI
        // settings.
        p_gui->race_settings.online = 0;
        p_gui->system_link = false;
    }
    // Filled only while empty; otherwise another entry to the screen would append the same rows
    // again and move the selection back.
    if (tape != nullptr && tape->GetCount() == 0) {
        for (const sEntry& e : kEntries) {
            tape->AddPictureEntry(FcString(e.picture), e.action, Wide(e.title), Wide(e.sub_title),
                                  FcUnicodeString(), FcString(), qsTapeMenuEntry::kPlain);
        }
        tape->ScrollTo(0);
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    // Without an online service nobody can be signed in: the entry stays
    // locked as it would for a console where nobody is.
    if (tape != nullptr && tape->GetCount() > kOnlineRecordsEntry) {
        const bool signedIn = online != nullptr && (online->IsLoggedOn() || online->IsSilentlySignedIn());
        // Worked out on each entry, so signing in or out elsewhere shows when the player comes
        // back. Either kind of sign-in is enough to unlock it.
        tape->entries[kOnlineRecordsEntry].state = signedIn ? qsTapeMenuEntry::kPlain : qsTapeMenuEntry::kLocked;
    }
    if (videos != nullptr) {
        videos->Enqueue(false, FcString(BackgroundFilm(GetGameRegion())), 1, 1);
    }
}

bool qcGalleryScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    return tape != nullptr && tape->OnDirection(direction, controller, AcceptState(record));
}

int qcGalleryScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    const s32 port = RecordPort(record);
    // A record without a port falls back to port 0; cast directly, -1 would be stored as 255.
    accept_port = port >= 0 ? static_cast<u8>(port) : 0;
    // Returns 0 when the tape took the press, and 1 when it did not or there is no tape.
    return tape != nullptr && tape->OnAccept(controller, AcceptState(record)) ? 0 : 1;
}

bool qcGalleryScreen::OnBack(int controller, qsLocalPlayer* record)
{
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

// Returns true even without a GUI, so the action that called it counts as carried out either way.
bool qcGalleryScreen::Push(u32 screen)
{
    if (p_gui != nullptr) {
        p_gui->PushScreen(screen, false);
    }
    return true;
}

bool qcGalleryScreen::ShowImages() { return Push(kImageSelect); }
bool qcGalleryScreen::ShowMovies() { return Push(kMovieSelect); }
bool qcGalleryScreen::ShowReplays() { return Push(kReplaySelect); }
bool qcGalleryScreen::ShowRecords() { return Push(kRecordSelect); }
bool qcGalleryScreen::ShowCredits() { return Push(kCredits); }

bool qcGalleryScreen::ShowOnlineRecords()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    // Push passes nothing but the screen's number, so the port travels in a static that must be
    // set first. A silent sign-in uses port 0; otherwise a press from port 2 hands over 2.
    qsScreenHandOver::sRecordsPort = online != nullptr && online->IsSilentlySignedIn() ? 0 : accept_port;
    return Push(kOnlineRecords);
}
