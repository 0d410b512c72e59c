// The GUI manager over screens that record every call: the history and its
// fades, the routing of the four controllers to the screen and to the open
// message box, the event flags, and what the GUI owns.
#include "tests/graphics/PrimitiveCapture.h"
#include "tests/gui/RecordingScreen.h"

#include "client/input/qcXboxController.h"
#include "client/session/qcClient.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "services/movie/FiMovie.h"
#include "services/movie/FiMovieDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

void Press(FsInputControlState& control, u8 pressed = 1)
{
    control.changed = 1;
    control.pressed = pressed;
}

// A GUI whose 28 slots hold recording screens, with four controller
// records of its own (each with a controller).
class GuiManagerTest : public ::testing::Test {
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
        for (qsLocalPlayer& record : records) {
            record.controller = qcXboxController::Create();
        }
        gui->SetInputRecords(records);
    }
    void TearDown() override
    {
        gui->Destroy();
        for (qsLocalPlayer& record : records) {
            record.controller->Destroy();
        }
    }

    tsRecordingScreen* Screen(u32 i) { return static_cast<tsRecordingScreen*>(gui->GetScreen(i)); }
    // One frame; the presses last for that frame only.
    void Frame(float dt)
    {
        gui->Update(dt);
        for (qsLocalPlayer& record : records) {
            record.yoke.Reset();
        }
    }
    // Enters the top screen and lets it finish its fade-in.
    void Settle()
    {
        while (gui->transition != qcGUI::kShown) {
            Frame(0.25f);
        }
    }
    void ShowLogo()
    {
        Settle();
        log.clear();
        gui->sound_count = 0;
        gui->last_sound = qcGUI::kNoSound;
    }
    std::vector<u32> History() const { return {gui->history.begin(), gui->history.end()}; }

    qcGUI* gui = nullptr;
    Log log;
    qsLocalPlayer records[4];
};

// Movies that play for a set number of updates.
class tcCountedMovie : public FiMovie {
public:
    explicit tcCountedMovie(int frames) : m_frames(frames) {}
    FiObject* Clone() const override { return nullptr; }
    bool Update(float) override { return --m_frames > 0; }
    void Draw() override {}

private:
    int m_frames;
};

class tcCountedMovieDevice : public FiMovieDevice {
public:
    FiObject* Clone() const override { return nullptr; }
    bool Init() override { return true; }
    void Shutdown() override {}
    FiMovie* OpenMovie(const FcString&, bool) override { return new (std::nothrow) tcCountedMovie(frames); }

    int frames = 100;
};

} // namespace

TEST_F(GuiManagerTest, TheFirstUpdateEntersTheLogoAndFadesItIn)
{
    EXPECT_EQ(History(), std::vector<u32>{3});
    EXPECT_EQ(gui->current_screen, nullptr);
    EXPECT_TRUE(log.empty());
    // The fade accumulates from the first Update, before a screen is there.
    const struct {
        float dt;
        u32 state_after;
        float fade_seen;  // the fade the logo's Update receives (-1: not called)
    } frames[] = {
        {0.25f, 0, -1.0f},  // enters the logo; accumulator 0.3
        {0.25f, 0, 0.6f},
        {0.25f, 0, 0.9f},
        {0.25f, 1, 1.0f},   // clamped at 1: active
        {0.25f, 1, 1.0f},
    };
    u32 calls = 0;
    for (const auto& f : frames) {
        Frame(f.dt);
        EXPECT_EQ(gui->transition, f.state_after);
        if (f.fade_seen >= 0.0f) {
            ASSERT_EQ(Screen(qcGUI::kScreenLogo)->frames.size(), ++calls);
            EXPECT_NEAR(Screen(qcGUI::kScreenLogo)->frames.back().fade, f.fade_seen, 1e-6f);
        }
    }
    EXPECT_EQ(log, (Log{"3:OnEnter"}));
    EXPECT_EQ(Screen(qcGUI::kScreenLogo)->frames[2].state, 0);
    EXPECT_EQ(gui->fade_accumulator, 0.0f);
}

