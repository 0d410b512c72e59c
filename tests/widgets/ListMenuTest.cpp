// List menus: wrap-around over enabled rows, an all-disabled list, accept,
// the row slide and the account chooser's sideways moves.
#include "tests/widgets/NavTestSupport.h"

#include "widgets/menus/qcListMenuWidget.h"
#include "widgets/menus/qcLogonListMenuWidget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Appends one row for each flag, labelled row_0, row_1 and so on, where true means disabled. The
// rows share the one action pointer, so a test that counts calls sees the sum over all of them.
// With the default the rows have no action.
void Fill(qcBasicListMenuWidget& list, const std::vector<bool>& disabled, qiMenuAction* action = nullptr)
{
    for (u32 i = 0; i < disabled.size(); ++i) {
        const std::string label = "row_" + std::to_string(i);
        list.AddRow(FcString(label.c_str()), action, disabled[i]);
    }
}

} // namespace

TEST(ListMenu, UpAndDownWrapAndSkipDisabledRows)
{
    // Row 2 going down meets the disabled row 3 and wraps to 0; row 0 going up passes 3 and stops
    // at 2. With nothing enabled the search comes back empty and the selection stays at 1.
    const struct {
        std::vector<bool> disabled;
        u32 from;
        int direction;
        u32 selected;
    } cases[] = {
        {{false, true, false, true}, 2, qcBasicListMenuWidget::kDown, 0},
        {{false, true, false, true}, 0, qcBasicListMenuWidget::kUp, 2},
        {{false, true, false, false}, 0, qcBasicListMenuWidget::kDown, 2},
        {{true, true, true}, 1, qcBasicListMenuWidget::kDown, 1},
        {{true, true, true}, 1, qcBasicListMenuWidget::kUp, 1},
        {{false}, 0, qcBasicListMenuWidget::kDown, 0},
    };
    for (const auto& c : cases) {
        qcListMenuWidget list;
        Fill(list, c.disabled);
        list.selected = c.from;
        // The answer is true even where the selection cannot move, so it tells that the direction
        // was handled, not that a row changed.
        EXPECT_TRUE(list.OnDirection(c.direction, 0, nullptr));
        EXPECT_EQ(list.selected, c.selected) << c.from << " dir " << c.direction;
    }
    qcListMenuWidget empty;
    EXPECT_TRUE(empty.OnDirection(qcBasicListMenuWidget::kDown, 0, nullptr));
    // The plain list leaves 2 and 3 unanswered; the account chooser below takes both.
    EXPECT_FALSE(empty.OnDirection(2, 0, nullptr));
    EXPECT_FALSE(empty.OnDirection(3, 0, nullptr));
}

TEST(ListMenu, AcceptRunsOnlyAnEnabledRowsActionAndBackSelectsTheFirst)
{
    tcNavScreen screen;
    tcCountingAction action(true);
    qcListMenuWidget list;
    list.p_screen = &screen;
    // Asked before the rows exist: selected is no valid index yet, and accept must answer false
    // without reading a row.
    EXPECT_FALSE(list.OnAccept(0, nullptr));
    Fill(list, {false, true}, &action);
    // Enabled but without an action, so row 2 is refused for another reason than the disabled row
    // 1.
    list.AddRow(FcString("no_action"), nullptr, false);
    const struct {
        u32 selected;
        bool answer;
        int calls;
    } cases[] = {{0, true, 1}, {1, false, 0}, {2, false, 0}};
    for (const auto& c : cases) {
        // Rows 0 and 1 share the counter, so it starts again from zero for each case.
        action.calls = 0;
        list.selected = c.selected;
        EXPECT_EQ(list.OnAccept(0, nullptr), c.answer) << c.selected;
        EXPECT_EQ(action.calls, c.calls) << c.selected;
    }
    EXPECT_EQ(action.last_screen, &screen);
    list.selected = 2;
    EXPECT_TRUE(list.OnBack(0, nullptr));
    EXPECT_EQ(list.selected, 0u);
}

