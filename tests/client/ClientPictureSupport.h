#pragma once

// What the client's picture tests draw under their overlays and how they
// compare with their kept pictures.
#include "tests/support/ReferencePicture.h"

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "gui/GuiDrawing.h"
#include "gui/qsGameFonts.h"
#include "platform/graphics/PngImage.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// A plain two-tone picture over the whole screen: sky above, ground below.
inline void DrawPlainBackdrop(float width, float height)
{
    FsViewport whole;
    whole.width = static_cast<s32>(width);
    whole.height = static_cast<s32>(height);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(whole, FcTransform());
    const float sky[3] = {0.35f, 0.5f, 0.62f};
    const float ground[3] = {0.3f, 0.36f, 0.24f};
    DrawQuad(sky, 0.0f, 0.0f, width, height * 0.6f, 1.0f, nullptr);
    DrawQuad(ground, 0.0f, height * 0.6f, width, height * 0.4f, 1.0f, nullptr);
    batch.End();
}

// A whole 640 x 480 screen against tests/client/reference/name, within one
// step per channel (QV_UPDATE_GOLDEN=1 writes it).
inline void CompareWithClientReference(const platform::PngImage& drawn, const char* name)
{
    ASSERT_EQ(drawn.argb.size(), 640u * 480u);
    EXPECT_EQ(CompareWithReference(drawn, std::string(QV_SOURCE_DIR) + "/tests/client/reference/" + name), "");
}

// One frame of an open device (the application's from then on) with the
// game fonts loaded: the plain picture, then what draw draws over it; the
// picture shown (empty without a device).
inline platform::PngImage DrawOverPlainBackdrop(fcGraphicsDeviceXbox* device, const std::function<void()>& draw)
{
    platform::PngImage image;
    if (device == nullptr) {
        return image;
    }
    SetApplicationGraphicsDevice(device);
    FcPrimitiveBatch::Get();
    qsGameFonts& fonts = GetGameFonts();
    LoadGameFonts(fonts);
    EXPECT_TRUE(device->BeginFrame());
    DrawPlainBackdrop(640.0f, 480.0f);
    draw();
    device->EndFrame();
    EXPECT_TRUE(ReadShownPicture(*device, image));
    ReleaseGameFonts(fonts);
    return image;
}
