// The gallery's hub, pictures, films and local records: the hub's entries
// and its locked online entry, the region's film; the picture folders from
// the root "0", the way back to the opened folder, the viewer's pad steps
// and bounds; the films' names, order and playback; the record tables.
#include "gui/qcOverlayMenu.h"
#include "screens/base/qsScreenHandOver.h"
#include "gui/qsScreenMetrics.h"
#include "screens/gallery/GallerySupport.h"
#include "screens/gallery/qcGalleryScreen.h"
#include "screens/gallery/qcImageSelectScreen.h"
#include "screens/gallery/qcMovieSelectScreen.h"
#include "screens/gallery/qcRecordSelectScreen.h"
#include "services/sound/FcMusicPlayer.h"
#include "tests/screens/GalleryTestSupport.h"

namespace {

using GalleryScreens = GalleryTest;

// Screen indices as the tests hand them to Enter and read them back from gui->history. The hub
// test spells the pushed ones out again as literals (21, 22, 23), so a renumbered screen has to be
// changed in both places.
constexpr u32 kHub = 19;
constexpr u32 kImages = 21;
constexpr u32 kMovies = 22;
constexpr u32 kRecords = 23;

// Scrolls to the first entry with the title, so of two entries that share one, such as the two
// pictures in "pictures", only the left one can be reached. With no match it records a non-fatal
// failure and leaves the selection alone; the caller goes on with the old entry.
void SelectTitle(qcTapeMenuWidget& tape, const std::string& title)
{
    for (u32 i = 0; i < tape.entries.count; ++i) {
        if (Narrow(tape.entries[i].title) == title) {
            tape.ScrollTo(i);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << title;
}

} // namespace

// Walks the hub twice through OnEnter, then presses A on its entries with a fresh history for
// each. The second entry must neither add entries nor move the selection.
TEST_F(GalleryScreens, TheHubBuildsItsSixEntriesOnceAndKeepsTheSelection)
{
    auto* hub = Enter<qcGalleryScreen>(kHub);
    ASSERT_NE(hub, nullptr);
    qcTapeMenuWidget& tape = *hub->tape;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"gallery/thumbnails/gal_images.fab", "gui_gallery_image"},
        {"gallery/thumbnails/gal_movies.fab", "gui_gallery_movie"},
        {"gallery/thumbnails/gal_replays.fab", "gui_gallery_replay"},
        {"gallery/thumbnails/gal_records.fab", "gui_gallery_record"},
        {"gallery/thumbnails/gal_onlinerecords.fab", "gui_gallery_online_record"},
        {"graphics/gui/icons/credits.fab", "gui_credits"},
    };
    // Fatal on purpose: the loop below indexes tape.entries up to the expected size and must not
    // run past a shorter tape.
    ASSERT_EQ(tape.GetCount(), expected.size());
    for (u32 i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tape.entries[i].picture, FcString(expected[i].first.c_str()));
        EXPECT_EQ(Narrow(tape.entries[i].title), expected[i].second);
        EXPECT_EQ(Narrow(tape.entries[i].sub_title), expected[i].second + "_sub");
    }
    EXPECT_EQ(Narrow(tape.text), "gui_gallery_image");
    // Entry 3 rather than 0, so that an OnEnter that reset the selection would be noticed.
    tape.ScrollTo(3);
    hub->OnEnter(nullptr);
    EXPECT_EQ(tape.GetCount(), 6u);
    EXPECT_EQ(GallerySupport::SelectedIndex(tape), 3u);
    // Each entry pushes its screen.
    const u32 pushed[] = {21, 22, 17, 23, 24, 26};
    for (u32 i = 0; i < 6; ++i) {
        // What A does here depends on the sign-in, which the next test covers; the 24 in pushed is
        // therefore not compared.
        if (i == qcGalleryScreen::kOnlineRecordsEntry) {
            continue;
        }
        // Starting again from main menu and hub keeps earlier pushes from piling up. For entry 0
        // the history must then read 1, 19, 21.
        gui->history.count = 0;
        gui->history.Add(qcGUI::kScreenMainMenu);
        gui->history.Add(kHub);
        tape.ScrollTo(i);
        EXPECT_EQ(hub->OnAccept(0, &records[0]), 0) << i;
        EXPECT_EQ(History(), (std::vector<u32>{1, kHub, pushed[i]})) << i;
    }
}

