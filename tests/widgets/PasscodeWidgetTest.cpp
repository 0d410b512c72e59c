// The pass code entry: buttons entered blind, A padding to four, B and the
// white button starting again, the match against the account's code, and
// the markers in their slots.
#include "WidgetTestSupport.h"
#include "tests/graphics/PrimitiveCapture.h"

#include "client/input/qcXboxController.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qsLocalPlayer.h"
#include "widgets/entry/qcPasscodeWidget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Direction numbers as OnDirection takes them. They are not the values the widget records: up goes
// in as 0 and appears in entered as 6, the right trigger goes in as 5 and appears as 3.
constexpr int kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kLeftTrigger = 4, kRightTrigger = 5;

// Holds one widget for the length of a scope, from Create to Destroy. A copy would destroy the
// same widget twice, so helpers are given *w.widget instead.
struct tsPasscode {
    qcPasscodeWidget* widget = qcPasscodeWidget::Create();
    ~tsPasscode() { widget->Destroy(); }
    qcPasscodeWidget* operator->() const { return widget; }
};

// Copies the entries into a vector, so that a single EXPECT_EQ compares their number, order and
// values.
std::vector<s32> Entered(const qcPasscodeWidget& w)
{
    return std::vector<s32>(w.entered.begin(), w.entered.end());
}

// Writes the code in the account's button numbers, which differ from those in entered: up is 1
// here and 6 there, X is 5 here and 0 there.
void StoreCode(qcPasscodeWidget& w, u8 a, u8 b, u8 c, u8 d)
{
    w.account.pass_code[0] = a;
    w.account.pass_code[1] = b;
    w.account.pass_code[2] = c;
    w.account.pass_code[3] = d;
    w.account.requires_pass_code = 1;
}

} // namespace

