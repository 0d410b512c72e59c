// The tape menu: the scrolling window, wrap-around, states, sorting, the
// picture paths, the widow rule and the video of the selected entry.
#include "tests/graphics/PrimitiveCapture.h"
#include "tests/widgets/NavTestSupport.h"

#include "widgets/menus/qcTapeMenuWidget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps the low byte of each character, which is enough for the plain ASCII texts of these tests.
std::string Narrow(const FcUnicodeString& s)
{
    std::string out;
    for (u32 i = 0; i < s.GetLength(); ++i) {
        out += static_cast<char>(s.GetChars()[i]);
    }
    return out;
}

FcUnicodeString Wide(const char* s)
{
    return FcUnicodeString::FromString(FcString(s));
}

// Adds title_0 to title_(n-1), with the loop number as icon. A new entry goes to the front of the
// tape, so of ten entries title_0 ends at index 9 and title_9 at index 0.
void AddEntries(qcTapeMenuWidget& tape, u32 n, u32 state = qsTapeMenuEntry::kPlain)
{
    for (u32 i = 0; i < n; ++i) {
        const std::string title = "title_" + std::to_string(i);
        tape.AddIconEntry(i, nullptr, Wide(title.c_str()), Wide("sub"), Wide("tag"), FcString(), state);
    }
}

} // namespace

TEST(TapeMenu, TenEntriesMoveTheHighlightSevenTimesThenScrollTheTape)
{
    tcNavMetrics metrics;
    qcTapeMenuWidget tape;
    AddEntries(tape, 10);
    const float home = qcTapeMenuWidget::HomeX();
    // The selection stays with the first entry while later ones are put in front of it, so its
    // index grows from 0 to 9.
    ASSERT_EQ(tape.selected, 9u); // the first added
    ASSERT_EQ(tape.cursor, 0u);
    // Each row continues from the state the row before left, so their order matters. The cursor is
    // the place in the window, 0 to 7; once it stands at 7 the tape moves by 66 a press instead.
    // After nine presses the tape has moved 9 - 7 = 2 entries, which is 132.
    const struct {
        u32 press;
        u32 selected;
        u32 cursor;
        float target;
    } steps[] = {
        {1, 8, 1, home},         {2, 7, 2, home},         {3, 6, 3, home},         {4, 5, 4, home},
        {5, 4, 5, home},         {6, 3, 6, home},         {7, 2, 7, home},         {8, 1, 7, home - 66.0f},
        {9, 0, 7, home - 132.0f}, // the newest
        {10, 9, 0, home},        // wraps to the oldest and scrolls back
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(tape.OnDirection(qcTapeMenuWidget::kRight, 0, nullptr)) << s.press;
        EXPECT_EQ(tape.selected, s.selected) << s.press;
        EXPECT_EQ(tape.cursor, s.cursor) << s.press;
        EXPECT_FLOAT_EQ(tape.target_x, s.target) << s.press;
    }
    // Left from the oldest wraps to the newest at window position 7.
    EXPECT_TRUE(tape.OnDirection(qcTapeMenuWidget::kLeft, 0, nullptr));
    EXPECT_EQ(tape.selected, 0u);
    EXPECT_EQ(tape.cursor, 7u);
    EXPECT_FLOAT_EQ(tape.target_x, home - 2.0f * 66.0f);
    // The tape settles on its target.
    for (int i = 0; i < 120; ++i) {
        // Two seconds of frames. Position and speed are then compared with the final values
        // themselves, so the movement has to end on the target and not just come near it.
        tape.Update(1.0f / 60.0f, 1, 1.0f);
    }
    EXPECT_FLOAT_EQ(tape.tape_x, tape.target_x);
    EXPECT_FLOAT_EQ(tape.tape_speed, 0.0f);
}

