// The on-screen keyboards: moving over the grid (wide keys crossed in one
// press, blank keys skipped), editing at the cursor, the width limit, the
// preset that the first typed character replaces, and the done key.
#include "WidgetTestSupport.h"
#include "tests/graphics/PrimitiveCapture.h"

#include "widgets/entry/qcEuropeanKeyboardWidget.h"
#include "widgets/entry/qcKeyboardWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kLeftTrigger = 4, kRightTrigger = 5;

template <class T>
struct tsOwned {
    T* object = T::Create();
    ~tsOwned() { object->Destroy(); }
    T* operator->() const { return object; }
};

// A keyboard at the grid cell, its selection brought up to date.
template <class T>
void Place(T& keyboard, u32 row, u32 column)
{
    keyboard.row = row;
    keyboard.column = column;
    keyboard.UpdateSelection();
}

std::string Text(const FcString& s)
{
    return std::string(s.GetChars(), s.GetLength());
}

} // namespace

TEST(Keyboard, DirectionsCrossWideKeysAndWrap)
{
    tsOwned<qcKeyboardWidget> kb;
    const struct {
        u32 row, column;
        int direction;
        u32 end_row, end_column, key;
    } cases[] = {
        {4, 6, kRight, 4, 0, 38},  // done crossed in one press, wrapping to delete
        {4, 0, kLeft, 4, 9, 40},   // delete left wraps to done
        {4, 3, kLeft, 4, 2, 38},   // space left to delete
        {0, 5, kUp, 4, 5, 39},     // up from the digit 6 lands on space
        {2, 7, kDown, 3, 7, 36},   // R down to cursor left
        {3, 7, kDown, 4, 7, 40},   // and on to done
        {3, 6, kLeft, 3, 5, 35},   // cursor left to Z
        {3, 5, kRight, 3, 6, 36},  // Z to cursor left
        {3, 6, kRight, 3, 8, 37},  // cursor left to cursor right
        {1, 0, kLeft, 1, 9, 19},   // A wraps to J
    };
    for (const auto& c : cases) {
        Place(*kb.object, c.row, c.column);
        kb->idle_time = 5.0f;
        EXPECT_TRUE(kb->OnDirection(c.direction, 0, nullptr));
        kb->UpdateSelection();
        EXPECT_EQ(kb->row, c.end_row) << c.row << "," << c.column << " dir " << c.direction;
        EXPECT_EQ(kb->column, c.end_column) << c.row << "," << c.column << " dir " << c.direction;
        EXPECT_EQ(kb->selected_key, c.key) << c.row << "," << c.column << " dir " << c.direction;
        EXPECT_EQ(kb->idle_time, 0.0f);
    }
    // Another direction is refused and changes nothing.
    Place(*kb.object, 2, 2);
    kb->idle_time = 5.0f;
    EXPECT_FALSE(kb->OnDirection(6, 0, nullptr));
    EXPECT_FALSE(kb->OnDirection(-1, 0, nullptr));
    EXPECT_EQ(kb->idle_time, 5.0f);
    EXPECT_EQ(kb->selected_key, 22u);
}

TEST(Keyboard, EditingAtTheCursor)
{
    tsGameFontsScope fonts;
    tsOwned<qcKeyboardWidget> kb;
    kb->input_text = "ACE";
    kb->cursor = 1;
    Place(*kb.object, 1, 1);  // B
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(Text(kb->input_text), "ABCE");
    EXPECT_EQ(kb->cursor, 2u);
    EXPECT_TRUE(kb->InsertCharacter('d'));  // lower case is raised
    EXPECT_EQ(Text(kb->input_text), "ABDCE");
    EXPECT_TRUE(kb->OnButtonX(0, nullptr));
    EXPECT_EQ(Text(kb->input_text), "ABCE");
    EXPECT_EQ(kb->cursor, 2u);

    // The cursor keys and the triggers.
    Place(*kb.object, 3, 6);
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(kb->cursor, 1u);
    Place(*kb.object, 3, 9);
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(kb->cursor, 4u);
    EXPECT_FALSE(kb->OnAccept(0, nullptr));  // already at the end
    EXPECT_EQ(kb->cursor, 4u);
    // The right trigger at the end takes the press but the cursor stays.
    EXPECT_TRUE(kb->OnDirection(kRightTrigger, 0, nullptr));
    EXPECT_EQ(kb->cursor, 4u);
    EXPECT_TRUE(kb->OnDirection(kLeftTrigger, 0, nullptr));
    EXPECT_EQ(kb->cursor, 3u);

    // Space and delete keys.
    Place(*kb.object, 4, 4);
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(Text(kb->input_text), "ABC E");
    Place(*kb.object, 4, 1);
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(Text(kb->input_text), "ABCE");

    // One letter: X empties it; at cursor 0 X is refused.
    kb->input_text = "Q";
    kb->cursor = 1;
    EXPECT_TRUE(kb->OnButtonX(0, nullptr));
    EXPECT_EQ(Text(kb->input_text), "");
    EXPECT_EQ(kb->cursor, 0u);
    kb->input_text = "QR";
    EXPECT_FALSE(kb->OnButtonX(0, nullptr));
    EXPECT_EQ(Text(kb->input_text), "QR");
}