TEST(Passcode, EntriesAndMatches)
{
    // -1 X, -2 Y, otherwise a direction.
    const struct {
        const char* what;
        std::vector<int> presses;
        std::vector<s32> entered;
        u8 stored[4];
        bool matches;
    } cases[] = {
        {"up up X RT", {kUp, kUp, -1, kRightTrigger}, {6, 6, 0, 3}, {1, 1, 5, 10}, true},
        {"same buttons, other code", {kUp, kUp, -1, kRightTrigger}, {6, 6, 0, 3}, {1, 1, 10, 5}, false},
        {"every button value", {kLeft, kRight, kDown, -2}, {4, 5, 7, 1}, {3, 4, 2, 6}, true},
        {"triggers", {kLeftTrigger, kLeftTrigger, kRightTrigger, kDown}, {2, 2, 3, 7}, {9, 9, 10, 2}, true},
        {"two buttons padded", {kUp, kDown}, {6, 7, 8, 8}, {1, 2, 3, 4}, false},
        // An entry padded with fillers must not match an account whose
        // stored bytes are zero there.
        {"two buttons against zeros", {kUp, kDown}, {6, 7, 8, 8}, {1, 2, 0, 0}, false},
        {"nothing against zeros", {}, {8, 8, 8, 8}, {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tsPasscode w;
        StoreCode(*w.widget, c.stored[0], c.stored[1], c.stored[2], c.stored[3]);
        for (int p : c.presses) {
            const bool taken = p == -1 ? w->OnButtonX(0, nullptr)
                               : p == -2 ? w->OnButtonY(0, nullptr)
                                         : w->OnDirection(p, 0, nullptr);
            EXPECT_TRUE(taken);
        }
        // Even a full entry of four presses waits for A; the fourth press does not submit by
        // itself.
        EXPECT_FALSE(w->submitted);
        // A fills the free places with 8 before it submits: up, down gives 6, 7, 8, 8, and no
        // press at all gives four 8s.
        EXPECT_TRUE(w->OnAccept(0, nullptr));
        EXPECT_TRUE(w->submitted);
        EXPECT_EQ(Entered(*w.widget), c.entered);
        // The match has to translate between the two numberings: entered 6, 6, 0, 3 equals stored
        // 1, 1, 5, 10, while 1, 1, 10, 5 has the same buttons in another order and fails.
        EXPECT_EQ(w->MatchesCode(), c.matches);
    }
}

TEST(Passcode, AFifthPressIsRefusedAndBStartsAgain)
{
    tsPasscode w;
    // Three presses leave one place free, so the refusal of direction 7 below comes from its
    // number and not from a full entry.
    for (int d : {kUp, kDown, kLeft}) {
        EXPECT_TRUE(w->OnDirection(d, 0, nullptr));
    }
    EXPECT_FALSE(w->OnDirection(7, 0, nullptr));  // not a pass-code direction
    EXPECT_TRUE(w->OnButtonY(0, nullptr));
    // Y took the fourth place, so all three kinds of press now return false, and the comparison
    // after them shows that they left the list alone.
    EXPECT_FALSE(w->OnDirection(kRight, 0, nullptr));
    EXPECT_FALSE(w->OnButtonX(0, nullptr));
    EXPECT_FALSE(w->OnButtonY(0, nullptr));
    EXPECT_EQ(Entered(*w.widget), (std::vector<s32>{6, 7, 4, 1}));
    // A second A finds four entries and only sets submitted again.
    EXPECT_TRUE(w->OnAccept(0, nullptr));
    EXPECT_TRUE(w->OnAccept(0, nullptr));
    EXPECT_EQ(w->entered.count, 4u);

    EXPECT_TRUE(w->OnBack(0, nullptr));
    EXPECT_EQ(w->entered.count, 0u);
    EXPECT_EQ(w->entered.capacity, 0u);
    EXPECT_FALSE(w->submitted);
    // The entry is usable again after B, even though its storage was given up. X is recorded as 0,
    // so one entry of 0 must not be taken for an empty list.
    EXPECT_TRUE(w->OnButtonX(0, nullptr));
    EXPECT_EQ(Entered(*w.widget), (std::vector<s32>{0}));
}

TEST(Passcode, TheWhiteButtonOfAnyLocalControllerClears)
{
    qsLocalPlayer local_players[qcGUI::kLocalRecords];
    qcGUI gui;
    gui.SetInputRecords(local_players);
    tsScreen screen;
    screen.p_gui = &gui;
    qcXboxController* pads[2] = {qcXboxController::Create(), qcXboxController::Create()};
    // Slots 0 and 2 get a controller and slot 1 stays empty, which the last case relies on.
    local_players[0].controller = pads[0];
    local_players[2].controller = pads[1];

    tsPasscode w;
    w->p_screen = &screen;
    const struct {
        const char* what;
        u32 slot;
        // Both must be set for a clear: pressed without changed is a button still held down,
        // changed without pressed is its release.
        u8 changed, pressed;
        bool cleared;
    } cases[] = {
        {"held, not newly pressed", 2, 0, 1, false},
        {"released", 2, 1, 0, false},
        {"pressed on the third slot", 2, 1, 1, true},
        {"pressed on the first slot", 0, 1, 1, true},
        {"pressed on a slot without a controller", 1, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One press and A give four entries and a set submitted flag, so that a clear is visible
        // in both.
        w->OnDirection(kUp, 0, nullptr);
        w->OnAccept(0, nullptr);
        local_players[c.slot].yoke.menu_white.changed = c.changed;
        local_players[c.slot].yoke.menu_white.pressed = c.pressed;
        w->Update(0.016f, 1, 1.0f);
        EXPECT_EQ(w->entered.count == 0, c.cleared);
        EXPECT_EQ(!w->submitted, c.cleared);
        // Without this reset the press on slot 2 would still be there in the last case and clear
        // an entry that should stay.
        local_players[c.slot].yoke.menu_white = FsInputControlState{};
        // Empties the entry where the case did not clear it; a full one would refuse the next
        // case's press.
        w->OnBack(0, nullptr);
    }
    // Without a screen chain the update does nothing.
    w->p_screen = nullptr;
    w->Update(0.016f, 1, 1.0f);

    // The records let go of the controllers before these are destroyed, so none is left pointing
    // at a dead one.
    local_players[0].controller = nullptr;
    local_players[2].controller = nullptr;
    pads[0]->Destroy();
    pads[1]->Destroy();
}

TEST(Passcode, MarkersStandInTheirSlots)
{
    tsMetricsScope metrics;
    tsGameFontsScope content;
    qcGUIMediaManager media;
    media.SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd);
    SetGUIMediaManager(&media);
    ASSERT_NE(media.GetTexture(qcPasscodeWidget::kMarkerTexture), nullptr);
    {
        // The inner block ends the widget and the capture while the media manager is still
        // installed.
        tsPasscode w;
        EXPECT_FLOAT_EQ(w->x, 320.0f);
        EXPECT_FLOAT_EQ(w->y, 240.0f);
        w->OnDirection(kUp, 0, nullptr);
        w->OnAccept(0, nullptr);  // three fillers: four markers
        tcCaptureScope scope;
        w->Render(0.016f, 1, 0.5f);
        // Four markers come first and four outlines after them, so draw 5 is the outline of slot
        // 1, at x 200 + 63 = 263.
        ASSERT_EQ(scope.device.draws.size(), 8u);
        const float left = 320.0f - 120.0f;
        const float top = 240.0f - 60.0f;
        for (u32 i = 0; i < 8; ++i) {
            const auto& v = scope.device.draws[i].vertices;
            const u32 slot = i % 4;
            EXPECT_FLOAT_EQ(v[0].x, left + 63.0f * static_cast<float>(slot)) << i;
            EXPECT_FLOAT_EQ(v[0].y, top) << i;
            // Vertices 0 and 3 differ in y by the picture's height: 50 for a marker, 70 for an
            // outline.
            EXPECT_FLOAT_EQ(v[3].y - v[0].y, i < 4 ? 50.0f : 70.0f) << i;
            EXPECT_FLOAT_EQ(v[0].a, 0.5f) << i;
        }
        EXPECT_EQ(scope.device.draws[0].image, media.GetTexture(qcPasscodeWidget::kMarkerTexture));
        EXPECT_EQ(scope.device.draws[4].image, media.GetTexture(qcPasscodeWidget::kOutlineTexture));
        // Cleared: only the four outlines.
        w->OnBack(0, nullptr);
        // The capture adds up draws, so the earlier eight must go before the next frame is
        // counted.
        scope.device.draws.clear();
        w->Render(0.016f, 1, 1.0f);
        EXPECT_EQ(scope.device.draws.size(), 4u);
    }
    // The global pointer refers to a local object and has to be taken back before that object
    // ends.
    SetGUIMediaManager(nullptr);
    media.SwitchResources(nullptr, qcGUIMediaManager::kRace);
}