TEST(ListMenu, RowsSlideInAndTheSelectedStandsFurtherLeft)
{
    qcListMenuWidget list;
    // Set before Fill, because AddRow places each row from these values as it appends.
    list.start[0] = 400;
    list.end[0] = 100;
    Fill(list, {false, false, false});
    // Counted after the append.
    EXPECT_FLOAT_EQ(list.rows[0].row_x, 430.0f);
    // The count already includes the new row: the second one starts at 400 + 30 x 2 = 460.
    EXPECT_FLOAT_EQ(list.rows[1].row_x, 460.0f);
    list.selected = 1;
    list.Update(0.016f, 0, 0.4f);
    EXPECT_FLOAT_EQ(list.rows[0].row_x, 430.0f); // untouched at 0.4
    list.Update(0.016f, 1, 1.0f);
    EXPECT_FLOAT_EQ(list.rows[0].row_x, 100.0f);
    // The selected row rests 10 pixels left of the others, at 100 - 10.
    EXPECT_FLOAT_EQ(list.rows[1].row_x, 90.0f);
    EXPECT_FLOAT_EQ(list.rows[2].row_x, 100.0f);
    list.Update(0.016f, 0, 0.5f);
    // Row i at (400 + 30 i) x 0.5 + 100 x 0.5, never past start + 30 i.
    EXPECT_FLOAT_EQ(list.rows[0].row_x, 250.0f);
    // The 10 pixels come off after the blend: 430 x 0.5 + 100 x 0.5 = 265, then 255.
    EXPECT_FLOAT_EQ(list.rows[1].row_x, 265.0f - 10.0f);
    EXPECT_FLOAT_EQ(list.rows[2].row_x, 280.0f);
}

TEST(ListMenu, SelectingByLabelAndTheFirstEnabledRow)
{
    qcListMenuWidget list;
    list.AddRow(FcString("same"), nullptr, true);
    list.AddRow(FcString("other"), nullptr, false);
    list.AddRow(FcString("same"), nullptr, false);
    // Starts on the later of the two equal labels, so ending at 0 shows that the first match wins,
    // even though that row is disabled.
    list.selected = 2;
    EXPECT_TRUE(list.SelectRowByLabel(FcString("same")));
    EXPECT_EQ(list.selected, 0u);
    EXPECT_FALSE(list.SelectRowByLabel(FcString("none")));
    EXPECT_EQ(list.selected, 0u);
    EXPECT_TRUE(list.SelectFirstEnabledRow());
    EXPECT_EQ(list.selected, 1u);
    qcListMenuWidget allOff;
    Fill(allOff, {true, true});
    // Starts away from 0, so that a failed search which reset the selection would show.
    allOff.selected = 1;
    EXPECT_FALSE(allOff.SelectFirstEnabledRow());
    EXPECT_EQ(allOff.selected, 1u);
}

TEST(ListMenu, TheAccountChooserMovesSidewaysToo)
{
    qcLogonListMenuWidget list;
    list.x = 320.0f;
    Fill(list, {false, true, false});
    // No step of 30 per row here: the third row stands at the list's own x.
    EXPECT_FLOAT_EQ(list.rows[2].row_x, 320.0f);
    const struct {
        int direction;
        bool answer;
        u32 selected;
    } cases[] = {{3, true, 2}, {1, true, 0}, {2, true, 2}, {0, true, 0}, {4, false, 0}};
    // One list runs through the cases in order, each starting where the last one ended. With row 1
    // disabled, a step either way from 0 or 2 lands on the other, and the unknown direction 4
    // leaves it at 0.
    for (const auto& c : cases) {
        EXPECT_EQ(list.OnDirection(c.direction, 0, nullptr), c.answer) << c.direction;
        EXPECT_EQ(list.selected, c.selected) << c.direction;
    }
    list.selected = 2;
    EXPECT_TRUE(list.OnBack(0, nullptr));
    EXPECT_EQ(list.selected, 2u); // back does not move it
}
