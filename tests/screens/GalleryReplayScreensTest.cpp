// The gallery's saved replays, the replay to save over and the credits: the
// replay saves' records read within their size, the entries, deletion from
// any controller, the overwrite screen's answers, the credits' lines and
// pictures, and 20 visits of every gallery screen leaving nothing behind.
#include "core/object/FcModuleRegistry.h"
#include "core/object/FiClass.h"
#include "gui/qcMessageWidget.h"
#include "gui/qsScreenMetrics.h"
#include "screens/gallery/qcGalleryScreen.h"
#include "screens/gallery/GallerySupport.h"
#include "screens/gallery/qcCreditsScreen.h"
#include "screens/gallery/qcOverwriteReplayScreen.h"
#include "screens/gallery/qcReplaySelectScreen.h"
#include "screens/gallery/qsReplayInfo.h"
#include "services/sound/FcMusicPlayer.h"
#include "tests/screens/GalleryTestSupport.h"
#include "tests/support/BinaryTestObjects.h"

namespace {

using GalleryReplays = GalleryTest;

// Indices of the screens in the GUI, as GetScreen and the history use them.
constexpr u32 kHub = 19;
constexpr u32 kReplays = 17;
constexpr u32 kCredits = 26;
constexpr u32 kOverwrite = 27;
// The seventh of March: day and month differ, so a swapped date would show in the subtitles.
const FsFileTime kMarch{2026, 3, 7, 9, 5, 0};

// Passes the bytes with their size, so a case may hold any byte and need not end in a line end.
std::vector<qsCreditElement> Parse(const std::string& text)
{
    FcArray<qsCreditElement> out;
    qcCreditsScreen::ParseCredits(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()), out);
    return {out.begin(), out.end()};
}

} // namespace

TEST_F(GalleryReplays, TheInformationRecordIsReadWithinItsSize)
{
    // The saves share their track, length and time, so that what is wrong with a record decides
    // whether it can be read.
    AddReplay("GOOD", "DUD-AZU", 75.5f, kMarch);
    AddReplay("PROFILE", "DUD-AZU", 75.5f, kMarch, 1);
    AddReplay("SHORT", "DUD-AZU", 75.5f, kMarch, 2, 10);
    AddReplay("EMPTY", "DUD-AZU", 75.5f, kMarch, 2, 0);
    // A string whose length runs past the record's end.
    AddReplay("LONG", "DUD-AZU", 75.5f, kMarch);
    // The string's length follows the four marker bytes; with its first two bytes at 0xFF it reads
    // as 65535 or more, far beyond the few bytes that are there.
    storage.saves.back().extra[4] = 0xFF;
    storage.saves.back().extra[5] = 0xFF;
    // A record larger than the most the screens read.
    AddReplay("HUGE", "DUD-AZU", 75.5f, kMarch);
    // One byte over the capacity. The storage then reports the size and kInfoValid but copies
    // nothing, so the reader must refuse by the size or it would parse an unfilled buffer.
    storage.saves.back().extra.resize(qsReplayInfo::kRecordCapacity + 1);
    const std::pair<const char*, bool> cases[] = {{"GOOD", true},  {"PROFILE", false}, {"SHORT", false},
                                                  {"EMPTY", false}, {"LONG", false},    {"HUGE", false},
                                                  {"NONE", false}};
    // NONE was not added, so it covers a name the storage does not know.
    for (const auto& [name, readable] : cases) {
        qsReplayInfo info;
        EXPECT_EQ(ReadReplayInfo(&storage, FcString(name), info), readable) << name;
    }
    qsReplayInfo info;
    // Without a device the answer is false, not a crash.
    EXPECT_FALSE(ReadReplayInfo(nullptr, FcString("GOOD"), info));
    ASSERT_TRUE(ReadReplayInfo(&storage, FcString("GOOD"), info));
    EXPECT_EQ(info.track, FcString("DUD-AZU"));
    EXPECT_FLOAT_EQ(info.duration, 75.5f);
    EXPECT_EQ(info.first_number, 3u);
    EXPECT_EQ(info.second_number, 1u);
    EXPECT_EQ(info.time.day, 7);
}