TEST_F(GalleryScreens, TheOnlineRecordsFollowTheSignIn)
{
    tsOnlineManager online;
    // OnAccept gives 1 when the entry refuses and 0 when it opens. A manager without a silent
    // sign-in has to behave just like no manager at all.
    struct sCase {
        bool manager;
        bool silent;
        u32 state;
        int accept;
    } cases[] = {
        {false, false, qsTapeMenuEntry::kLocked, 1},
        {true, false, qsTapeMenuEntry::kLocked, 1},
        {true, true, qsTapeMenuEntry::kPlain, 0},
    };
    auto* hub = Enter<qcGalleryScreen>(kHub);
    for (const sCase& c : cases) {
        online.silently_signed_in = c.silent;
        SetClientOnlineManager(c.manager ? &online : nullptr);
        gui->history.count = 0;
        gui->history.Add(kHub);
        // The entries are built once, yet this entry's state must follow the manager, so the hub
        // is entered again after each change.
        hub->OnEnter(nullptr);
        qcTapeMenuWidget& tape = *hub->tape;
        EXPECT_EQ(tape.entries[qcGalleryScreen::kOnlineRecordsEntry].state, c.state);
        tape.ScrollTo(qcGalleryScreen::kOnlineRecordsEntry);
        // 7 is a marker that no case expects, and the press comes from port 2. Reading 0
        // afterwards therefore proves that the hub wrote the port itself and did not take the
        // presser's.
        qsScreenHandOver::sRecordsPort = 7;
        EXPECT_EQ(hub->OnAccept(2, &records[2]), c.accept);
        if (c.accept == 0) {
            // Silently signed in: the records of port 0, whoever pressed A.
            EXPECT_EQ(qsScreenHandOver::sRecordsPort, 0u);
            EXPECT_EQ(History(), (std::vector<u32>{kHub, qcGalleryScreen::kOnlineRecords}));
        } else {
            EXPECT_EQ(History(), (std::vector<u32>{kHub}));
        }
    }
    // Without a silent sign-in the records are the pressing port's.
    hub->accept_port = 3;
    // Also detaches the local online object before it goes out of scope.
    SetClientOnlineManager(nullptr);
    EXPECT_TRUE(hub->ShowOnlineRecords());
    EXPECT_EQ(qsScreenHandOver::sRecordsPort, 3u);
    // The port is static and outlives the test, so it is put back.
    qsScreenHandOver::sRecordsPort = 0;
}

TEST_F(GalleryScreens, TheRegionChoosesTheBackgroundFilm)
{
    auto* hub = Enter<qcGalleryScreen>(kHub);
    // Of the values tried, 2 and 4 give the European film; 1, 3 and 0 give the US one, so 0 still
    // yields a film name.
    const std::pair<u32, const char*> cases[] = {
        {1, "videos/us_gallery"}, {2, "videos/eu_gallery"}, {4, "videos/eu_gallery"}, {3, "videos/us_gallery"},
        {0, "videos/us_gallery"}};
    for (const auto& [region, film] : cases) {
        EXPECT_STREQ(qcGalleryScreen::BackgroundFilm(region), film) << region;
    }
    SetRegion(2);
    // Other tests enter with a null queue, which OnEnter has to accept. Here a real one catches
    // the request, to show that the region set above reaches the film's name.
    qcGUIVideoQueue queue(nullptr);
    hub->OnEnter(&queue);
    ASSERT_EQ(queue.count, 1u);
    EXPECT_EQ(queue.Oldest().name, FcString("videos/eu_gallery"));
    EXPECT_EQ(queue.Oldest().open_flag, 1);
    EXPECT_EQ(queue.Oldest().interruptible, 1);
}