TEST(Keyboard, ACharacterThatWouldReach145PixelsIsRefused)
{
    tsGameFontsScope fonts;
    FcFont* font = GetGameFonts().Get(2);
    ASSERT_NE(font, nullptr);
    const auto width = [&](const FcString& s) {
        float w = 0.0f, h = 0.0f;
        font->MeasureText(FcUnicodeString::FromString(s).GetChars(), w, h);
        return w;
    };
    for (char c : {'W', 'I', '1'}) {
        SCOPED_TRACE(std::string(1, c));
        tsOwned<qcKeyboardWidget> kb;
        u32 typed = 0;
        while (kb->InsertCharacter(c)) {
            ++typed;
            ASSERT_LT(typed, 200u);
        }
        EXPECT_GT(typed, 0u);
        EXPECT_EQ(kb->input_text.GetLength(), typed);
        EXPECT_EQ(kb->cursor, typed);
        EXPECT_LT(width(kb->input_text), 145.0f);
        FcString longer = kb->input_text;
        longer.Append(std::string(1, c).c_str());
        EXPECT_GE(width(longer), 145.0f);
    }
}

TEST(Keyboard, DoneRunsTheActionOnlyWhenFullyFadedIn)
{
    tsScreen screen;
    tsOwned<qcKeyboardWidget> kb;
    tsDoneAction done;
    kb->p_screen = &screen;
    Place(*kb.object, 4, 8);
    // No action yet: refused, nothing called.
    kb->Update(0.0f, 1, 1.0f);
    EXPECT_FALSE(kb->OnAccept(0, nullptr));
    kb->on_done = &done;
    const struct {
        float fade;
        bool answer;
        bool taken;
        int calls;
    } cases[] = {{0.5f, true, false, 0}, {0.999f, true, false, 0}, {1.0f, true, true, 1}, {1.0f, false, false, 2}};
    for (const auto& c : cases) {
        done.answer = c.answer;
        kb->Update(0.016f, c.fade < 1.0f ? 0 : 1, c.fade);
        EXPECT_EQ(kb->OnAccept(0, nullptr), c.taken) << c.fade;
        EXPECT_EQ(done.calls, c.calls) << c.fade;
    }
    EXPECT_EQ(done.last_screen, &screen);
    // An empty text is handed over like any other.
    EXPECT_TRUE(kb->input_text.IsEmpty());
}

TEST(Keyboard, HighlightSolidAfterAMoveThenPulsing)
{
    tsGameFontsScope fonts;  // the content holds the widget's corner texture
    tsOwned<qcKeyboardWidget> kb;
    ASSERT_NE(kb->GetTexture(), nullptr);
    kb->alpha = 0.8f;
    // The pulse runs between 0.4 and 1 of the alpha: at its low point the
    // cursor is still seen.
    const struct {
        float idle;
        float pulse;
        float highlight;
    } cases[] = {{0.0f, 0.25f, 0.8f}, {0.149f, 0.25f, 0.8f}, {0.15f, 0.25f, 0.44f}, {2.0f, 0.25f, 0.44f},
                 {2.0f, 0.0f, 0.32f}, {2.0f, 1.0f, 0.8f}};
    for (const auto& c : cases) {
        tcCaptureScope scope;
        kb->idle_time = c.idle;
        kb->pulse = c.pulse;
        kb->DrawKey(FcString("A"), 10.0f, 20.0f, 40.0f, true);
        ASSERT_EQ(scope.device.draws.size(), 9u);  // cap, then the highlight twice
        EXPECT_FLOAT_EQ(scope.device.draws[0].vertices[0].a, 0.8f);
        for (u32 i = 3; i < 9; ++i) {
            EXPECT_FLOAT_EQ(scope.device.draws[i].vertices[0].a, c.highlight) << c.idle;
        }
    }
    // The pulse: a cycle of 0.75 s from the shared clock.
    qcKeyboardWidget::pulse_clock = 0.0f;
    kb->Update(0.375f, 1, 1.0f);
    EXPECT_NEAR(kb->pulse, 0.0f, 1e-5f);
    kb->Update(0.375f, 1, 1.0f);
    EXPECT_NEAR(kb->pulse, 1.0f, 1e-5f);
}

