// The overlay menu: wrapped text lines, navigation over selectable items,
// option selectors, removal and enabling, player lists following their
// player, and a pause menu driven through the controllers' records.
#include "tests/graphics/PrimitiveCapture.h"
#include "tests/widgets/NavTestSupport.h"

#include "client/input/qiInputController.h"
#include "client/session/qcClient.h"
#include "gui/qcOverlayMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Drives qcOverlayMenu without hardware: tcPlayers writes button presses straight into a
// controller slot's record, and the menu's Update reads them and gives an answer code. The tests
// then look at the selection, the item values and, through a capturing device, the vertices Draw
// emits. Players met come from a ring that tcMetSession exposes to the menu, and the ring has a
// test of its own. Most step tables run on one menu, so a row starts from the state the row before
// it left behind.
class tcPad : public qiInputController {
public:
    // The tests write the yoke records themselves and need the pad only as a non-null controller
    // for slot 0, so there is nothing to copy.
    FiObject* Clone() const override { return nullptr; }
};

// Four controller slots, the first with a pad.
class tcPlayers {
public:
    tcPlayers()
    {
        slots[0].kind = qsLocalPlayer::kControllerBound;
        slots[0].controller = &pad;
    }
    // The pad is a member of this object, so the slots let go of it here, while it is still alive
    // and before the members are destroyed.
    ~tcPlayers()
    {
        for (qsLocalPlayer& s : slots) {
            s.controller = nullptr;
        }
    }
    // A press of one control of slot 0, the others released.
    qsLocalPlayer* Press(FsInputControlState qcYoke::*control, u8 pressed = 1)
    {
        // A fresh yoke releases every control, so the one set below is the single change the menu
        // sees. Since changed is set on each call, pressing the same control twice counts as two
        // presses.
        slots[0].yoke = qcYoke();
        (slots[0].yoke.*control).changed = 1;
        (slots[0].yoke.*control).pressed = pressed;
        return slots;
    }
    qsLocalPlayer* Idle()
    {
        // No control is marked as changed, so an Update with these slots shows what the menu does
        // of its own accord, such as moving the selection or finding a list's player again.
        slots[0].yoke = qcYoke();
        return slots;
    }

    tcPad pad;
    qsLocalPlayer slots[4];
};

FcArray<FcString> Options(std::initializer_list<const char*> names)
{
    FcArray<FcString> out;
    for (const char* n : names) {
        out.Add(FcString(n));
    }
    return out;
}

} // namespace

TEST(OverlayMenu, AddTextWrapsIntoOneLinePerId)
{
    tcNavFonts fonts;
    FcFont* font = fonts.Font();
    ASSERT_NE(font, nullptr);
    qcOverlayMenu menu(true, 3, 0.0f, 30.0f);
    // The cast drops the fraction of the measured width; the 2 added gives it back with a little
    // room, so two words and their trailing space fit and a third does not.
    const u32 twoWords = static_cast<u32>(font->MeasureTextNarrow("aaa bbb ")) + 2;
    // The answer is the id of the last line made: three lines starting from 10 take 10, 11 and 12.
    EXPECT_EQ(menu.AddText(FcString("aaa bbb ccc ddd eee"), 10, twoWords), 12);
    ASSERT_EQ(menu.items.count, 3u);
    const char* lines[] = {"aaa bbb ", "ccc ddd ", "eee"};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(menu.items[i].id, static_cast<s32>(10 + i));
        EXPECT_EQ(menu.items[i].kind, qsOverlayMenuItem::kText);
        EXPECT_STREQ(menu.items[i].label.GetChars(), lines[i]);
    }
    // A width of 0 turns wrapping off, so the text stays one item and keeps the id it was given.
    EXPECT_EQ(menu.AddText(FcString("whole line"), 20, 0), 20);
    // The 4 is the new item's index: three wrapped lines and one whole line come before it.
    EXPECT_EQ(menu.AddUnicodeText(FcUnicodeString(u"wide"), 0), 4);
    EXPECT_TRUE(menu.items[4].wide_label == FcUnicodeString(u"wide"));
}

