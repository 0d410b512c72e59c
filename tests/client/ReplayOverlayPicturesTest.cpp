// The replay control panel drawn headless over a plain picture with the
// generated art and fonts: at the start of a replay, in the middle with the
// director choosing the cameras, and minimised; compared with the pictures
// kept in tests/client/reference within one step per channel
// (QV_UPDATE_GOLDEN=1 writes them), and checked where the layout puts the
// progress bar and the buttons.
#include "ClientPictureSupport.h"
#include "HudTestSupport.h"

#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/tsPadlessCalls.h"

#include "client/replay/qcRaceReplay.h"
#include "client/replay/qsReplayOverlay.h"
#include "client/session/qcClient.h"
#include "core/maths/FcTransform.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/twod/FcTextWatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qsGameFonts.h"
#include "platform/devices/KeyboardPad.h"
#include "platform/graphics/PngImage.h"
#include "services/resource/FcResourceClass.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct sRgb {
    u32 r, g, b;
};

sRgb At(const platform::PngImage& image, float x, float y)
{
    const u32 pixel = image.argb[static_cast<size_t>(y) * image.width + static_cast<size_t>(x)];
    return {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
}

bool IsGold(const sRgb& c)
{
    return c.r >= 250 && c.g >= 200 && c.g <= 210 && c.b >= 36 && c.b <= 46;
}

class ReplayOverlayPictures : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        m_content = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        // A recording from 2.0 s to 5.2 s.
        m_replay = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
        qsReplayPlayerPlace places[8];
        places[0] = {true, 0, 1};
        for (u32 i = 0; i < 10; ++i) {
            qsServerKeyframe frame;
            frame.blade_count = 1;
            frame.server_time = 2.0f + 0.4f * static_cast<float>(i);
            m_replay->data.Add(frame, places);
        }
    }
    void TearDown() override
    {
        m_replay->Destroy();
        SetApplicationGraphicsDevice(nullptr);
        ConsoleDeviceTest::TearDown();
        m_content.reset();
        FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    }

    // One frame: a plain two-tone picture, then the panel as the overlay
    // holds it. The layout of that screen comes back in layout.
    platform::PngImage Draw(qsReplayOverlay& overlay, const qsReplayOverlay::Context& context,
                            qsReplayOverlay::Layout& layout)
    {
        platform::PngImage image;
        // One device a test, however many frames it draws.
        if (m_open == nullptr) {
            m_open = OpenDevice("headless");
        }
        fcGraphicsDeviceXbox* device = m_open;
        if (device == nullptr) {
            return image;
        }
        SetApplicationGraphicsDevice(device);
        FcPrimitiveBatch::Get();
        qsGameFonts& fonts = GetGameFonts();
        LoadGameFonts(fonts);
        {
            tHudTexts texts("text/english.csv");
            overlay.LoadTextures();
            for (u32 i = 0; i < qsReplayOverlay::kTextures; ++i) {
                EXPECT_NE(overlay.GetTexture(i), nullptr) << qsReplayOverlay::kTextureNames[i];
            }
            const float width = static_cast<float>(device->GetWidth());
            const float height = static_cast<float>(device->GetHeight());
            const FcFont* font = fonts.Get(3);
            EXPECT_NE(font, nullptr);
            layout = qsReplayOverlay::GetLayout(width, height, font != nullptr ? font->height : 12.0f);
            EXPECT_TRUE(device->BeginFrame());
            DrawPlainBackdrop(width, height);
            overlay.Draw(context, {}, width, height);
            device->EndFrame();
            overlay.ReleaseTextures();
        }
        EXPECT_TRUE(ReadShownPicture(*device, image));
        ReleaseGameFonts(fonts);
        return image;
    }

    void Compare(const platform::PngImage& drawn, const char* name) { CompareWithClientReference(drawn, name); }

    std::unique_ptr<ScopedContentVolume> m_content;
    qcRaceReplay* m_replay = nullptr;
    fcGraphicsDeviceXbox* m_open = nullptr;
};

}  // namespace

