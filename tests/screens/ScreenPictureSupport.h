#pragma once

// The front end's screens drawn headless as the GUI draws them, compared with
// the kept pictures in tests/screens/reference within one step per channel
// (QV_UPDATE_GOLDEN=1 rewrites them).
#include "graphics/camera/FsViewport.h"
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "gui/qiScreen.h"
#include "tests/widgets/WidgetPictureSupport.h"
#include "widgets/bars/qcTitleWidget.h"

#include <string>

class ScreenPicturesTest : public GuiPicturesTest {
protected:
    static constexpr float kStep = 0.04f;

    // A GUI of its own for the screens a test installs.
    void SetUp() override
    {
        GuiPicturesTest::SetUp();
        gui = qcGUI::Create();
    }
    void TearDown() override
    {
        gui->Destroy();
        gui = nullptr;
        GuiPicturesTest::TearDown();
    }
    template <typename Screen>
    Screen* Install(u32 slot)
    {
        Screen* screen = Screen::Create();
        screen->p_gui = gui;
        gui->SetScreen(slot, screen);
        // The sign-in status is the whole program's: it stays out of the
        // pictures.
        for (qiWidget* widget : screen->widgets) {
            if (auto* title = CastObject<qcTitleWidget>(widget)) {
                title->show_status = false;
            }
        }
        return screen;
    }
    // Frames of the screen's own update, then one drawn as the GUI draws
    // it: the 3D pass, the screen, the open box.
    platform::PngImage Draw(qiScreen& screen, u32 frames)
    {
        for (u32 i = 0; i < frames; ++i) {
            screen.Update(kStep, 1, 1.0f);
            if (gui->message_box != nullptr) {
                gui->message_box->Update(kStep, 1, 1.0f);
            }
        }
        auto* device = static_cast<fcGraphicsDeviceXbox*>(m_device);
        platform::PngImage image;
        EXPECT_TRUE(device->BeginFrame());
        FsViewport whole;
        whole.width = static_cast<s32>(device->GetWidth());
        whole.height = static_cast<s32>(device->GetHeight());
        // Black first, as the GUI starts its frame: nothing of an earlier
        // frame (the loading screen) shows through.
        FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
        batch.Begin(whole, FcTransform());
        const float black[3] = {0.0f, 0.0f, 0.0f};
        DrawQuad(black, 0.0f, 0.0f, static_cast<float>(whole.width), static_cast<float>(whole.height), 1.0f, nullptr);
        batch.Flush();
        batch.End();
        screen.PreRender(kStep, 1, 1.0f);
        batch.Begin(whole, FcTransform());
        screen.Render(kStep, 1, 1.0f);
        if (gui->message_box != nullptr) {
            FlushGameFonts(GetGameFonts());
            gui->message_box->Render(kStep, 1, 1.0f);
        }
        FlushGameFonts(GetGameFonts());
        batch.End();
        device->EndFrame();
        EXPECT_TRUE(ReadShownPicture(*device, image));
        return image;
    }
    // The 640 x 480 picture against tests/screens/reference/<name>.
    static void Compare(const platform::PngImage& drawn, const char* name)
    {
        ASSERT_EQ(drawn.argb.size(), 640u * 480u);
        EXPECT_EQ(CompareWithReference(drawn, std::string(QV_SOURCE_DIR) + "/tests/screens/reference/" + name), "");
    }

    qcGUI* gui = nullptr;
};
