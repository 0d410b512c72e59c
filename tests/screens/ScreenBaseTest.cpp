// The screen base: the base answers of every dialog state, the saving box's
// poll, the save-failed question and the hand-over records' first values.
#include "core/text/CrcOfName.h"
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "gui/qcStatusBarWidget.h"
#include "platform/saves/DashboardLaunch.h"
#include "screens/base/qsScreenHandOver.h"
#include "services/device/TcDeviceHolder.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/storage/FiStorageDevice.h"
#include "tests/screens/BareScreen.h"
#include "tests/services/DiskTestSupport.h"

#include <gtest/gtest.h>

namespace {

using tSlot = bool (qiScreen::*)();

// Puts a bare screen into the main menu slot of a GUI. The tests open a box in a chosen state,
// call the screen's answer methods directly, with no button input, and then read the GUI's
// message_box and the screen's dialog_state. A storage device is attached only when a test calls
// Storage, since several answers depend on whether there is one.
class ScreenBaseTest : public DriveTest {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        gui = qcGUI::Create();
        ASSERT_NE(gui, nullptr);
        screen = tsBareScreen::Create();
        ASSERT_TRUE(gui->SetScreen(qcGUI::kScreenMainMenu, screen));
    }
    void TearDown() override
    {
        gui->storage_device = nullptr;
        gui->Destroy();
        m_device.Destroy();
        platform::ClearLastDashboardLaunch();
        DriveTest::TearDown();
    }
    // Opens a box on the screen in the given state; the bar (a progress
    // box) at the given value.
    qcMessageWidget* Open(int state, float bar = -1.0f)
    {
        qcMessageWidget* box = qcMessageWidget::Create();
        // The default of -1 skips ShowProgress, which leaves a box without progress set up; 0 is
        // already a real bar value.
        if (bar >= 0.0f) {
            box->ShowProgress(FcString("t"), FcString("x"), true, qcMessageWidget::kNoPicture, 0, 15);
            box->bar->progress = bar;
        }
        box->p_screen = screen;
        gui->SetMessageBox(box);
        // Written by hand, so a test can reach any state without the steps that would normally
        // lead to it.
        screen->dialog_state = state;
        return box;
    }
    FiStorageDevice* Storage()
    {
        if (m_device.Get() == nullptr) {
            EXPECT_TRUE(m_device.Create("FStorageDeviceXbox"));
        }
        // Attached on every call, so a test that cleared the GUI's pointer can get the same device
        // back.
        gui->storage_device = m_device.Get();
        return m_device.Get();
    }

    qcGUI* gui = nullptr;
    tsBareScreen* screen = nullptr;
    TcDeviceHolder<FiStorageDevice> m_device;
};

// Each state's routed answers on the base slots: whether the box closes,
// the dialog state after and the slot's result.
TEST_F(ScreenBaseTest, BaseAnswersOfEveryDialogState)
{
    // The one or two answers a state can receive; the second is null where the state has only one,
    // and the loop skips it.
    struct sRoute {
        int state;
        tSlot a;
        tSlot b;
    };
    const tSlot accept = &qiScreen::OnMessageBoxAccept, overwrite = &qiScreen::OnMessageBoxOverwrite,
                keep = &qiScreen::OnMessageBoxKeep, confirm = &qiScreen::OnMessageBoxConfirm,
                decline = &qiScreen::OnMessageBoxDecline, dismiss = &qiScreen::OnMessageBoxDismiss,
                cont = &qiScreen::OnMessageBoxContinue, proceed = &qiScreen::OnMessageBoxProceed;
    const sRoute routes[] = {
        {1, accept, dismiss},   {2, overwrite, keep},   {3, confirm, decline}, {4, dismiss, nullptr},
        {5, cont, nullptr},     {6, proceed, nullptr},  {7, confirm, dismiss}, {8, dismiss, nullptr},
        {9, confirm, dismiss},  {10, confirm, dismiss}, {11, cont, nullptr},   {12, confirm, dismiss},
        {13, confirm, nullptr}, {14, dismiss, nullptr}, {15, confirm, dismiss}, {16, dismiss, nullptr},
    };
    for (const sRoute& r : routes) {
        for (tSlot slot : {r.a, r.b}) {
            if (slot == nullptr) {
                continue;
            }
            // A new box and state for each answer, because the one before may have closed the box
            // and reset the state.
            Open(r.state);
            // Three base answers leave box and state untouched, and the others close the box and
            // set the state to 0. The result is a separate matter: only continue and keep return
            // true. In state 2, overwrite returns false and stays at 2, while keep returns true
            // and ends at 0.
            const bool keepsOpen = slot == accept || slot == overwrite || slot == proceed;
            const bool result = (screen->*slot)();
            EXPECT_EQ(result, slot == cont || slot == keep) << r.state;
            EXPECT_EQ(gui->message_box != nullptr, keepsOpen) << r.state;
            EXPECT_EQ(screen->dialog_state, keepsOpen ? r.state : 0) << r.state;
        }
    }
    // Closing twice does nothing more.
    EXPECT_FALSE(screen->OnMessageBoxConfirm());
    // The last row of the table closed its box, so these calls run with none open.
    EXPECT_FALSE(screen->OnMessageBoxUnrouted());
}