TEST_F(GalleryReplays, ReplaysAreListedWithTrackDateAndLength)
{
    SetRegion(1);
    // Written in the order 02, 01, BROKEN, which is how the storage lists them, so the order
    // checked below can only come from sorting. The track is in capitals here and in small letters
    // in the next save, and both give the same subtitle and video.
    AddReplay("REPLAY02", "DUD-AZU", 75.5f, kMarch);
    AddReplay("REPLAY01", "dud-azu", 61.0f, kMarch);
    AddReplay("BROKEN", "dud-azu", 61.0f, kMarch, 7);
    auto* screen = Enter<qcReplaySelectScreen>(kReplays);
    ASSERT_NE(screen, nullptr);
    qcTapeMenuWidget& tape = *screen->tape_widget;
    // By title, the smallest on the left.
    EXPECT_EQ(Titles(tape), (std::vector<std::string>{"BROKEN", "REPLAY01", "REPLAY02"}));
    // 75.5 seconds are 1 minute and 15.5, shown as 1:15.50; the 61 seconds below show that the
    // seconds are padded to two digits. Region 1 puts the month before the day.
    EXPECT_EQ(Narrow(tape.entries[2].sub_title), "track_dud-azu    3/7/2026    gui_replay_duration 1:15.50");
    EXPECT_EQ(Narrow(tape.entries[1].sub_title), "track_dud-azu    3/7/2026    gui_replay_duration 1:01.00");
    EXPECT_EQ(tape.entries[2].video, FcString("videos/dud-azu"));
    EXPECT_EQ(tape.entries[2].state, qsTapeMenuEntry::kPlain);
    // The unreadable save is dimmed, named, and refuses A silently.
    EXPECT_EQ(tape.entries[0].state, qsTapeMenuEntry::kShaded);
    EXPECT_EQ(Narrow(tape.entries[0].sub_title), "unable_to_load_file BROKEN");
    EXPECT_EQ(tape.hint_extra, FcString("gui_delete_x"));
    tape.ScrollTo(0);
    // Both refusals in this test return 2; what tells them apart is whether a message box appears.
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 2);
    EXPECT_EQ(gui->message_box, nullptr);
    // Without a client the replay cannot load: the notice names it.
    tape.ScrollTo(2);
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 2);
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_EQ(screen->dialog_state, qcReplaySelectScreen::kLoadFailedNotice);
    // The entry asked for is kept, so that the screen can come back to it.
    EXPECT_EQ(screen->remembered_index, 2u);
    screen->CloseMessageBox();
}

TEST_F(GalleryReplays, XOnAnyControllerAsksAndConfirmingDeletes)
{
    AddReplay("REPLAY01", "dud-azu", 61.0f, kMarch);
    AddReplay("REPLAY02", "dud-azu", 62.0f, kMarch);
    AddReplay("REPLAY03", "dud-azu", 63.0f, kMarch);
    // Has to come before Enter, whose one step reads the pads and gives records 0 and 1 their
    // controllers.
    UsePads("0 insert 0\n0 insert 1\n");
    auto* screen = Enter<qcReplaySelectScreen>(kReplays);
    qcTapeMenuWidget& tape = *screen->tape_widget;
    tape.ScrollTo(1);
    ASSERT_NE(records[1].controller, nullptr);
    // A fresh press needs both changed and pressed. It is written straight into the second record
    // and the screen is updated directly, because Step would read the pads again and overwrite it.
    records[1].yoke.menu_x.changed = 1;
    records[1].yoke.menu_x.pressed = 1;
    screen->Update(0.0f, 1, 1.0f);
    // Released again, or a later update would take it for another press.
    records[1].yoke.menu_x = FsInputControlState();
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_EQ(screen->dialog_state, qcReplaySelectScreen::kDeleteQuestion);
    EXPECT_TRUE(screen->OnMessageBoxConfirm());
    EXPECT_EQ(gui->message_box, nullptr);
    ASSERT_EQ(storage.saves.size(), 2u);
    EXPECT_EQ(Titles(tape), (std::vector<std::string>{"REPLAY01", "REPLAY03"}));
    // The same index stays selected.
    EXPECT_EQ(GallerySupport::SelectedIndex(tape), 1u);
}

