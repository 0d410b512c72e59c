// The GUI manager's screen table as its constructor fills it: each index's
// screen made by class name and counted, the display maps registered, a
// screen whose allocation fails left out with the GUI still running, and
// every screen destroyed once whatever copies were made.
#include "core/memory/FcHeap.h"
#include "core/object/FcModuleRegistry.h"
#include "core/object/FiClass.h"
#include "gui/qcDisplayMaps.h"
#include "gui/qcGUI.h"
#include "gui/qiScreen.h"
#include "screens/gallery/qcCreditsScreen.h"
#include "screens/race/qcTrackSelectScreen.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The class object of each index, or null for a class this program does
// not link (the slot then stays empty).
FiClass* ClassOf(u32 index)
{
    return FcModuleRegistry::Instance()->FindClass(qcGUI::kScreenClasses[index]);
}

// The live instances of every screen class, by index (0 for a class that
// is not linked).
std::vector<u32> LiveScreens()
{
    std::vector<u32> live(qcGUI::kScreenCount, 0);
    for (u32 i = 0; i < qcGUI::kScreenCount; ++i) {
        live[i] = ClassOf(i) != nullptr ? ClassOf(i)->GetLiveInstances() : 0;
    }
    return live;
}

class ScreenTableTest : public ::testing::Test {
protected:
    void TearDown() override { FcHeap::Instance().FailAllocations(0); }
};

TEST_F(ScreenTableTest, EveryIndexHoldsItsClassCountedOnceAndKnowsItsGui)
{
    const std::vector<u32> before = LiveScreens();
    qcGUI* gui = qcGUI::Create();
    ASSERT_NE(gui, nullptr);
    ASSERT_EQ(gui->screens.count, qcGUI::kScreenCount);
    std::set<const qiScreen*> distinct;
    u32 made = 0;
    for (u32 i = 0; i < qcGUI::kScreenCount; ++i) {
        SCOPED_TRACE(qcGUI::kScreenClasses[i]);
        qiScreen* screen = gui->GetScreen(i);
        ASSERT_NE(ClassOf(i), nullptr) << "the class is not linked into the game";
        ASSERT_NE(screen, nullptr);
        ++made;
        distinct.insert(screen);
        EXPECT_EQ(screen->GetClass(), ClassOf(i));
        EXPECT_STREQ(screen->GetClass()->GetName().GetChars(), qcGUI::kScreenClasses[i]);
        EXPECT_EQ(screen->p_gui, gui);
        EXPECT_EQ(ClassOf(i)->GetLiveInstances(), before[i] + 1);
    }
    EXPECT_EQ(distinct.size(), made);
    EXPECT_EQ(made, qcGUI::kScreenCount);
    // The three screens whose making the table gives: the logo screen with
    // nothing of its own, the credits with no lines yet, and the track
    // select with its record table.
    EXPECT_EQ(gui->GetScreen(qcGUI::kScreenLogo)->widgets.count, 0u);
    auto* credits = CastObject<qcCreditsScreen>(gui->GetScreen(qcGUI::kScreenCredits));
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->elements.count, 0u);
    auto* tracks = CastObject<qcTrackSelectScreen>(gui->GetScreen(qcGUI::kScreenTrackSelect));
    ASSERT_NE(tracks, nullptr);
    EXPECT_NE(tracks->record_widget, nullptr);
    gui->Destroy();
    EXPECT_EQ(LiveScreens(), before);
}