TEST(EuropeanKeyboard, BeginEditHighlightsDoneAndTheFirstCharacterReplacesThePreset)
{
    tsGameFontsScope fonts;
    tsScreen screen;
    tsDoneAction done;
    tsOwned<qcEuropeanKeyboardWidget> kb;
    kb->p_screen = &screen;
    kb->on_done = &done;
    kb->BeginEdit(FcString("ABCDEF"));
    EXPECT_EQ(kb->selected_key, 39u);
    EXPECT_EQ(kb->cursor, 6u);
    EXPECT_TRUE(kb->replace_on_type);
    kb->Update(0.0f, 1, 1.0f);
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(Text(kb->input_text), "ABCDEF");
    EXPECT_TRUE(kb->replace_on_type);  // done leaves the rule alone

    // K replaces the whole preset.
    Place(*kb.object, 2, 0);
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(Text(kb->input_text), "K");
    EXPECT_EQ(kb->cursor, 1u);
    EXPECT_FALSE(kb->replace_on_type);

    // X instead removes only the last letter; later letters go at the end.
    kb->BeginEdit(FcString("ABCDEF"));
    EXPECT_TRUE(kb->OnButtonX(0, nullptr));
    EXPECT_EQ(Text(kb->input_text), "ABCDE");
    Place(*kb.object, 2, 0);
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(Text(kb->input_text), "ABCDEK");
    // The delete key also ends the rule.
    kb->BeginEdit(FcString("XY"));
    Place(*kb.object, 4, 0);
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    Place(*kb.object, 1, 0);
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(Text(kb->input_text), "XA");
}

TEST(EuropeanKeyboard, GetTextLeavesAGapAtTheCursor)
{
    tsOwned<qcEuropeanKeyboardWidget> kb;
    kb->input_text = "ABC";
    const struct {
        u32 cursor;
        const char* shown;
    } cases[] = {{0, " ABC"}, {1, "A BC"}, {3, "ABC "}};
    for (const auto& c : cases) {
        kb->cursor = c.cursor;
        EXPECT_EQ(Text(kb->GetText()), c.shown) << c.cursor;
    }
    kb->input_text = "";
    kb->cursor = 0;
    EXPECT_EQ(Text(kb->GetText()), " ");
}

TEST(EuropeanKeyboard, AccentsPageSkipsBlanksAndSwitchesPages)
{
    tsGameFontsScope fonts;
    tsOwned<qcEuropeanKeyboardWidget> kb;
    // The accents key shows page 1 with the alphabet key highlighted; the
    // answer is false although the page changed.
    Place(*kb.object, 3, 7);
    EXPECT_EQ(kb->SelectedCode(), qcEuropeanKeyboardWidget::kShowAccents);
    EXPECT_FALSE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(kb->page, 1u);
    EXPECT_EQ(kb->row, 3u);
    EXPECT_EQ(kb->column, 6u);
    EXPECT_EQ(kb->SelectedCode(), qcEuropeanKeyboardWidget::kShowAlphabet);

    const struct {
        u32 row, column;
        int direction;
        u32 end_row, end_column;
        s32 code;
    } cases[] = {
        {2, 4, kDown, 4, 4, ' '},                                  // Ù skips the blank to space
        {1, 9, kDown, 3, 9, qcEuropeanKeyboardWidget::kShowAlphabet},  // Ô to the alphabet key
        {3, 6, kLeft, 3, 6, qcEuropeanKeyboardWidget::kShowAlphabet},  // ten steps round to itself
        {3, 6, kRight, 3, 6, qcEuropeanKeyboardWidget::kShowAlphabet},
        {4, 4, kUp, 2, 4, 0xD9},                                   // space up over the blank to Ù
        {2, 8, kRight, 2, 0, 0xD5},                                // Ý right over the blank to Õ
        {0, 0, kUp, 4, 0, qcEuropeanKeyboardWidget::kDelete},
    };
    for (const auto& c : cases) {
        Place(*kb.object, c.row, c.column);
        EXPECT_TRUE(kb->OnDirection(c.direction, 0, nullptr));
        EXPECT_EQ(kb->row, c.end_row) << c.row << "," << c.column << " dir " << c.direction;
        EXPECT_EQ(kb->column, c.end_column) << c.row << "," << c.column << " dir " << c.direction;
        EXPECT_EQ(kb->SelectedCode(), c.code) << c.row << "," << c.column << " dir " << c.direction;
        EXPECT_NE(kb->SelectedCode(), qcEuropeanKeyboardWidget::kBlank);
    }

    // ß goes in as the byte 0xDF, not raised.
    Place(*kb.object, 2, 3);
    EXPECT_EQ(kb->SelectedCode(), 0xDF);
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    ASSERT_EQ(kb->input_text.GetLength(), 1u);
    EXPECT_EQ(static_cast<u8>(kb->input_text.GetChars()[0]), 0xDFu);

    // The alphabet key returns to page 0 with the accents key highlighted.
    Place(*kb.object, 3, 8);
    EXPECT_FALSE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(kb->page, 0u);
    EXPECT_EQ(kb->SelectedCode(), qcEuropeanKeyboardWidget::kShowAccents);
}

