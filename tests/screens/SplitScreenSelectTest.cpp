// The two-player split-screen select screen: pilot, gears and ready per
// slot, the waiting text in a ready half, the track select once every
// player with a controller is ready, and the local players removed only
// when the screen is popped.
#include "screens/race/qcMultiplayerSelectScreenPS2.h"
#include "tests/screens/MultiplayerTestSupport.h"

namespace {

class SplitScreenSelect : public MultiplayerTest {
protected:
    void SetUp() override
    {
        MultiplayerTest::SetUp();
        MakeFolders("blades", {"radazer", "tiger"});
        gui->unlock_all = true;
        screen = Install<qcMultiplayerSelectScreenPS2>(qcMultiplayerSelectScreenPS2::kScreenIndex);
        ASSERT_NE(screen, nullptr);
        UsePads("0 insert 0\n0 insert 1\n");
        gui->locked_port = 0;
        History({1, 6});
        screen->OnEnter(nullptr);
    }
    int Accept(u32 c) { return screen->OnAccept(static_cast<int>(c), &client->local_players[c]); }
    void Back(u32 c) { screen->OnBack(static_cast<int>(c), &client->local_players[c]); }
    void Frame() { screen->Update(1.0f / 60.0f, qcGUI::kShown, 1.0f); }
    std::vector<u32> Stages() const { return {screen->player_stage, screen->player_stage + 4}; }

    qcMultiplayerSelectScreenPS2* screen = nullptr;
};

}  // namespace

TEST_F(SplitScreenSelect, PilotGearsAndReadyPerSlot)
{
    EXPECT_EQ(gui->game_type, 26);
    // Every slot got a local player, the pads' and two without a pad.
    EXPECT_EQ(server.Count("add"), 4u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_NE(client->local_players[i].player, nullptr) << i;
        EXPECT_EQ(screen->player_menus[i]->GetCount(), 2u) << i;
    }
    const struct {
        u32 slot;
        bool back;
        std::vector<u32> stages;
        bool wait0;
        bool tape0;
        bool tape1;
    } steps[] = {
        {0, false, {1, 0, 0, 0}, false, true, true},
        {0, false, {2, 0, 0, 0}, true, false, true},
        {0, true, {1, 0, 0, 0}, false, true, true},
        {0, false, {2, 0, 0, 0}, true, false, true},
        {1, false, {2, 1, 0, 0}, true, false, true},
    };
    for (const auto& step : steps) {
        if (step.back) {
            Back(step.slot);
        } else {
            EXPECT_EQ(Accept(step.slot), 0);
        }
        Frame();
        EXPECT_EQ(Stages(), step.stages);
        EXPECT_EQ(screen->ShowsWaitingText(0), step.wait0);
        EXPECT_EQ(screen->ShowsTape(0), step.tape0);
        EXPECT_EQ(screen->ShowsTape(1), step.tape1);
        // Nobody moves on while a player with a pad is not ready.
        EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 6}));
    }
    // The gears entry chosen: the server hears ready (2) and the gears.
    server.calls.clear();
    EXPECT_EQ(Accept(1), 0);
    EXPECT_EQ(server.calls.front(), (tsAnsweringServer::sCall{"state", client->local_players[1].player->pid, 2}));
    // Both halves ready: neither shows its tape or the waiting text, and the
    // two pads suffice for the track select.
    Frame();
    EXPECT_FALSE(screen->ShowsWaitingText(0) || screen->ShowsWaitingText(1));
    EXPECT_FALSE(screen->ShowsTape(0) || screen->ShowsTape(1));
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 6, 8}));
    // A ready slot is refused A.
    EXPECT_EQ(Accept(0), 1);
}

TEST_F(SplitScreenSelect, PoppingRemovesThePlayersPushingKeepsThem)
{
    // Pushed over: nothing removed.
    History({1, 6, 8});
    screen->OnLeave(nullptr);
    EXPECT_EQ(server.Count("remove"), 0u);
    // Back from another pad on its pilot choice: nothing.
    History({1, 6});
    Back(1);
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 6}));
    // The locked pad's back pops the screen, and leaving removes all four.
    Back(0);
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1}));
    screen->OnLeave(nullptr);
    EXPECT_EQ(server.Count("remove"), 4u);
}
