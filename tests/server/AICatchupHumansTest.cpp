// The catch-up with the race server's players: humans trailing the leading
// human get their factors from the race order, and the packs' refill passes
// over humans.
#include "server/race/qcServerPlayer.h"
#include "sim/ai/qcAICatchup.h"
#include "sim/ai/qcAIPack.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr float kWorld = 1.0f / 120.0f;

// A common track of a given lap length for the test's lifetime.
class LapScope {
public:
    LapScope() : m_previous(qcCommonTrack::GetCurrent())
    {
        m_track = qcCommonTrack::Create();
        m_track->ai_track_length = 100.0f;
        qcCommonTrack::SetCurrent(m_track);
    }
    ~LapScope()
    {
        m_track->Destroy();
        qcCommonTrack::SetCurrent(m_previous);
    }

private:
    qcCommonTrack* m_previous;
    qcCommonTrack* m_track;
};

} // namespace

TEST(AICatchupWithPlayers, HumansAreHelpedByTheirDistanceBehindTheLeadingHuman)
{
    LapScope lap;
    qcServerTrack* track = qcServerTrack::Create();
    std::vector<qcServerPlayer*> players;
    auto add = [&](float distance, u32 control) {
        qcBladeSim* blade = qcBladeSim::Create();
        blade->PostLoad();
        track->AddSim(blade);
        blade->laps = 1;
        blade->cursor.lap_distance = distance;
        blade->ai_flags = control == qiPlayer::kControlAI ? qcBladeSim::kAIDrives : 0;
        qcServerPlayer* player = qcServerPlayer::Create();
        player->control_method = control;
        player->AttachBlade(blade);
        players.push_back(player);
        return blade;
    };
    qcBladeSim* leader = add(50.0f, qiPlayer::kControlHuman);
    qcBladeSim* ai[2] = {add(50.0f + 10 * kWorld, qiPlayer::kControlAI), add(50.0f - 20 * kWorld, qiPlayer::kControlAI)};
    qcBladeSim* behind30 = add(50.0f - 30 * kWorld, qiPlayer::kControlHuman);
    qcBladeSim* behind90 = add(50.0f - 90 * kWorld, qiPlayer::kControlHuman);
    ASSERT_TRUE(track->LoadAICatchup("oval"));
    const qcAICatchup* catchup = track->GetCatchup();
    ASSERT_NE(catchup, nullptr);
    EXPECT_EQ(catchup->leader, leader);

    u32 start = 0;
    track->UpdateRaceOrder(start);
    EXPECT_FLOAT_EQ(leader->catchup_factor, 1.0f);
    EXPECT_NEAR(behind30->catchup_factor, 1.625f, 1e-3f);
    EXPECT_FLOAT_EQ(behind90->catchup_factor, 2.5f);
    // One AI blade to the front pack and one to the rear: the refill of the
    // rear one passes over the human between them rather than losing the
    // place to it.
    ASSERT_EQ(catchup->CountPacks(), 2u);
    const qcAIPack* front = catchup->p_field;
    ASSERT_EQ(front->members.count, 1u);
    EXPECT_EQ(front->members[0], ai[0]);
    ASSERT_EQ(front->p_next->members.count, 1u);
    EXPECT_EQ(front->p_next->members[0], ai[1]);
    // The front pack's leader is 10 units ahead of the leading human; the
    // rear pack 30 behind it, wanted right behind, during the hold-off.
    EXPECT_NEAR(ai[0]->catchup_factor, 1.0f + (0.75f - 1.0f) * (10.0f / 60.0f), 1e-4f);
    EXPECT_NEAR(ai[1]->catchup_factor, (1.0f + 30.0f * 0.006f) * 0.75f, 1e-3f);

    for (qcServerPlayer* player : players) {
        player->Destroy();
    }
    track->Destroy();
}