TEST_F(GalleryReplays, NoReplaysShowTheirCaptionAndRefuseA)
{
    auto* screen = Enter<qcReplaySelectScreen>(kReplays);
    qcTapeMenuWidget& tape = *screen->tape_widget;
    EXPECT_EQ(tape.GetCount(), 0u);
    EXPECT_EQ(Narrow(tape.text), "no_replays");
    EXPECT_EQ(Narrow(tape.sub_text), "no_replays_sub");
    EXPECT_TRUE(tape.hint_extra.IsEmpty());
    // The empty list answers 1, where a list with entries answered 2 in the tests above.
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 1);
}

TEST_F(GalleryReplays, TheOverwriteScreensAnswers)
{
    // Only unreadable saves: nothing to save over; the notice withdraws the
    // request and leaves.
    AddReplay("BROKEN", "dud-azu", 61.0f, kMarch, 1);
    // Built by hand instead of with Enter: the hub has to lie underneath for the screen to return
    // to, and the request has to be made before OnEnter looks for it.
    gui->history.count = 0;
    gui->history.Add(kHub);
    gui->history.Add(kOverwrite);
    auto* screen = dynamic_cast<qcOverwriteReplayScreen*>(gui->GetScreen(kOverwrite));
    ASSERT_NE(screen, nullptr);
    // OnEnter is called directly here, so the screen is given its GUI by hand.
    screen->p_gui = gui;
    gui->RequestReplaySave(tbPair::Create(), {});
    screen->OnEnter(nullptr);
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_EQ(gui->message_box->title, FcString("gui_save_failed"));
    EXPECT_EQ(screen->dialog_state, qcOverwriteReplayScreen::kExplainingNotice);
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 1);
    EXPECT_TRUE(screen->OnMessageBoxDismiss());
    // A null replay_object means that no replay is waiting to be saved any more.
    EXPECT_EQ(gui->replay_object, nullptr);
    EXPECT_EQ(History(), (std::vector<u32>{kHub}));

    // With readable saves: A asks; confirming hands the name over and the
    // question stays for the GUI's save to replace.
    AddReplay("REPLAY01", "dud-azu", 61.0f, kMarch);
    AddReplay("REPLAY02", "dud-azu", 62.0f, kMarch);
    // Second round on the same screen object: the notice took the screen off the history and
    // withdrew the request, so both are set up again.
    gui->history.Add(kOverwrite);
    gui->RequestReplaySave(tbPair::Create(), {});
    screen->OnEnter(nullptr);
    qcTapeMenuWidget& tape = *screen->tape_widget;
    // BROKEN is left out here, while the list of replays shows it dimmed: a save that cannot be
    // read is not offered for overwriting.
    EXPECT_EQ(Titles(tape), (std::vector<std::string>{"REPLAY01", "REPLAY02"}));
    EXPECT_EQ(tape.hint_accept, FcString("gui_overwrite"));
    EXPECT_EQ(tape.hint_back, FcString("gui_cancel"));
    EXPECT_EQ(gui->message_box->title, FcString("gui_overwrite"));
    // Dismissing the opening message keeps the request, unlike the notice in the first round.
    EXPECT_TRUE(screen->OnMessageBoxDismiss());
    EXPECT_NE(gui->replay_object, nullptr);
    tape.ScrollTo(1);
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 2);
    EXPECT_EQ(screen->dialog_state, qcOverwriteReplayScreen::kOverwriteQuestion);
    // Set by hand to show that confirming clears it, so that the GUI can start the save anew under
    // the chosen name.
    gui->replay_save_started = true;
    EXPECT_TRUE(screen->OnMessageBoxOverwrite());
    EXPECT_EQ(Narrow(gui->replay_to_overwrite), "REPLAY02");
    EXPECT_FALSE(gui->replay_save_started);
    EXPECT_NE(gui->message_box, nullptr);
    EXPECT_EQ(screen->dialog_state, qcOverwriteReplayScreen::kOverwriteQuestion);
    EXPECT_TRUE(screen->OnMessageBoxKeep());

    // B, declined: the list again with the same entry; B, confirmed: no
    // request and no name left, and the screen leaves.
    EXPECT_TRUE(screen->OnBack(0, &records[0]));
    EXPECT_EQ(screen->dialog_state, qcOverwriteReplayScreen::kCancelQuestion);
    EXPECT_TRUE(screen->OnMessageBoxDecline());
    EXPECT_EQ(screen->dialog_state, 0);
    // Still REPLAY02, the entry chosen before B was pressed.
    EXPECT_EQ(GallerySupport::SelectedIndex(tape), 1u);
    EXPECT_TRUE(screen->OnBack(0, &records[0]));
    EXPECT_TRUE(screen->OnMessageBoxConfirm());
    EXPECT_EQ(gui->replay_object, nullptr);
    // The name handed over earlier has to go with the request, or it could be applied to the next
    // replay saved.
    EXPECT_TRUE(gui->replay_to_overwrite.IsEmpty());
    EXPECT_EQ(gui->message_box, nullptr);
    EXPECT_EQ(History(), (std::vector<u32>{kHub}));
}