TEST(OverlayMenu, ATextOnlyMenuIgnoresDownAndStartsItsTextAtTheLeft)
{
    tcNavFonts fonts;
    tcPlayers players;
    qcOverlayMenu menu(true, 3, 0.0f, 30.0f);
    menu.AddText(FcString("first"), 0, 0);
    menu.AddText(FcString("second"), 1, 0);
    menu.Layout();
    EXPECT_EQ(menu.text_only, 1);
    EXPECT_EQ(menu.Update(0.016f, players.Press(&qcYoke::dpad_down)), qcOverlayMenu::kNothing);
    EXPECT_EQ(menu.selected, 0u);
    // Text starts at the panel's left edge, which is the centre less half the width, plus the
    // indent.
    EXPECT_FLOAT_EQ(menu.ItemTextX(), menu.centre_x - menu.width / 2.0f + menu.indent);
    // No highlight or cursor: only the frame's pieces reach the device.
    tcPrimitiveCapture device;
    SetApplicationGraphicsDevice(&device);
    menu.Draw(1.0f);
    for (const auto& d : device.draws) {
        EXPECT_NE(d.image, static_cast<FiTextureImage*>(menu.cursor.Get()));
        EXPECT_TRUE(d.textured) << "an untextured highlight was drawn";
    }
    SetApplicationGraphicsDevice(nullptr);
    // The fonts are flushed after the checks and with no device set, so glyphs still waiting for
    // the flush are not among the draws looked at above.
    FlushGameFonts(GetGameFonts());
}

TEST(OverlayMenu, NavigationSkipsTextLinesAndStopsAtTheEnds)
{
    // Fonts give the panel a height, so Update does not lay it out anew.
    tcNavFonts fonts;
    tcPlayers players;
    qcOverlayMenu menu(true, 3, 0.0f, 30.0f);
    menu.AddText(FcString("header"), 100, 0);
    menu.AddItem(FcString("resume"), 1);
    menu.AddText(FcString("between"), 101, 0);
    menu.AddItem(FcString("restart"), 2);
    menu.AddItem(FcString("quit"), 3);
    // The selection starts on the header at index 0; an Update without any press is enough to move
    // it to the first item that can be chosen.
    menu.Update(0.016f, players.Idle());
    EXPECT_EQ(menu.selected, 1u); // the first selectable item
    const struct {
        FsInputControlState qcYoke::*control;
        u8 pressed;
        u32 selected;
    } steps[] = {
        {&qcYoke::dpad_up, 1, 1},                                        // stays
        {&qcYoke::dpad_down, 1, 3},                                      // over the text line
        {&qcYoke::menu_stick_y, FsInputControlState::kPressedNegative, 4}, // stick down
        {&qcYoke::dpad_down, 1, 4},                                      // stays
        {&qcYoke::menu_stick_y, 1, 3},                                   // stick up
    };
    // Each step goes on from the one before: 1 stays at the top, down passes the text at 2 and
    // lands on 3, then 4 is the last and holds, and stick up returns to 3.
    for (const auto& s : steps) {
        menu.Update(0.016f, players.Press(s.control, s.pressed));
        EXPECT_EQ(menu.selected, s.selected);
    }
}

TEST(OverlayMenu, OptionSelectorsStepAndAcceptBouncesBetweenTheEnds)
{
    tcPlayers players;
    // Built with false, this menu answers 0 to menu_b in the last step; the pause menu further
    // down is built with true and answers 2 to the same press.
    qcOverlayMenu menu(false, 3, 0.0f, 30.0f);
    menu.AddOptionItem(FcString("mode"), 7, Options({"a", "b", "c"}), 2);
    // Direction 1 means accept steps towards the last option. With value 2 of 0 to 2 there is no
    // further option, so the first accept turns it to 0 and steps back to 1. Stepping left later
    // also leaves the direction at 0.
    menu.items[0].direction = 1;
    const struct {
        FsInputControlState qcYoke::*control;
        s32 answer;
        s32 value;
        s32 direction;
    } steps[] = {
        {&qcYoke::menu_a, 1, 1, 0},      // at the end: turns and gives 1
        {&qcYoke::menu_a, 1, 0, 0},
        {&qcYoke::menu_a, 1, 1, 1},      // at the start: turns
        {&qcYoke::dpad_right, 1, 2, 1},
        {&qcYoke::dpad_right, 0, 2, 1},  // at the end: nothing
        {&qcYoke::dpad_left, 1, 1, 0},
        {&qcYoke::menu_b, 0, 1, 0},      // cannot go back
    };
    for (const auto& s : steps) {
        EXPECT_EQ(menu.Update(0.016f, players.Press(s.control)), s.answer);
        EXPECT_EQ(menu.GetItemValue(7), s.value);
        EXPECT_EQ(menu.items[0].direction, s.direction);
    }
    // The value comes first and the item's id second.
    menu.SetItemValue(0, 7);
    EXPECT_EQ(menu.GetItemValue(7), 0);
    // An unknown id also reads as 0, the same as the first option, so the value alone does not
    // tell whether the item exists.
    EXPECT_EQ(menu.GetItemValue(99), 0);
}