// At the start: beginning and rewind dimmed, play/pause selected showing
// the pause picture, no progress yet.
TEST_F(ReplayOverlayPictures, AtTheStart)
{
    qsReplayOverlay overlay;
    overlay.Reset(m_replay);
    overlay.selected = qsReplayOverlay::kPlayPause;
    qsReplayOverlay::Context context;
    context.playback_time = 2.0f;
    qsReplayOverlay::Layout layout;
    const platform::PngImage image = Draw(overlay, context, layout);
    Compare(image, "replay_overlay_start.png");
    ASSERT_EQ(image.argb.size(), 640u * 480u);
    EXPECT_FALSE(IsGold(At(image, layout.x0 + 4.0f, layout.y0 + layout.line_height + 1.0f)));
    // The plates' lower middle: the selected one brightest, a dimmed one
    // (beginning) apart from an enabled one (end) of the same grey.
    const float plateY = layout.y0 + layout.line_height + 6.0f + 28.0f;
    const auto plate = [&](u32 control) {
        const sRgb c = At(image, layout.x0 + 2.0f + 33.0f * static_cast<float>(control) + 16.0f, plateY);
        return c.r + c.g + c.b;
    };
    EXPECT_GT(plate(qsReplayOverlay::kPlayPause), plate(qsReplayOverlay::kEnd) + 30);
    EXPECT_NE(plate(qsReplayOverlay::kBeginning), plate(qsReplayOverlay::kEnd));
    EXPECT_EQ(plate(qsReplayOverlay::kEnd), plate(qsReplayOverlay::kFrameAdvance));
}

// Half way, paused, fast forward selected, the director choosing the
// cameras: change camera and change blade dimmed, the bar half full.
TEST_F(ReplayOverlayPictures, HalfWayInDirectorMode)
{
    qsReplayOverlay overlay;
    overlay.Reset(m_replay);
    overlay.selected = qsReplayOverlay::kFastForward;
    overlay.paused = 1;
    qsReplayOverlay::Context context;
    context.playback_time = 3.6f;
    context.manual_cameras = false;
    qsReplayOverlay::Layout layout;
    const platform::PngImage image = Draw(overlay, context, layout);
    Compare(image, "replay_overlay_director.png");
    ASSERT_EQ(image.argb.size(), 640u * 480u);
    const float barY = layout.y0 + layout.line_height + 1.0f;
    EXPECT_TRUE(IsGold(At(image, layout.x0 + 4.0f, barY)));
    EXPECT_TRUE(IsGold(At(image, layout.x0 + 2.0f + 160.0f, barY)));
    EXPECT_FALSE(IsGold(At(image, layout.x0 + 2.0f + 168.0f, barY)));
    const float plateY = layout.y0 + layout.line_height + 6.0f + 28.0f;
    const auto plate = [&](u32 control) {
        const sRgb c = At(image, layout.x0 + 2.0f + 33.0f * static_cast<float>(control) + 16.0f, plateY);
        return c.r + c.g + c.b;
    };
    EXPECT_NE(plate(qsReplayOverlay::kChangeCamera), plate(qsReplayOverlay::kEnd));
    EXPECT_EQ(plate(qsReplayOverlay::kChangeCamera), plate(qsReplayOverlay::kChangeBlade));
    EXPECT_EQ(plate(qsReplayOverlay::kBeginning), plate(qsReplayOverlay::kEnd));
}

// Minimised: only the one-line caption at the bottom right; nothing where
// the buttons were.
TEST_F(ReplayOverlayPictures, Minimised)
{
    qsReplayOverlay overlay;
    overlay.Reset(m_replay);
    overlay.minimised = 1;
    qsReplayOverlay::Context context;
    context.playback_time = 3.6f;
    qsReplayOverlay::Layout layout;
    const platform::PngImage image = Draw(overlay, context, layout);
    Compare(image, "replay_overlay_minimised.png");
    ASSERT_EQ(image.argb.size(), 640u * 480u);
    // The ground shows unchanged where the full panel's left buttons would
    // be.
    const sRgb sky = At(image, 5.0f, 470.0f);
    const sRgb there = At(image, layout.x0 + 20.0f, layout.y0 + layout.line_height + 20.0f);
    EXPECT_EQ(there.r, sky.r);
    EXPECT_EQ(there.g, sky.g);
    EXPECT_EQ(there.b, sky.b);
}