TEST_F(ScreenTableTest, TheGuiRegistersTheDisplayTables)
{
    // Emptied, and one record changed: making the GUI registers all of
    // them again, the changed one replaced.
    qsTrackDisplayInfo wrong;
    wrong.icon = 1;
    qcDisplayMaps::TrackMap().Clear();
    qcDisplayMaps::BladeMap().Clear();
    qcDisplayMaps::SetTrackDisplayInfo(qcDisplayMaps::TrackMap(), FcString("didazev"), wrong);
    qcGUI* gui = qcGUI::Create();
    ASSERT_NE(gui, nullptr);
    gui->Destroy();
    EXPECT_EQ(qcDisplayMaps::TrackMap().GetCount(), qcDisplayMaps::kTracks);
    EXPECT_EQ(qcDisplayMaps::BladeMap().GetCount(), qcDisplayMaps::kBlades);

    const struct {
        const char* id;
        const char* name;
        const char* slogan;
        u32 icon, number;
    } tracks[] = {
        {"didazev", "track_didazev", "track_didazev_slogan", 94, 6},
        {"dud-azu", "track_dud-azu", "track_dud-azu_slogan", 81, 0},
        {"zudo-dezi", "track_zudo-dezi", "track_zudo-dezi_slogan", 87, 13},
        {"reridaruvavizi8", "track_reridaruvavizi8", "track_reridaruvavizi8_slogan", 107, 26},
    };
    for (const auto& t : tracks) {
        const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(FcString(t.id));
        ASSERT_NE(info, nullptr) << t.id;
        EXPECT_STREQ(info->name_key.GetChars(), t.name);
        EXPECT_STREQ(info->slogan_key.GetChars(), t.slogan);
        EXPECT_EQ(info->icon, t.icon) << t.id;
        EXPECT_EQ(info->track_number, t.number) << t.id;
        EXPECT_STREQ(qcDisplayMaps::kTrackIds[t.number], t.id);
    }

    const struct {
        const char* id;
        const char* pilot;
        const char* pilot_slogan;
        const char* blade;
        const char* blade_slogan;
        u32 numbers[5];
    } blades[] = {
        {"vivez", "player_verire", "player_verire_slogan", "blade_vivez", "blade_vivez_slogan", {8, 70, 20, 13, 4}},
        {"radazer", "player_zizor", "player_zizor_slogan", "blade_radazer", "blade_radazer_slogan", {0, 68, 12, 5, 2}},
        {"rodevirez", "player_sun", "player_sun_slogan", "blade_rodevirez", "blade_rodevirez_slogan",
         {1, 71, 13, 6, 0}},
    };
    for (const auto& b : blades) {
        const qsBladeDisplayInfo* info = qcDisplayMaps::FindBlade(FcString(b.id));
        ASSERT_NE(info, nullptr) << b.id;
        EXPECT_STREQ(info->player_name_key.GetChars(), b.pilot);
        EXPECT_STREQ(info->player_slogan_key.GetChars(), b.pilot_slogan);
        EXPECT_STREQ(info->blade_name_key.GetChars(), b.blade);
        EXPECT_STREQ(info->blade_slogan_key.GetChars(), b.blade_slogan);
        const u32 numbers[5] = {info->character_index, info->character_icon, info->pilot_preview,
                                info->split_portrait, info->blade_preview};
        for (u32 n = 0; n < 5; ++n) {
            EXPECT_EQ(numbers[n], b.numbers[n]) << b.id << " number " << n;
        }
    }
    // In every row the preview slot and the split-screen picture follow
    // the pilot number.
    const qcDisplayMaps::tBladeMap& map = qcDisplayMaps::BladeMap();
    for (auto it = map.Begin(); it.node != nullptr; map.Next(it)) {
        EXPECT_EQ(it.node->value.pilot_preview, it.node->value.character_index + 12) << it.node->key.GetChars();
        EXPECT_EQ(it.node->value.split_portrait, it.node->value.character_index + 5) << it.node->key.GetChars();
    }
}

// A copy shares the screens and owns none of them: it cannot put a screen
// in, its end leaves them whole, and the GUI's own end destroys each once.
TEST_F(ScreenTableTest, ACopySharesTheScreensAndEachIsDestroyedOnce)
{
    const std::vector<u32> before = LiveScreens();
    qcGUI* gui = qcGUI::Create();
    ASSERT_NE(gui, nullptr);
    auto* copy = static_cast<qcGUI*>(gui->Clone());
    ASSERT_NE(copy, nullptr);
    qcGUI stackCopy(*gui);
    for (u32 i = 0; i < qcGUI::kScreenCount; ++i) {
        EXPECT_EQ(copy->GetScreen(i), gui->GetScreen(i)) << i;
        EXPECT_EQ(stackCopy.GetScreen(i), gui->GetScreen(i)) << i;
    }
    qiScreen* logo = gui->GetScreen(qcGUI::kScreenLogo);
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(copy->SetScreen(qcGUI::kScreenMainMenu, nullptr));
    EXPECT_FALSE(copy->SetScreen(qcGUI::kScreenMainMenu, logo));
    EXPECT_EQ(copy->GetScreen(qcGUI::kScreenMainMenu), gui->GetScreen(qcGUI::kScreenMainMenu));
    // One screen in two slots would be destroyed twice: refused.
    EXPECT_FALSE(gui->SetScreen(qcGUI::kScreenMainMenu, logo));
    copy->Update(0.1f);
    copy->Destroy();
    EXPECT_EQ(LiveScreens()[qcGUI::kScreenLogo], before[qcGUI::kScreenLogo] + 1);
    gui->Update(0.1f);
    EXPECT_EQ(gui->current_screen, logo);
    gui->Destroy();
    EXPECT_EQ(LiveScreens(), before);
}

