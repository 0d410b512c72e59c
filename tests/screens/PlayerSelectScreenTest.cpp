// The player select screens: the blade folders and the blade display map,
// the single-player pilot and gears menus, where they lead by game type, and
// the preview's motion and glow.
#include "screens/race/qcEventSelectScreen.h"
#include "screens/race/qcRaceSelectScreen.h"
#include "screens/race/qcSingleplayerSelectScreen.h"
#include "screens/race/qcTrackSelectScreen.h"
#include "tests/screens/RaceScreenTestSupport.h"

#include <cmath>

namespace {

using PlayerSelectTest = RaceScreenTest;

// At 0.02 seconds a step, 400 steps are 8 seconds of motion. The loops use it as a ceiling, so a
// motion that does not end fails the checks after the loop instead of hanging the test.
constexpr int kTransitionFrames = 400;

// Championship text where the pilot of "tiger" (character 3, vidod) opens
// with gold in the event "first".
const char* const kTigerLocked =
    "<championship><event id=\"first\"><track_list><track laps=\"2\">dud-azu</track></track_list></event>"
    "<character><name>vidod</name><unlock_key><medal>gold</medal><prerequisite_id>first</prerequisite_id>"
    "</unlock_key></character></championship>";

TEST_F(PlayerSelectTest, FolderNamesOfTheVolumeListing)
{
    // The last three entries have nothing after "blades/", or are shorter than that prefix, and
    // must give an empty name rather than read past the text.
    const struct {
        const char* entry;
        const char* name;
    } cases[] = {{"blades/radazer/", "radazer"}, {"blades/r/", "r"}, {"blades/", ""}, {"", ""}, {"b", ""}};
    for (const auto& c : cases) {
        EXPECT_STREQ(qcPlayerSelectScreen::FolderNameOf(FcString(c.entry)).GetChars(), c.name) << c.entry;
    }
    // A folder on two volumes is listed twice.
    std::filesystem::create_directories(Path("drives/d/blades/radazer"));
    // The same folder name under a second root. The two mounts below make each root a volume of
    // its own, so both folders are listed as "radazer".
    std::filesystem::create_directories(Path("drives/d/extra/blades/radazer"));
    ASSERT_NE(Mount(0, ""), nullptr);
    ASSERT_NE(Mount(0, "extra/"), nullptr);
    auto* screen = Install<qcSingleplayerSelectScreen>(qcGUI::kScreenSingleplayerSelect);
    // Called without OnEnter, so blade_names is checked as the bare listing, duplicates included.
    screen->ListBladeFolders();
    ASSERT_EQ(screen->blade_names.count, 2u);
    EXPECT_STREQ(screen->blade_names[0].GetChars(), "radazer");
    EXPECT_STREQ(screen->blade_names[1].GetChars(), "radazer");
}

TEST_F(PlayerSelectTest, TheTwelveBladeRegistrations)
{
    // Together with the loop over characters 0 to 11 below, twelve records mean that each
    // character has exactly one blade.
    EXPECT_EQ(qcDisplayMaps::BladeMap().GetCount(), 12u);
    // A sample of four rows. In them pilot_preview is the character plus 12 and portrait is the
    // character plus 5 (tiger: 3 gives 15 and 8); icon and blade_preview follow no such offset, so
    // they have to be written out.
    const struct {
        const char* key;
        const char* pilot;
        u32 character, icon, pilot_preview, portrait, blade_preview;
    } rows[] = {{"radazer", "player_zizor", 0, 68, 12, 5, 2}, {"tiger", "player_vidod", 3, 76, 15, 8, 9},
                {"zavivo", "player_vavezo", 11, 78, 23, 16, 5}, {"vivez", "player_verire", 8, 70, 20, 13, 4}};
    for (const auto& r : rows) {
        const qsBladeDisplayInfo* info = qcDisplayMaps::FindBlade(FcString(r.key));
        ASSERT_NE(info, nullptr) << r.key;
        EXPECT_STREQ(info->player_name_key.GetChars(), r.pilot);
        // The slogan keys are the name keys with "_slogan" added: "tiger" expects
        // "player_vidod_slogan", "blade_tiger" and "blade_tiger_slogan".
        EXPECT_EQ(info->player_slogan_key, FcString(r.pilot) + "_slogan");
        EXPECT_EQ(info->blade_name_key, FcString("blade_") + r.key);
        EXPECT_EQ(info->blade_slogan_key, FcString("blade_") + r.key + "_slogan");
        EXPECT_EQ(info->character_index, r.character);
        EXPECT_EQ(info->character_icon, r.icon);
        EXPECT_EQ(info->pilot_preview, r.pilot_preview);
        EXPECT_EQ(info->split_portrait, r.portrait);
        EXPECT_EQ(info->blade_preview, r.blade_preview);
    }
    // Every character's blade has its record, under its own index.
    for (u32 c = 0; c < 12; ++c) {
        ASSERT_NE(qcDisplayMaps::FindCharacter(c), nullptr) << c;
        EXPECT_EQ(qcDisplayMaps::FindCharacter(c)->character_index, c);
    }
    // The first index past the last character gives null, not the nearest record.
    EXPECT_EQ(qcDisplayMaps::FindCharacter(12), nullptr);
    // Keys are exact.
    EXPECT_EQ(qcDisplayMaps::FindBlade(FcString("Radazer")), nullptr);
    // A second registration replaces the first, in one node.
    qcDisplayMaps::tBladeMap map(4);
    // The duplicates go into a local map, so the shared BladeMap keeps the twelve records that the
    // count above relies on.
    qsBladeDisplayInfo first;
    first.character_index = 1;
    qsBladeDisplayInfo second;
    second.character_index = 2;
    qcDisplayMaps::SetBladeDisplayInfo(map, FcString("x"), first);
    qcDisplayMaps::SetBladeDisplayInfo(map, FcString("x"), second);
    // The lookup alone could not tell a replaced record from a second node found first; the count
    // of 1 rules the second node out.
    EXPECT_EQ(map.GetCount(), 1u);
    EXPECT_EQ(qcDisplayMaps::FindBladeDisplayInfo(map, FcString("x"))->character_index, 2u);
}

TEST_F(PlayerSelectTest, PilotMenuShowsOpenPilotsAndUnknownFolders)
{
    ASSERT_TRUE(ReadChampionshipText(kTigerLocked));
    MakeFolders("blades", {"radazer", "tiger", "mystery"});
    auto* screen = Install<qcSingleplayerSelectScreen>(qcGUI::kScreenSingleplayerSelect);
    screen->OnEnter(nullptr);
    qcTapeMenuWidget& tape = *screen->Tape();
    std::vector<std::string> entries = Entries(tape);
    // Sorted so that the result does not depend on the order in which the file system lists the
    // folders. The locked "tiger" is still in the tape, but its last field is 0 where the other
    // two have 3.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"mystery/mystery/3", "player_vidod/tiger/0", "player_zizor/radazer/3"}));
    // The unknown folder's sub-title is the (missing) key's text; A on it
    // is refused and nothing reaches the client.
    for (u32 i = 0; i < tape.GetCount(); ++i) {
        // OnAccept works on the selected entry, so each one is scrolled to in turn. The locked
        // pilot and the unknown folder must both return 1 and leave the menu at its first stage.
        tape.ScrollTo(i);
        const qsTapeMenuEntry& e = Selected(tape);
        if (e.state == qsTapeMenuEntry::kHidden || Narrow(e.tag) == "mystery") {
            EXPECT_EQ(screen->OnAccept(0, &records[0]), 1) << Narrow(e.tag);
            EXPECT_EQ(screen->menu_stage, 0u);
        }
        if (Narrow(e.tag) == "mystery") {
            EXPECT_EQ(Narrow(e.sub_title), "character_unknown");
            EXPECT_EQ(e.icon, 0u);
        }
    }
    EXPECT_TRUE(link.calls.empty());
    // Unlock-all, or the medal, shows the pilot.
    gui->unlock_all = true;
    // The tape is filled on entering, so the screen is entered again after each change before the
    // entry states are read.
    screen->OnEnter(nullptr);
    for (const qsTapeMenuEntry& e : tape.entries) {
        EXPECT_NE(e.state, qsTapeMenuEntry::kHidden);
    }
    // Switched off first, so that the gold medal alone has to open the pilot in the next check. It
    // stands for the event "first", the only one in kTigerLocked.
    gui->unlock_all = false;
    record.cup_medals[0][0] = kMedalGold;
    screen->OnEnter(nullptr);
    for (const qsTapeMenuEntry& e : tape.entries) {
        EXPECT_NE(e.state, qsTapeMenuEntry::kHidden);
    }
}


TEST_F(PlayerSelectTest, PilotAndGearsLeadOnByGameType)
{
    MakeFolders("blades", {"radazer", "tiger"});
    // Type 24 comes twice: with the event screen in the history the menu goes back to it, without
    // it the menu leads on to screen 20. The gears column is the tag picked in the second stage.
    const struct {
        s32 game_type;
        bool events_in_history;
        const char* gears;
        u32 top;
        bool popped;
    } cases[] = {{24, true, "off", 20, true}, {24, false, "on", 20, false}, {25, false, "off", 8, false},
                 {23, false, "on", 9, false}, {26, false, "on", 9, false}};
    for (const auto& c : cases) {
        auto* screen = Install<qcSingleplayerSelectScreen>(qcGUI::kScreenSingleplayerSelect);
        // Each case builds its history afresh, because the case before has already moved on to
        // another screen.
        gui->history = FcArray<u32>();
        gui->history.Add(qcGUI::kScreenMainMenu);
        if (c.events_in_history) {
            gui->history.Add(qcGUI::kScreenEventSelect);
        }
        gui->history.Add(qcGUI::kScreenSingleplayerSelect);
        gui->game_type = c.game_type;
        link.calls.clear();
        // Reset for each case: the type 24 cases leave 3 here, and the type 25 case that follows
        // them must find 0.
        record.current_player = 0;
        screen->OnEnter(nullptr);
        SelectKey(*screen->Tape(), "tiger");
        // Accepting a pilot returns 2 and stays on this screen: the tape is refilled with the two
        // gears entries while the view moves to the blade. Accepting the gears returns 0 and
        // leaves the screen.
        EXPECT_EQ(screen->OnAccept(0, &records[0]), 2);
        EXPECT_EQ(screen->menu_stage, 1u);
        EXPECT_EQ(screen->view_mode, 1u);
        EXPECT_TRUE(screen->transitioning);
        EXPECT_EQ(Entries(*screen->Tape()), (std::vector<std::string>{"auto_gears/on/3", "manual_gears/off/3"}));
        // Type 24 alone stores the chosen character, 3 for "tiger", in the progress record; the
        // other types leave it at 0.
        EXPECT_EQ(record.current_player, c.game_type == 24 ? 3u : 0u);
        SelectKey(*screen->Tape(), c.gears);
        EXPECT_EQ(screen->OnAccept(0, &records[0]), 0);
        const bool automatic = std::string(c.gears) == "on";
        // The whole list is compared, so the calls must come once each, the character before the
        // gears.
        EXPECT_EQ(link.calls, (std::vector<tcRecordingRaceLink::sCall>{{"character", 3, 1.0f},
                                                                        {"gears", automatic ? 1u : 0u, 1.0f}}));
        if (c.popped) {
            EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenEventSelect);
            // Going back shortens the three entries to main menu and event select; pushing the
            // event screen again would make the history longer.
            EXPECT_EQ(gui->history.count, 2u);
        } else {
            EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(c.top)) << c.game_type;
        }
    }
    // A controller without a client player: nothing reaches the client.
    auto* screen = Install<qcSingleplayerSelectScreen>(qcGUI::kScreenSingleplayerSelect);
    screen->OnEnter(nullptr);
    link.calls.clear();
    EXPECT_EQ(screen->OnAccept(0, nullptr), 1);
    EXPECT_TRUE(link.calls.empty());
    EXPECT_EQ(screen->menu_stage, 0u);
}