TEST_F(ScreenBaseTest, BOnTheSpaceWarningOpensTheStorageManager)
{
    Storage();
    gui->blocks_short = 260;
    Open(qcGUI::kDialogSpaceWarning);
    EXPECT_FALSE(screen->OnMessageBoxDismiss());
    const std::vector<u8>& launch = platform::LastDashboardLaunch();
    // Fatal, because the next check reads bytes 12 and 13, which an empty launch would not have.
    ASSERT_EQ(launch.size(), 3072u);
    // The shortage is stored low byte first. 260 does not fit in one byte: it is 4 plus 1 times
    // 256, so both bytes are put to the test.
    EXPECT_EQ(launch[12] | (launch[13] << 8), 260);
    EXPECT_EQ(gui->message_box, nullptr);
    EXPECT_EQ(screen->dialog_state, 0);
    // Another state, or no storage service: only the box closes.
    platform::ClearLastDashboardLaunch();
    // Storage is still attached here, so it is the state alone that keeps the manager from
    // opening.
    Open(14);
    screen->OnMessageBoxDismiss();
    // The GUI lets go of the device before it is destroyed and so never holds a dangling pointer.
    gui->storage_device = nullptr;
    m_device.Destroy();
    Open(qcGUI::kDialogSpaceWarning);
    screen->OnMessageBoxDismiss();
    EXPECT_TRUE(platform::LastDashboardLaunch().empty());
}

TEST_F(ScreenBaseTest, PollSaveProgressWithoutARequest)
{
    // No storage service: failure and no box state.
    Open(qcGUI::kDialogSaving, 1.0f);
    // The bar is full, so only the lack of storage can explain the failure.
    EXPECT_FALSE(screen->PollSaveProgress());
    EXPECT_EQ(screen->dialog_state, 0);
    Storage();
    // Only a completely full bar counts as saved: 0.99 is not rounded up, and -1 makes Open leave
    // the progress out, which must fail as well.
    const struct {
        float bar;
        bool result;
    } cases[] = {{1.0f, true}, {0.99f, false}, {-1.0f, false}};
    for (const auto& c : cases) {
        Open(qcGUI::kDialogSaving, c.bar);
        EXPECT_EQ(screen->PollSaveProgress(), c.result) << c.bar;
        // A failed poll does not have to ask the question itself; the test calls it and checks the
        // state it sets.
        if (!c.result) {
            screen->ShowSaveFailedMessage();
            EXPECT_EQ(screen->dialog_state, qcGUI::kDialogSaveFailed);
        }
    }
    // With no box at all the poll must still answer, and answer false.
    gui->SetMessageBox(nullptr);
    EXPECT_FALSE(screen->PollSaveProgress());
}

TEST_F(ScreenBaseTest, TheSaveFailedQuestion)
{
    FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    // The number replaces everything from the first 0 to the last: in "A 0 lost 0 B" that span is
    // "0 lost 0", which leaves "A 219 B". With one 0 only that digit goes, and a text without any
    // stays as it is.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {{"Free 0 blocks.", "Free 219 blocks."}, {"A 0 lost 0 B", "A 219 B"}, {"none", "none"}};
    for (const auto& c : cases) {
        registry.Set(FcString("xbox_no_free_blocks"), FcString(c.text));
        EXPECT_FALSE(screen->ShowSaveFailedMessage());
        ASSERT_NE(gui->message_box, nullptr);
        EXPECT_EQ(gui->message_box->kind, qcMessageWidget::kQuestion);
        // Fatal, because the first line is read next.
        ASSERT_GE(gui->message_box->lines.count, 1u);
        EXPECT_STREQ(gui->message_box->lines[0].GetChars(), c.shown);
        // Compared with a lookup rather than a fixed text, so the check holds whichever language
        // texts are loaded.
        EXPECT_EQ(gui->message_box->first_label, registry.Lookup(FcString("continue_no_save")));
        EXPECT_EQ(screen->dialog_state, 9);
        EXPECT_EQ(gui->message_box->p_screen, screen);
    }
    // Set takes the name, but the map is keyed by its CRC, so the removal has to hash it.
    // Otherwise the last test text would stay in the registry.
    registry.map.Remove(CrcOfName("xbox_no_free_blocks"));
    // A and B both just close it.
    screen->OnMessageBoxConfirm();
    EXPECT_EQ(screen->dialog_state, 0);
    // Asked again because the confirm above closed the first box.
    screen->ShowSaveFailedMessage();
    screen->OnMessageBoxDismiss();
    EXPECT_EQ(gui->message_box, nullptr);
}

TEST_F(ScreenBaseTest, HandOverRecordsStartAsTheGameStarts)
{
    // These records are static and may hold another test's values, so what is checked is the state
    // Reset leaves.
    qsScreenHandOver::Reset();
    const qsSessionSearchRequest& r = qsScreenHandOver::sSearchRequest;
    EXPECT_EQ(r.auto_join, 1);
    EXPECT_TRUE(r.IsQuickMatch());
    EXPECT_EQ(r.track + r.skill + r.players + r.session_id[0] + r.session_id[1], 0u);
    EXPECT_EQ(qsScreenHandOver::sStartPort, 99);
    EXPECT_FALSE(qsScreenHandOver::sAutoAccept);
    EXPECT_EQ(qsScreenHandOver::sHostPort, -1);
    EXPECT_FALSE(qsScreenHandOver::sHostPending);
    EXPECT_EQ(qsScreenHandOver::sRecordsPort, 0);
    // One sum covers the three lists: it is zero when all are empty.
    EXPECT_EQ(qsScreenHandOver::sJoinControllers.count + qsScreenHandOver::sJoinPorts.count +
                  qsScreenHandOver::sJoinUserIds.count,
              0u);
    EXPECT_FALSE(qsScreenHandOver::sJoinListsApplied);
}

}  // namespace