TEST(OverlayMenu, RemoveAndEnableKeepTheSelectionOnAChoosableItem)
{
    qcOverlayMenu menu(true, 3, 0.0f, 30.0f);
    menu.AddItem(FcString("a"), 10);
    menu.AddItem(FcString("b"), 11);
    menu.AddItem(FcString("c"), 12);
    menu.selected = 2;
    // RemoveItem goes by id, not position. The selected entry was the last one, so the selection
    // falls back from 2 to 1 and does not point past the end.
    EXPECT_TRUE(menu.RemoveItem(12));
    EXPECT_EQ(menu.selected, 1u);
    EXPECT_EQ(menu.items.count, 2u);
    EXPECT_FALSE(menu.RemoveItem(12));
    EXPECT_TRUE(menu.HasItem(11));
    EXPECT_EQ(menu.IndexOfItem(11), 1);
    EXPECT_EQ(menu.IndexOfItem(12), -1);

    // Enabling: the selection lands on an enabled entry, never a text line.
    qcOverlayMenu m2(true, 3, 0.0f, 30.0f);
    m2.AddText(FcString("title"), 0, 0);
    m2.AddItem(FcString("x"), 1);
    m2.AddItem(FcString("y"), 2);
    m2.AddItem(FcString("z"), 3);
    const struct {
        u32 selected;
        u32 index;
        bool enabled;
        bool answer;
        u32 after;
    } cases[] = {
        {2, 2, false, true, 1},  // up to the nearest enabled
        {1, 1, false, true, 3},  // nothing above but text: the next below
        {3, 3, false, true, 3},  // nothing enabled anywhere: kept
        {3, 9, false, false, 3}, // past the items
    };
    // The rows share m2 and the disabling adds up: y goes first, then x, then z. By the third row
    // no entry is enabled, which is why the selection has nowhere to move and stays at 3.
    for (const auto& c : cases) {
        m2.selected = c.selected;
        EXPECT_EQ(m2.SetItemEnabled(c.index, c.enabled), c.answer);
        EXPECT_EQ(m2.selected, c.after) << c.selected;
    }
    // A disabled entry refuses accept.
    tcPlayers players;
    m2.selected = 3;
    // Item 3 was disabled by the third row above, so accept on it gives no answer although it is
    // still the selected one.
    EXPECT_EQ(m2.Update(0.016f, players.Press(&qcYoke::menu_a)), qcOverlayMenu::kNothing);
}

TEST(OverlayMenu, AddingToALaidOutMenuSelectsTheFirstSelectableItem)
{
    qcOverlayMenu menu(true, 3, 0.0f, 30.0f);
    menu.AddText(FcString("t"), 0, 0);
    menu.Layout();
    // The menu was laid out with nothing but text. Adding an item must by itself clear text_only
    // and move the selection off the text line; no Update runs before the checks.
    menu.AddItem(FcString("one"), 1);
    EXPECT_EQ(menu.selected, 1u);
    EXPECT_EQ(menu.text_only, 0);
}