TEST(TapeMenu, DirectionsAreRefusedWithFewerThanTwoEntriesOrSideways)
{
    tcNavMetrics metrics;
    qcTapeMenuWidget tape;
    EXPECT_FALSE(tape.OnDirection(qcTapeMenuWidget::kRight, 0, nullptr));
    EXPECT_FALSE(tape.OnAccept(0, nullptr));
    AddEntries(tape, 1);
    EXPECT_FALSE(tape.OnDirection(qcTapeMenuWidget::kRight, 0, nullptr));
    // The numbering starts at 0 again, so this entry has the same icon and title as the first. It
    // still counts as a second entry, which the accepted press to the left shows.
    AddEntries(tape, 1);
    // With two entries present, the refusal can only come from the direction.
    EXPECT_FALSE(tape.OnDirection(0, 0, nullptr));
    EXPECT_FALSE(tape.OnDirection(1, 0, nullptr));
    EXPECT_TRUE(tape.OnDirection(qcTapeMenuWidget::kLeft, 0, nullptr));
}

TEST(TapeMenu, StatesDecideTextsAndAccept)
{
    tcNavMetrics metrics;
    tcScreenWithGui host;
    // The action answers false, which lets the table tell its answer from the tape's own: a plain
    // entry without an action is accepted with true, one with this action returns false although
    // the action ran.
    tcCountingAction action(false);
    const struct {
        u32 state;
        bool withAction;
        // Read together with calls: false with 0 calls is a state that refuses, false with 1 call
        // is the action's answer handed on.
        bool accepted;
        int calls;
        const char* text;
    } cases[] = {
        {qsTapeMenuEntry::kHidden, true, false, 0, "gui_hidden"},
        {qsTapeMenuEntry::kLocked, true, false, 0, "b"},
        {qsTapeMenuEntry::kNew, true, false, 0, "b"},
        {qsTapeMenuEntry::kPlain, false, true, 0, "b"},
        {qsTapeMenuEntry::kPlain, true, false, 1, "b"}, // the action's answer
        {qsTapeMenuEntry::kShaded, true, false, 0, "b"},
        {qsTapeMenuEntry::kGold, false, true, 0, "b"},
        {qsTapeMenuEntry::kBronze, true, false, 1, "b"},
    };
    for (const auto& c : cases) {
        qcTapeMenuWidget tape;
        tape.p_screen = &host.screen;
        // One action serves all cases, so its counter starts again for each tape.
        action.calls = 0;
        // The first entry added is the selected one, so the entry under test, added second, is one
        // press to the right.
        tape.AddIconEntry(1, nullptr, Wide("a"), Wide("a_sub"), Wide(""), FcString(), qsTapeMenuEntry::kPlain);
        tape.AddIconEntry(2, c.withAction ? &action : nullptr, Wide("b"), Wide("b_sub"), Wide(""), FcString(),
                          c.state);
        ASSERT_TRUE(tape.OnDirection(qcTapeMenuWidget::kRight, 0, nullptr)) << c.state;
        EXPECT_EQ(Narrow(tape.text), c.text) << c.state;
        EXPECT_EQ(tape.OnAccept(0, nullptr), c.accepted) << c.state;
        EXPECT_EQ(action.calls, c.calls) << c.state;
        if (c.calls != 0) {
            // The action receives the screen the tape belongs to.
            EXPECT_EQ(action.last_screen, &host.screen);
        }
        if (c.state == qsTapeMenuEntry::kHidden) {
            EXPECT_EQ(Narrow(tape.sub_text), "gui_hidden_sub");
            // Every frame, whatever a screen wrote.
            tape.SetText(FcString("other"));
            // Update writes the hidden text again over what SetText put there, so a hidden entry
            // cannot be given away through the tape's text.
            tape.Update(0.016f, 1, 1.0f);
            EXPECT_EQ(Narrow(tape.text), "gui_hidden");
        }
    }
}