// Whether the GUI makes the slot's screen when every allocation from the
// nth one on fails.
bool SlotMadeFailingFrom(u64 nth, u32 slot)
{
    FcHeap::Instance().FailAllocations(static_cast<u32>(nth), 0xFFFFFFFFu);
    qcGUI* gui = qcGUI::Create();
    FcHeap::Instance().FailAllocations(0);
    const bool made = gui != nullptr && gui->GetScreen(slot) != nullptr;
    if (gui != nullptr) {
        gui->Destroy();
    }
    return made;
}

// The allocation of one screen object fails: its slot stays null, every
// other screen is made, nothing is pushed onto or routed to the empty
// slot, and the GUI runs on.
TEST_F(ScreenTableTest, AScreenWhoseAllocationFailsLeavesItsSlotEmpty)
{
    // A GUI made first puts the first-use tables in place, so that each
    // GUI after it makes the same allocations in the same order.
    FcHeap& heap = FcHeap::Instance();
    qcGUI::Create()->Destroy();
    const u64 start = heap.GetAllocationCount();
    qcGUI::Create()->Destroy();
    const u64 allocations = heap.GetAllocationCount() - start;
    for (u32 slot : {qcGUI::kScreenTrackSelect, qcGUI::kScreenOverwriteReplay}) {
        SCOPED_TRACE(qcGUI::kScreenClasses[slot]);
        ASSERT_NE(ClassOf(slot), nullptr);
        // The screen's own allocation is the last one whose failure leaves
        // the slot empty when everything after it fails too.
        u64 low = 1;
        u64 high = allocations + 1;
        ASSERT_TRUE(SlotMadeFailingFrom(high, slot));
        while (low < high) {
            const u64 middle = (low + high) / 2;
            if (SlotMadeFailingFrom(middle, slot)) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        ASSERT_GT(low, 1u);
        const std::vector<u32> before = LiveScreens();
        heap.FailAllocations(static_cast<u32>(low - 1));
        qcGUI* gui = qcGUI::Create();
        heap.FailAllocations(0);
        ASSERT_NE(gui, nullptr);
        EXPECT_EQ(gui->GetScreen(slot), nullptr);
        for (u32 i = 0; i < qcGUI::kScreenCount; ++i) {
            if (i != slot && ClassOf(i) != nullptr) {
                EXPECT_NE(gui->GetScreen(i), nullptr) << qcGUI::kScreenClasses[i];
            }
        }
        EXPECT_EQ(ClassOf(slot)->GetLiveInstances(), before[slot]);
        gui->Update(0.1f);
        gui->PushScreen(qcGUI::kScreenMainMenu, true);
        gui->PushScreen(slot, true);
        gui->PushScreen(slot, false);
        EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenMainMenu);
        EXPECT_EQ(gui->current_screen, gui->GetScreen(qcGUI::kScreenMainMenu));
        for (int frame = 0; frame < 3; ++frame) {
            gui->Update(0.1f);
        }
        EXPECT_EQ(gui->current_screen, gui->GetScreen(qcGUI::kScreenMainMenu));
        gui->Destroy();
        EXPECT_EQ(LiveScreens(), before);
    }
}

// Made and destroyed over and over, the GUI leaves no screen and no
// engine-heap block behind.
TEST_F(ScreenTableTest, TwentyGuisLeaveNothingBehind)
{
    qcGUI::Create()->Destroy();
    const std::vector<u32> before = LiveScreens();
    const s64 blocks = FcHeap::Instance().GetLiveBlocks();
    for (int n = 0; n < 20; ++n) {
        qcGUI* gui = qcGUI::Create();
        ASSERT_NE(gui, nullptr);
        gui->Update(0.1f);
        gui->Destroy();
    }
    EXPECT_EQ(LiveScreens(), before);
    EXPECT_EQ(FcHeap::Instance().GetLiveBlocks(), blocks);
}

}  // namespace
