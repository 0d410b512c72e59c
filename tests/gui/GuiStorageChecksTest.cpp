// The GUI manager's storage checks: the space warning on the profile
// screen, the replay save's overwrite screen, notices and dialog states,
// and the names players are shown under.
#include "tests/gui/RecordingScreen.h"
#include "tests/gui/ScriptedStorage.h"

#include "core/archive/FcMemoryOutputArchive.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIStorage.h"
#include "gui/qcMessageWidget.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "tests/support/BinaryTestObjects.h"
#include "tests/support/tsNamedProfileDatabase.h"

#include <string>

#include <gtest/gtest.h>

namespace {

class GuiStorageChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui = qcGUI::Create();
        ASSERT_NE(gui, nullptr);
        for (u32 i = 0; i < qcGUI::kScreenCount; ++i) {
            tsRecordingScreen* screen = tsRecordingScreen::Create();
            screen->index = static_cast<int>(i);
            screen->log = &log;
            ASSERT_TRUE(gui->SetScreen(i, screen));
        }
        gui->storage_device = &storage;
        // The 0 in this text is the marker that the number of missing blocks replaces, which gives
        // "Free 160 blocks." in the first test.
        GetLocalisedStringRegistry().Set(FcString("xbox_no_free_blocks"), FcString("Free 0 blocks."));
    }
    void TearDown() override
    {
        // The GUI goes before DestroyAll, while the objects it refers to still exist.
        gui->Destroy();
        tbObject::DestroyAll();
    }
    // Pushes a screen at once; the next Update enters it, fading in.
    void Enter(u32 screen)
    {
        gui->PushScreen(screen, true);
        gui->Update(0.01f);
        ASSERT_NE(gui->current_screen, nullptr);
    }

    qcGUI* gui = nullptr;
    tcScriptedStorage storage;
    std::vector<std::string> log;
};

} // namespace

TEST_F(GuiStorageChecks, SpaceWarningOnceOnTheProfileScreen)
{
    // A new profile is measured against 260 blocks, so 100 free leaves 160 short.
    storage.free_blocks = 100;
    gui->space_warning_switch = true;
    Enter(qcGUI::kScreenProfile);
    EXPECT_FALSE(gui->memory_unit_has_room);
    EXPECT_EQ(gui->blocks_short, 160u);
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_EQ(gui->message_box->kind, qcMessageWidget::kQuestion);
    ASSERT_NE(gui->message_box->lines.count, 0u);
    EXPECT_EQ(gui->message_box->lines[0], FcString("Free 160 blocks."));
    EXPECT_EQ(gui->current_screen->dialog_state, qcGUI::kDialogSpaceWarning);
    EXPECT_TRUE(gui->space_warning_shown);
    // Not again while the screen stays.
    qcMessageWidget* first = gui->message_box;
    // With the dialog state cleared, an open dialog can't be what holds the warning back. The same
    // message box pointer after another frame shows that no second one was made.
    gui->current_screen->dialog_state = 0;
    gui->Update(0.01f);
    EXPECT_EQ(gui->message_box, first);

    // Room enough, or another screen, or the switch off: no warning.
    const struct {
        u32 free;
        u32 screen;
        bool on;
        bool room;
    } quiet[] = {{300, qcGUI::kScreenProfile, true, true}, {100, 5, true, false}, {100, qcGUI::kScreenProfile, false, false}};
    // The room flag follows the free blocks even where no warning is due: 300 free gives true,
    // then 100 free on screen 5 turns it false again. The message box is cleared first, so that a
    // box found afterwards belongs to this row.
    for (const auto& q : quiet) {
        gui->SetMessageBox(nullptr);
        storage.free_blocks = q.free;
        gui->space_warning_switch = q.on;
        // Profile rows pass through screen 6 first, so that the profile screen is really entered
        // again and not just kept from the row before.
        Enter(q.screen == qcGUI::kScreenProfile ? 6 : q.screen);
        if (q.screen == qcGUI::kScreenProfile) {
            Enter(qcGUI::kScreenProfile);
        }
        EXPECT_EQ(gui->message_box, nullptr) << q.free << " " << q.screen;
        EXPECT_EQ(gui->memory_unit_has_room, q.room);
    }
}