TEST(TapeMenu, SortModesOrderTheTapeFromLeftToRight)
{
    tcNavMetrics metrics;
    // Before sorting, the tape holds the newest entry first: b, a, c added in turn stand as c, a,
    // b. Mode 0 orders by title, mode 1 puts the entry of state 7 ahead of those of state 3, and
    // mode 2 brings back the order of adding.
    const struct {
        u32 mode;
        std::vector<std::pair<const char*, u32>> added; // title, state
        std::vector<const char*> shown;                 // left to right
    } cases[] = {
        {0, {{"b", 3}, {"a", 3}, {"c", 3}}, {"a", "b", "c"}},
        {1, {{"p", 3}, {"q", 7}, {"r", 3}}, {"q", "p", "r"}},
        {2, {{"b", 3}, {"a", 3}, {"c", 3}}, {"b", "a", "c"}},
    };
    for (const auto& c : cases) {
        qcTapeMenuWidget tape;
        u32 icon = 1;
        for (const auto& [title, state] : c.added) {
            tape.AddIconEntry(icon++, nullptr, Wide(title), Wide(""), Wide(""), FcString(), state);
        }
        // Sort keeps the selected index and not the selected entry: in mode 0 index 1 is a before
        // the sort and b after it.
        tape.selected = 1;
        tape.Sort(c.mode);
        EXPECT_EQ(tape.selected, 1u);
        ASSERT_EQ(tape.GetCount(), c.shown.size());
        for (u32 i = 0; i < tape.GetCount(); ++i) {
            EXPECT_EQ(Narrow(tape.entries[i].title), c.shown[i]) << c.mode << " at " << i;
        }
    }
}

TEST(TapeMenu, PicturePathsKeepForwardSlashesInLowerCase)
{
    tcNavMetrics metrics;
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"A\\B.FAB", "a/b.fab"},
        {"Graphics\\GUI\\Track_01.FAB", "graphics/gui/track_01.fab"},
        {"already/fine-1.fab", "already/fine-1.fab"},
        {"", ""},
    };
    for (const auto& c : cases) {
        qcTapeMenuWidget tape;
        // A named string, so that the test can look at it again after the tape has made its own
        // changed form of the path.
        const FcString given(c.given);
        tape.AddPictureEntry(given, nullptr, Wide("t"), Wide(""), Wide(""), FcString(), 3);
        EXPECT_STREQ(tape.entries[0].picture.GetChars(), c.kept);
        EXPECT_EQ(tape.entries[0].kind, qsTapeMenuEntry::kPicture);
        // A picture entry is found by its path; its icon number stays 0.
        EXPECT_EQ(tape.entries[0].icon, 0u);
        EXPECT_STREQ(given.GetChars(), c.given); // the caller's string is untouched
    }
}

TEST(TapeMenu, ScrollToMovesOnePressAtATimeAndSetsTheTexts)
{
    tcNavMetrics metrics;
    qcTapeMenuWidget tape;
    AddEntries(tape, 10);
    // The number counts from the oldest entry, while selected counts from the newest: with ten
    // entries, 8 leads to index 9 - 8 = 1. Cursor and target are those of eight presses to the
    // right from the start.
    tape.ScrollTo(8);
    EXPECT_EQ(tape.selected, 1u);
    EXPECT_EQ(tape.cursor, 7u);
    EXPECT_FLOAT_EQ(tape.target_x, qcTapeMenuWidget::HomeX() - 66.0f);
    EXPECT_EQ(Narrow(tape.text), "title_8");
    EXPECT_EQ(Narrow(tape.sub_text), "sub");
    tape.ScrollTo(10); // beyond the entries: nothing
    EXPECT_EQ(tape.selected, 1u);
    // Going back to the oldest entry works from a scrolled tape as well.
    tape.ScrollTo(0);
    EXPECT_EQ(tape.selected, 9u);
}