TEST(OverlayMenu, APlayerListFollowsItsChosenPlayer)
{
    tcPlayers players;
    FcArray<qsOnlinePlayerInfo> list;
    for (u64 id : {11u, 22u, 33u}) {
        qsOnlinePlayerInfo p;
        p.user_id = id;
        p.name = ("p" + std::to_string(id)).c_str();
        list.Add(p);
    }
    qcOverlayMenu menu(true, 3, 0.0f, 30.0f);
    // The menu is given the list's address and reads it again later, so the edits below reach it
    // without a further call. The list has to live as long as the menu uses it.
    const s32 index = menu.AddPlayerListItem(&list, 0);
    EXPECT_EQ(menu.items[0].player_id, 11u);
    EXPECT_EQ(menu.Update(0.016f, players.Press(&qcYoke::dpad_right)), 1);
    EXPECT_EQ(menu.items[0].player_id, 22u);
    ASSERT_NE(menu.GetSelectedListEntry(static_cast<u32>(index)), nullptr);
    EXPECT_EQ(menu.GetSelectedListEntry(static_cast<u32>(index))->user_id, 22u);
    // The chosen player leaves: back to 0; when it returns, it is found again.
    list[1].user_id = 44;
    menu.Update(0.016f, players.Idle());
    // Player 22 is no longer in the list, so the choice falls back to position 0. The item still
    // remembers 22, which is how the next Update finds that player at position 2.
    EXPECT_EQ(menu.items[0].selected, 0);
    list[2].user_id = 22;
    menu.Update(0.016f, players.Idle());
    EXPECT_EQ(menu.items[0].selected, 2);
    list.count = 1;
    // The choice is still position 2, and with the count cut to 1 and no Update in between it lies
    // past the end, so the lookup gives null. Index 5 below fails sooner, as there is no such
    // item.
    EXPECT_EQ(menu.GetSelectedListEntry(0), nullptr);
    EXPECT_EQ(menu.GetSelectedListEntry(5), nullptr);
}

TEST(OverlayMenu, APauseMenuAnswersWithItsCodes)
{
    tcNavFonts fonts;
    tcPlayers players;
    qcOverlayMenu menu(true, 3, 0.0f, 30.0f);
    menu.title = "PAUSED";
    menu.subtitle = "{b} back  select {a}";
    menu.AddItem(FcString("Resume"), 0);
    menu.AddItem(FcString("Restart"), 1);
    menu.AddItem(FcString("Quit"), 2);
    menu.Layout();
    EXPECT_GT(menu.width, 60.0f);
    // Answer 1 is accept, from menu_a or menu_start, and 2 is back, from menu_b or menu_back.
    // Moving the selection answers 0, and neither accept nor back changes it.
    const struct {
        FsInputControlState qcYoke::*control;
        s32 answer;
        u32 selected;
    } script[] = {
        {&qcYoke::dpad_down, 0, 1}, {&qcYoke::dpad_down, 0, 2}, {&qcYoke::menu_a, 1, 2},
        {&qcYoke::dpad_up, 0, 1},   {&qcYoke::menu_start, 1, 1}, {&qcYoke::menu_b, 2, 1},
        {&qcYoke::menu_back, 2, 1},
    };
    for (const auto& s : script) {
        EXPECT_EQ(menu.Update(0.1f, players.Press(s.control)), s.answer);
        EXPECT_EQ(menu.selected, s.selected);
    }
    // Answer 1 says only that something was accepted; the caller learns which entry from the
    // selected item's id, here Restart.
    EXPECT_EQ(menu.items[menu.selected].id, 1);
    // Seven updates of 0.1 at 2 a second would add up to 1.4, so this also checks the upper limit.
    EXPECT_FLOAT_EQ(menu.fade, 1.0f); // 2 a second, held at 1
    // Another controller owns it: slot 0's presses are not read.
    menu.owner = 1;
    // Slot 1 has no controller pointer, yet its kind alone is enough to keep the menu in its
    // ownership.
    players.slots[1].kind = qsLocalPlayer::kControllerBound;
    EXPECT_EQ(menu.Update(0.1f, players.Press(&qcYoke::menu_b)), 0);
    // Its controller gone, any controller drives it again.
    players.slots[1].kind = qsLocalPlayer::kFree;
    // Dropping the owner and reading slot 0 happen within one Update, so the press is answered at
    // once and not a frame later.
    EXPECT_EQ(menu.Update(0.1f, players.Press(&qcYoke::menu_b)), 2);
    EXPECT_EQ(menu.owner, -1);
    EXPECT_EQ(menu.Update(0.1f, nullptr), 0);
}