TEST_F(GuiStorageChecks, ReplaySaveWithoutRoomGoesToTheOverwriteScreen)
{
    Enter(5);
    storage.free_blocks = 10;
    storage.accept_saves = true;
    // No name is given and only 10 blocks are free, so the request must lead to the overwrite
    // screen without the device being asked to save.
    gui->RequestReplaySave(tbPair::Create(), {});
    gui->Update(0.01f);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenOverwriteReplay));
    EXPECT_EQ(storage.saves, 0u);
    // The overwrite screen names a save: it proceeds whatever the space.
    gui->replay_to_overwrite = FcUnicodeString::FromString(FcString("REPLAY07"));
    // The save may need several frames to start once a name is set. The loop stops at the first
    // save, or after 200 steps of 0.05, ten seconds of GUI time, so a save that never starts fails
    // the test instead of hanging it.
    for (u32 i = 0; i < 200 && storage.saves == 0; ++i) {
        gui->Update(0.05f);
    }
    EXPECT_EQ(storage.saves, 1u);
    EXPECT_EQ(storage.saved_name, FcUnicodeString::FromString(FcString("REPLAY07")));
    EXPECT_TRUE(gui->replay_save_started);
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_EQ(gui->message_box->kind, qcMessageWidget::kProgress);
    EXPECT_EQ(gui->current_screen->dialog_state, qcGUI::kDialogSaving);
    // Ending the request drops both the replay and the name chosen for overwriting; a name left
    // behind would steer the next request to the same save.
    gui->ClearReplaySaveRequest();
    EXPECT_EQ(gui->replay_object, nullptr);
    EXPECT_TRUE(gui->replay_to_overwrite.IsEmpty());
}

TEST_F(GuiStorageChecks, ARefusedReplaySaveShowsTheFailureAndDropsTheRequest)
{
    Enter(5);
    storage.free_blocks = 1000;
    storage.listed = {"REPLAY01", "REPLAY02", "REPLAY04"};
    gui->RequestReplaySave(tbPair::Create(), {});
    gui->Update(0.01f);
    // The device records the name before it answers. REPLAY03, the gap between 02 and 04, shows
    // that the save was attempted and refused, not held back for lack of room.
    EXPECT_EQ(storage.saved_name, FcUnicodeString::FromString(FcString("REPLAY03")));
    EXPECT_FALSE(gui->replay_save_started);
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_EQ(gui->message_box->kind, qcMessageWidget::kNotice);
    EXPECT_EQ(gui->current_screen->dialog_state, qcGUI::kDialogSaveFailed);
    // A refusal ends the request, so the GUI must let go of the replay as it does after a finished
    // save.
    EXPECT_EQ(gui->replay_object, nullptr);
}

// The replay handed to the GUI is the GUI's: a new request, the end of a
// request (done, failed or withdrawn) and the GUI's own end each destroy it
// once. A request after a finished save starts a save of its own, whose
// header bytes hold its own figures alone.
TEST_F(GuiStorageChecks, TheReplayToSaveIsOwnedUntilItsRequestEnds)
{
    Enter(5);
    storage.free_blocks = 1000;
    storage.accept_saves = true;
    // Counted after SetUp and Enter, so the GUI and its screens are part of the base and only the
    // replays made below move the number.
    const u32 before = tbObject::LiveCount();
    qcGUIStorage::qsReplayHeader oval;
    oval.track = "oval";
    oval.span = 75.5f;
    oval.laps = 1;
    oval.players = 4;
    qcGUIStorage::qsReplayHeader strip = oval;
    strip.track = "strip";
    gui->RequestReplaySave(tbPair::Create(), strip);
    tbPair* kept = tbPair::Create();
    gui->RequestReplaySave(kept, oval);
    // Two pairs were created but only one may be alive: the second request destroys the first pair
    // and takes over kept.
    EXPECT_EQ(tbObject::LiveCount(), before + 1);

    const auto headerTrack = [&] {
        qcGUIStorage::qsReplayHeader read;
        EXPECT_TRUE(qcGUIStorage::ReadReplayHeader(storage.saved_extra.data(),
                                                   static_cast<u32>(storage.saved_extra.size()), read));
        // The header is written again by itself and the sizes are compared. Bytes left over from
        // an earlier save would still read back correctly but would make the saved header longer
        // than this one.
        FcMemoryOutputArchive alone;
        qcGUIStorage::WriteReplayHeader(alone, read.track, read.span, read.laps, read.players);
        EXPECT_EQ(storage.saved_extra.size(), static_cast<size_t>(alone.Size()));
        return std::string(read.track.GetChars());
    };
    // The first pass saves the oval request made above, and the strip request made at its end is
    // saved by the second pass. The request made at the end of the second pass is never saved,
    // which is why the count below is two, and it stays pending for the GUI's own end.
    for (const char* track : {"oval", "strip"}) {
        SCOPED_TRACE(track);
        gui->Update(0.01f);
        EXPECT_TRUE(gui->replay_save_started);
        EXPECT_EQ(storage.saved_object, gui->replay_object);
        EXPECT_EQ(headerTrack(), track);
        // As the saving screen does when the device is done.
        gui->ClearReplaySaveRequest();
        EXPECT_EQ(gui->replay_object, nullptr);
        EXPECT_FALSE(gui->replay_save_started);
        EXPECT_EQ(tbObject::LiveCount(), before);
        // The progress box and the saving state are cleared by hand so that the next pass starts
        // from a screen without a dialog.
        gui->SetMessageBox(nullptr);
        gui->current_screen->dialog_state = 0;
        gui->RequestReplaySave(tbPair::Create(), strip);
    }
    EXPECT_EQ(storage.saves, 2u);
    // The GUI goes with a request pending: the replay goes with it.
    gui->Destroy();
    // TearDown needs a GUI to destroy. The count returns to before only if the pending replay died
    // with the old one.
    gui = qcGUI::Create();
    EXPECT_EQ(tbObject::LiveCount(), before);
}