TEST(EuropeanKeyboard, PlacedFromTheScreenWidthInUnsignedArithmetic)
{
    tsMetricsScope metrics;
    const struct {
        u32 screen;
        u32 left;
    } cases[] = {{640, 63}, {720, 103}, {400, 0xFFFFFFFFu - 56}};
    for (const auto& c : cases) {
        qsScreenMetrics::Get().width = c.screen;
        tsOwned<qcEuropeanKeyboardWidget> kb;
        EXPECT_EQ(kb->start[0], c.left) << c.screen;
        EXPECT_EQ(kb->x, static_cast<float>(c.left)) << c.screen;
        EXPECT_EQ(kb->width, 515u);
    }
}

// A whole naming session as the profile screen drives it: each step's
// highlight is read back from what the keyboard draws.
TEST(EuropeanKeyboard, ScriptedSessionTypesAndHighlightsTheKeys)
{
    tsGameFontsScope fonts;
    tsScreen screen;
    tsDoneAction done;
    tsOwned<qcEuropeanKeyboardWidget> kb;
    kb->p_screen = &screen;
    kb->on_done = &done;
    kb->BeginEdit(FcString("PLAYER"));
    kb->Update(0.0f, 1, 1.0f);

    // The left edge of the drawn highlight: white quads 30 high after the
    // frame's nine pieces (the caps are amber).
    const auto highlighted = [&]() {
        tcCaptureScope scope;
        kb->Render(0.016f, 1, 1.0f);
        std::vector<float> lefts;
        for (size_t i = 9; i < scope.device.draws.size(); ++i) {
            const auto& v = scope.device.draws[i].vertices;
            if (v.size() == 4 && v[0].g == 1.0f && v[1].y - v[0].y == 30.0f) {
                lefts.push_back(v[0].x);
            }
        }
        EXPECT_EQ(lefts.size(), 6u);  // three pieces, twice
        return lefts.empty() ? -1.0f : lefts[0];
    };
    const auto keyLeft = [&](u32 column) { return kb->x + 20.0f + 47.0f * static_cast<float>(column); };

    const struct {
        const char* step;
        int direction;  // -1 accept, -2 X
        bool answer;
        u32 row, column;
        const char* text;
    } script[] = {
        {"up to the accents key", kUp, true, 3, 6, "PLAYER"},
        {"up to Q", kUp, true, 2, 6, "PLAYER"},
        {"A types Q over the preset", -1, true, 2, 6, "Q"},
        {"right to R", kRight, true, 2, 7, "Q"},
        {"A types R", -1, true, 2, 7, "QR"},
        {"down to the accents key", kDown, true, 3, 7, "QR"},
        {"down to done", kDown, true, 4, 7, "QR"},
        {"X deletes R", -2, true, 4, 7, "Q"},
        {"left to space", kLeft, true, 4, 5, "Q"},
        {"A types a space", -1, true, 4, 5, "Q "},
        {"right to done", kRight, true, 4, 6, "Q "},
    };
    for (const auto& s : script) {
        SCOPED_TRACE(s.step);
        bool answer = false;
        if (s.direction == -1) {
            answer = kb->OnAccept(0, nullptr);
        } else if (s.direction == -2) {
            answer = kb->OnButtonX(0, nullptr);
        } else {
            answer = kb->OnDirection(s.direction, 0, nullptr);
        }
        EXPECT_EQ(answer, s.answer);
        EXPECT_EQ(kb->row, s.row);
        EXPECT_EQ(kb->column, s.column);
        EXPECT_EQ(Text(kb->input_text), s.text);
        // The wide keys of the bottom row start at columns 0, 3 and 6.
        const u32 firstColumn = s.row == 4 ? (s.column / 3 >= 2 ? 6 : s.column / 3 * 3)
                                : s.row == 3 && s.column >= 6 ? 6 : s.column;
        const float expectedLeft = s.row == 4 ? kb->x + 20.0f + (firstColumn == 0 ? 0.0f : firstColumn == 3 ? 141.0f : 282.0f)
                                              : keyLeft(firstColumn);
        EXPECT_FLOAT_EQ(highlighted(), expectedLeft);
    }
    EXPECT_TRUE(kb->OnAccept(0, nullptr));
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(Text(kb->input_text), "Q ");
}
