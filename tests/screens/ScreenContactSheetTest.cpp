// Every screen of the GUI's table as the constructor made it, entered and
// drawn headless at 640 x 480, on one contact sheet: a tile per index at
// half size, labelled with the index; an empty slot is a grey tile crossed
// in red. The sheet is kept in tests/tools/reference; after a screen
// changes, write it again with
//     QV_UPDATE_GOLDEN=1 build/release/bin/tests_screens --gtest_filter='ScreenContactSheet.*'
// and look at it.
#include "client/session/qcClient.h"
#include "tests/screens/ScreenPicturesSupport.h"

#include <array>

namespace {

constexpr u32 kColumns = 7;
constexpr u32 kRows = 4;
constexpr u32 kTileWidth = 320;
constexpr u32 kTileHeight = 240;
constexpr u32 kGap = 4;
// The strip above each tile that holds its index, so that no label hides
// a part of the screen.
constexpr u32 kLabelHeight = 28;
constexpr u32 kSheetWidth = kColumns * kTileWidth + (kColumns + 1) * kGap;
constexpr u32 kSheetHeight = kRows * (kLabelHeight + kTileHeight) + (kRows + 1) * kGap;
constexpr u32 kGapColour = 0xFF404040u;
constexpr u32 kEmptyColour = 0xFF202020u;
constexpr u32 kMarkColour = 0xFFE02020u;

// Digits 0-9, five rows of three pixels each (bit 2 the left one).
constexpr std::array<std::array<u8, 5>, 10> kDigits = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

class ScreenContactSheet : public ScreenPicturesTest {
protected:
    void Fill(u32 x0, u32 y0, u32 w, u32 h, u32 colour)
    {
        for (u32 y = y0; y < y0 + h && y < kSheetHeight; ++y) {
            for (u32 x = x0; x < x0 + w && x < kSheetWidth; ++x) {
                sheet.argb[y * kSheetWidth + x] = colour;
            }
        }
    }
    // The tile's index in white on black in the strip above it, each pixel
    // of the digits four wide.
    void Label(u32 x0, u32 y0, u32 index)
    {
        constexpr u32 kScale = 4;
        const std::string text = std::to_string(index);
        Fill(x0, y0, kTileWidth, kLabelHeight, 0xFF000000u);
        for (u32 c = 0; c < text.size(); ++c) {
            const auto& glyph = kDigits[static_cast<u32>(text[c] - '0')];
            for (u32 row = 0; row < 5; ++row) {
                for (u32 col = 0; col < 3; ++col) {
                    if ((glyph[row] >> (2 - col)) & 1u) {
                        Fill(x0 + kScale + (c * 4 + col) * kScale, y0 + kScale + row * kScale, kScale, kScale,
                             0xFFFFFFFFu);
                    }
                }
            }
        }
    }
    // The picture at half size, each tile pixel the mean of four.
    void Shrink(const platform::PngImage& drawn, u32 x0, u32 y0)
    {
        for (u32 y = 0; y < kTileHeight; ++y) {
            for (u32 x = 0; x < kTileWidth; ++x) {
                u32 sum[4] = {};
                for (u32 dy = 0; dy < 2; ++dy) {
                    for (u32 dx = 0; dx < 2; ++dx) {
                        const u32 p = drawn.argb[(y * 2 + dy) * drawn.width + x * 2 + dx];
                        for (u32 ch = 0; ch < 4; ++ch) {
                            sum[ch] += (p >> (ch * 8)) & 0xFFu;
                        }
                    }
                }
                u32 pixel = 0;
                for (u32 ch = 0; ch < 4; ++ch) {
                    pixel |= ((sum[ch] + 2) / 4) << (ch * 8);
                }
                sheet.argb[(y0 + y) * kSheetWidth + x0 + x] = pixel;
            }
        }
    }
    // A plainly empty tile: grey, framed and crossed in red.
    void Empty(u32 x0, u32 y0)
    {
        Fill(x0, y0, kTileWidth, kTileHeight, kEmptyColour);
        for (u32 t = 0; t < 3; ++t) {
            Fill(x0, y0 + t, kTileWidth, 1, kMarkColour);
            Fill(x0, y0 + kTileHeight - 1 - t, kTileWidth, 1, kMarkColour);
            Fill(x0 + t, y0, 1, kTileHeight, kMarkColour);
            Fill(x0 + kTileWidth - 1 - t, y0, 1, kTileHeight, kMarkColour);
        }
        for (u32 x = 0; x < kTileWidth; ++x) {
            const u32 y = x * kTileHeight / kTileWidth;
            Fill(x0 + x, y0 + y, 3, 3, kMarkColour);
            Fill(x0 + x, y0 + kTileHeight - 3 - y, 3, 3, kMarkColour);
        }
    }

    platform::PngImage sheet;
};

TEST_F(ScreenContactSheet, EveryScreenOfTheTable)
{
    if (!OpenWithMedia()) {
        GTEST_SKIP() << "no headless device";
    }
    // The disconnected screen says what the process's last session was: a
    // test that raced before this one left it connected.
    const u8 connected = qcClient::sConnectedToServer;
    qcClient::sConnectedToServer = 0;
    sheet.width = kSheetWidth;
    sheet.height = kSheetHeight;
    sheet.argb.assign(static_cast<size_t>(kSheetWidth) * kSheetHeight, kGapColour);
    u32 blank = 0;
    for (u32 index = 0; index < qcGUI::kScreenCount; ++index) {
        SCOPED_TRACE(qcGUI::kScreenClasses[index]);
        const u32 x0 = kGap + (index % kColumns) * (kTileWidth + kGap);
        const u32 y0 = kGap + (index / kColumns) * (kLabelHeight + kTileHeight + kGap) + kLabelHeight;
        qiScreen* screen = gui->GetScreen(index);
        if (screen == nullptr) {
            Empty(x0, y0);
        } else {
            for (qiWidget* widget : screen->widgets) {
                if (auto* title = CastObject<qcTitleWidget>(widget)) {
                    title->show_status = false;
                }
            }
            screen->OnEnter(gui->video_queue);
            // The title draws only over its film; here one is said to play.
            const u8 playing = gui->video_queue->playing;
            if (index == qcGUI::kScreenStart) {
                gui->video_queue->playing = 1;
            }
            const platform::PngImage drawn = Draw(*screen, 20);
            gui->video_queue->playing = playing;
            ASSERT_EQ(drawn.argb.size(), 640u * 480u);
            bool lit = false;
            for (u32 p : drawn.argb) {
                lit = lit || (p & 0x00FFFFFFu) != 0;
            }
            blank += lit ? 0 : 1;
            Shrink(drawn, x0, y0);
            screen->OnLeave(gui->video_queue);
            gui->SetMessageBox(nullptr);
        }
        Label(x0, y0 - kLabelHeight, index);
    }
    // Only the logo screen draws nothing of its own: the GUI shows its films.
    EXPECT_LE(blank, 1u);
    qcClient::sConnectedToServer = connected;
    EXPECT_EQ(CompareWithReference(sheet, std::string(QV_SOURCE_DIR) + "/tests/tools/reference/screens_contact_sheet.png"),
              "");
}

}  // namespace
