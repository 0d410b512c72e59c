// Item menus and the footer: the own half-second slide, left and right
// cycling, the stored values, and what the footer and the video queue get.
#include "tests/graphics/PrimitiveCapture.h"
#include "tests/widgets/NavTestSupport.h"

#include "widgets/bars/qcFooterWidget.h"
#include "widgets/menus/qcPlayerMenuWidget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exercises item menus and the footer without a real screen, by stepping Update with chosen frame
// times and fades and reading public fields back. A menu slides in, takes directions only while
// shown, and slides out with the screen; selecting an item passes its texts to the footer and its
// video to the queue. Drawing tests install a capturing device, where bars arrive as draws while
// glyphs wait in the font's queue, so both places are checked.
std::string Narrow(const FcUnicodeString& s)
{
    std::string out;
    for (u32 i = 0; i < s.GetLength(); ++i) {
        // Each character is cut to one byte, which is enough for the plain ASCII texts used here.
        out += static_cast<char>(s.GetChars()[i]);
    }
    return out;
}

// Every string is built from the index, so item 2 has pilot_2, pilot_2_name, pilot_2_sub and
// pilot_2_video. A test can then tell both which item and which field arrived.
void AddPilots(qcPlayerMenuWidget& menu, u32 n)
{
    for (u32 i = 0; i < n; ++i) {
        const std::string key = "pilot_" + std::to_string(i);
        menu.AddItem(FcString(key.c_str()), FcString((key + "_name").c_str()), FcString((key + "_sub").c_str()),
                     static_cast<int>(i), FcString((key + "_video").c_str()));
    }
}

} // namespace

TEST(ItemMenu, ReachesItsPlaceHalfASecondAfterCreationWhateverTheFade)
{
    tcNavMetrics metrics;
    for (const float fade : {0.0f, 0.3f, 1.0f}) {
        qcPlayerMenuWidget menu;
        menu.start[0] = 600;
        menu.start[1] = 100;
        menu.end[0] = 160;
        menu.end[1] = 250;
        float elapsed = 0.0f;
        const float dt = 0.05f;
        // The two-second limit ends the loop if the menu never reaches its place.
        while (menu.phase != qcItemMenuWidget::kShown && elapsed < 2.0f) {
            menu.Update(dt, 0, fade);
            elapsed += dt;
            EXPECT_LE(menu.alpha, fade) << fade;
        }
        // Ten steps of 0.05 s make 0.5 s. The tolerance is half a step, so arriving one step early
        // or late fails.
        EXPECT_NEAR(elapsed, 0.5f, dt / 2) << fade;
        EXPECT_FLOAT_EQ(menu.x, 160.0f) << fade;
        EXPECT_FLOAT_EQ(menu.y, 250.0f) << fade;
        EXPECT_FLOAT_EQ(menu.alpha, std::min(fade, 1.0f)) << fade;
    }
}

TEST(ItemMenu, FadeOutFollowsTheScreenBelowHalf)
{
    tcNavMetrics metrics;
    qcPlayerMenuWidget menu;
    AddPilots(menu, 2);
    // One second of updates, twice the slide time, so the menu has surely arrived.
    for (int i = 0; i < 20; ++i) {
        menu.Update(0.05f, 1, 1.0f);
    }
    ASSERT_EQ(menu.phase, qcItemMenuWidget::kShown);
    menu.Update(0.05f, 2, 0.8f); // above half: still shown
    EXPECT_EQ(menu.phase, qcItemMenuWidget::kShown);
    // The slide stays at its full half second while the screen's fade is above half.
    EXPECT_FLOAT_EQ(menu.slide, 0.5f);
    menu.Update(0.05f, 2, 0.4f);
    EXPECT_EQ(menu.phase, qcItemMenuWidget::kSlidingOut);
    EXPECT_FLOAT_EQ(menu.slide, 0.35f); // the fade minus the frame time
    // Once sliding out, the menu refuses a press it would take while shown.
    EXPECT_FALSE(menu.OnDirection(3, 0, nullptr));
}