TEST(OverlayMenu, PresenceIconsByStateWord)
{
    // The higher bit wins: 0xC0000000 gives 2 as 0x80000000 does, 0x48000000 gives 3 and
    // 0x0C000000 gives 4. 0x04000000 alone gives 5, but with 0x10000000 or 0x20000000 beside it
    // the lowest bit decides, giving 1 for 0x14000001 and 0 for 0x24000000.
    const struct {
        u32 state;
        u32 glyph;
    } cases[] = {
        {0x00000000u, 0}, {0x00000001u, 1}, {0x80000001u, 2}, {0xC0000000u, 2}, {0x40000001u, 3},
        {0x48000000u, 3}, {0x08000001u, 4}, {0x0C000000u, 4}, {0x04000000u, 5}, {0x14000001u, 1},
        {0x24000000u, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qcOverlayMenu::PresenceIcon(c.state), c.glyph) << std::hex << c.state;
    }
}

namespace {

// A session of some seated players and a ring of players met.
class tcMetSession : public qiRecentPlayerSession {
public:
    const qsRecentPlayerRing& GetRecentPlayers() const override { return ring; }
    // Fills out only when the id is seated and leaves it untouched otherwise. The communicator and
    // talking flags are shared by all seated players.
    bool FindSessionPlayer(u64 user_id, sSessionPlayer& out) const override
    {
        for (const auto& [id, name] : seated) {
            if (id == user_id) {
                out.name = name.c_str();
                out.communicator = communicator;
                out.talking = talking;
                return true;
            }
        }
        return false;
    }

    qsRecentPlayerRing ring;
    // Ids with the names used in the session, which may differ from the names kept in the ring.
    std::vector<std::pair<u64, std::string>> seated;
    bool communicator = false;
    bool talking = false;
};

// Position 0 is the newest entry, so the ids come out newest first. The loop stays below count,
// since At gives null from there on.
std::vector<u64> RingIds(const qsRecentPlayerRing& ring)
{
    std::vector<u64> ids;
    for (u32 n = 0; n < ring.count; ++n) {
        ids.push_back(ring.At(n)->user_id);
    }
    return ids;
}

} // namespace

TEST(RecentPlayerRing, NewestFirstWithoutRepeatsTheOldestGivingWay)
{
    qsRecentPlayerRing ring;
    EXPECT_EQ(ring.At(0), nullptr);
    ring.Add(1, "one");
    ring.Add(2, "two");
    // Meeting id 1 again neither moves it to the front nor replaces its name, as the next two
    // checks show.
    ring.Add(1, "again");  // met already: nothing
    EXPECT_EQ(RingIds(ring), (std::vector<u64>{2, 1}));
    EXPECT_STREQ(ring.At(1)->name.GetChars(), "one");
    EXPECT_EQ(ring.PositionOf(1), 1);
    EXPECT_EQ(ring.PositionOf(9), -1);
    // Full: the oldest gives way, and only the ring's own entries count as met.
    for (u64 id = 3; id <= qsRecentPlayerRing::kCapacity + 2; ++id) {
        // Ids 3 to kCapacity + 2 are exactly kCapacity new players, so both 1 and 2 are pushed out
        // and 3 becomes the oldest.
        ring.Add(id, "p");
    }
    EXPECT_EQ(ring.count, qsRecentPlayerRing::kCapacity);
    EXPECT_EQ(ring.At(0)->user_id, qsRecentPlayerRing::kCapacity + 2);
    EXPECT_EQ(ring.At(ring.count - 1)->user_id, 3u);
    EXPECT_EQ(ring.PositionOf(1), -1);
    // Having been pushed out, 1 counts as new. It takes the front and 3 gives way, leaving 4 as
    // the oldest.
    ring.Add(1, "back");
    EXPECT_EQ(ring.At(0)->user_id, 1u);
    EXPECT_EQ(ring.At(ring.count - 1)->user_id, 4u);
    EXPECT_EQ(ring.At(ring.count), nullptr);

    // Removing keeps the others in the order they were met.
    qsRecentPlayerRing small;
    for (u64 id : {10u, 20u, 30u, 40u}) {
        small.Add(id, "p");
    }
    small.Remove(20);
    EXPECT_EQ(RingIds(small), (std::vector<u64>{40, 30, 10}));
    small.Clear();
    EXPECT_EQ(small.count, 0u);
    EXPECT_EQ(small.At(0), nullptr);
    small.Add(50, "p");
    EXPECT_EQ(RingIds(small), (std::vector<u64>{50}));

    const u8 bytes[8] = {0x01, 0x02, 0, 0, 0, 0, 0, 0x80};
    // The first byte is the lowest: 0x01 and 0x02 make 0x0201, and the last byte, 0x80, ends up at
    // the top.
    EXPECT_EQ(OnlineIdValue(bytes), 0x8000000000000201ull);
}