// The session loads the panel's art with its HUD art; a copy of the session
// holds references of its own.
TEST_F(ReplayOverlayPictures, TheSessionLoadsTheArtWithItsHudArt)
{
    qcClient* client = qcClient::Create();
    ASSERT_NE(client, nullptr);
    client->LoadHudArt();
    for (u32 i = 0; i < qsReplayOverlay::kTextures; ++i) {
        EXPECT_NE(client->replay_panel.GetTexture(i), nullptr) << qsReplayOverlay::kTextureNames[i];
    }
    FiResource* plate = client->replay_panel.GetTexture(qsReplayOverlay::kTexButtonPlate);
    ASSERT_NE(plate, nullptr);
    const s32 held = plate->GetReferenceCount();
    qcClient* copy = static_cast<qcClient*>(client->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->replay_panel.GetTexture(qsReplayOverlay::kTexButtonPlate), plate);
    EXPECT_EQ(plate->GetReferenceCount(), held + 1);
    copy->Destroy();
    EXPECT_EQ(plate->GetReferenceCount(), held);
    client->Destroy();
}

// At the end the eject button blinks: drawn selected while the integer part
// of the timer x 5 is odd, grey while it is even, and selected again once
// the blinking is over.
TEST_F(ReplayOverlayPictures, EjectBlinksAtTheEnd)
{
    struct Case {
        float end_timer;
        bool bright;
    };
    const Case cases[] = {{1.9f, true}, {1.7f, false}, {0.1f, false}, {0.3f, true}, {-1.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end_timer);
        qsReplayOverlay overlay;
        overlay.Reset(m_replay);
        overlay.selected = qsReplayOverlay::kEject;
        overlay.end_timer = c.end_timer;
        qsReplayOverlay::Context context;
        context.playback_time = 5.2f;
        qsReplayOverlay::Layout layout;
        const platform::PngImage image = Draw(overlay, context, layout);
        ASSERT_EQ(image.argb.size(), 640u * 480u);
        const float plateY = layout.y0 + layout.line_height + 6.0f + 28.0f;
        const auto plate = [&](u32 control) {
            const sRgb p = At(image, layout.x0 + 2.0f + 33.0f * static_cast<float>(control) + 16.0f, plateY);
            return static_cast<int>(p.r + p.g + p.b);
        };
        // The camera-mode button is always enabled and never selected here.
        const int grey = plate(qsReplayOverlay::kCameraMode);
        if (c.bright) {
            EXPECT_GT(plate(qsReplayOverlay::kEject), grey + 30);
        } else {
            EXPECT_EQ(plate(qsReplayOverlay::kEject), grey);
        }
    }
}

namespace {

// The buttons named by the keys of the whole keyboard, as when it is the
// only pad.
class tcKeyNames final : public tsPadlessCalls {
public:
    std::string GetButtonLabel(platform::PromptButton button) override
    {
        return platform::KeyboardPad::KeyName(platform::KeyboardLayout::Whole, button);
    }
};

// Every text drawn, with its markups.
class tcShownTexts final : public FcTextWatch {
public:
    void Drawn(const FcFont&, const u16* text, float, float, float, float, float) override
    {
        std::string narrow;
        for (; text != nullptr && *text != 0; ++text) {
            narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
        }
        shown.push_back(narrow);
    }
    std::vector<std::string> shown;
};

}  // namespace

// While the keyboard is the pad the panel's prompts name its keys, open or
// minimised: no pad button's icon is drawn.
TEST_F(ReplayOverlayPictures, PromptsNameTheKeysWhileTheKeyboardIsThePad)
{
    tcKeyNames keys;
    platform::SetPadCalls(&keys);
    for (const u8 minimised : {0, 1}) {
        SCOPED_TRACE(minimised != 0 ? "minimised" : "open");
        qsReplayOverlay overlay;
        overlay.Reset(m_replay);
        overlay.selected = qsReplayOverlay::kBeginning;
        overlay.minimised = minimised;
        qsReplayOverlay::Context context;
        context.playback_time = 3.6f;
        qsReplayOverlay::Layout layout;
        tcShownTexts texts;
        FcTextWatch::Set(&texts);
        const platform::PngImage image = Draw(overlay, context, layout);
        FcTextWatch::Set(nullptr);
        if (image.argb.empty()) {
            platform::SetPadCalls(nullptr);
            GTEST_SKIP() << "no headless device";
        }
        const std::vector<std::string> wanted =
            minimised != 0 ? std::vector<std::string>{"Replay Enter"}
                           : std::vector<std::string>{"Beginning Enter", "Backspace Hide"};
        for (const std::string& text : wanted) {
            EXPECT_NE(std::find(texts.shown.begin(), texts.shown.end(), text), texts.shown.end()) << text;
        }
        for (const std::string& text : texts.shown) {
            EXPECT_EQ(text.find('{'), std::string::npos) << text;
        }
    }
    platform::SetPadCalls(nullptr);
}
