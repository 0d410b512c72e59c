// The profile screen: the top menu by what the storage holds, the profile
// list (newest selected, markers, damaged saves), names, the unlock code,
// creating, loading (and the loads that fail) and deleting.
#include "tests/screens/FrontEndTestSupport.h"

#include "screens/frontend/qcProfileScreen.h"
#include "widgets/entry/qcEuropeanKeyboardWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

namespace {

// Drives the profile screen through the gui's own frame steps against the test storage.
// EnterProfile has to come first in each test, since screen is null until then and the other
// helpers read through it.
class ProfileScreen : public FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        // The road as the title screen leaves it: 2 below 18.
        gui->history.count = 0;
        gui->history.Add(qcGUI::kScreenStart);
        gui->history.Add(qcGUI::kScreenProfile);
        gui->current_screen = nullptr;
    }
    qcProfileScreen* EnterProfile()
    {
        // With no current screen and the history cut back to the start and profile entries from
        // SetUp, the next Step enters the profile screen anew, even if the case before ended in
        // the main menu.
        gui->current_screen = nullptr;
        gui->history.count = 2;
        Step();
        // Marks the screen as fully shown instead of stepping through its opening.
        gui->transition = qcGUI::kShown;
        screen = dynamic_cast<qcProfileScreen*>(gui->GetScreen(qcGUI::kScreenProfile));
        return screen;
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const qsTapeMenuEntry& e : screen->tape->entries) {
            titles.push_back(NarrowName(e.title));
        }
        return titles;
    }
    std::string SelectedTitle() const
    {
        // The selection is looked up through the tape's ring rather than used as an index into
        // entries.
        const qsTapeMenuEntry* e = screen->tape->RingEntryFromNewest(screen->tape->selected);
        return e != nullptr ? NarrowName(e->title) : std::string();
    }
    void Select(const std::string& title)
    {
        for (u32 i = 0; i < screen->tape->entries.count; ++i) {
            if (NarrowName(screen->tape->entries[i].title) == title) {
                screen->tape->ScrollTo(i);
            }
        }
        // Catches a title that is not in the tape as well as a scroll that went elsewhere. A
        // failed ASSERT leaves only this helper, so the calling test still runs on.
        ASSERT_EQ(SelectedTitle(), title);
    }
    // Opens the keyboard on "create_profile" and types the name over it.
    void Type(const char* name)
    {
        Select("create_profile");
        ASSERT_EQ(screen->OnAccept(0, nullptr), 0);
        ASSERT_NE(screen->keyboard, nullptr);
        // Puts the whole name in at once, with no key presses, which also lets a test hand in a
        // control character.
        screen->keyboard->BeginEdit(FcString(name));
        screen->keyboard->replace_on_type = false;
    }
    // A reference to the database itself, so the tests see what the screen changes in it.
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    qcProfileScreen* screen = nullptr;
};

const FsFileTime kOld{2004, 3, 7, 9, 5, 0};
const FsFileTime kNew{2004, 3, 8, 9, 5, 0};
// Its month is the largest of the three but its year the smallest, so a comparison that put the
// month before the year would pick the wrong save.
const FsFileTime kOlder{2003, 12, 1, 0, 0, 0};

} // namespace

TEST_F(ProfileScreen, TheTopMenuFollowsTheStorage)
{
    // A save puts "load_game" in front, missing room puts "continue_no_save" at the end, and
    // "create_profile" is there in all four cases.
    struct sCase {
        bool save;
        bool room;
        std::vector<std::string> titles;
    } cases[] = {
        {false, true, {"create_profile"}},
        {true, true, {"load_game", "create_profile"}},
        {false, false, {"create_profile", "continue_no_save"}},
        {true, false, {"load_game", "create_profile", "continue_no_save"}},
    };
    for (const sCase& c : cases) {
        storage.saves.clear();
        if (c.save) {
            storage.AddSave("ACE", 1, kOld);
        }
        gui->memory_unit_has_room = c.room;
        EnterProfile();
        ASSERT_NE(screen, nullptr);
        // Set again and the menu rebuilt, so that the row's value counts whatever entering the
        // screen did to the flag.
        gui->memory_unit_has_room = c.room;
        screen->BuildTopMenu();
        EXPECT_EQ(Titles(), c.titles);
        EXPECT_EQ(SelectedTitle(), c.titles.front());
        EXPECT_FALSE(screen->list_shown);
    }
}