TEST(OverlayMenu, PlayersMetSelectorsStepOverTheRingNewestFirst)
{
    tcNavFonts fonts;
    tcPlayers players;
    tcMetSession session;
    // The ring ends as 33, 22, 11 from newest to oldest, and the positions checked below count
    // along that order.
    for (u64 id : {11u, 22u, 33u, 22u}) {  // the second 22 is met already
        session.ring.Add(id, ("p" + std::to_string(id)).c_str());
    }
    qcOverlayMenu menu(true, 3, 0.0f, 30.0f);
    menu.AddText(FcString("players met"), 100, 0);
    const s32 all = menu.AddRecentPlayersItem(1, nullptr, &session);
    const u64 wanted = 11;
    const s32 one = menu.AddRecentPlayerItem(&wanted, &session);
    const s32 unknown = menu.AddRecentPlayerItem(nullptr, &session);
    EXPECT_EQ(all, 1);
    EXPECT_EQ(one, 2);
    EXPECT_EQ(menu.items[1].kind, qsOverlayMenuItem::kRecentPlayers);
    EXPECT_EQ(menu.items[1].port, 1);
    EXPECT_EQ(menu.items[2].kind, qsOverlayMenuItem::kRecentPlayer);
    EXPECT_EQ(menu.GetItemValue(one), 2);      // 11 is the oldest of three
    EXPECT_EQ(menu.GetItemValue(unknown), 0);  // no id: the newest
    menu.Layout();
    EXPECT_EQ(menu.selected, 1u);
    EXPECT_EQ(menu.text_only, 0);

    // Left and right step within the ring and answer 1; at an end nothing.
    const struct {
        FsInputControlState qcYoke::*control;
        u8 pressed;
        s32 answer;
        u64 chosen;
    } steps[] = {
        {&qcYoke::dpad_left, 1, 0, 33},                                  // the newest already
        {&qcYoke::dpad_right, 1, 1, 22},
        {&qcYoke::menu_stick_x, 1, 1, 11},
        {&qcYoke::dpad_right, 1, 0, 11},                                 // the oldest
        {&qcYoke::menu_stick_x, FsInputControlState::kPressedNegative, 1, 22},
    };
    // Right and stick right go towards older players, left and stick left towards newer ones.
    // Starting at 33, the choices run 33, 22, 11, 11 and 22.
    for (const auto& s : steps) {
        EXPECT_EQ(menu.Update(0.016f, players.Press(s.control, s.pressed)), s.answer);
        ASSERT_NE(menu.GetSelectedRecentPlayer(all), nullptr);
        EXPECT_EQ(menu.GetSelectedRecentPlayer(all)->user_id, s.chosen);
    }
    // Each item keeps its own choice: the steps above moved the first selector only.
    EXPECT_EQ(menu.GetSelectedRecentPlayer(one)->user_id, 11u);
    EXPECT_EQ(menu.GetSelectedRecentPlayer(77), nullptr);

    // The ring shrinks under the choice: back to the newest.
    menu.selected = 2;
    // Taking out 22 and 33 leaves 11 alone, so position 2 no longer exists. The next Update resets
    // it to 0, where 11 now stands.
    session.ring.Remove(22);
    session.ring.Remove(33);
    menu.Update(0.016f, players.Idle());
    EXPECT_EQ(menu.GetItemValue(one), 0);
    EXPECT_EQ(menu.GetSelectedRecentPlayer(one)->user_id, 11u);
    // An empty ring, or no session, chooses nobody.
    session.ring.Clear();
    // No Update is needed here: the lookup goes to the ring itself and finds it empty.
    EXPECT_EQ(menu.GetSelectedRecentPlayer(one), nullptr);
    menu.AddRecentPlayerItem(&wanted, nullptr);
    // The item just added is at index 4, after the text line and three selectors; with a null
    // session it has no ring to look in.
    EXPECT_EQ(menu.GetSelectedRecentPlayer(4), nullptr);
}