TEST(TapeMenu, ASelectedEntrysVideoIsQueuedWithFlush)
{
    tcNavMetrics metrics;
    tcScreenWithGui host;
    qcTapeMenuWidget tape;
    tape.p_screen = &host.screen;
    tape.AddIconEntry(1, nullptr, Wide("a"), Wide(""), Wide(""), FcString("intro"), 3);
    tape.AddIconEntry(2, nullptr, Wide("b"), Wide(""), Wide(""), FcString("demo"), 3);
    // The press selects b, the second entry added, so its video is the one waiting in the queue.
    ASSERT_TRUE(tape.OnDirection(qcTapeMenuWidget::kRight, 0, nullptr));
    ASSERT_EQ(host.queue.count, 1u);
    EXPECT_STREQ(host.queue.Oldest().name.GetChars(), "demo");
    EXPECT_EQ(host.queue.Oldest().open_flag, 1);
    EXPECT_EQ(host.queue.Oldest().interruptible, 1);
    // Flush: the next selection replaces the pending one.
    ASSERT_TRUE(tape.OnDirection(qcTapeMenuWidget::kRight, 0, nullptr));
    ASSERT_EQ(host.queue.count, 1u);
    EXPECT_STREQ(host.queue.Oldest().name.GetChars(), "intro");
    // While fading in, only an idle queue takes the video again.
    tape.Update(0.016f, 0, 0.5f);
    EXPECT_EQ(host.queue.count, 1u);
    // Setting the count by hand stands in for a queue that has played everything; the next frame
    // then asks for the video again.
    host.queue.count = 0;
    tape.Update(0.016f, 0, 0.5f);
    EXPECT_EQ(host.queue.count, 1u);
    // A tape without a screen, or a screen without a GUI, queues nothing.
    tcNavScreen alone;
    tape.p_screen = &alone;
    // The selection moves and the press is accepted even though there is nowhere to send the
    // video.
    EXPECT_TRUE(tape.OnDirection(qcTapeMenuWidget::kRight, 0, nullptr));
    tape.p_screen = nullptr;
    EXPECT_TRUE(tape.OnDirection(qcTapeMenuWidget::kRight, 0, nullptr));
}

TEST(TapeMenu, WidowRuleMovesTheEndOfTheFirstLineDown)
{
    // The first line keeps the space at its end. Moved words take that space with them, so "three
    // four " in front of "five" needs no separator, and what stays above still ends in a space.
    const struct {
        const char* first;
        const char* second;
        const char* first_after;
        const char* second_after;
    } cases[] = {
        // A single word below: the last two words move down.
        {"one two three four ", "five", "one two ", "three four five"},
        // The last word has more than 15 characters: only it moves.
        {"one two extraordinarilylong ", "five", "one two ", "extraordinarilylong five"},
        // Two words below: nothing moves.
        {"one two three four ", "five six", "one two three four ", "five six"},
        // Too few spaces: the whole line moves down.
        {"three four ", "five", "", "three four five"},
    };
    for (const auto& c : cases) {
        FcUnicodeString first = Wide(c.first);
        FcUnicodeString second = Wide(c.second);
        // Both strings are changed in place. In the first case the cut falls behind "two ", two
        // words from the end; in the second the last word has 19 characters and moves alone.
        qcTapeMenuWidget::BalanceLines(first, second);
        EXPECT_EQ(Narrow(first), c.first_after) << c.first;
        EXPECT_EQ(Narrow(second), c.second_after) << c.first;
    }
}

TEST(TapeMenu, ATooWideDescriptionSwitchesToTwoLinesForGood)
{
    tcNavMetrics metrics;
    tcNavFonts fonts;
    ASSERT_NE(fonts.Font(), nullptr);
    qcTapeMenuWidget tape;
    tape.AddIconEntry(1, nullptr, Wide("a"), Wide("short"), Wide(""), FcString(), 3);
    EXPECT_TRUE(tape.single_line);
    std::string wide;
    // Forty times five characters give a description of 200, far beyond one line.
    for (int i = 0; i < 40; ++i) {
        wide += "word ";
    }
    tape.AddIconEntry(2, nullptr, Wide("b"), Wide(wide.c_str()), Wide(""), FcString(), 3);
    EXPECT_FALSE(tape.single_line);
    // Clear resets the entries and the selection but leaves single_line false, and the short
    // description added next does not set it again.
    tape.Clear();
    EXPECT_EQ(tape.GetCount(), 0u);
    EXPECT_EQ(tape.selected, 0u);
    EXPECT_FALSE(tape.single_line);
    tape.AddIconEntry(1, nullptr, Wide("a"), Wide("short"), Wide(""), FcString(), 3);
    EXPECT_FALSE(tape.single_line);
}