TEST_F(ProfileScreen, TheNewestSaveIsSelectedWhateverTheOrder)
{
    // The newest save, BBB, stands second, first and last in turn, so neither a fixed position nor
    // the storage order can pass for the right choice.
    const std::vector<std::vector<std::pair<std::string, FsFileTime>>> orders = {
        {{"AAA", kOld}, {"BBB", kNew}, {"CCC", kOlder}},
        {{"BBB", kNew}, {"CCC", kOlder}, {"AAA", kOld}},
        {{"CCC", kOlder}, {"AAA", kOld}, {"BBB", kNew}},
    };
    for (const auto& order : orders) {
        storage.saves.clear();
        for (const auto& [name, time] : order) {
            storage.AddSave(name, 1, time);
        }
        EnterProfile();
        EXPECT_TRUE(screen->OnLoadGame());
        EXPECT_EQ(SelectedTitle(), "BBB");
        EXPECT_TRUE(screen->list_shown);
    }
}

TEST_F(ProfileScreen, MarkersDecideWhatTheListShows)
{
    storage.AddSave("PLAIN", 1, kOld);
    storage.AddSave("REPLAY01", 2, kOld);
    storage.AddSave("ZERO", 0, kOld);
    storage.AddSave("THREE", 3, kOld);
    EnterProfile();
    screen->OnLoadGame();
    // Marker 2 keeps REPLAY01 out of the list. Markers 0 and 3 stay in it but are shaded as
    // damaged, and the order is that of the storage.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"PLAIN", "ZERO", "THREE"}));
    EXPECT_EQ(screen->tape->entries[0].state, qsTapeMenuEntry::kPlain);
    EXPECT_EQ(screen->tape->entries[1].state, qsTapeMenuEntry::kShaded);
    EXPECT_EQ(screen->tape->entries[2].state, qsTapeMenuEntry::kShaded);
    // The date line: month first outside the rest of the world; one block.
    EXPECT_EQ(NarrowName(screen->tape->entries[0].sub_title), "3/7/2004 09:05 3 xbox_blocks");
    EXPECT_EQ(qcProfileScreen::FormatSaveDate(kOld, true, 4), FcString("7/3/2004 09:05"));
    // Here the year comes in as 4 and must be printed as 2004, and the time of day is left out.
    EXPECT_EQ(qcProfileScreen::FormatSaveDate(FsFileTime{4, 3, 7, 9, 5, 0}, false, 1), FcString("3/7/2004"));
    // A damaged entry refuses A (the error sound) and says why.
    Select("ZERO");
    EXPECT_EQ(screen->OnAccept(0, nullptr), 1);
    EXPECT_EQ(screen->dialog_state, qcProfileScreen::kNameOrLoadNotice);
    // The refusal comes before the storage is asked for anything.
    EXPECT_EQ(storage.loads, 0u);
    gui->SetMessageBox(nullptr);
    screen->dialog_state = 0;
    // Only replays: the top menu offers no loading.
    storage.saves.clear();
    storage.AddSave("REPLAY01", 2, kOld);
    screen->BuildTopMenu();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"create_profile"}));
}

TEST_F(ProfileScreen, DeletingTheLastProfileShowsTheTopMenuNextFrame)
{
    storage.AddSave("ACE", 1, kOld);
    EnterProfile();
    screen->OnLoadGame();
    ASSERT_EQ(Titles(), (std::vector<std::string>{"ACE"}));
    // X only asks; the save is deleted when the question is confirmed.
    EXPECT_TRUE(screen->OnButtonX(0, nullptr));
    EXPECT_EQ(screen->dialog_state, qcProfileScreen::kDeleteQuestion);
    screen->OnMessageBoxConfirm();
    EXPECT_TRUE(storage.saves.empty());
    // Confirming empties the tape at once but does not fill it again. The top menu is built in the
    // next frame, which is why a Step stands between the two checks.
    EXPECT_EQ(screen->tape->GetCount(), 0u);
    Step();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"create_profile"}));
    // A delete that fails keeps the list and says so.
    storage.AddSave("ACE", 1, kOld);
    storage.refuse_deletes = true;
    screen->OnLoadGame();
    screen->OnButtonX(0, nullptr);
    screen->OnMessageBoxConfirm();
    EXPECT_EQ(screen->dialog_state, qcProfileScreen::kDeleteFailed);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"ACE"}));
}