TEST_F(PlayerSelectTest, BladeViewTransitionWaitsForTheBarsAndRefusesY)
{
    MakeFolders("blades", {"radazer"});
    auto* screen = Install<qcSingleplayerSelectScreen>(qcGUI::kScreenSingleplayerSelect);
    screen->OnEnter(nullptr);
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    // view_mode names the new view at once, while the motion towards it is still to run.
    EXPECT_EQ(screen->view_mode, 1u);
    // Y, and left and right, are refused while the transition runs.
    EXPECT_FALSE(screen->OnButtonY(0, nullptr));
    EXPECT_FALSE(screen->OnDirection(qcGUI::kLeft, 0, &records[0]));
    // The bars have not finished: the transition holds at its end.
    qcBladeStatisticsWidget::GetAnimation().finished = 1;
    // Runs all 400 steps without an early exit: with finished at 1 the transition may come close
    // to 1 but must not end.
    for (int i = 0; i < kTransitionFrames; ++i) {
        screen->UpdateMotion(0.02f);
    }
    EXPECT_GE(screen->transition, 0.98f);
    EXPECT_TRUE(screen->transitioning);
    qcBladeStatisticsWidget::GetAnimation().finished = 4;
    // A single step is enough once the bars are done, and it sets the transition to exactly 1 and
    // the blade to its resting angles.
    screen->UpdateMotion(0.02f);
    EXPECT_FALSE(screen->transitioning);
    EXPECT_EQ(screen->transition, 1.0f);
    EXPECT_FLOAT_EQ(screen->yaw, -90.5f);
    EXPECT_FLOAT_EQ(screen->roll, 90.0f);
    // A flip: up starts it, Y waits until it is done.
    EXPECT_TRUE(screen->OnDirection(qcGUI::kUp, 0, &records[0]));
    EXPECT_TRUE(screen->flipping);
    EXPECT_FALSE(screen->OnButtonY(0, nullptr));
    for (int i = 0; i < kTransitionFrames && screen->flipping; ++i) {
        screen->UpdateMotion(0.02f);
    }
    EXPECT_FALSE(screen->flipping);
    EXPECT_TRUE(screen->flipped);
    // A flip is half a turn, from the resting roll of 90 to 270.
    EXPECT_NEAR(screen->roll, 270.0f, 0.01f);
    // Back to the pilot view: the blade first turns upright.
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    EXPECT_TRUE(screen->flipping);
    // The loop watches transitioning, not flipping. The transition must therefore count as running
    // while the blade is still turning upright; otherwise the loop would stop at once with flipped
    // still set.
    for (int i = 0; i < kTransitionFrames && screen->transitioning; ++i) {
        screen->UpdateMotion(0.02f);
    }
    EXPECT_FALSE(screen->flipped);
    EXPECT_FALSE(screen->transitioning);
    EXPECT_EQ(screen->view_mode, 0u);
}

