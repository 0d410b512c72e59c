// A notice, a question and a progress box drawn by the GUI manager over a
// screen that is still fading in, headless on the software renderer, and
// compared with the pictures kept in tests/gui/reference within one step per
// channel. QV_UPDATE_GOLDEN=1 writes the pictures instead.
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/gui/RecordingScreen.h"
#include "tests/sim/ContentVolumeSupport.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "gui/qcStatusBarWidget.h"
#include "gui/qsGameFonts.h"
#include "platform/graphics/PngImage.h"
#include "services/resource/FcResourceClass.h"
#include "tests/support/ReferencePicture.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Puts the production GUI, fonts and message widget through one frame on a headless device, so
// that a change in any of them shows as a changed picture. Each test hands Draw a function that
// builds its box; Draw brings up device, fonts, GUI and screen in that order, reads the frame back
// and passes the image on to Compare. The content volume is mounted in SetUp, before Draw loads
// the fonts, and is let go in TearDown once the base class has finished.
class MessageBoxPictures : public ConsoleDeviceTest {
protected:
    void SetUp() override { m_content = std::make_unique<ScopedContentVolume>(GeneratedContentFolder()); }
    void TearDown() override
    {
        // The application-wide pointer is cleared before the base teardown, so that it does not
        // outlast the device Draw stored in it.
        SetApplicationGraphicsDevice(nullptr);
        ConsoleDeviceTest::TearDown();
        m_content.reset();
        // Fonts are purged before texture images: an image whose last reference is held by a font
        // can go only after that font has gone.
        FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    }

    // The GUI with a striped screen fading in (fade 0.6) and the box open,
    // one frame drawn and read back; empty with a failure when it cannot be
    // drawn.
    platform::PngImage Draw(qcMessageWidget* (*make)())
    {
        platform::PngImage image;
        fcGraphicsDeviceXbox* device = OpenDevice("headless");
        // The empty image goes on to Compare, which stops at its size check with 0 pixels against
        // 307200.
        if (device == nullptr) {
            return image;
        }
        SetApplicationGraphicsDevice(device);
        FcPrimitiveBatch::Get();
        qsGameFonts& fonts = GetGameFonts();
        LoadGameFonts(fonts);
        {
            qcGUI* gui = qcGUI::Create();
            tsRecordingScreen* screen = tsRecordingScreen::Create();
            // Eight stripes of 80 by 480 cover the whole 640 by 480 picture. The colours repeat
            // every three stripes, so stripe 7 takes row 7 % 3 = 1.
            screen->on_render = [] {
                const float colours[3][3] = {{0.5f, 0.1f, 0.05f}, {0.05f, 0.2f, 0.45f}, {0.2f, 0.2f, 0.2f}};
                for (u32 i = 0; i < 8; ++i) {
                    DrawQuad(colours[i % 3], static_cast<float>(i) * 80.0f, 0.0f, 80.0f, 480.0f, 1.0f, nullptr);
                }
            };
            gui->SetScreen(qcGUI::kScreenLogo, screen);
            gui->Update(0.25f);
            gui->Update(0.25f);
            // Two updates of 0.25 must leave the fade at 0.6. Checking it here tells a changed
            // fade speed apart from a changed drawing.
            EXPECT_NEAR(gui->fade, 0.6f, 1e-6f);
            // The box is made after the last Update, so it is drawn in the state that make left it
            // in.
            qcMessageWidget* box = make();
            box->p_screen = screen;
            gui->SetMessageBox(box);
            EXPECT_TRUE(device->BeginFrame());
            gui->Render(0.0f);
            device->EndFrame();
            gui->Destroy();
        }
        // Reading back needs only the device: the frame was finished by EndFrame before the GUI
        // was destroyed.
        EXPECT_TRUE(ReadShownPicture(*device, image));
        ReleaseGameFonts(fonts);
        return image;
    }

    void Compare(const platform::PngImage& drawn, const char* name)
    {
        ASSERT_EQ(drawn.argb.size(), 640u * 480u);
        const std::string path = std::string(QV_SOURCE_DIR) + "/tests/gui/reference/" + name;
        // An empty string means the pictures agree; otherwise the returned text appears in the
        // failure message.
        EXPECT_EQ(CompareWithReference(drawn, path), "");
    }

private:
    std::unique_ptr<ScopedContentVolume> m_content;
};

} // namespace

TEST_F(MessageBoxPictures, NoticeOverAFadingScreen)
{
    // The lambda captures nothing, so it converts to the plain function pointer Draw takes. The
    // box is therefore created inside Draw, with the device and fonts already up.
    Compare(Draw([] {
                qcMessageWidget* box = qcMessageWidget::Create();
                box->ShowNotice(FcString("MEMORY UNIT FULL"),
                                FcString("There is not enough free space to save your progress. "
                                         "Free some blocks and try again."),
                                FcString("OK"), 0, 0, 0, false);
                return box;
            }),
            "message_notice.png");
}

TEST_F(MessageBoxPictures, QuestionOverAFadingScreen)
{
    Compare(Draw([] {
                qcMessageWidget* box = qcMessageWidget::Create();
                box->ShowQuestion(FcString("OVERWRITE REPLAY"),
                                  FcString("A replay of that name exists already. Overwrite it?"), FcString("YES"),
                                  FcString("NO"), 0, 0, 0, true);
                return box;
            }),
            "message_question.png");
}

TEST_F(MessageBoxPictures, ProgressBoxOverAFadingScreen)
{
    Compare(Draw([] {
                qcMessageWidget* box = qcMessageWidget::Create();
                box->ShowProgress(FcString("SAVING"), FcString("Saving the replay. Do not remove the memory unit."),
                                  true, 0, 0, 0);
                // A value between the ends lets the picture show a partly filled bar.
                box->bar->progress = 0.5f;
                return box;
            }),
            "message_progress.png");
}
