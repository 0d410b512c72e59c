// The text entry and option widgets drawn headless on the software renderer
// from the generated content, compared with the pictures kept in
// tests/widgets/reference (within one step per channel). With
// QV_UPDATE_GOLDEN=1 the pictures are written there instead.
#include "WidgetTestSupport.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUIMediaManager.h"
#include "platform/graphics/PngImage.h"
#include "services/resource/FcResourceClass.h"
#include "widgets/entry/qcEuropeanKeyboardWidget.h"
#include "widgets/entry/qcKeyboardWidget.h"
#include "widgets/entry/qcPasscodeWidget.h"
#include "widgets/options/qcDefaultCameraWidget.h"
#include "widgets/options/qcLevelAdjustWidget.h"
#include "widgets/options/qcToggleWidget.h"
#include "tests/support/ReferencePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sets up what the widgets draw with, in the order metrics, fonts, media manager, and takes it
// down so that nothing global still points to an object that is gone. A test makes its widgets,
// sets their state by hand, then passes them to Draw and the result to Compare.
class WidgetPictures : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        // The display mode the program starts with.
        m_metrics = std::make_unique<tsMetricsScope>();
        qsDisplayMode mode;
        mode.width = 640;
        mode.height = 480;
        mode.SetTitleSafeArea();
        // Comes after m_metrics took its copy, so the values from before the test can be put back.
        qiWidget::InitScreenMetrics(mode);
        m_fonts = std::make_unique<tsGameFontsScope>();
        m_media = std::make_unique<qcGUIMediaManager>();
        m_media->SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd);
        SetGUIMediaManager(m_media.get());
    }
    void TearDown() override
    {
        // The global pointer is cleared while the manager still exists; otherwise it would dangle
        // after the reset below.
        SetGUIMediaManager(nullptr);
        m_media->SwitchResources(nullptr, qcGUIMediaManager::kRace);
        m_media.reset();
        // Unset before the base fixture's teardown, so no global use of the device outlasts it.
        SetApplicationGraphicsDevice(nullptr);
        ConsoleDeviceTest::TearDown();
        m_fonts.reset();
        m_metrics.reset();
        // Purging drops only what nobody refers to, so it has to wait until the media manager and
        // the fonts are gone.
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    }

    // One frame: a dark backdrop, then the widgets as the screen draws them,
    // read back as shown.
    platform::PngImage Draw(const std::vector<qiWidget*>& widgets)
    {
        platform::PngImage image;
        fcGraphicsDeviceXbox* device = OpenDevice("headless");
        if (device == nullptr) {
            // An empty picture makes the size check in Compare fail, so a device that does not
            // open fails the test without a crash.
            return image;
        }
        SetApplicationGraphicsDevice(device);
        FsViewport whole;
        whole.width = static_cast<s32>(device->GetWidth());
        whole.height = static_cast<s32>(device->GetHeight());
        EXPECT_TRUE(device->BeginFrame());
        FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
        batch.Begin(whole, FcTransform());
        const float backdrop[3] = {0.08f, 0.09f, 0.15f};
        DrawQuad(backdrop, 0.0f, 0.0f, static_cast<float>(whole.width), static_cast<float>(whole.height), 1.0f,
                 nullptr);
        // All widgets are updated before the first is rendered. The time step of 0 leaves timers
        // where the test set them, and the fade of 1 puts sliding widgets at their end position.
        for (qiWidget* w : widgets) {
            w->Update(0.0f, 1, 1.0f);
        }
        for (qiWidget* w : widgets) {
            w->Render(0.0f, 1, 1.0f);
        }
        // The fonts' gathered text has to go out while the batch is still open, after the widgets
        // have drawn.
        FlushGameFonts(GetGameFonts());
        batch.End();
        device->EndFrame();
        // The picture is read only after the frame has ended.
        EXPECT_TRUE(ReadShownPicture(*device, image));
        return image;
    }

    void Compare(const platform::PngImage& drawn, const char* name)
    {
        ASSERT_EQ(drawn.argb.size(), 640u * 480u);
        const std::string path = std::string(QV_SOURCE_DIR) + "/tests/widgets/reference/" + name;
        // An empty answer means the pictures match; otherwise the text says what differs and
        // appears in the test's output.
        EXPECT_EQ(CompareWithReference(drawn, path), "");
    }

    std::unique_ptr<tsMetricsScope> m_metrics;
    std::unique_ptr<tsGameFontsScope> m_fonts;
    std::unique_ptr<qcGUIMediaManager> m_media;
};

// Makes a widget through its class's Create and destroys it at the end of the test body, which is
// before TearDown releases the fonts and media. It must not be copied, as both copies would
// destroy the same widget.
template <class T>
struct tsOwned {
    T* object = T::Create();
    ~tsOwned() { object->Destroy(); }
    T* operator->() const { return object; }
};

} // namespace

TEST_F(WidgetPictures, SinglePageKeyboard)
{
    tsOwned<qcKeyboardWidget> kb;
    kb->row = 2;
    kb->column = 4;  // O highlighted, solid just after the move
    // With Draw's time step of 0 the highlight stays in this phase, so the picture is the same on
    // each run.
    kb->idle_time = 0.0f;
    Compare(Draw({kb.object}), "keyboard.png");
}

TEST_F(WidgetPictures, EuropeanKeyboardOnTheAccentsPage)
{
    tsOwned<qcEuropeanKeyboardWidget> kb;
    kb->BeginEdit(FcString("PLAYER"));
    kb->OnDirection(0, 0, nullptr);  // the accents key
    // No Update has run yet, so the alpha is set by hand ahead of the accept.
    kb->alpha = 1.0f;
    kb->OnAccept(0, nullptr);  // shows the accents page
    kb->OnDirection(0, 0, nullptr);
    kb->idle_time = 0.0f;
    Compare(Draw({kb.object}), "keyboard_accents.png");
}

TEST_F(WidgetPictures, PasscodeWithTwoButtonsEntered)
{
    tsOwned<qcPasscodeWidget> w;
    // The direction and the X button are the two entries the picture shows.
    w->OnDirection(0, 0, nullptr);
    w->OnButtonX(0, nullptr);
    Compare(Draw({w.object}), "passcode.png");
}

TEST_F(WidgetPictures, AudioOptionsPage)
{
    // A level widget left alive by an earlier test would be caught here, before this page makes
    // its own three.
    ASSERT_EQ(qcLevelAdjustWidget::live_count, 0u);
    tsOwned<qcLevelAdjustWidget> effects;
    tsOwned<qcLevelAdjustWidget> music;
    tsOwned<qcLevelAdjustWidget> speech;
    tsOwned<qcToggleWidget> toggle;
    effects->SetText(FcString("options_adjust_audio_effects"));
    effects->level = 14;
    effects->focused = true;
    music->SetText(FcString("options_adjust_audio_music"));
    music->level = 7;
    speech->SetText(FcString("options_adjust_audio_speech"));
    speech->level = 20;
    toggle->SetText(FcString("options_rumble"));
    toggle->value = true;
    // Start and end are equal, so the row sits at y 340 whatever the fade.
    toggle->start[1] = toggle->end[1] = 340;
    Compare(Draw({effects.object, music.object, speech.object, toggle.object}), "options_audio.png");
}

TEST_F(WidgetPictures, CameraOptionsPage)
{
    tsOwned<qcDefaultCameraWidget> camera;
    camera->value = 2;
    Compare(Draw({camera.object}), "options_camera.png");
}