TEST_F(PlayerSelectTest, PilotViewSpinsAndTheGlowFollowsTheThrottle)
{
    auto* screen = Install<qcSingleplayerSelectScreen>(qcGUI::kScreenSingleplayerSelect);
    // Ten degrees short of a full turn, so the 12.5 degrees of half a second pass 360 and show the
    // wrap.
    screen->yaw = 350.0f;
    screen->UpdateMotion(0.5f);
    EXPECT_FLOAT_EQ(screen->yaw, 2.5f);  // 25 degrees a second, wrapped
    qsLocalPlayer pad;
    pad.yoke.throttle.value = 1.0f;
    // The pad is a local of this test, so the pointer has to be cleared before the test ends; the
    // null further down does that and also serves the last check.
    gui->locked_record = &pad;
    for (int i = 0; i < 10; ++i) {
        screen->UpdateGlow(0.1f);
    }
    EXPECT_FLOAT_EQ(screen->engine_glow, 0.95f);  // 0.85 + 0.1 for the afterburner
    pad.yoke.throttle.value = 0.0f;
    // With the throttle closed, one second takes the glow from 0.95 down to 0.65, not straight to
    // zero.
    screen->UpdateGlow(1.0f);
    EXPECT_NEAR(screen->engine_glow, 0.65f, 1e-5f);
    gui->locked_record = nullptr;
    screen->UpdateGlow(10.0f);
    // Exactly zero after a ten-second step: the fall stops there and does not run below it.
    EXPECT_EQ(screen->engine_glow, 0.0f);
}

}  // namespace