TEST_F(ProfileScreen, WithoutRoomCreateShowsTheNotEnoughSpaceNotice)
{
    EnterProfile();
    // Set after entering, because the free blocks are checked when "create_profile" is accepted: 3
    // are too few, 4 are enough.
    storage.free_blocks = 3;
    Select("create_profile");
    EXPECT_EQ(screen->OnAccept(0, nullptr), 1);
    EXPECT_EQ(screen->dialog_state, qcProfileScreen::kNotEnoughSpace);
    EXPECT_EQ(screen->keyboard, nullptr);
    storage.free_blocks = 4;
    gui->SetMessageBox(nullptr);
    EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
    EXPECT_NE(screen->keyboard, nullptr);
    // The preset is the upper-cased "gui_player".
    EXPECT_EQ(screen->keyboard->input_text, FcString("GUI_PLAYER"));
}

TEST_F(ProfileScreen, NamesTheKeyboardMayGive)
{
    struct sName {
        const char* name;
        bool saved;
        int dialog;
    } names[] = {
        {"REPLAY", false, qcProfileScreen::kNameOrLoadNotice},
        {"REPLAY2", false, qcProfileScreen::kNameOrLoadNotice},
        {"REPLAYER", false, qcProfileScreen::kNameOrLoadNotice},
        {"   ", false, 0},
        {"BAD\x01", false, qcProfileScreen::kNameOrLoadNotice},
        {"REPLA", true, qcProfileScreen::kAutoSave},
        {"MYREPLAY", true, qcProfileScreen::kAutoSave},
    };
    for (const sName& n : names) {
        // Emptied for each name, so the count at the end is 0 or 1 and no name meets a save from
        // an earlier case.
        storage.saves.clear();
        EnterProfile();
        Type(n.name);
        screen->OnNameEntered();
        EXPECT_EQ(screen->dialog_state, n.dialog) << n.name;
        EXPECT_EQ(screen->save_pending, n.saved) << n.name;
        // After a refusal the keyboard stays open, so that the player can correct the name.
        EXPECT_EQ(screen->keyboard_open, !n.saved) << n.name;
        gui->SetMessageBox(nullptr);
        screen->dialog_state = 0;
        // An accepted name is only pending until the next frames write it. For a refused one the
        // same frames show that nothing is written late.
        Steps(2);
        EXPECT_EQ(storage.saves.size(), n.saved ? 1u : 0u) << n.name;
    }
}

TEST_F(ProfileScreen, CreatingSavesAtOnceAndADuplicateAsks)
{
    EnterProfile();
    Type("ACE");
    screen->OnNameEntered();
    EXPECT_EQ(screen->dialog_state, qcProfileScreen::kAutoSave);
    // The record counts as having a profile as soon as the name is accepted, one frame before the
    // save is in the storage.
    EXPECT_FALSE(record.no_profile);
    Step();
    ASSERT_EQ(storage.saves.size(), 1u);
    EXPECT_EQ(storage.saves[0].name, "ACE");
    // The marker 1 as four bytes, lowest first: the value that the list shows as a plain profile.
    EXPECT_EQ(storage.saves[0].extra, (std::vector<u8>{1, 0, 0, 0}));
    ASSERT_NE(storage.saves[0].profile, nullptr);
    // A on the auto-save notice: the main menu.
    screen->OnMessageBoxDismiss();
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMainMenu));

    // The same name in other letters: the save-exists question; B keeps the
    // keyboard with the name.
    EnterProfile();
    Type("ace");
    screen->OnNameEntered();
    EXPECT_EQ(screen->dialog_state, qcProfileScreen::kSaveExists);
    screen->OnMessageBoxKeep();
    EXPECT_TRUE(screen->keyboard_open);
    EXPECT_EQ(screen->keyboard->input_text, FcString("ace"));
    // Keeping the name closed the question, so the name is entered again to have it asked once
    // more before overwriting.
    screen->OnNameEntered();
    EXPECT_TRUE(screen->OnMessageBoxOverwrite());
    Step();
    // The question ignores upper and lower case, but the save goes under the letters as typed, so
    // "ace" stands beside "ACE".
    EXPECT_EQ(storage.saves.size(), 2u);
}