TEST(ItemMenu, LeftAndRightCycleAndRememberThePrevious)
{
    tcNavMetrics metrics;
    qcPlayerMenuWidget menu;
    AddPilots(menu, 3);
    EXPECT_FALSE(menu.OnDirection(3, 0, nullptr)); // still sliding in
    // Set directly to skip the slide, as only the phase matters to the presses below.
    menu.phase = qcItemMenuWidget::kShown;
    const struct {
        // 3 steps forward and 2 steps back, both wrapping: from item 2 forward lands on 0, from 0
        // back lands on 2, and previous becomes the item left. 0 and 1 are refused.
        int direction;
        u32 from;
        bool taken;
        u32 selected;
        u32 previous;
    } cases[] = {
        {3, 2, true, 0, 2}, {2, 0, true, 2, 0}, {3, 0, true, 1, 0}, {2, 1, true, 0, 1},
        {0, 1, false, 1, 7}, {1, 1, false, 1, 7},
    };
    for (const auto& c : cases) {
        menu.selected = c.from;
        // No item of a three-item menu has index 7, so finding it afterwards proves a refused
        // press left previous alone.
        menu.previous = 7;
        EXPECT_EQ(menu.OnDirection(c.direction, 0, nullptr), c.taken) << c.direction << " from " << c.from;
        EXPECT_EQ(menu.selected, c.selected) << c.direction << " from " << c.from;
        EXPECT_EQ(menu.previous, c.previous) << c.direction << " from " << c.from;
    }
    qcPlayerMenuWidget single;
    AddPilots(single, 1);
    single.phase = qcItemMenuWidget::kShown;
    // With one item there is nowhere to go, so the press is refused even though the menu is shown.
    EXPECT_FALSE(single.OnDirection(3, 0, nullptr));
}

TEST(ItemMenu, AddersStoreTheirValues)
{
    tcNavMetrics metrics;
    qcPlayerMenuWidget menu;
    // Three different numbers show where each argument ends up: the middle one is the icon, the
    // outer two fill extra in order.
    const qsItemMenuItem* v = menu.AddValueItem(FcString("k"), FcString("t"), FcString("s"), 1, 2, 3);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->icon, 2);
    EXPECT_EQ(v->extra[0], 1);
    EXPECT_EQ(v->extra[1], 3);
    // This adder takes neither a value nor a video, so both must come out empty.
    EXPECT_EQ(v->value, 0);
    EXPECT_TRUE(v->video.IsEmpty());
    EXPECT_STREQ(v->key.GetChars(), "k");
    const qsItemMenuItem* d = menu.AddDescribedItem(FcString("k2"), FcString("t2"), FcString("s2"), FcString("1"),
                                                    FcString("2"), FcString("3"), FcString("4"), FcString("5"), 9,
                                                    FcString("vid"));
    ASSERT_NE(d, nullptr);
    // The five texts are the digits 1 to 5, so a swapped or skipped slot shows up.
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(d->description[i].GetChars(), std::to_string(i + 1));
    }
    EXPECT_EQ(d->value, 9);
    EXPECT_STREQ(d->video.GetChars(), "vid");
    EXPECT_EQ(menu.items.count, 2u);
}

TEST(ItemMenu, SelectItemTellsTheFooterAndFlushesTheVideoQueue)
{
    tcNavMetrics metrics;
    qcFooterWidget footer;
    qcGUIVideoQueue queue(nullptr);
    qcPlayerMenuWidget menu;
    // The menu holds plain pointers to the footer and queue; both are declared before it and so
    // outlive it.
    menu.footer = &footer;
    menu.video_queue = &queue;
    AddPilots(menu, 3);
    // A waiting entry that the selection must throw out: the count below is 1, not 2.
    queue.Enqueue(false, FcString("older"), 0, 1);
    menu.SelectItem(2);
    EXPECT_EQ(menu.selected, 2u);
    EXPECT_EQ(Narrow(footer.text), "pilot_2_name");
    EXPECT_EQ(Narrow(footer.sub_text), "pilot_2_sub");
    ASSERT_EQ(queue.count, 1u);
    EXPECT_STREQ(queue.Oldest().name.GetChars(), "pilot_2_video");
    EXPECT_EQ(queue.Oldest().open_flag, 1);
    EXPECT_EQ(queue.Oldest().interruptible, 1);
    menu.SelectItem(3); // past the items: nothing
    EXPECT_EQ(menu.selected, 2u);
    EXPECT_EQ(Narrow(footer.text), "pilot_2_name");
}

