// The message box's sizes for notices, questions and progress boxes, its
// answers, and the status bar's two quads.
#include "tests/graphics/PrimitiveCapture.h"

#include "graphics/twod/FcFont.h"
#include "gui/GuiDrawing.h"
#include "gui/qcMessageWidget.h"
#include "gui/qcStatusBarWidget.h"
#include "gui/qsGameFonts.h"
#include "sim/controls/qcYoke.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fonts 2 and 3 as a font of 10-pixel characters 20 high, so that a label's
// width is ten times its length; the table's fonts come back afterwards.
class tcFixedFontScope {
public:
    // The font has a single glyph, and all 256 codes point to it, so spaces measure 10 pixels like
    // letters. The game's fonts are saved before slots 2 and 3 are overwritten; saving later would
    // put the test font back at the end.
    tcFixedFontScope()
    {
        font = FcFont::Create();
        font->height = 20.0f;
        fsGlyph glyph;
        glyph.advance = 10.0f;
        glyph.width = 10.0f;
        font->glyphs.Add(glyph);
        for (u32 code = 0; code < 256; ++code) {
            font->glyph_table.Add(0);
        }
        qsGameFonts& fonts = GetGameFonts();
        for (u32 i = 0; i < qsGameFonts::kCount; ++i) {
            m_saved[i] = fonts.fonts[i];
        }
        fonts.fonts[2] = font;
        fonts.fonts[3] = font;
    }
    // Puts every slot back, also when an ASSERT leaves the test early. The tests declare the scope
    // ahead of their boxes, so the boxes are destroyed while the fixed font is still in place.
    ~tcFixedFontScope()
    {
        qsGameFonts& fonts = GetGameFonts();
        for (u32 i = 0; i < qsGameFonts::kCount; ++i) {
            fonts.fonts[i] = m_saved[i];
        }
    }
    // A copy would restore the saved fonts a second time, perhaps over those of a later scope.
    tcFixedFontScope(const tcFixedFontScope&) = delete;
    tcFixedFontScope& operator=(const tcFixedFontScope&) = delete;

    // The tests measure wrapped lines with the same font that the box finds in the table.
    FcFont* font = nullptr;

private:
    FcResourcePtr m_saved[qsGameFonts::kCount];
};

// Under the fixed font the result is 10 x n pixels wide: Chars(45) measures 450.
FcString Chars(u32 n)
{
    return FcString(std::string(n, 'w').c_str());
}

// Ten words of four letters: 49 characters, 490 pixels in one line.
const FcString kBody("abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd");

// A press needs both fields: pressed alone is a button held since an earlier frame, which
// PollAnswer does not count.
void Press(FsInputControlState& control)
{
    control.changed = 1;
    control.pressed = 1;
}

// Destroys the box at the end of each case, including when an ASSERT returns from the middle of
// the loop.
struct sBox {
    qcMessageWidget* box = qcMessageWidget::Create();
    ~sBox() { box->Destroy(); }
};

} // namespace

TEST(MessageWidget, NoticeAndQuestionSizes)
{
    tcFixedFontScope fonts;
    // The width is the largest of 390, the title plus 40 and the button labels together plus 40:
    // 200 + 180 + 40 = 420 for the question, 450 + 40 = 490 for the wide title. The narrow flag
    // keeps that width but wraps the body 30 pixels earlier, so 420 gives lines of at most 390. A
    // picture adds nothing to the width.
    const struct {
        const char* name;
        bool question;
        u32 title;  // characters
        u32 first;
        u32 second;
        bool narrow;
        u32 picture;
        u32 width;
        u32 lineWidth;  // the widest a wrapped line may be
    } cases[] = {
        {"notice, narrow labels", false, 10, 5, 0, false, 0, 390, 390},
        {"notice, narrow flag wraps at 360", false, 10, 5, 0, true, 0, 390, 360},
        {"notice, wide button label", false, 10, 40, 0, false, 0, 440, 440},
        {"notice, wide title", false, 45, 5, 0, false, 1, 490, 490},
        {"question, labels 200 + 180", true, 10, 20, 18, false, 0, 420, 420},
        {"question, labels 200 + 180, narrow", true, 10, 20, 18, true, 0, 420, 390},
        {"question, narrow labels", true, 10, 10, 10, false, 0, 390, 390},
        {"question, title wider than labels", true, 50, 20, 18, false, 2, 540, 540},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sBox b;
        if (c.question) {
            b.box->ShowQuestion(Chars(c.title), kBody, Chars(c.first), Chars(c.second), c.picture, 0, 0, c.narrow);
            EXPECT_EQ(b.box->kind, qcMessageWidget::kQuestion);
        } else {
            b.box->ShowNotice(Chars(c.title), kBody, Chars(c.first), c.picture, 0, 0, c.narrow);
            EXPECT_EQ(b.box->kind, qcMessageWidget::kNotice);
        }
        EXPECT_EQ(b.box->width, c.width);
        ASSERT_GT(b.box->lines.count, 0u);
        u32 widest = 0;
        for (const FcString& line : b.box->lines) {
            widest = std::max<u32>(widest, static_cast<u32>(fonts.font->MeasureTextNarrow(line.GetChars())));
        }
        EXPECT_LE(widest, c.lineWidth);
        // Lines are broken only when the next word would not fit.
        if (b.box->lines.count > 1) {
            // One more word costs 50 pixels, a space and four letters. At a limit of 360 seven
            // words take 340 and an eighth would make 390. A line exactly as wide as the limit
            // still fits: at 390 eight words fill it, and stopping at seven would fail here.
            EXPECT_GT(widest + 50, c.lineWidth);
        }
        const u32 picture = c.picture != 0 ? 150 : 0;
        // One line of 20 more than the body has, then 32, and 150 for a picture. The body in two
        // lines without a picture gives 3 x 20 + 32 = 92.
        EXPECT_EQ(b.box->height, (b.box->lines.count + 1) * 20 + 32 + picture);
    }
}