TEST_F(ProfileScreen, TheUnlockCodeOnCreateAndLoadOffOnEntering)
{
    EnterProfile();
    Type("XLANTERNS");
    screen->OnNameEntered();
    EXPECT_TRUE(gui->unlock_all);
    // Writes the save, which the second half of the test needs for loading.
    Step();
    // Back from a game mode, the title bar shows the profiles' icon again.
    gui->game_type = 24;
    EnterProfile();
    // Entering clears the flag that creating the profile had set, so the check after the load can
    // only pass if loading sets it again.
    EXPECT_FALSE(gui->unlock_all);
    EXPECT_EQ(gui->game_type, qcProfileScreen::kTitleIcon);
    screen->OnLoadGame();
    Select("XLANTERNS");
    EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
    // OnAccept only starts the load; its result is taken up in the next frame.
    Step();
    EXPECT_TRUE(gui->unlock_all);
    EXPECT_EQ(record.profile_name, WideName("XLANTERNS"));
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMainMenu));
}

TEST_F(ProfileScreen, AFailedLoadLeavesNoProfileBehind)
{
    // The first two loads finish with kSaveDone and fail on what was read; the third has good data
    // but reports failure while it is polled. All three must end in the same state.
    struct sCase {
        const char* what;
        bool damaged;
        bool wrong_class;
        u32 poll_status;
    } cases[] = {
        {"unreadable data", true, false, FiStorageDevice::kSaveDone},
        {"another object", false, true, FiStorageDevice::kSaveDone},
        {"fails while polled", false, false, FiStorageDevice::kSaveFailed},
    };
    for (const sCase& c : cases) {
        storage.saves.clear();
        storage.AddSave("ACE", 1, kOld);
        storage.saves[0].damaged = c.damaged;
        storage.saves[0].wrong_class = c.wrong_class;
        storage.load_status = c.poll_status;
        EnterProfile();
        screen->OnLoadGame();
        Select("ACE");
        screen->OnAccept(0, nullptr);
        Steps(3);
        EXPECT_EQ(screen->dialog_state, qcProfileScreen::kNameOrLoadNotice) << c.what;
        ASSERT_NE(gui->message_box, nullptr) << c.what;
        // kNameOrLoadNotice also serves refused names, so the dialog state alone does not show
        // which notice is up; the title does.
        EXPECT_NE(std::string(gui->message_box->title.GetChars()).find("gui_load_failed"), std::string::npos);
        EXPECT_FALSE(screen->load_pending) << c.what;
        // The failed load must not leave the record looking as if a profile were in use, or a
        // later save could overwrite the player's file.
        EXPECT_TRUE(record.no_profile) << c.what;
        EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenProfile)) << c.what;
        EXPECT_TRUE(screen->list_shown) << c.what;
        // Nothing saved over it, not even later.
        const u32 begins = storage.begins;
        screen->OnMessageBoxDismiss();
        Steps(3);
        // begins counts the saves that were started, so even one that had not finished would show
        // here.
        EXPECT_EQ(storage.begins, begins) << c.what;
    }
    storage.load_status = FiStorageDevice::kSaveDone;
}

TEST_F(ProfileScreen, BackLeavesTheListThenTheScreen)
{
    storage.AddSave("ACE", 1, kOld);
    EnterProfile();
    screen->OnLoadGame();
    EXPECT_TRUE(screen->OnBack(0, nullptr));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"load_game", "create_profile"}));
    Type("X");
    // With the keyboard open, B closes only the keyboard and the screen stays.
    EXPECT_TRUE(screen->OnBack(0, nullptr));
    EXPECT_FALSE(screen->keyboard_open);
    // keyboard_open drops at once, but the widget itself remains for some frames more; 80 steps
    // give it time to go before B is pressed again.
    Steps(80);
    EXPECT_EQ(screen->keyboard, nullptr);
    EXPECT_TRUE(screen->OnBack(0, nullptr));
    // With neither list nor keyboard open, B takes the profile screen off the history.
    EXPECT_EQ(History(), (std::vector<u32>{qcGUI::kScreenStart}));
}

TEST_F(ProfileScreen, ContinuingWithoutAProfileSavesNothing)
{
    gui->memory_unit_has_room = false;
    EnterProfile();
    // Repeated after entering for the same reason as in the top menu test: the menu built next
    // must see no room, or "continue_no_save" would be missing.
    gui->memory_unit_has_room = false;
    screen->BuildTopMenu();
    Select("continue_no_save");
    EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMainMenu));
    // The main menu is reached with the record still marked as having no profile.
    EXPECT_TRUE(record.no_profile);
}
