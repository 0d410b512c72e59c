// The navigation widgets drawn headless from the generated content and
// compared with the kept pictures (tests/widgets/reference, within one step
// per channel; QV_UPDATE_GOLDEN=1 rewrites them): a ten-entry tape driven
// by a pad script, a split-screen select screen of four players, and an
// in-race pause menu.
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/widgets/NavTestSupport.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcOverlayMenu.h"
#include "platform/graphics/PngImage.h"
#include "services/resource/FcResourceClass.h"
#include "widgets/bars/qcFooterWidget.h"
#include "widgets/menus/qcPlayerMenuWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "tests/widgets/WidgetPictureSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

class NavPictures : public GuiPicturesTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the clock is fixed after it and before a test can
        // draw.
        GuiPicturesTest::SetUp();
        m_clock.Set(250); // the arrows' and cursor's bob at a fixed moment
    }

    // The device open and the GUI's pictures loaded, their animation at a
    // fixed moment; false with a failure.
    bool Open()
    {
        if (!OpenWithMedia()) {
            return false;
        }
        // Picture 21 stands for the whole load. If it is absent the test is marked as failed but
        // goes on, since Open still returns true.
        EXPECT_NE(m_media->GetTexture(21), nullptr);
        m_media->time = 1.25f;
        m_media->slow_phase = 0.3f;
        m_media->fast_phase = 0.6f;
        return true;
    }

    // A member and not a local of SetUp, so that it lasts through the test body and its frames.
    tcClockScope m_clock;
};

FcUnicodeString Wide(const char* s)
{
    return FcUnicodeString::FromString(FcString(s));
}

} // namespace

TEST_F(NavPictures, ATenEntryTapeDrivenByAPadScript)
{
    // Open has already recorded the failure, so the test just leaves before it touches a device
    // that did not open.
    if (!Open()) {
        return;
    }
    tcScreenWithGui host;
    qcTapeMenuWidget* tape = qcTapeMenuWidget::Create();
    ASSERT_NE(tape, nullptr);
    ASSERT_TRUE(host.screen.AddWidget(tape));
    // Every state from 0 to 7 occurs at least once, so one picture covers all eight.
    const u32 states[10] = {3, 2, 5, 6, 7, 4, 1, 0, 3, 3};
    const char* titles[10] = {"QUICK RACE", "CHAMPIONSHIP", "TIME TRIAL", "HOT LAP",    "CUP",
                              "HARDCORE",   "ELIMINATOR",   "SECRET",     "OPTIONS",    "PROFILE"};
    for (u32 i = 0; i < 10; ++i) {
        // Pictures 23, 24 and 25 take turns: entry 7 gets 23 + 7 % 3 = 24.
        tape->AddIconEntry(23 + i % 3, nullptr, Wide(titles[i]), Wide("RACE EIGHT PILOTS OVER THREE LAPS"),
                           Wide(""), FcString(), states[i]);
    }
    tape->hint_back = "BACK";
    tape->hint_accept = "SELECT";
    tape->ScrollTo(0);
    // The script: eight presses right, then the tape settles.
    for (int press = 0; press < 8; ++press) {
        EXPECT_TRUE(tape->OnDirection(qcTapeMenuWidget::kRight, 0, nullptr));
    }
    EXPECT_EQ(tape->cursor, 7u);
    // Eight presses add up to cursor 7 and a tape target 66 pixels left of home. The presses set
    // the target at once; tape_x follows during the updates.
    EXPECT_FLOAT_EQ(tape->target_x, qcTapeMenuWidget::HomeX() - 66.0f);
    // Sixty frames make one second, and the check after them proves that the slide has ended. A
    // picture taken during it would change with the slide's speed.
    for (int frame = 0; frame < 60; ++frame) {
        host.screen.Update(1.0f / 60.0f, 1, 1.0f);
    }
    EXPECT_FLOAT_EQ(tape->tape_x, tape->target_x);
    Compare(Frame([&] { host.screen.Render(0.0f, 1, 1.0f); }), "tape_menu.png");
}

TEST_F(NavPictures, FourPlayerSlots)
{
    if (!Open()) {
        return;
    }
    tcScreenWithGui host;
    // The footer is not one of the screen's widgets, so the test updates it here and draws it
    // itself after the screen.
    qcFooterWidget footer;
    footer.SetText(FcString("CHOOSE YOUR PILOT"));
    footer.Update(0.0f, 1, 1.0f);
    // Two columns at x 40 and 332, two rows at y 80 and 240. The first two slots get real menus;
    // the last two show the prompts for a player who is not logged on and for a free place.
    const float slots[4][2] = {{40, 80}, {332, 80}, {40, 240}, {332, 240}};
    for (u32 p = 0; p < 2; ++p) {
        qcPlayerMenuWidget* menu = qcPlayerMenuWidget::Create();
        ASSERT_NE(menu, nullptr);
        menu->player = p;
        // Start and end are equal, so a slide between them has no distance and the panel stands in
        // its slot from the first frame.
        menu->start[0] = menu->end[0] = static_cast<u32>(slots[p][0]);
        menu->start[1] = menu->end[1] = static_cast<u32>(slots[p][1]);
        menu->AddValueItem(FcString("kai"), FcString("KAI"), FcString(""), 0, 17, 0);
        menu->AddValueItem(FcString("ren"), FcString("REN"), FcString(""), 0, 17, 0);
        // Player 0 gets KAI and player 1 REN, so the two panels differ.
        menu->SelectItem(p);
        ASSERT_TRUE(host.screen.AddWidget(menu));
    }
    for (int frame = 0; frame < 40; ++frame) {
        host.screen.Update(1.0f / 60.0f, 1, 1.0f);
    }
    // The prompts belong to no widget: they are drawn directly, over the finished screen and at
    // full opacity.
    Compare(Frame([&] {
                host.screen.Render(0.0f, 1, 1.0f);
                qcPlayerMenuWidget::DrawNotLoggedOnPrompt(slots[2][0], slots[2][1], 1.0f);
                qcPlayerMenuWidget::DrawJoinPrompt(slots[3][0], slots[3][1], 1.0f, 3);
                footer.Render(0.0f, 1, 1.0f);
            }),
            "player_slots.png");
}

TEST_F(NavPictures, APauseMenu)
{
    if (!Open()) {
        return;
    }
    qcOverlayMenu menu(true, 3, 0.0f, 30.0f);
    menu.title = "PAUSED";
    menu.subtitle = "{b} BACK   SELECT {a}";
    menu.AddItem(FcString("RESUME"), 0);
    menu.AddItem(FcString("RESTART"), 1);
    FcArray<FcString> options;
    options.Add(FcString("ON"));
    options.Add(FcString("OFF"));
    menu.AddOptionItem(FcString("SHAKE"), 3, options, 1);
    menu.AddItem(FcString("QUIT"), 2);
    // Comes after the last item, so that all four rows are there to be placed.
    menu.Layout();
    // Gives the picture a greyed row, RESTART, beside the enabled ones.
    menu.SetItemEnabled(1, false);
    menu.selected = 2;
    // Two thirds of a second of updates before the one frame that is compared.
    for (int frame = 0; frame < 40; ++frame) {
        menu.Update(1.0f / 60.0f, nullptr);
    }
    Compare(Frame([&] { menu.Draw(1.0f); }), "overlay_menu.png");
}
