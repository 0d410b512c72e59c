// The GUI manager driven at 60 Hz by scripted pads through the console's
// input device and the controller set, drawn each frame on the recording
// device: the call log, the history, the fade of every frame, the sounds
// chosen and the veil's alpha read from the last quad drawn.
#include "tests/client/InputTestSupport.h"
#include "tests/graphics/PrimitiveCapture.h"
#include "tests/gui/RecordingScreen.h"

#include "client/input/qcInput.h"
#include "client/session/qcClient.h"
#include "gui/qcGUI.h"
#include "platform/input/ScriptedPadCalls.h"
#include "services/device/TcDeviceHolder.h"
#include "services/input/FiInputDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct sFrameRecord {
    u32 state = 0;
    float fade = 0.0f;
    float veil = 0.0f;
    s32 top = -1;
};

} // namespace

TEST(GuiHarness, ScriptedPadsDriveTheScreensThroughTheirFades)
{
    platform::ScriptedPadCalls pads;
    std::string error;
    // Frame n plays update n. The logo is active from frame 50; A at 70
    // makes it push screen 1 (fading out over 30 frames); d-pad down at 130
    // is taken by screen 1; B at 140 makes it pop back to the logo.
    ASSERT_TRUE(pads.Parse("0 insert 0\n"
                           "70 state 0 a=255\n"
                           "72 state 0 a=0\n"
                           "130 state 0 buttons=0x2\n"
                           "131 state 0 buttons=0\n"
                           "140 state 0 b=255\n"
                           "141 state 0 b=0\n",
                           error))
        << error;
    platform::SetPadCalls(&pads);
    TcDeviceHolder<FiInputDevice> device;
    ASSERT_TRUE(device.Create("FInputDeviceXbox"));
    ASSERT_TRUE(device->Init(nullptr));
    SetInputDevice(device.Get());
    tsClock clock;
    qcInput* set = qcInput::Create();
    tcCaptureScope capture;

    std::vector<std::string> log;
    qcGUI* gui = qcGUI::Create();
    for (u32 i = 0; i < qcGUI::kScreenCount; ++i) {
        tsRecordingScreen* screen = tsRecordingScreen::Create();
        screen->index = static_cast<int>(i);
        screen->log = &log;
        gui->SetScreen(i, screen);
    }
    auto* logo = static_cast<tsRecordingScreen*>(gui->GetScreen(qcGUI::kScreenLogo));
    auto* menu = static_cast<tsRecordingScreen*>(gui->GetScreen(qcGUI::kScreenMainMenu));
    logo->on_accept = [gui] { gui->PushScreen(qcGUI::kScreenMainMenu, false); };
    menu->on_back = [gui] { gui->PopScreen(false); };
    qsLocalPlayer records[4];
    gui->SetInputRecords(records);

    std::vector<sFrameRecord> frames;
    std::vector<std::pair<u32, u32>> sounds;  // frame, sound
    for (u32 n = 0; n < 200; ++n) {
        clock.Advance(17);
        device->Update();
        set->ScanDevices();
        for (u32 i = 0; i < 4; ++i) {
            records[i].controller = i < set->controllers.count ? set->controllers[i] : nullptr;
            if (records[i].controller != nullptr) {
                records[i].controller->Update(records[i].yoke);
                records[i].controller->ApplyRepeat(records[i].yoke);
            }
        }
        const u32 soundsBefore = gui->sound_count;
        gui->Update(1.0f / 60.0f);
        if (gui->sound_count != soundsBefore) {
            sounds.emplace_back(n, gui->last_sound);
        }
        capture.device.draws.clear();
        gui->Render(1.0f / 60.0f);
        ASSERT_FALSE(capture.device.draws.empty());
        const auto& veil = capture.device.draws.back();
        ASSERT_EQ(veil.vertices.size(), 4u);
        frames.push_back({gui->transition, gui->fade, veil.vertices[0].a, gui->GetTopScreen()});
        if (n == 100) {
            EXPECT_EQ((std::vector<u32>{gui->history.begin(), gui->history.end()}), (std::vector<u32>{3, 1}));
        }
    }

    // Every frame the veil is the fade's complement.
    for (u32 n = 0; n < frames.size(); ++n) {
        EXPECT_NEAR(frames[n].veil, 1.0f - frames[n].fade, 1e-6f) << n;
    }
    // The fade-in of the logo: 0.02 a frame from the first Update, active
    // once it reaches 1.
    for (u32 n = 0; n < 48; ++n) {
        EXPECT_NEAR(frames[n].fade, 0.02f * static_cast<float>(n + 1), 1e-4f) << n;
        EXPECT_EQ(frames[n].state, qcGUI::kFadingIn) << n;
    }
    EXPECT_EQ(frames[50].state, qcGUI::kShown);
    EXPECT_EQ(frames[69].fade, 1.0f);
    // A at 70 (after that frame's fade): the fade-out runs 1/30 a frame
    // and enters screen 1 at 0.
    EXPECT_EQ(frames[70].state, qcGUI::kFadingOut);
    EXPECT_EQ(frames[70].fade, 1.0f);
    EXPECT_NEAR(frames[71].fade, 1.0f - 1.0f / 30.0f, 1e-4f);
    u32 entered = 0;
    for (u32 n = 70; n < 110 && entered == 0; ++n) {
        if (frames[n].state == qcGUI::kFadingIn) {
            entered = n;
        }
    }
    EXPECT_GE(entered, 99u);
    EXPECT_LE(entered, 101u);
    EXPECT_EQ(frames[entered].fade, 0.0f);
    // Screen 1 is still fading in at 130 and 140, yet takes the pad: the
    // logo lies under it in the history.
    EXPECT_EQ(frames[129].state, qcGUI::kFadingIn);
    EXPECT_EQ(gui->index_below_top, 3);
    // B at 140 pops back to the logo.
    EXPECT_EQ(frames[140].state, qcGUI::kFadingOut);
    EXPECT_EQ(frames[199].top, 3);

    EXPECT_EQ(log.front(), "3:OnEnter");
    std::vector<std::string> calls;
    for (const std::string& call : log) {
        if (call.find("Render") == std::string::npos) {
            calls.push_back(call);
        }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"3:OnEnter", "3:OnAccept/0", "3:OnLeave", "1:OnEnter",
                                               "1:OnDirection1/0", "1:OnBack/0", "1:OnLeave", "3:OnEnter"}));
    // Select for the accept, the event cue for the move, error for the back.
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0], (std::pair<u32, u32>{70, qcGUI::kSoundSelect}));
    EXPECT_EQ(sounds[1], (std::pair<u32, u32>{130, qcGUI::kSoundEvent}));
    EXPECT_EQ(sounds[2], (std::pair<u32, u32>{140, qcGUI::kSoundError}));

    // The locked controller is found again by its port; a port that no
    // record has leaves the lock as it was.
    gui->locked_record = nullptr;
    EXPECT_FALSE(gui->FindLockedController());  // no port locked
    gui->locked_port = 0;
    EXPECT_TRUE(gui->FindLockedController());
    EXPECT_EQ(gui->locked_record, &records[0]);
    gui->locked_port = 2;
    EXPECT_FALSE(gui->FindLockedController());
    EXPECT_EQ(gui->locked_record, &records[0]);

    gui->Destroy();
    set->Destroy();
    SetInputDevice(nullptr);
    device->Shutdown();
    device.Destroy();
    platform::SetPadCalls(nullptr);
}