TEST(OverlayMenu, APlayerMetOutOfTheSessionIsDrawnDimmed)
{
    tcNavFonts fonts;
    tcMetSession session;
    session.ring.Add(11, "gone");
    session.ring.Add(22, "here");
    session.seated = {{22, "Here Now"}};
    qcOverlayMenu menu(true, 3, 0.0f, 30.0f);
    // With no id wanted the item starts on the newest player, 22, who is seated; 11 is in the ring
    // but not in the session.
    const s32 one = menu.AddRecentPlayerItem(nullptr, &session);
    menu.Layout();
    // Its row is 12 pixels taller and wide enough for the longest name.
    EXPECT_GT(menu.width, 60.0f + 32.0f + 15.0f);
    // The chosen player's name: a seated one at the menu's alpha, one who
    // left at half alpha.
    menu.fade = 1.0f;
    auto halfAlphaVertices = [&menu]() {
        tcPrimitiveCapture device;
        SetApplicationGraphicsDevice(&device);
        menu.Draw(1.0f);
        // The fonts are flushed while the capturing device is still set, so that the glyphs of the
        // name are among the draws counted below.
        FlushGameFonts(GetGameFonts());
        SetApplicationGraphicsDevice(nullptr);
        size_t n = 0;
        for (const auto& d : device.draws) {
            for (const FsPrimitiveVertex& v : d.vertices) {
                // With the fade at 1, half alpha is exactly 0.5, a value a float holds without
                // rounding, so comparing for equality works.
                n += v.a == 0.5f ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_EQ(halfAlphaVertices(), 0u);
    // Position 1 is the older player, 11, who has left the session, so the name must now be drawn
    // at half alpha.
    menu.SetItemValue(1, one);
    EXPECT_GT(halfAlphaVertices(), 0u);
    EXPECT_EQ(menu.GetSelectedRecentPlayer(one)->user_id, 11u);
}

// A seated player met with a communicator: the voice glyph at the menu's
// alpha, at the pulse's while the player is heard talking.
TEST(OverlayMenu, APlayerMetHeardTalkingPulses)
{
    tcNavFonts fonts;
    tcMetSession session;
    session.ring.Add(22, "here");
    session.seated = {{22, "Here Now"}};
    session.communicator = true;
    qcOverlayMenu menu(true, 3, 0.0f, 30.0f);
    // Without the icon font there would be no voice glyph to look for, so the test stops here.
    ASSERT_NE(menu.icon_font.Get(), nullptr);
    menu.AddRecentPlayersItem(0, nullptr, &session);
    menu.Layout();
    menu.fade = 1.0f;
    menu.pulse = 0.25f;
    // The pulse of 0.25 differs from the menu's alpha of 1, so a vertex at 0.25 shows the pulse in
    // use. The silent pass must find none and the talking pass at least one.
    for (bool talking : {false, true}) {
        session.talking = talking;
        tcPrimitiveCapture device;
        SetApplicationGraphicsDevice(&device);
        menu.Draw(1.0f);
        FlushGameFonts(GetGameFonts());
        SetApplicationGraphicsDevice(nullptr);
        size_t pulsing = 0;
        for (const auto& d : device.draws) {
            for (const FsPrimitiveVertex& v : d.vertices) {
                pulsing += v.a == 0.25f ? 1 : 0;
            }
        }
        EXPECT_EQ(pulsing != 0, talking);
    }
}
