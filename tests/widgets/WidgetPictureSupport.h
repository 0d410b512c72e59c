#pragma once

// Drawing a widget picture headless and checking it against the one kept in
// tests/widgets/reference.
#include "client/app/qsGameFonts.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "gui/GuiDrawing.h"
#include "platform/graphics/PngImage.h"
#include "tests/support/ReferencePicture.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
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