TEST(MessageWidget, ProgressBoxHeightAndBar)
{
    tcFixedFontScope fonts;
    // Unlike a notice, a progress box adds no extra line to the text's own. An empty text still
    // takes one line of 20, and the bar raises the fixed part from 32 to 62, by its own height of
    // 30.
    const struct {
        const char* name;
        const char* text;
        bool bar;
        u32 picture;
        u32 height;
    } cases[] = {
        {"one line and a bar", "saving", true, 0, 20 + 62},
        {"no text and a bar", "", true, 0, 20 + 62},
        {"one line, no bar", "saving", false, 0, 20 + 32},
        {"one line, a bar and an icon", "saving", true, 1, 20 + 62 + 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sBox b;
        b.box->ShowProgress(FcString("title"), FcString(c.text), c.bar, c.picture, 0, 0);
        EXPECT_EQ(b.box->kind, qcMessageWidget::kProgress);
        EXPECT_EQ(b.box->width, 390u);
        EXPECT_EQ(b.box->height, c.height);
        ASSERT_EQ(b.box->bar != nullptr, c.bar);
        if (c.bar) {
            const qcStatusBarWidget& bar = *b.box->bar;
            EXPECT_EQ(bar.progress, 0.0f);
            // The bar's x is its middle, as the quads in the last test show: a bar at 320 runs
            // from 170 to 470.
            EXPECT_EQ(bar.x, 320.0f);
            EXPECT_EQ(bar.y, 280.0f);
            EXPECT_EQ(bar.width, 320u);
            EXPECT_EQ(bar.height, 30u);
            EXPECT_EQ(bar.start[0], 320u);
            EXPECT_EQ(bar.end[1], 280u);
        }
    }
}

TEST(MessageWidget, ProgressBoxAnswersOnlyWhenFullAndThreeSecondsOld)
{
    // An answer of 2 means not yet, 0 means done. With a bar the box needs both a full bar and
    // three seconds, and 0.99 keeps it waiting even after 30. Without a bar age alone decides, and
    // exactly three seconds is not enough there, while it is with a full bar.
    const struct {
        const char* name;
        bool bar;
        float fill_at_1s;  // progress written after one second
        float seconds;
        int answer;
    } cases[] = {
        {"full at 1 s, asked at 2.5 s", true, 1.0f, 2.5f, 2},
        {"full at 1 s, asked at 3 s", true, 1.0f, 3.0f, 0},
        {"stops at 0.99", true, 0.99f, 30.0f, 2},
        {"no bar, at 3 s", false, 0.0f, 3.0f, 2},
        {"no bar, past 3 s", false, 0.0f, 3.25f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sBox b;
        b.box->ShowProgress(FcString("saving"), FcString(""), c.bar, 0, 0, 0);
        qcYoke pressed;
        Press(pressed.menu_a);
        Press(pressed.menu_b);
        // Buttons never answer a progress box.
        EXPECT_EQ(b.box->PollAnswer(pressed), 2);
        // The first second passes with the bar still empty; progress is then written by hand, as
        // Update is not what fills it here.
        b.box->Update(1.0f, 1, 1.0f);
        if (b.box->bar != nullptr) {
            b.box->bar->progress = c.fill_at_1s;
        }
        const float rest = c.seconds - 1.0f;
        // Quarter seconds add up exactly in a float, so the age lands right on the limit: asked at
        // 3 s, rest is 2 and the loop makes eight steps.
        for (float t = 0.0f; t + 0.25f <= rest; t += 0.25f) {
            b.box->Update(0.25f, 1, 1.0f);
        }
        // A fresh yoke with no button pressed, so the answer can come from the box's age and bar
        // alone.
        EXPECT_EQ(b.box->PollAnswer(qcYoke()), c.answer);
    }
}

TEST(MessageWidget, ButtonAnswers)
{
    // Answers are 0 for accept, 1 for refuse and 2 for none yet. A notice can only be accepted, so
    // B and BACK leave it open. When A and B arrive together on a question, the refusal wins.
    const struct {
        const char* name;
        bool question;
        bool a, start, b, back;
        int answer;
    } cases[] = {
        {"notice, nothing", false, false, false, false, false, 2},
        {"notice, A", false, true, false, false, false, 0},
        {"notice, START", false, false, true, false, false, 0},
        {"notice ignores B", false, false, false, true, false, 2},
        {"notice ignores BACK", false, false, false, false, true, 2},
        {"question, A", true, true, false, false, false, 0},
        {"question, B", true, false, false, true, false, 1},
        {"question, BACK", true, false, false, false, true, 1},
        {"question, A and B at once", true, true, false, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sBox b;
        if (c.question) {
            b.box->ShowQuestion(FcString("t"), FcString("x"), FcString("yes"), FcString("no"), 0, 0, 0, false);
        } else {
            b.box->ShowNotice(FcString("t"), FcString("x"), FcString("ok"), 0, 0, 0, false);
        }
        qcYoke yoke;
        if (c.a) Press(yoke.menu_a);
        if (c.start) Press(yoke.menu_start);
        if (c.b) Press(yoke.menu_b);
        if (c.back) Press(yoke.menu_back);
        EXPECT_EQ(b.box->PollAnswer(yoke), c.answer);
        // A held button (no change this frame) is no press.
        yoke.menu_a.changed = yoke.menu_start.changed = yoke.menu_b.changed = yoke.menu_back.changed = 0;
        // The pressed fields are still set and the box has just been polled with them, so this
        // also shows that an earlier answer is not remembered.
        EXPECT_EQ(b.box->PollAnswer(yoke), 2);
    }
}

TEST(MessageWidget, ACopyHasItsOwnBar)
{
    sBox b;
    b.box->ShowProgress(FcString("saving"), FcString("one"), true, 0, 0, 0);
    b.box->bar->progress = 0.25f;
    auto* copy = static_cast<qcMessageWidget*>(b.box->Clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->bar, nullptr);
    // Two boxes with one bar would both destroy it, and the original is still used after the copy
    // is gone.
    EXPECT_NE(copy->bar, b.box->bar);
    EXPECT_EQ(copy->bar->progress, 0.25f);
    copy->Destroy();
    // A second ShowProgress replaces the bar (the sanitizer sees a leak).
    b.box->ShowProgress(FcString("saving"), FcString("two"), true, 0, 0, 0);
    // The new bar starts empty instead of taking over the 0.25 of the one it replaced.
    EXPECT_EQ(b.box->bar->progress, 0.0f);
}

TEST(StatusBarWidget, TrackAndFillQuads)
{
    // The fill's right edge is 20 + 300 x progress, so 0.5 gives 170. Fade scales both alphas, 0.2
    // for the track and 0.8 for the fill. Both quads are drawn even at progress 0, where the fill
    // has no width, and at fade 0, where neither shows.
    const struct {
        float progress;
        float fade;
        float fill_right;
        float track_alpha;
        float fill_alpha;
    } cases[] = {
        {0.5f, 1.0f, 170.0f, 0.2f, 0.8f},
        {0.5f, 0.5f, 170.0f, 0.1f, 0.4f},
        {0.0f, 1.0f, 20.0f, 0.2f, 0.8f},
        {1.0f, 1.0f, 320.0f, 0.2f, 0.8f},
        {1.0f, 0.0f, 320.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "progress " << c.progress << " fade " << c.fade);
        // A new capture for each case, so that draws 0 and 1 belong to this bar.
        tcCaptureScope scope;
        qcStatusBarWidget* bar = qcStatusBarWidget::Create();
        EXPECT_EQ(bar->panel_colour.r, 1.0f);
        // The quads are placed around this point: 170 - 150 = 20 on the left, 100 - 20 = 80 at the
        // top, and the height of 30 ends them at 110.
        bar->x = 170.0f;
        bar->y = 100.0f;
        bar->width = 500;  // the bar keeps 300 whatever the width
        bar->height = 30;
        bar->progress = c.progress;
        bar->Render(0.0f, 1, c.fade);
        // The track comes first and the fill second, so the fill lies over it.
        ASSERT_EQ(scope.device.draws.size(), 2u);
        const auto& track = scope.device.draws[0].vertices;
        const auto& fill = scope.device.draws[1].vertices;
        ASSERT_EQ(track.size(), 4u);
        ASSERT_EQ(fill.size(), 4u);
        // Corners: left-top, left-bottom, right-top, right-bottom.
        EXPECT_FLOAT_EQ(track[0].x, 20.0f);
        EXPECT_FLOAT_EQ(track[0].y, 80.0f);
        EXPECT_FLOAT_EQ(track[1].y, 110.0f);
        EXPECT_FLOAT_EQ(track[3].x, 320.0f);
        EXPECT_FLOAT_EQ(fill[0].x, 20.0f);
        EXPECT_FLOAT_EQ(fill[3].x, c.fill_right);
        EXPECT_FLOAT_EQ(track[0].a, c.track_alpha);
        EXPECT_FLOAT_EQ(fill[0].a, c.fill_alpha);
        EXPECT_FLOAT_EQ(fill[0].r, 1.0f);
        bar->Destroy();
    }
}