namespace {

// An online manager that is logged on and answers with whatever list the test puts in players. The
// remaining overrides do nothing and exist so that the class can be created.
class tcGuests : public qiClientOnlineManager {
public:
    FiObject* Clone() const override { return nullptr; }
    void Update(float) override {}
    bool IsLoggedOn() const override { return true; }
    bool UpdateSession(u32, u32, u32, u32, u32, u32) override { return false; }
    const FcArray<qsOnlinePlayerInfo>* GetLoggedOnPlayers() const override { return &players; }
    FcArray<qsOnlinePlayerInfo> players;
};

} // namespace

TEST_F(GuiStorageChecks, OnlineGuestsAreNamedByTheService)
{
    // A holder's guests sign in under the holder's user id: the port tells
    // them apart.
    tcGuests online;
    qsOnlinePlayerInfo host;
    host.name = FcString("Rider");
    host.user_id = 5;
    host.port = 0;
    online.players.Add(host);
    // The array holds its entries by value, so host can be changed and added again. The second
    // entry keeps the name and user id and differs only in guest number and port.
    host.guest = 2;
    host.port = 1;
    online.players.Add(host);
    qiClientOnlineManager* saved = GetClientOnlineManager();
    SetClientOnlineManager(&online);
    GetLocalisedStringRegistry().Set(FcString("online_guest"), FcString("Guest "));
    gui->race_settings.online = 1;
    // Port and user id must both match an entry. Port 1 with user 5 finds the guest, port 0 the
    // holder; port 2 with user 5, or port 0 with user 9, matches nothing and gives an empty name.
    const struct {
        u32 port;
        u64 user_id;
        const char* name;
    } cases[] = {
        {1, 5, "Rider (Guest 2)"},
        {0, 5, "Rider"},
        {2, 5, ""},
        {0, 9, ""},
        {5, 0, ""},
    };
    FcString name;
    for (const auto& c : cases) {
        EXPECT_EQ(gui->GetPlayerDisplayName(name, c.port, c.user_id), FcString(c.name)) << c.port << " " << c.user_id;
    }
    SetClientOnlineManager(saved);
}

// A system-link game names its players after the console's profile,
// whoever is online; an unnamed profile leaves the name to the race server
// ("Player 1").
TEST_F(GuiStorageChecks, SystemLinkPlayersAreNamedAfterTheProfile)
{
    tsNamedProfileDatabase profile;
    tcGuests online;
    qsOnlinePlayerInfo signedIn;
    signedIn.name = FcString("Rider");
    signedIn.user_id = 5;
    online.players.Add(signedIn);
    qiClientOnlineManager* savedOnline = GetClientOnlineManager();
    qiProgressDatabase* savedProgress = GetProgressDatabase();
    SetClientOnlineManager(&online);
    SetProgressDatabase(&profile);
    gui->race_settings.online = 1;
    gui->system_link = true;
    const std::string longName(60, 'A');
    // The profile's name is cut to 50 characters, so 60 letters come back as 50, and a null name
    // gives an empty text. The last row points into longName, which therefore has to outlive the
    // loop unchanged.
    const struct {
        const char* profile;
        std::string shown;
    } cases[] = {{"Ada", "Ada"}, {nullptr, ""}, {longName.c_str(), std::string(50, 'A')}};
    FcString name;
    for (const auto& c : cases) {
        profile.name = c.profile;
        EXPECT_EQ(std::string(gui->GetPlayerDisplayName(name, 0, 5).GetChars()), c.shown);
    }
    // The same call with the system link off goes back to the online list, so the earlier answers
    // came from the flag and not from a missing player.
    gui->system_link = false;
    EXPECT_EQ(gui->GetPlayerDisplayName(name, 0, 5), FcString("Rider"));
    SetProgressDatabase(savedProgress);
    SetClientOnlineManager(savedOnline);
}

namespace {

// An idle progress database that reports event results as still pending, the one condition the
// test below depends on.
class tcResultsPending : public tsIdleProgressDatabase {
public:
    bool AreEventResultsPending() const override { return true; }
};

} // namespace

TEST_F(GuiStorageChecks, NoCheckWhileEventResultsWait)
{
    tcResultsPending progress;
    qiProgressDatabase* saved = GetProgressDatabase();
    SetProgressDatabase(&progress);
    storage.free_blocks = 100;
    gui->space_warning_switch = true;
    Enter(qcGUI::kScreenProfile);
    SetProgressDatabase(saved);
    // 100 free blocks would turn the room flag false if they were looked at. No query and a flag
    // still true show that the whole check was put off, not just its message.
    EXPECT_EQ(storage.space_queries, 0u);
    EXPECT_EQ(gui->message_box, nullptr);
    EXPECT_TRUE(gui->memory_unit_has_room);
}