TEST(ItemMenu, AnEmptyPlayerMenuDrawsNothingOfAnItem)
{
    tcNavMetrics metrics;
    tcNavFonts fonts;
    tcPrimitiveCapture device;
    SetApplicationGraphicsDevice(&device);
    qcPlayerMenuWidget menu;
    menu.Render(0.016f, 1, 1.0f);
    EXPECT_TRUE(device.draws.empty());
    // Text does not reach the device until the font is flushed, so an empty capture alone would
    // not prove that nothing was written.
    EXPECT_EQ(fonts.Font()->GetQueuedCount(), 0u);
    SetApplicationGraphicsDevice(nullptr);
}

TEST(Footer, DrawsTheBarAtTheFadeAndTheTextButNeverTheSubText)
{
    tcNavMetrics metrics;
    tcNavFonts fonts;
    tcPrimitiveCapture device;
    SetApplicationGraphicsDevice(&device);
    qcFooterWidget footer;
    EXPECT_FLOAT_EQ(footer.y, 406.0f);
    EXPECT_EQ(footer.height, 70u);
    // The text slides in from the left edge while the bar stays.
    footer.Update(0.016f, 0, 0.5f);
    EXPECT_FLOAT_EQ(footer.y, 406.0f);
    // At a fade of 0.5 the text is halfway from the left edge to its resting place, 14 pixels
    // inside the safe area.
    EXPECT_FLOAT_EQ(footer.text_x, (static_cast<float>(qsScreenMetrics::Get().display_mode.safe_left) + 14.0f) * 0.5f);
    FcFont* font = fonts.Font();
    const struct {
        const char* text;
        u32 glyphs;
    } cases[] = {{"", 0}, {"ABC", 3}};
    for (const auto& c : cases) {
        device.draws.clear();
        // Flushing can itself send leftover glyphs to the device, so the capture is cleared again
        // afterwards and holds only this case's draws.
        font->Flush();
        device.draws.clear();
        footer.SetText(FcString(c.text));
        // Five letters that would raise the glyph count above the expected 0 or 3 if they were
        // ever drawn.
        footer.SetSubText(FcString("NEVER"));
        footer.Render(0.016f, 0, 0.5f);
        ASSERT_EQ(device.draws.size(), 1u) << c.text; // the bar alone
        ASSERT_EQ(device.draws[0].vertices.size(), 4u);
        for (const auto& v : device.draws[0].vertices) {
            EXPECT_FLOAT_EQ(v.a, 0.5f);
        }
        // The first two corners span the bar's height, 406 to 406 + 70 = 476, and the third lies
        // on the right edge at 640.
        EXPECT_FLOAT_EQ(device.draws[0].vertices[0].y, 406.0f);
        EXPECT_FLOAT_EQ(device.draws[0].vertices[1].y, 476.0f);
        EXPECT_FLOAT_EQ(device.draws[0].vertices[2].x, 640.0f);
        EXPECT_EQ(font->GetQueuedCount(), c.glyphs) << c.text;
        // The font is shared, so a colour left at half alpha would dim whatever text is written
        // next.
        EXPECT_FLOAT_EQ(font->colour[3], 1.0f); // given back
        if (c.glyphs != 0) {
            // A queued glyph keeps the colour it was written with, so restoring the font's colour
            // does not undo the fade.
            EXPECT_FLOAT_EQ(font->GetQueued(0).colour[3], 0.5f);
            EXPECT_FLOAT_EQ(font->GetQueued(0).y, 413.0f);
        }
        // Empties the queue while the capturing device is still installed, so no glyphs carry over
        // to the next case.
        font->Flush();
    }
    SetApplicationGraphicsDevice(nullptr);
}