TEST_F(GalleryReplays, CreditLinesEndAtEveryLineEndAndPicturesAreMarked)
{
    // The kinds as the cases use them: 0 a plain line, 1 a line that began with a star, 2 a
    // picture.
    struct sLine {
        u32 kind;
        std::string text;
    };
    // The star is dropped from the text and an empty line stays as an element, so "*Name", "plain"
    // and "" give three. A carriage return with its line feed is one end, not two. A star before
    // <img> makes no difference, and <img without its bracket is plain text. The literal before
    // "c" is closed because the escape \xff would otherwise take the c as another hex digit.
    const struct {
        const char* what;
        std::string file;
        std::vector<sLine> lines;
    } cases[] = {
        {"carriage returns", "*Name\rplain\r\r", {{1, "Name"}, {0, "plain"}, {0, ""}}},
        {"line feeds only", "one\ntwo\n", {{0, "one"}, {0, "two"}}},
        {"both, and a last line without an end", "one\r\ntwo\r\nlast", {{0, "one"}, {0, "two"}, {0, "last"}}},
        {"pictures", "<img>pic\r*<img>pic\r<img\r", {{2, ""}, {2, ""}, {0, "<img"}}},
        {"characters outside 0x20-0x7F", "a\tb\x80\xff" "c\r", {{0, "abc"}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        const std::vector<qsCreditElement> got = Parse(c.file);
        // Stops the test on a wrong count, since the loop indexes both lists.
        ASSERT_EQ(got.size(), c.lines.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.lines[i].kind) << c.what << " " << i;
            EXPECT_EQ(std::string(got[i].text.GetChars()), c.lines[i].text) << c.what << " " << i;
            // No such picture exists: the element stays, without one.
            EXPECT_EQ(got[i].Picture(), nullptr);
        }
    }
}

TEST_F(GalleryReplays, TheCreditsScrollAndLeave)
{
    auto* credits = dynamic_cast<qcCreditsScreen*>(gui->GetScreen(kCredits));
    ASSERT_NE(credits, nullptr);
    // Without the file only the hint shows, and the screen leaves as it does
    // after the last line, once the empty scroll has passed the top.
    gui->history.count = 0;
    gui->history.Add(kHub);
    gui->history.Add(kCredits);
    credits->OnEnter(nullptr);
    EXPECT_EQ(credits->elements.count, 0u);
    EXPECT_EQ(credits->end_y, 0.0f);
    EXPECT_EQ(FcMusicPlayer::Get().GetChannel(0).requested_sound, FcString("reridaruvavizi_racing_music"));
    // 1000 updates of 0.1 s at 45 pixels a second make 4500 pixels, far more than a screen's
    // height. The screen leaves early on, and the many updates after that must not take the hub
    // off as well.
    for (int i = 0; i < 1000; ++i) {
        credits->Update(0.1f, 1, 1.0f);
    }
    EXPECT_EQ(History(), (std::vector<u32>{kHub}));
    // A and B both leave with the error sound; the menu music comes back.
    gui->history.Add(kCredits);
    EXPECT_EQ(credits->OnAccept(0, &records[0]), 1);
    EXPECT_EQ(History(), (std::vector<u32>{kHub}));
    gui->history.Add(kCredits);
    EXPECT_TRUE(credits->OnBack(0, &records[0]));
    EXPECT_EQ(History(), (std::vector<u32>{kHub}));
    // Called by hand because the GUI is not stepped here; this is the call that asks for the menu
    // music again.
    credits->OnLeave(nullptr);
    EXPECT_EQ(FcMusicPlayer::Get().GetChannel(0).requested_sound, FcString("gui_music"));

    // A file: the lines scroll at 45 pixels a second (no fonts here, so the
    // lines take no height) and the screen leaves once, at the end.
    PutFile("gui_credits_file", "*Quintavale\rengine\r");
    gui->history.Add(kCredits);
    credits->OnEnter(nullptr);
    EXPECT_EQ(credits->elements.count, 2u);
    EXPECT_EQ(credits->scroll_y, static_cast<float>(qsScreenMetrics::Get().height));
    // An end set by hand, as two lines without height leave nothing to scroll past.
    credits->end_y = -100.0f;
    credits->Update(1.0f, 1, 1.0f);
    EXPECT_FLOAT_EQ(credits->scroll_y, static_cast<float>(qsScreenMetrics::Get().height) - 45.0f);
    // 0.1 s moves the scroll by 4.5, from -99 to -103.5, which is past the end at -100.
    credits->scroll_y = -99.0f;
    credits->Update(0.1f, 1, 1.0f);
    EXPECT_EQ(credits->end_y, 0.0f);
    EXPECT_EQ(History(), (std::vector<u32>{kHub}));
    credits->OnLeave(nullptr);
    EXPECT_EQ(credits->elements.count, 0u);
    FcMusicPlayer::Get().StopAll();
}

TEST_F(GalleryReplays, ACreditsFileAboveTheBoundIsRefused)
{
    // One byte above the limit, the smallest size that has to be refused.
    PutFile("gui_credits_file", std::string(qcCreditsScreen::kMaxFileSize + 1, 'a'));
    auto* credits = dynamic_cast<qcCreditsScreen*>(gui->GetScreen(kCredits));
    // Wrapped round the load alone, so what is captured was said by it; the message has to name
    // the file.
    testing::internal::CaptureStderr();
    credits->LoadCredits();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(credits->elements.count, 0u);
    EXPECT_NE(said.find("gui_credits_file"), std::string::npos) << said;
}

TEST_F(GalleryReplays, TwentyVisitsOfEachScreenLeaveNothingBehind)
{
    AddReplay("REPLAY01", "dud-azu", 61.0f, kMarch);
    // A save that cannot be read is among them, so the dimmed entry is built and freed on the
    // visits too.
    AddReplay("BROKEN", "dud-azu", 61.0f, kMarch, 5);
    PutFile("gui_credits_file", "*Quintavale\rengine\r<img>gallery/thumbnails/none.fab\r");
    const u32 screens[] = {19, 21, 22, 23, 17, 26, 27};
    // The seven screens visited and three widget classes, so a widget left over by a screen shows
    // as well.
    const char* const classes[] = {"qcGalleryScreen",      "qcImageSelectScreen",     "qcMovieSelectScreen",
                                   "qcRecordSelectScreen", "qcReplaySelectScreen",    "qcCreditsScreen",
                                   "qcOverwriteReplayScreen", "qcTapeMenuWidget",     "qcTitleWidget",
                                   "qcMessageWidget"};
    // Live objects per class, in the order of the names, so that two results can be compared as a
    // whole. A class that is not registered counts as 0.
    auto counts = [&] {
        std::vector<u32> out;
        for (const char* name : classes) {
            FiClass* c = FcModuleRegistry::Instance()->FindClass(name);
            out.push_back(c != nullptr ? c->GetLiveInstances() : 0u);
        }
        return out;
    };
    // Lays the main menu and the hub underneath, opens the screen for 3 frames, goes back and runs
    // 40 more, about two thirds of a second, for the way back to finish.
    auto visit = [&](u32 screen) {
        gui->history.count = 0;
        gui->history.Add(qcGUI::kScreenMainMenu);
        gui->history.Add(kHub);
        gui->PushScreen(screen, true);
        Steps(3);
        gui->PopScreen(false);
        Steps(40);
        // A notice the screen may have raised would otherwise count as a message widget left over.
        gui->SetMessageBox(nullptr);
    };
    Enter<qcGalleryScreen>(kHub);
    // One round before the first count, so that what is made once and then kept is not taken for
    // something left behind.
    for (u32 screen : screens) {
        visit(screen);
    }
    const std::vector<u32> before = counts();
    for (u32 screen : screens) {
        // With 20 visits to a screen, one object lost per visit would put its class 20 above the
        // first count.
        for (int i = 0; i < 20; ++i) {
            visit(screen);
        }
    }
    EXPECT_EQ(counts(), before);
}