TEST_F(GalleryScreens, PicturesBrowseFromTheRootAndBackToTheOpenedFolder)
{
    auto* images = Enter<qcImageSelectScreen>(kImages);
    ASSERT_NE(images, nullptr);
    qcTapeMenuWidget& tape = *images->tape_widget;
    EXPECT_EQ(images->CurrentFolder(), FcString("0"));
    // Sub-folders first, then the root's pictures: titled by their folder,
    // at the root by the gallery's pictures rather than the root's "0".
    EXPECT_EQ(Titles(tape), (std::vector<std::string>{"pictures", "locked", "gui_gallery_image"}));
    EXPECT_EQ(tape.entries[1].state, qsTapeMenuEntry::kHidden);
    EXPECT_EQ(tape.entries[2].tag, FcUnicodeString(u"poster.fab"));
    // The hidden folder refuses A.
    tape.ScrollTo(1);
    EXPECT_EQ(images->OnAccept(0, &records[0]), 1);
    // The stack holds only folders opened below the root: an empty stack and the current folder
    // "0" go together.
    EXPECT_EQ(images->folder_stack.count, 0u);
    tape.ScrollTo(0);
    // Taken before the folder opens, because going back must restore the window and scroll
    // position exactly as well as the selected entry.
    const u32 window = tape.cursor;
    const float scroll = tape.tape_x;
    EXPECT_EQ(images->OnAccept(0, &records[0]), 0);
    EXPECT_EQ(images->CurrentFolder(), FcString("pictures"));
    // One sub-folder, then "ridge" and "oval", both titled by their folder. Titles cannot tell the
    // pictures apart, so the next check goes by the tag, which holds the file name.
    EXPECT_EQ(Titles(tape), (std::vector<std::string>{"sketches", "pictures", "pictures"}));
    tape.ScrollTo(2);
    EXPECT_EQ(Narrow(Selected(tape).tag), "oval.fab");
    // The hint is read only after an Update: it must say view on a picture and, once back on a
    // folder, select.
    images->Update(0.0f, 1, 1.0f);
    EXPECT_EQ(tape.hint_accept, FcString("gui_view"));
    EXPECT_TRUE(images->OnBack(0, &records[0]));
    EXPECT_EQ(images->CurrentFolder(), FcString("0"));
    EXPECT_EQ(GallerySupport::SelectedIndex(tape), 0u);
    EXPECT_EQ(tape.cursor, window);
    EXPECT_EQ(tape.tape_x, scroll);
    images->Update(0.0f, 1, 1.0f);
    EXPECT_EQ(tape.hint_accept, FcString("gui_select"));
    // B at the root leaves.
    gui->history.Add(kImages);
    // The bottom of the history is overwritten with the hub, so that it reads 19, 21 and leaving
    // the pictures uncovers 19.
    gui->history[0] = kHub;
    EXPECT_TRUE(images->OnBack(0, &records[0]));
    EXPECT_EQ(History(), (std::vector<u32>{kHub}));
}

TEST_F(GalleryScreens, UnlockAllOpensEveryFolderAndPicture)
{
    // Set before the screen is entered, so that the first list built already sees it. "locked",
    // hidden in the previous test, must now be plain and open on A.
    gui->unlock_all = true;
    auto* images = Enter<qcImageSelectScreen>(kImages);
    qcTapeMenuWidget& tape = *images->tape_widget;
    for (const qsTapeMenuEntry& e : tape.entries) {
        EXPECT_EQ(e.state, qsTapeMenuEntry::kPlain);
    }
    SelectTitle(tape, "locked");
    EXPECT_EQ(images->OnAccept(0, &records[0]), 0);
    EXPECT_EQ(images->CurrentFolder(), FcString("locked"));
    gui->unlock_all = false;
}

TEST_F(GalleryScreens, APictureThatCannotBeLoadedKeepsTheList)
{
    auto* images = Enter<qcImageSelectScreen>(kImages);
    qcTapeMenuWidget& tape = *images->tape_widget;
    SelectTitle(tape, "gui_gallery_image");
    // This test puts no file in the volume, so poster.fab cannot be loaded. A must then answer 1
    // and leave the viewer closed with no image held.
    EXPECT_EQ(images->OnAccept(0, &records[0]), 1);
    EXPECT_EQ(images->viewer_state, 0);
    EXPECT_EQ(images->Image(), nullptr);
}