TEST_F(GuiManagerTest, APushLeavesFadesOutForHalfASecondThenEnters)
{
    ShowLogo();
    Screen(qcGUI::kScreenLogo)->frames.clear();
    gui->PushScreen(qcGUI::kScreenMainMenu, false);
    EXPECT_EQ(log, (Log{"3:OnLeave"}));
    EXPECT_EQ(gui->transition, qcGUI::kFadingOut);
    EXPECT_EQ(History(), (std::vector<u32>{3, 1}));
    const float fades[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (float fade : fades) {
        Frame(0.125f);
        EXPECT_EQ(Screen(qcGUI::kScreenLogo)->frames.back().state, 2);
        EXPECT_FLOAT_EQ(Screen(qcGUI::kScreenLogo)->frames.back().fade, fade);
    }
    // The frame in which the fade reached 0 entered the new screen.
    EXPECT_EQ(log, (Log{"3:OnLeave", "1:OnEnter"}));
    EXPECT_EQ(gui->current_screen, Screen(qcGUI::kScreenMainMenu));
    EXPECT_EQ(gui->transition, qcGUI::kFadingIn);
    EXPECT_EQ(gui->index_below_top, 3);
}

// The logo hands over to the title from its own update, at once: the title
// is entered in that frame fading in from black, and is shown only once its
// fade reaches 1.
TEST_F(GuiManagerTest, AScreenEnteredAtOnceFromAnUpdateFadesIn)
{
    ShowLogo();
    Screen(qcGUI::kScreenLogo)->on_update = [this] { gui->PushScreen(qcGUI::kScreenStart, true); };
    Frame(0.25f);
    EXPECT_EQ(log, (Log{"2:OnEnter"}));
    EXPECT_EQ(gui->current_screen, Screen(qcGUI::kScreenStart));
    EXPECT_EQ(gui->transition, qcGUI::kFadingIn);
    EXPECT_EQ(gui->fade, 0.0f);
    Screen(qcGUI::kScreenLogo)->on_update = nullptr;
    const float fades[] = {0.3f, 0.6f, 0.9f, 1.0f};
    for (float fade : fades) {
        Frame(0.25f);
        EXPECT_NEAR(Screen(qcGUI::kScreenStart)->frames.back().fade, fade, 1e-6f);
        EXPECT_EQ(gui->transition, fade == 1.0f ? qcGUI::kShown : qcGUI::kFadingIn);
    }
}

TEST_F(GuiManagerTest, APushDuringAFadeInFadesOutFromWhereItWas)
{
    Frame(0.25f);
    Frame(0.25f);
    ASSERT_NEAR(gui->fade_accumulator, 0.6f, 1e-6f);
    gui->PushScreen(qcGUI::kScreenMainMenu, false);
    Frame(1.0f / 60.0f);
    EXPECT_NEAR(Screen(qcGUI::kScreenLogo)->frames.back().fade, 1.0f - (0.6f + 2.0f / 60.0f), 1e-5f);
    EXPECT_NEAR(Screen(qcGUI::kScreenLogo)->frames.back().fade, 0.4f, 0.04f);
}

TEST_F(GuiManagerTest, HistoryOperations)
{
    ShowLogo();
    gui->PushScreen(qcGUI::kScreenLogo, false);  // already on top
    gui->PushScreen(qcGUI::kScreenCount, false);
    gui->PushScreen(0xFFFFFFFFu, true);
    EXPECT_EQ(History(), std::vector<u32>{3});
    EXPECT_TRUE(log.empty());
    gui->PopScreen(false);  // a single entry stays
    EXPECT_EQ(History(), std::vector<u32>{3});
    EXPECT_EQ(gui->BackToScreen(qcGUI::kScreenRaceSelect, false), nullptr);

    // Immediate push: no OnLeave, the new screen at once.
    gui->PushScreen(qcGUI::kScreenMainMenu, true);
    EXPECT_EQ(log, (Log{"1:OnEnter"}));
    EXPECT_EQ(gui->current_screen, Screen(qcGUI::kScreenMainMenu));
    gui->PushScreen(qcGUI::kScreenSingleplayerSelect, true);
    gui->PushScreen(qcGUI::kScreenMainMenu, true);  // an index may be in the history twice
    EXPECT_EQ(History(), (std::vector<u32>{3, 1, 4, 1}));
    EXPECT_TRUE(gui->IsInHistory(qcGUI::kScreenSingleplayerSelect));
    EXPECT_FALSE(gui->IsInHistory(qcGUI::kScreenMultiplayerSelect));
    log.clear();

    // Immediate pop: no OnLeave; the next Update enters the new top.
    gui->PopScreen(true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(gui->current_screen, nullptr);
    Frame(0.01f);
    EXPECT_EQ(log, (Log{"4:OnEnter"}));
    log.clear();

    // Immediate back-to does call OnLeave.
    const u32* entry = gui->BackToScreen(qcGUI::kScreenLogo, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*entry, 3u);
    EXPECT_EQ(History(), std::vector<u32>{3});
    EXPECT_EQ(log, (Log{"4:OnLeave"}));
    Frame(0.01f);
    log.clear();

    // Back to the top re-enters it after its fade-out.
    ShowLogo();
    gui->BackToScreen(qcGUI::kScreenLogo, false);
    EXPECT_EQ(log, (Log{"3:OnLeave"}));
    for (int i = 0; i < 4; ++i) {
        Frame(0.125f);
    }
    EXPECT_EQ(log, (Log{"3:OnLeave", "3:OnEnter"}));
}

// A slot whose screen could not be made: a push of it, at once or faded,
// changes nothing, and the input still goes to the screen shown.
TEST_F(GuiManagerTest, APushOfAScreenThatWasNotMadeDoesNothing)
{
    ShowLogo();
    ASSERT_TRUE(gui->SetScreen(qcGUI::kScreenLobby, nullptr));
    for (bool immediate : {true, false}) {
        gui->PushScreen(qcGUI::kScreenLobby, immediate);
        EXPECT_EQ(gui->history.count, 1u);
        EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenLogo);
        EXPECT_EQ(gui->transition, qcGUI::kShown);
    }
    EXPECT_EQ(log, Log{});
    Press(records[0].yoke.menu_a);
    Frame(0.1f);
    EXPECT_EQ(gui->current_screen, Screen(qcGUI::kScreenLogo));
    EXPECT_NE(std::find(log.begin(), log.end(), "3:OnAccept/0"), log.end());
}

// A screen taken out of its slot while it is in the history is skipped.
TEST_F(GuiManagerTest, AScreenTakenOutOfTheHistoryIsSkipped)
{
    ShowLogo();
    gui->PushScreen(qcGUI::kScreenLobby, true);
    ASSERT_TRUE(gui->SetScreen(qcGUI::kScreenLobby, nullptr));
    EXPECT_EQ(gui->current_screen, nullptr);
    Press(records[0].yoke.menu_a);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(gui->current_screen, nullptr);
    gui->Render(0.1f);
    gui->PopScreen(false);
    Frame(0.1f);
    EXPECT_EQ(gui->current_screen, Screen(qcGUI::kScreenLogo));
}

TEST_F(GuiManagerTest, EventKindFlags)
{
    const struct {
        int kind;
        u8 championship, hot_lap, hardcore, eliminator;
    } cases[] = {
        {0, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 1, 1, 0, 0}, {3, 1, 0, 0, 0},
        {4, 1, 0, 1, 0}, {5, 1, 0, 0, 1}, {6, 0, 0, 0, 0}, {-1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Every flag set first, so that the clears show.
        gui->race_settings.championship = gui->race_settings.hot_lap = 1;
        gui->race_settings.challenge = gui->race_settings.elimination = 1;
        gui->SetEventKind(c.kind);
        EXPECT_EQ(gui->race_settings.championship, c.championship);
        EXPECT_EQ(gui->race_settings.hot_lap, c.hot_lap);
        EXPECT_EQ(gui->race_settings.challenge, c.hardcore);
        EXPECT_EQ(gui->race_settings.elimination, c.eliminator);
    }
}

TEST_F(GuiManagerTest, ControlsReachTheScreenAsDirectionsAndButtons)
{
    ShowLogo();
    using Member = FsInputControlState qcYoke::*;
    const struct {
        const char* name;
        Member control;
        u8 pressed;
        const char* call;
        u32 sound;  // when the screen takes it
    } cases[] = {
        {"dpad-left", &qcYoke::dpad_left, 1, "3:OnDirection2/0", qcGUI::kSoundEvent},
        {"stick left", &qcYoke::menu_stick_x, FsInputControlState::kPressedNegative, "3:OnDirection2/0", 0},
        {"dpad-up", &qcYoke::dpad_up, 1, "3:OnDirection0/0", 0},
        {"stick up", &qcYoke::menu_stick_y, 1, "3:OnDirection0/0", 0},
        {"dpad-right", &qcYoke::dpad_right, 1, "3:OnDirection3/0", 0},
        {"stick right", &qcYoke::menu_stick_x, 1, "3:OnDirection3/0", 0},
        {"dpad-down", &qcYoke::dpad_down, 1, "3:OnDirection1/0", 0},
        {"stick down", &qcYoke::menu_stick_y, FsInputControlState::kPressedNegative, "3:OnDirection1/0", 0},
        {"left trigger", &qcYoke::menu_left_trigger, 1, "3:OnDirection4/0", 0},
        {"right trigger", &qcYoke::menu_right_trigger, 1, "3:OnDirection5/0", 0},
        {"x", &qcYoke::menu_x, 1, "3:OnButtonX/0", 0},
        {"y", &qcYoke::menu_y, 1, "3:OnButtonY/0", 0},
        {"b", &qcYoke::menu_b, 1, "3:OnBack/0", qcGUI::kSoundError},
        {"back", &qcYoke::menu_back, 1, "3:OnBack/0", qcGUI::kSoundError},
        {"a", &qcYoke::menu_a, 1, "3:OnAccept/0", qcGUI::kSoundSelect},
        {"start", &qcYoke::menu_start, 1, "3:OnAccept/0", qcGUI::kSoundSelect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool takes : {true, false}) {
            log.clear();
            gui->last_sound = qcGUI::kNoSound;
            Screen(qcGUI::kScreenLogo)->direction_answer = Screen(qcGUI::kScreenLogo)->x_answer = Screen(qcGUI::kScreenLogo)->y_answer = Screen(qcGUI::kScreenLogo)->back_answer = takes;
            Screen(qcGUI::kScreenLogo)->accept_answer = takes ? 0 : 7;
            Press(records[0].yoke.*c.control, c.pressed);
            Frame(0.01f);
            EXPECT_EQ(log, Log{c.call});
            EXPECT_EQ(gui->last_sound, takes ? c.sound : qcGUI::kNoSound);
        }
        // Held (no change this frame): nothing.
        log.clear();
        (records[0].yoke.*c.control).pressed = c.pressed;
        Frame(0.01f);
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(GuiManagerTest, BAndXInOneFrameCallXFirstAndBackDecidesTheSound)
{
    ShowLogo();
    const struct {
        bool x_takes;
        bool back_takes;
        u32 sound;
    } cases[] = {
        {true, true, qcGUI::kSoundError},
        {true, false, qcGUI::kNoSound},
        {false, true, qcGUI::kSoundError},
    };
    for (const auto& c : cases) {
        log.clear();
        gui->last_sound = qcGUI::kNoSound;
        Screen(qcGUI::kScreenLogo)->x_answer = c.x_takes;
        Screen(qcGUI::kScreenLogo)->back_answer = c.back_takes;
        Press(records[2].yoke.menu_b);
        Press(records[2].yoke.menu_x);
        Frame(0.01f);
        EXPECT_EQ(log, (Log{"3:OnButtonX/2", "3:OnBack/2"}));
        EXPECT_EQ(gui->last_sound, c.sound);
    }
}

TEST_F(GuiManagerTest, AcceptHidesTheRestOfThatPadsFrameAndItsAnswerPicksTheSound)
{
    ShowLogo();
    const struct {
        int answer;
        u32 sound;
    } cases[] = {{0, qcGUI::kSoundSelect}, {1, qcGUI::kSoundError}, {2, qcGUI::kNoSound}, {-4, qcGUI::kNoSound}};
    for (const auto& c : cases) {
        log.clear();
        gui->last_sound = qcGUI::kNoSound;
        Screen(qcGUI::kScreenLogo)->accept_answer = c.answer;
        Screen(qcGUI::kScreenLogo)->direction_answer = false;  // pad 3 plays nothing
        Press(records[1].yoke.menu_a);
        Press(records[1].yoke.dpad_left);
        Press(records[1].yoke.menu_x);
        Press(records[1].yoke.menu_b);
        Press(records[3].yoke.dpad_up);
        Frame(0.01f);
        EXPECT_EQ(log, (Log{"3:OnAccept/1", "3:OnDirection0/3"}));
        EXPECT_EQ(gui->last_sound, c.sound);
    }
}

TEST_F(GuiManagerTest, AHandlerThatChangesScreensAtOnceIsFollowedByTheRouting)
{
    ShowLogo();
    // Pad 0 pops at once (no current screen): pad 1's press finds none.
    gui->PushScreen(qcGUI::kScreenMultiplayerSelect, true);
    Settle();
    log.clear();
    Screen(qcGUI::kScreenMultiplayerSelect)->on_accept = [this] { gui->PopScreen(true); };
    Press(records[0].yoke.menu_a);
    Press(records[1].yoke.menu_a);
    Frame(0.01f);
    EXPECT_EQ(log, (Log{"5:OnAccept/0", "3:OnEnter"}));
    log.clear();
    // Pad 0 pushes at once: pad 1's press reaches the new screen.
    ShowLogo();
    Screen(qcGUI::kScreenLogo)->on_accept = [this] { gui->PushScreen(qcGUI::kScreenMultiplayerSelectSplit, true); };
    Press(records[0].yoke.menu_a);
    Press(records[1].yoke.menu_a);
    Frame(0.01f);
    EXPECT_EQ(log, (Log{"3:OnAccept/0", "6:OnEnter", "6:OnAccept/1"}));
}

TEST_F(GuiManagerTest, InputWaitsForTheActiveState)
{
    Frame(0.25f);  // the logo enters
    Press(records[0].yoke.menu_a);
    Frame(0.25f);  // fading in: no input
    EXPECT_EQ(log, (Log{"3:OnEnter"}));
    ShowLogo();
    gui->PushScreen(qcGUI::kScreenMainMenu, false);
    log.clear();
    // Fading out with the logo recorded under the top: input still flows.
    Press(records[0].yoke.dpad_up);
    Frame(0.01f);
    EXPECT_EQ(log, (Log{"3:OnDirection0/0"}));
}

// While an in-race menu of the session is open over the front end (its
// options, a list, a confirmation, the network cable prompt), the screen
// under it hears none of the pads; idle (0) and the notice (5) let them
// through.
TEST_F(GuiManagerTest, AnOpenInRaceMenuHoldsTheScreensInput)
{
    ShowLogo();
    u32 word = 0;
    gui->SetMenuStateReader([](const void* context) { return *static_cast<const u32*>(context); }, &word);
    for (u32 state = 0; state <= 8; ++state) {
        word = state;
        log.clear();
        EXPECT_EQ(gui->GetMenuStateWord(), state);
        Press(records[1].yoke.dpad_down);
        Press(records[1].yoke.menu_right_trigger);
        Press(records[1].yoke.menu_x);
        Press(records[1].yoke.menu_y);
        Press(records[1].yoke.menu_a);
        Frame(0.01f);
        Press(records[1].yoke.menu_b);
        Frame(0.01f);
        const bool open = state != 0 && state != 5;
        EXPECT_EQ(log.empty(), open) << "menu state " << state;
    }
    gui->SetMenuStateReader(nullptr, nullptr);
    EXPECT_EQ(gui->GetMenuStateWord(), 0u);
}

TEST_F(GuiManagerTest, MessageBoxAnswersAreRoutedByDialogState)
{
    ShowLogo();
    const char* none = "";
    const struct {
        int dialog;
        const char* first;
        const char* second;
    } cases[] = {
        {0, none, none},
        {1, "OnMessageBoxAccept", "OnMessageBoxDismiss"},
        {2, "OnMessageBoxOverwrite", "OnMessageBoxKeep"},
        {3, "OnMessageBoxConfirm", "OnMessageBoxDecline"},
        {4, "OnMessageBoxDismiss", none},
        {5, "OnMessageBoxContinue", none},
        {6, "OnMessageBoxProceed", none},
        {7, "OnMessageBoxConfirm", "OnMessageBoxDismiss"},
        {8, "OnMessageBoxDismiss", none},
        {9, "OnMessageBoxConfirm", "OnMessageBoxDismiss"},
        {10, "OnMessageBoxConfirm", "OnMessageBoxDismiss"},
        {11, "OnMessageBoxContinue", none},
        {12, "OnMessageBoxConfirm", "OnMessageBoxDismiss"},
        {13, "OnMessageBoxConfirm", none},
        {14, "OnMessageBoxDismiss", none},
        {15, "OnMessageBoxConfirm", "OnMessageBoxDismiss"},
        {16, "OnMessageBoxDismiss", none},
        {17, none, none},
        {-1, none, none},
    };
    qcMessageWidget* box = qcMessageWidget::Create();
    box->ShowQuestion(FcString("t"), FcString("x"), FcString("yes"), FcString("no"), 0, 0, 0, false);
    box->p_screen = Screen(qcGUI::kScreenLogo);
    gui->SetMessageBox(box);
    for (const auto& c : cases) {
        for (int answer = 0; answer < 2; ++answer) {
            SCOPED_TRACE(::testing::Message() << "dialog " << c.dialog << " answer " << answer);
            const std::string handler = answer == 0 ? c.first : c.second;
            Screen(qcGUI::kScreenLogo)->dialog_state = c.dialog;
            log.clear();
            gui->last_sound = qcGUI::kNoSound;
            gui->sound_count = 0;
            Press(answer == 0 ? records[0].yoke.menu_a : records[0].yoke.menu_back);
            Press(records[0].yoke.dpad_up);  // the screen gets nothing while a box is open
            Frame(0.01f);
            EXPECT_EQ(log, handler.empty() ? Log{} : Log{"3:" + handler});
            const u32 sound = handler.empty() ? qcGUI::kNoSound : (answer == 0 ? 1u : 2u);
            EXPECT_EQ(gui->last_sound, sound);
            EXPECT_EQ(gui->sound_count, handler.empty() ? 0u : 1u);
        }
    }
    // Nothing closed the box: it stays open until a screen closes it.
    EXPECT_EQ(gui->message_box, box);
    gui->SetMessageBox(nullptr);
    EXPECT_EQ(gui->message_box, nullptr);
}

TEST_F(GuiManagerTest, OnlyTheLowestPadThatAnswersIsRouted)
{
    ShowLogo();
    qcMessageWidget* box = qcMessageWidget::Create();
    box->ShowQuestion(FcString("t"), FcString("x"), FcString("yes"), FcString("no"), 0, 0, 0, false);
    gui->SetMessageBox(box);
    Screen(qcGUI::kScreenLogo)->dialog_state = 1;
    // A handler that closes the box and opens another, as screens do.
    Screen(qcGUI::kScreenLogo)->on_answer = [this] {
        qcMessageWidget* next = qcMessageWidget::Create();
        next->ShowNotice(FcString("t"), FcString("x"), FcString("ok"), 0, 0, 0, false);
        gui->SetMessageBox(next);
    };
    Press(records[1].yoke.menu_b);
    Press(records[2].yoke.menu_a);
    Press(records[3].yoke.menu_a);
    Frame(0.01f);
    EXPECT_EQ(log, (Log{"3:OnMessageBoxDismiss"}));
    EXPECT_EQ(gui->last_sound, qcGUI::kSoundError);
    // A record without a controller is never asked.
    log.clear();
    qiInputController* kept = records[0].controller;
    records[0].controller = nullptr;
    Press(records[0].yoke.menu_a);
    Frame(0.01f);
    EXPECT_TRUE(log.empty());
    records[0].controller = kept;
}

TEST_F(GuiManagerTest, TheFirstAcceptWithTheStartScreenInTheHistoryLocksTheMenus)
{
    ShowLogo();
    gui->PushScreen(qcGUI::kScreenStart, true);
    gui->PushScreen(qcGUI::kScreenMainMenu, true);
    Settle();
    log.clear();
    Press(records[2].yoke.menu_a);
    Frame(0.01f);
    EXPECT_EQ(gui->locked_record, &records[2]);
    EXPECT_EQ(log, (Log{"1:OnAccept/2"}));
    // Other pads no longer drive an offline screen...
    log.clear();
    Press(records[0].yoke.dpad_up);
    Press(records[2].yoke.dpad_down);
    Frame(0.01f);
    EXPECT_EQ(log, (Log{"1:OnDirection1/2"}));
    // ...but they drive the online logon and multiplayer select screens.
    const u32 shared[] = {0, 5, 6, 12};
    for (u32 top : shared) {
        SCOPED_TRACE(top);
        gui->PushScreen(top, true);
        Settle();
        log.clear();
        Press(records[0].yoke.dpad_up);
        Frame(0.01f);
        EXPECT_EQ(log, Log{std::to_string(top) + ":OnDirection0/0"});
    }
    // An online game lets pads with a player in the race take part, except
    // on screens 10 and 11.
    gui->PushScreen(qcGUI::kScreenLobby, true);
    gui->race_settings.online = 1;
    EXPECT_FALSE(gui->AcceptsInputFrom(records[0]));
    records[0].player = reinterpret_cast<qcClientPlayer*>(&records[0]);  // any player
    EXPECT_TRUE(gui->AcceptsInputFrom(records[0]));
    gui->PushScreen(qcGUI::kScreenMultiplayerMenu, true);
    EXPECT_FALSE(gui->AcceptsInputFrom(records[0]));
    records[0].player = nullptr;
}

TEST_F(GuiManagerTest, AnUnpluggedLockedControllerIsRegisteredAgainOnItsPort)
{
    struct Mapped {
        u32 port = 99;
        qsLocalPlayer* record = nullptr;
        u32 calls = 0;
    } mapped;
    gui->SetPortMapper(
        [](void* context, u32 port, qsLocalPlayer* record) {
            Mapped& m = *static_cast<Mapped*>(context);
            m.port = port;
            m.record = record;
            ++m.calls;
        },
        &mapped);
    ShowLogo();
    gui->PushScreen(qcGUI::kScreenStart, true);
    gui->PushScreen(qcGUI::kScreenMainMenu, true);
    Settle();
    Press(records[2].yoke.menu_a);
    Frame(0.01f);
    ASSERT_EQ(gui->locked_record, &records[2]);
    // The test's pads have no device to tell their port: the lock's is set.
    gui->locked_port = 3;
    const s32 port = gui->locked_port;
    // While it is plugged in, the other pads are simply refused.
    Press(records[0].yoke.dpad_up);
    Frame(0.01f);
    EXPECT_EQ(mapped.calls, 0u);
    // Unplugged: a press of another pad registers the locked record again
    // under its port, waiting for the controller to come back.
    qiInputController* kept = records[2].controller;
    records[2].controller = nullptr;
    Press(records[0].yoke.dpad_up);
    Frame(0.01f);
    EXPECT_GE(mapped.calls, 1u);
    EXPECT_EQ(mapped.port, static_cast<u32>(port));
    EXPECT_EQ(mapped.record, &records[2]);
    records[2].controller = kept;
    gui->SetPortMapper(nullptr, nullptr);
}

TEST_F(GuiManagerTest, RenderClearsDrawsTheScreenAndTheBoxThenTheVeil)
{
    tcCaptureScope scope;
    Frame(0.25f);
    Frame(0.25f);  // fading in at 0.6
    qcMessageWidget* box = qcMessageWidget::Create();
    box->ShowProgress(FcString("t"), FcString("x"), true, 0, 0, 0);
    gui->SetMessageBox(box);
    log.clear();
    gui->Render(0.01f);
    EXPECT_EQ(log, (Log{"3:PreRender", "3:Render"}));
    ASSERT_GE(scope.device.draws.size(), 2u);
    const auto& clear = scope.device.draws.front();
    const auto& veil = scope.device.draws.back();
    EXPECT_EQ(clear.state & 0xF, FsPrimitiveList::kBlendOff);
    EXPECT_EQ(veil.state & 0xF, FsPrimitiveList::kBlendAlpha);
    for (const auto* quad : {&clear, &veil}) {
        ASSERT_EQ(quad->vertices.size(), 4u);
        EXPECT_EQ(quad->vertices[3].x, 640.0f);
        EXPECT_EQ(quad->vertices[3].y, 480.0f);
        EXPECT_EQ(quad->vertices[0].r, 0.0f);
    }
    EXPECT_EQ(clear.vertices[0].a, 1.0f);
    EXPECT_NEAR(veil.vertices[0].a, 1.0f - 0.6f, 1e-6f);
    // Untextured between them: the box's bar, its track and fill (the
    // frame's pieces are textured, when its texture is loaded).
    u32 plain = 0;
    for (const auto& draw : scope.device.draws) {
        plain += draw.textured ? 0 : 1;
    }
    EXPECT_EQ(plain, 4u);
}

TEST_F(GuiManagerTest, TheGuiOwnsItsBoxAndScreensButACopyDoesNot)
{
    ShowLogo();
    qcMessageWidget* box = qcMessageWidget::Create();
    box->ShowProgress(FcString("t"), FcString("x"), true, 0, 0, 0);
    gui->SetMessageBox(box);
    // Handing over the open box again keeps it (it is not destroyed and
    // kept dangling).
    gui->SetMessageBox(box);
    EXPECT_EQ(gui->message_box, box);
    EXPECT_EQ(box->kind, qcMessageWidget::kProgress);
    auto* copy = static_cast<qcGUI*>(gui->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetScreen(qcGUI::kScreenLogo), gui->GetScreen(qcGUI::kScreenLogo));
    EXPECT_EQ(copy->message_box, nullptr);
    EXPECT_EQ(copy->video_queue, gui->video_queue);
    EXPECT_EQ(copy->history.count, gui->history.count);
    copy->Destroy();
    // The screens, the box and the queue are still whole (the sanitizer
    // would see a use after free); TearDown's Destroy frees them all.
    Frame(0.01f);
    EXPECT_EQ(gui->current_screen, Screen(qcGUI::kScreenLogo));
}

TEST_F(GuiManagerTest, AFinishedFadeOutWaitsForAMovieThatCannotBeInterrupted)
{
    tcCountedMovieDevice movies;
    delete gui->video_queue;
    gui->video_queue = new (std::nothrow) qcGUIVideoQueue(&movies);
    ASSERT_NE(gui->video_queue, nullptr);
    ShowLogo();
    const struct {
        u8 interruptible;
        u32 frames_waited;  // Updates at fade 0 before the next screen enters
    } cases[] = {
        // Until the ten-frame movie ends (two of its frames ran during the
        // fade).
        {0, 9},
        // Told to stop in the frame the fade reached 0; entered in the next.
        {1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.interruptible));
        movies.frames = 10;
        ASSERT_TRUE(gui->video_queue->Enqueue(false, FcString("menu"), 0, c.interruptible));
        Frame(0.01f);  // opens the movie
        ASSERT_NE(gui->video_queue->movie, nullptr);
        const u32 next = gui->GetTopScreen() == static_cast<s32>(qcGUI::kScreenLogo) ? qcGUI::kScreenMainMenu : qcGUI::kScreenLogo;
        if (next == 1) {
            gui->PushScreen(qcGUI::kScreenMainMenu, false);
        } else {
            gui->PopScreen(false);
        }
        log.clear();
        // Two frames of 0.25 s end the fade-out.
        Frame(0.25f);
        Frame(0.25f);
        u32 waited = 0;
        while (gui->current_screen == nullptr || gui->current_screen != Screen(next)) {
            EXPECT_EQ(gui->fade, 0.0f);
            EXPECT_EQ(gui->transition, qcGUI::kFadingOut);
            Frame(0.01f);
            ASSERT_LT(++waited, 20u);
        }
        EXPECT_EQ(waited, c.frames_waited);
        EXPECT_EQ(gui->video_queue->movie, nullptr);
        EXPECT_EQ(log.back(), std::to_string(next) + ":OnEnter");
        Settle();
    }
    // The GUI deletes the queue; the device is the test's.
}