TEST(TapeMenu, TheTypedNameShowsTheCaretInPlaceOfOneLetter)
{
    tcNavMetrics metrics;
    tcNavFonts fonts;
    FcFont* font = fonts.Font();
    ASSERT_NE(font, nullptr);
    // Glyphs queued for the title: the letters before the caret, the caret,
    // the letters after the one it covers. A caret past the end stays at it.
    const struct {
        // The caret covers the letter at its index: at 2 the glyphs are A, B, caret, D, which is
        // four. At 4 there is no letter to cover, so the caret comes after all four and makes
        // five; 99 is held to 4.
        u32 caret;
        u32 glyphs;
    } cases[] = {{2, 4}, {0, 4}, {4, 5}, {99, 5}};
    for (const auto& c : cases) {
        qcTapeMenuWidget tape;
        tape.SetText(FcString("ABCD"));
        tape.editing = true;
        tape.caret = c.caret;
        // Glyphs left from elsewhere would be counted with the title, so the queue is emptied
        // first.
        font->Flush();
        // Fonts 2 and 3 are one font here; without entries no hint or
        // description is drawn, so the queue holds the title alone.
        tape.Render(0.016f, 1, 1.0f);
        EXPECT_EQ(font->GetQueuedCount(), c.glyphs) << c.caret;
        font->Flush();
    }
}

TEST(TapeMenu, TheAcceptHintShowsOnlyForNewAndPlainEntries)
{
    tcNavMetrics metrics;
    tcNavFonts fonts;
    FcFont* font = fonts.Font();
    ASSERT_NE(font, nullptr);
    tcPrimitiveCapture device;
    SetApplicationGraphicsDevice(&device);
    // Vertices the fonts draw for one frame of a tape whose selected entry
    // has the state, with or without the hint forced on.
    auto textVertices = [&](u32 state, bool always) {
        qcTapeMenuWidget tape;
        tape.AddIconEntry(1, nullptr, Wide("T"), Wide("D"), Wide(""), FcString(), state);
        tape.hint_accept = "SELECT";
        tape.always_accept_hint = always;
        // The order matters: flushing first sends leftover glyphs to the device, and clearing then
        // throws them away before the frame under test.
        font->Flush();
        device.draws.clear();
        tape.Render(0.016f, 1, 1.0f);
        // Text waits in the font's queue during Render and reaches the device with this flush, so
        // counting has to come after it.
        font->Flush();
        size_t n = 0;
        for (const auto& d : device.draws) {
            // Draws with another image are the tape's own pictures and would blur the count of
            // text vertices.
            if (d.image == static_cast<FiTextureImage*>(font->p_texture.Get())) {
                n += d.vertices.size();
            }
        }
        return n;
    };
    // Both reference counts come from a state that shows no hint unasked, so they differ by the
    // hint alone.
    const size_t without = textVertices(qsTapeMenuEntry::kLocked, false);
    const size_t with = textVertices(qsTapeMenuEntry::kLocked, true);
    // If the forced hint added no vertices, the comparisons below would pass without showing
    // anything.
    ASSERT_GT(with, without);
    const struct {
        u32 state;
        bool hint;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}, {7, false}};
    for (const auto& c : cases) {
        if (c.state == qsTapeMenuEntry::kHidden) {
            continue; // its title and description are the hidden texts
        }
        EXPECT_EQ(textVertices(c.state, false), c.hint ? with : without) << c.state;
    }
    // The device is a local object, so the global pointer to it is cleared before the test ends.
    SetApplicationGraphicsDevice(nullptr);
}