// Runs one Update per case from a known pan and zoom, so the expected values are the step of a
// single frame. Right raises pan_x and up lowers pan_y.
TEST_F(GalleryScreens, TheViewerStepsByThePad)
{
    auto* images = Enter<qcImageSelectScreen>(kImages);
    // The d-pad moves 4 in a frame. The 2 expected for a stick at 0.6 fits a dead zone of 0.2 with
    // the rest rescaled: (0.6 - 0.2) / 0.8 is half of 4. A full left trigger takes 0.0125 off the
    // zoom, 0.75 a second at 60 frames; the zoom stays within 0.25 and 4.
    struct sCase {
        const char* what;
        float stick_x, stick_y;
        bool right, up;
        float left_trigger, right_trigger;
        float start_zoom;
        float pan_x, pan_y, zoom;
    } cases[] = {
        {"d-pad right", 0.0f, 0.0f, true, false, 0.0f, 0.0f, 1.0f, 4.0f, 0.0f, 1.0f},
        {"d-pad up", 0.0f, 0.0f, false, true, 0.0f, 0.0f, 1.0f, 0.0f, -4.0f, 1.0f},
        {"stick in the dead zone", 0.19f, -0.19f, false, false, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {"stick at 0.6", 0.6f, 0.6f, false, false, 0.0f, 0.0f, 1.0f, 2.0f, -2.0f, 1.0f},
        {"stick over the d-pad", 0.6f, 0.0f, false, false, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 1.0f},
        {"both triggers", 0.0f, 0.0f, false, false, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {"left trigger", 0.0f, 0.0f, false, false, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.9875f},
        {"zoomed out to the least", 0.0f, 0.0f, false, false, 1.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.25f},
        {"zoomed in to the most", 0.0f, 0.0f, false, false, 0.0f, 1.0f, 4.0f, 0.0f, 0.0f, 4.0f},
    };
    for (const sCase& c : cases) {
        qcYoke& yoke = records[0].yoke;
        // Clears whatever the previous case held down, so no trigger or button leaks into the next
        // one.
        yoke = qcYoke();
        yoke.menu_stick_x.value = c.stick_x;
        yoke.menu_stick_y.value = c.stick_y;
        yoke.dpad_right.pressed = c.right ? 1 : 0;
        // The stick, once past its dead zone, wins over the d-pad.
        yoke.dpad_left.pressed = c.stick_x >= 0.2f ? 1 : 0;
        yoke.dpad_up.pressed = c.up ? 1 : 0;
        yoke.menu_left_trigger.value = c.left_trigger;
        yoke.menu_right_trigger.value = c.right_trigger;
        // The viewer is opened by setting its state, since no picture is loaded here; pan and zoom
        // have to work without one.
        images->viewer_state = 1;
        images->pan_x = images->pan_y = 0.0f;
        images->zoom = c.start_zoom;
        images->Update(1.0f / 60.0f, 1, 1.0f);
        EXPECT_FLOAT_EQ(images->pan_x, c.pan_x) << c.what;
        EXPECT_FLOAT_EQ(images->pan_y, c.pan_y) << c.what;
        EXPECT_FLOAT_EQ(images->zoom, c.zoom) << c.what;
    }
    records[0].yoke = qcYoke();
    // A or B closes the viewer; the pad moves nothing in the list then.
    images->viewer_state = 1;
    EXPECT_TRUE(images->OnDirection(qcGUI::kLeft, 0, &records[0]));
    EXPECT_EQ(images->OnAccept(0, &records[0]), 0);
    EXPECT_EQ(images->viewer_state, 0);
    images->viewer_state = 1;
    EXPECT_TRUE(images->OnBack(0, &records[0]));
    EXPECT_EQ(images->viewer_state, 0);
}

TEST_F(GalleryScreens, TheHelpBoxTouchesTheSafeAreasTopAndRight)
{
    auto* images = Enter<qcImageSelectScreen>(kImages);
    const qcOverlayMenu& box = *images->help_box;
    const qsDisplayMode& mode = qsScreenMetrics::Get().display_mode;
    EXPECT_EQ(box.items.count, 5u);
    EXPECT_EQ(box.title, FcString("image_viewer_title"));
    // The border lies outside width and height on both sides. With a width of 300 and a border of
    // 10 the box spans 320, so its centre must sit 160 left of the safe edge.
    EXPECT_FLOAT_EQ(box.centre_x + (box.width + 2.0f * box.border) / 2.0f, static_cast<float>(mode.safe_right));
    EXPECT_FLOAT_EQ(box.centre_y - (box.height + 2.0f * box.border) / 2.0f, static_cast<float>(mode.safe_top));
}

TEST_F(GalleryScreens, FilmsAreNamedShownFirstAndPlayed)
{
    // The key is the name up to its last dot, whatever follows it: "intro.final.xmv" keeps its
    // inner dot, a name without a dot stays whole, and ".xmv" leaves an empty key.
    const std::pair<const char*, const char*> keys[] = {
        {"intro.final.xmv", "intro.final"}, {"loop", "loop"}, {"a.b", "a"}, {".xmv", ""}};
    for (const auto& [file, key] : keys) {
        EXPECT_EQ(qcMovieSelectScreen::FilmKey(FcString(file)), FcString(key)) << file;
    }
    auto* movies = Enter<qcMovieSelectScreen>(kMovies);
    ASSERT_NE(movies, nullptr);
    qcTapeMenuWidget& tape = *movies->tape_widget;
    ASSERT_EQ(tape.GetCount(), 3u);
    // Left to right: the shown films, then the hidden one.
    EXPECT_EQ(Narrow(tape.entries[2].title), "secret");
    EXPECT_EQ(tape.entries[2].state, qsTapeMenuEntry::kHidden);
    tape.ScrollTo(2);
    EXPECT_EQ(movies->OnAccept(0, &records[0]), 1);
    EXPECT_EQ(movies->playing, 0);
    SelectTitle(tape, "intro");
    EXPECT_EQ(Narrow(Selected(tape).tag), "intro.final");
    // Other music is started first, so that both the stop during the film and the later return to
    // gui_music must be the screen's own doing.
    FcMusicPlayer::Get().Play(0, FcString("other_music"), FcString("audio/music"));
    EXPECT_EQ(movies->OnAccept(0, &records[0]), 0);
    EXPECT_EQ(movies->playing, 1);
    EXPECT_EQ(FcMusicPlayer::Get().GetChannel(0).state, FcMusicPlayer::kStopped);
    // Frames are run before films.opened is read, here and after each stop; straight after
    // OnAccept only the playing flag and the music channel are checked.
    Steps(2);
    EXPECT_EQ(films.opened.back(), "gallery/movies/intro.final");
    EXPECT_FALSE(movies->OnDirection(qcGUI::kRight, 0, &records[0]));
    // A stops it with the select sound; the background film and the music
    // come back.
    EXPECT_EQ(movies->OnAccept(0, &records[0]), 0);
    EXPECT_EQ(movies->playing, 0);
    Steps(2);
    EXPECT_EQ(films.opened.back(), "videos/Gallery");
    EXPECT_EQ(FcMusicPlayer::Get().GetChannel(0).requested_sound, FcString("gui_music"));
    // B stops it silently.
    FcMusicPlayer::Get().Play(0, FcString("other_music"), FcString("audio/music"));
    EXPECT_EQ(movies->OnAccept(0, &records[0]), 0);
    Steps(2);
    // False goes with the silent stop and does not mean that B was without effect: playing must
    // still fall to 0.
    EXPECT_FALSE(movies->OnBack(0, &records[0]));
    EXPECT_EQ(movies->playing, 0);
    EXPECT_EQ(FcMusicPlayer::Get().GetChannel(0).requested_sound, FcString("gui_music"));
    // The player is shared through Get(), so its music is stopped before the next test.
    FcMusicPlayer::Get().StopAll();
}

TEST_F(GalleryScreens, AFilmThatEndsOrCannotOpenBringsBackTheList)
{
    auto* movies = Enter<qcMovieSelectScreen>(kMovies);
    qcTapeMenuWidget& tape = *movies->tape_widget;
    // Both ways a film finishes without a button: first it runs out after its 3 frames, then it
    // cannot be opened. The same screen serves both turns, so it must be able to play again after
    // the first.
    for (const bool missing : {false, true}) {
        SelectTitle(tape, "loop");
        films.frames = 3;
        films.all_missing = missing;
        FcMusicPlayer::Get().Play(0, FcString("other_music"), FcString("audio/music"));
        EXPECT_EQ(movies->OnAccept(0, &records[0]), 0);
        u32 frames = 0;
        // The cap of 60 turns a film that never ends into a failed check instead of an endless
        // loop.
        while (movies->playing == 1 && frames < 60) {
            Step();
            ++frames;
        }
        EXPECT_EQ(movies->playing, 0) << missing;
        EXPECT_LE(frames, missing ? 3u : 10u) << missing;
        // Cleared before the next steps, since the background film has to be opened again.
        films.all_missing = false;
        Steps(2);
        EXPECT_EQ(films.opened.back(), "videos/Gallery");
        EXPECT_EQ(FcMusicPlayer::Get().GetChannel(0).requested_sound, FcString("gui_music"));
    }
    FcMusicPlayer::Get().StopAll();
}

TEST_F(GalleryScreens, RecordTablesListAvailableTracksWithTheirRows)
{
    // "didazev" needs a medal, "oval" has no display record, the strip
    // keeps no records.
    Volume().tracks = {"reridaruvavizi", "didazev", "oval", "dud-azu-strip", "dud-azu"};
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    // TearDown puts back the profile name saved in SetUp.
    record.profile_name = FcUnicodeString(u"ACE");
    // The first number decides the name in the row: 12 shows the profile's "ACE", 3 a
    // "player_short_" text. The second is the lap time in seconds, so 75.5 reads 1:15.50.
    record.Record(0, qcProgress::kLapTime, 0) = {12, 75.5f};
    record.Record(0, qcProgress::kLapTime, 1) = {3, 80.0f};
    record.Record(0, qcProgress::kTopSpeed, 0) = {12, 998.5f};
    record.Record(0, qcProgress::kTopSpeed, 1) = {0, 1301.2f};
    record.Record(0, qcProgress::kTopSpeed, 2) = {0, 1000.0f};
    auto* screen = Enter<qcRecordSelectScreen>(kRecords);
    ASSERT_NE(screen, nullptr);
    qcTapeMenuWidget& tape = *screen->tape_widget;
    // By icon: dud-azu 81, reridaruvavizi 100.
    ASSERT_EQ(tape.GetCount(), 2u);
    EXPECT_EQ(Narrow(tape.entries[0].tag), "dud-azu");
    EXPECT_EQ(Narrow(tape.entries[1].tag), "reridaruvavizi");
    EXPECT_EQ(tape.entries[0].video, FcString("videos/dud-azu"));
    tape.ScrollTo(0);
    // Called after the scroll, so that the tables are those of the selected track, dud-azu.
    screen->RefreshTables();
    ASSERT_EQ(screen->lap_table->items.count, 10u);
    ASSERT_EQ(screen->speed_table->items.count, 10u);
    const std::string lapRows[] = {"1     1:15.50   ACE", "2     1:20.00   player_short_"};
    EXPECT_EQ(Narrow(screen->lap_table->items[0].wide_label), lapRows[0]);
    // Only the start of the row is compared; what follows "player_short_" is left open.
    EXPECT_EQ(Narrow(screen->lap_table->items[1].wide_label).substr(0, lapRows[1].size()), lapRows[1]);
    EXPECT_EQ(Narrow(screen->speed_table->items[0].wide_label), "1     998.50     ACE");
    // The padding keeps the columns level: five spaces after a one-digit rank but three after 10,
    // and five after a speed below 1000 but three from 1000 up. Exactly 1000 is written without
    // decimals, while 998.5 gets two.
    const struct {
        u32 n;
        float value;
        const char* text;
    } numbers[] = {
        {1, 998.5f, "1     998.50     "}, {2, 1301.2f, "2     1301.20   "}, {3, 1000.0f, "3     1000   "},
        {10, 75.5f, "10   75.50     "},
    };
    for (const auto& n : numbers) {
        EXPECT_EQ(qcRecordSelectScreen::TopSpeedText(n.n, n.value), FcString(n.text)) << n.value;
    }
    EXPECT_EQ(qcRecordSelectScreen::LapTimeText(10, 75.5f), FcString("10   1:15.50   "));
    // Y switches the table without building them again; A does nothing.
    const qsOverlayMenuItem* first = &screen->lap_table->items[0];
    EXPECT_EQ(screen->view, 0);
    EXPECT_TRUE(screen->OnButtonY(0, nullptr));
    EXPECT_EQ(screen->view, 1);
    EXPECT_EQ(&screen->lap_table->items[0], first);
    // 2 is distinct from the 0 and 1 that the other screens give for an accepted and a refused
    // press.
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 2);
    screen->OnEnter(nullptr);
    EXPECT_EQ(screen->view, 1);
    // The view survives OnEnter, as just checked, so it is set back by hand.
    screen->view = 0;
}
