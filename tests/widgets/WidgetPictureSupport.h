#pragma once

// Drawing a widget picture headless and checking it against the one kept in
// tests/widgets/reference.
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qsGameFonts.h"
#include "platform/graphics/PngImage.h"
#include "services/resource/FcResourceClass.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/support/ReferencePicture.h"
#include "tests/widgets/NavTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// One frame over a dark backdrop, drawn through the 2D batch and read back
// as shown (the display has no alpha).
inline platform::PngImage DrawWidgetFrame(fcGraphicsDeviceXbox* device, const std::function<void()>& draw)
{
    platform::PngImage image;
    EXPECT_TRUE(device->BeginFrame());
    FsViewport whole;
    whole.width = static_cast<s32>(device->GetWidth());
    whole.height = static_cast<s32>(device->GetHeight());
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(whole, FcTransform());
    const float backdrop[3] = {0.08f, 0.1f, 0.16f};
    DrawQuad(backdrop, 0.0f, 0.0f, static_cast<float>(whole.width), static_cast<float>(whole.height), 1.0f,
             nullptr);
    draw();
    FlushGameFonts(GetGameFonts());
    batch.End();
    device->EndFrame();
    EXPECT_TRUE(ReadShownPicture(*device, image));
    return image;
}

// The 640 x 480 picture against tests/widgets/reference/<name>.
inline void CompareWidgetPicture(const platform::PngImage& drawn, const char* name)
{
    ASSERT_EQ(drawn.argb.size(), 640u * 480u);
    EXPECT_EQ(CompareWithReference(drawn, std::string(QV_SOURCE_DIR) + "/tests/widgets/reference/" + name), "");
}

// The headless device, the navigation fonts and the GUI's media manager with
// the front end's pictures, for pictures of widgets; each put back after the
// test.
class GuiPicturesTest : public ConsoleDeviceTest {
protected:
    void SetUp() override { m_fonts = std::make_unique<tcNavFonts>(); }
    void TearDown() override
    {
        if (m_media != nullptr) {
            SetGUIMediaManager(nullptr);
            m_media->SwitchResources(nullptr, qcGUIMediaManager::kRace);
            delete m_media;
        }
        SetApplicationGraphicsDevice(nullptr);
        ConsoleDeviceTest::TearDown();
        m_fonts.reset();
        FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    }

    // The device open and the media manager in place with the front end's
    // pictures, its cycle at the first frame; false when the device did not
    // open.
    bool OpenWithMedia()
    {
        m_device = OpenDevice("headless");
        if (m_device == nullptr) {
            return false;
        }
        SetApplicationGraphicsDevice(m_device);
        m_media = new qcGUIMediaManager;
        m_media->SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd);
        m_media->cycle_frame = 0;
        SetGUIMediaManager(m_media);
        return true;
    }

    // One frame over a dark backdrop, read back.
    platform::PngImage Frame(const std::function<void()>& draw)
    {
        return DrawWidgetFrame(static_cast<fcGraphicsDeviceXbox*>(m_device), draw);
    }

    void Compare(const platform::PngImage& drawn, const char* name) { CompareWidgetPicture(drawn, name); }

    tcNavMetrics m_metrics;
    std::unique_ptr<tcNavFonts> m_fonts;
    qcGUIMediaManager* m_media = nullptr;
};
