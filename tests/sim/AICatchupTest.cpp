// The AI catch-up: the factors of trailing humans and of the packs, the
// default packs and the first distribution of the AI blades over them, the
// hold-off, copies that own their packs, and catch-up files that cannot be
// used.
#include "sim/ai/qcAICatchup.h"

#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "sim/ai/qcAIPack.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/server/qcServerTrack.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/sim/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TrackDeleter {
    void operator()(qcServerTrack* track) const { track->Destroy(); }
};
using TrackPtr = std::unique_ptr<qcServerTrack, TrackDeleter>;

struct CatchupDeleter {
    void operator()(qcAICatchup* catchup) const { catchup->Destroy(); }
};
using CatchupPtr = std::unique_ptr<qcAICatchup, CatchupDeleter>;

// One world unit in track units on the test lap.
constexpr float kWorld = 1.0f / 120.0f;
constexpr float kLap = 100.0f;

qcBladeSim* AddBlade(qcServerTrack& track, float distance, bool ai)
{
    qcBladeSim* blade = qcBladeSim::Create();
    blade->PostLoad();
    track.AddSim(blade);
    blade->laps = 1;
    blade->cursor.lap_distance = distance;
    blade->ai_flags = ai ? qcBladeSim::kAIDrives : 0;
    return blade;
}

std::vector<const qcBladeSim*> Members(const qcAIPack* pack)
{
    return std::vector<const qcBladeSim*>(pack->members.begin(), pack->members.end());
}

std::vector<u32> PackSizes(const qcAICatchup& catchup)
{
    std::vector<u32> sizes;
    for (const qcAIPack* pack = catchup.p_field; pack != nullptr; pack = pack->p_next) {
        sizes.push_back(pack->members.count);
    }
    return sizes;
}

} // namespace

TEST(AICatchup, HumansBehindTheLeadingHumanAreHelpedByTheirDistance)
{
    CatchupPtr catchup(qcAICatchup::Create());
    struct Case {
        float behind;
        float factor;
    } cases[] = {
        {30.0f, 1.625f},  // half the range: 0.75 + 1.75 x 0.5
        {90.0f, 2.5f},    // beyond the range: the upper factor
        {60.0f, 2.5f},
        {0.0f, 0.75f},    // level with the leader but not the leader
        {-20.0f, 0.75f},  // ahead of the leader
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(catchup->GetHumanFactor(c.behind), c.factor) << c.behind;
    }
}

TEST(AICatchup, PacksAreHeldNearTheLeaderAndAtTheirSeparation)
{
    CatchupPtr catchup(qcAICatchup::Create());
    struct FrontCase {
        float ahead;
        float factor;
    } front[] = {
        {30.0f, 0.875f},   // ahead of the leading human: slowed, 1 + (0.75 - 1) x 0.5
        {-30.0f, 1.1f},    // behind it: 1 + (1.2 - 1) x 0.5
        {0.0f, 1.0f},
        {600.0f, 0.75f},
        {-600.0f, 1.2f},
    };
    for (const FrontCase& c : front) {
        EXPECT_FLOAT_EQ(catchup->GetFrontPackFactor(c.ahead), c.factor) << c.ahead;
    }
    struct PackCase {
        float behind;
        float separation;
        float trailing;
        float factor;
    } packs[] = {
        {350.0f, 300.0f, 1.0f, 1.3f},   // 50 too far back: 0.3, the most
        {350.0f, 300.0f, 1.2f, 1.3f},   // held to the upper bound 1.2 + 0.1
        {300.0f, 300.0f, 0.9f, 0.9f},   // at its separation: the trailing factor
        {0.0f, 0.0f, 1.0f, 1.0f},
        {200.0f, 300.0f, 1.0f, 0.7f},   // too close: -0.3, the least
        {200.0f, 300.0f, 0.8f, 0.65f},  // held to the lower bound 0.75 - 0.1
    };
    for (const PackCase& c : packs) {
        EXPECT_FLOAT_EQ(catchup->GetPackFactor(c.behind, c.separation, c.trailing), c.factor)
            << c.behind << " " << c.separation << " " << c.trailing;
    }
}

TEST(AICatchup, TheDefaultChainIsThreePacksOfTwo)
{
    CatchupPtr catchup(qcAICatchup::Create());
    EXPECT_EQ(catchup->p_field, nullptr);
    const float defaults[] = {catchup->player_best_lap_catchup_modifier, catchup->player_distance_of_catchup_range,
                              catchup->best_lap_catchup_modifier,        catchup->slowest_lap_catchup_modifier,
                              catchup->distance_of_catchup_range,        catchup->acceleration_factor_multiplier,
                              catchup->braking_factor_multiplier,        catchup->braking_factor_constant,
                              catchup->hold_off_time};
    const float expected[] = {2.5f, 200.0f, 1.2f, 0.75f, 60.0f, 1.0f, 0.5f, 0.0f, 2.0f};
    for (u32 i = 0; i < 9; ++i) {
        EXPECT_EQ(defaults[i], expected[i]) << "field " << i;
    }
    catchup->ResetPacks();
    const u32 counts[] = {2, 2, 2};
    const float separations[] = {0.0f, 300.0f, 0.0f};
    const qcAIPack* previous = nullptr;
    const qcAIPack* pack = catchup->p_field;
    for (u32 i = 0; i < 3; ++i) {
        ASSERT_NE(pack, nullptr) << i;
        EXPECT_EQ(pack->max_count, counts[i]);
        EXPECT_EQ(pack->next_seperation_distance, separations[i]);
        EXPECT_EQ(pack->p_prev, previous);
        EXPECT_EQ(pack->members.count, 0u);
        previous = pack;
        pack = pack->p_next;
    }
    EXPECT_EQ(pack, nullptr);
    FcString reason;
    EXPECT_TRUE(catchup->Validate(reason)) << reason.GetChars();
    // Resetting again replaces the chain.
    const u32 live = qcAIPack::GetStaticClass()->GetLiveInstances();
    catchup->ResetPacks();
    EXPECT_EQ(qcAIPack::GetStaticClass()->GetLiveInstances(), live);
}

TEST(AICatchup, TheFirstDistributionFixesThePackSizes)
{
    struct Case {
        u32 ai;
        std::vector<u32> sizes;
        u32 lastMax;
    } cases[] = {
        {6, {2, 2, 2}, 2},
        {7, {2, 2, 3}, 3},  // the last pack grows for the blade left over
        {3, {2, 1}, 2},     // the middle pack stays empty and goes
        {1, {1}, 2},
        {0, {}, 0},         // no AI blade: no pack is left
    };
    for (const Case& c : cases) {
        ScopedLapLength lap(kLap);
        TrackPtr track(qcServerTrack::Create());
        // A human at the front, the AI blades behind it in order.
        AddBlade(*track, 60.0f, false);
        std::vector<qcBladeSim*> ai;
        for (u32 i = 0; i < c.ai; ++i) {
            ai.push_back(AddBlade(*track, 50.0f - static_cast<float>(i), true));
        }
        ASSERT_TRUE(track->LoadAICatchup("oval"));
        const qcAICatchup* catchup = track->GetCatchup();
        ASSERT_NE(catchup, nullptr);
        EXPECT_EQ(PackSizes(*catchup), c.sizes) << c.ai << " AI blades";
        if (c.ai == 0) {
            EXPECT_EQ(catchup->p_field, nullptr);
            continue;
        }
        EXPECT_EQ(catchup->p_field->Last()->max_count, c.lastMax) << c.ai;
        if (c.ai == 6) {
            // The two front-most, the next two from the front, the two rear-most.
            const qcAIPack* first = catchup->p_field;
            EXPECT_EQ(Members(first), (std::vector<const qcBladeSim*>{ai[0], ai[1]}));
            EXPECT_EQ(Members(first->p_next), (std::vector<const qcBladeSim*>{ai[2], ai[3]}));
            // The last pack took them from the back.
            EXPECT_EQ(Members(first->p_next->p_next), (std::vector<const qcBladeSim*>{ai[5], ai[4]}));
        }
    }
}

TEST(AICatchup, UpdateRefillsThePacksFromTheRaceOrderAndSetsTheirFactors)
{
    ScopedLapLength lap(kLap);
    TrackPtr track(qcServerTrack::Create());
    qcBladeSim* human = AddBlade(*track, 50.0f, false);
    // Front pack 30 units ahead of the human, the middle pack 350 units
    // behind the front pack's last blade, the rear pack close behind that.
    std::vector<qcBladeSim*> ai;
    const float placed[] = {50.0f + 30 * kWorld, 50.0f + 20 * kWorld, 50.0f - 330 * kWorld,
                            50.0f - 335 * kWorld, 50.0f - 400 * kWorld, 50.0f - 410 * kWorld};
    for (float d : placed) {
        ai.push_back(AddBlade(*track, d, true));
    }
    ASSERT_TRUE(track->LoadAICatchup("oval"));
    qcAICatchup* catchup = track->GetCatchup();
    ASSERT_NE(catchup, nullptr);
    EXPECT_EQ(catchup->leader, human);

    u32 start = 0;
    track->UpdateRaceOrder(start);
    EXPECT_EQ(PackSizes(*catchup), (std::vector<u32>{2, 2, 2}));
    // Front pack: 30 ahead of the leading human.
    EXPECT_NEAR(ai[0]->catchup_factor, 0.875f, 1e-4f);
    EXPECT_NEAR(ai[1]->catchup_factor, 0.875f, 1e-4f);
    // Middle pack: its leader 350 behind the front pack's last blade, which
    // wants it right behind (separation 0): as fast as allowed.
    const float middle = catchup->GetPackFactor(350.0f, 0.0f, qcAICatchup::GetEffectiveFactor(*ai[1]));
    EXPECT_NEAR(ai[2]->catchup_factor, middle, 1e-4f);
    EXPECT_NEAR(ai[3]->catchup_factor, middle, 1e-4f);
    // Rear pack: 65 behind the middle pack's last blade, which wants 300.
    const float rear = catchup->GetPackFactor(65.0f, 300.0f, qcAICatchup::GetEffectiveFactor(*ai[3]));
    EXPECT_NEAR(ai[4]->catchup_factor, rear, 1e-3f);
    EXPECT_NEAR(ai[5]->catchup_factor, rear, 1e-3f);

    // The order changes: the packs take the blades in their new places.
    ai[5]->cursor.lap_distance = 50.0f + 40 * kWorld;
    track->UpdateRaceOrder(start);
    EXPECT_EQ(Members(catchup->p_field), (std::vector<const qcBladeSim*>{ai[5], ai[0]}));
    EXPECT_NEAR(ai[5]->catchup_factor, 1.0f + (0.75f - 1.0f) * (40.0f / 60.0f), 1e-4f);

    // A blade that leaves the race leaves its pack.
    ai[0]->Destroy();
    EXPECT_EQ(Members(catchup->p_field), (std::vector<const qcBladeSim*>{ai[5]}));
}

TEST(AICatchup, TheHoldOffSlowsEveryAIBladeForTheFirstSeconds)
{
    ScopedLapLength lap(kLap);
    qcBladeSim* loose = qcBladeSim::Create();
    loose->catchup_factor = 1.4f;
    // On no track: the blade's own factor.
    EXPECT_EQ(qcAICatchup::GetEffectiveFactor(*loose), 1.4f);
    loose->Destroy();

    TrackPtr track(qcServerTrack::Create());
    qcBladeSim* ai = AddBlade(*track, 10.0f, true);
    qcBladeSim* human = AddBlade(*track, 20.0f, false);
    ai->catchup_factor = 1.1f;
    human->catchup_factor = 1.3f;
    // A track without catch-up: 1.0 for everyone.
    EXPECT_EQ(qcAICatchup::GetEffectiveFactor(*ai), 1.0f);
    ASSERT_TRUE(track->LoadAICatchup("oval"));
    struct Case {
        float raceTime;
        float ai;
        float human;
    } cases[] = {{0.0f, 0.75f, 1.3f}, {1.99f, 0.75f, 1.3f}, {2.0f, 1.1f, 1.3f}, {30.0f, 1.1f, 1.3f}};
    for (const Case& c : cases) {
        track->race_time = c.raceTime;
        ai->catchup_factor = 1.1f;
        human->catchup_factor = 1.3f;
        EXPECT_EQ(qcAICatchup::GetEffectiveFactor(*ai), c.ai) << c.raceTime;
        EXPECT_EQ(qcAICatchup::GetEffectiveFactor(*human), c.human) << c.raceTime;
    }
}

TEST(AICatchup, ACopyOwnsCopiesOfThePacks)
{
    const u32 packsBefore = qcAIPack::GetStaticClass()->GetLiveInstances();
    {
        CatchupPtr original(qcAICatchup::Create());
        original->ResetPacks();
        original->hold_off_time = 5.0f;
        CatchupPtr copy(CastObject<qcAICatchup>(original->Clone()));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->hold_off_time, 5.0f);
        EXPECT_EQ(copy->CountPacks(), 3u);
        for (const qcAIPack *a = original->p_field, *b = copy->p_field; a != nullptr; a = a->p_next, b = b->p_next) {
            ASSERT_NE(b, nullptr);
            EXPECT_NE(a, b);
            EXPECT_EQ(a->max_count, b->max_count);
            EXPECT_EQ(a->next_seperation_distance, b->next_seperation_distance);
        }
        EXPECT_EQ(qcAIPack::GetStaticClass()->GetLiveInstances(), packsBefore + 6);
        copy.reset();
        // The original's chain is whole.
        EXPECT_EQ(original->CountPacks(), 3u);
        FcString reason;
        EXPECT_TRUE(original->Validate(reason)) << reason.GetChars();
    }
    EXPECT_EQ(qcAIPack::GetStaticClass()->GetLiveInstances(), packsBefore);
}

TEST(AIPack, UnlinkingJoinsTheNeighboursAndLeavesNoDanglingLinks)
{
    qcAIPack* a = qcAIPack::Create();
    EXPECT_EQ(a->First(), a);
    EXPECT_EQ(a->Last(), a);
    EXPECT_EQ(a->GetLeadingBlade(), nullptr);
    qcAIPack* b = qcAIPack::Create();
    qcAIPack* c = qcAIPack::Create();
    a->p_next = b;
    b->p_prev = a;
    b->p_next = c;
    c->p_prev = b;
    EXPECT_EQ(c->First(), a);
    EXPECT_EQ(a->Last(), c);

    // A copy keeps the links but is no part of the chain: destroying it
    // leaves the chain as it was.
    qcAIPack* copy = CastObject<qcAIPack>(b->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->p_prev, a);
    copy->Destroy();
    EXPECT_EQ(a->p_next, b);
    EXPECT_EQ(c->p_prev, b);

    b->Destroy();
    EXPECT_EQ(a->p_next, c);
    EXPECT_EQ(c->p_prev, a);
    a->Destroy();
    EXPECT_EQ(c->p_prev, nullptr);
    EXPECT_EQ(c->First(), c);
    c->Destroy();
}

TEST(AIPack, LeadingAndTrailingBladesGoByRacePosition)
{
    qcAIPack* pack = qcAIPack::Create();
    qcBladeSim* blades[3];
    const u32 positions[] = {4, 2, 7};
    for (u32 i = 0; i < 3; ++i) {
        blades[i] = qcBladeSim::Create();
        blades[i]->race_position = positions[i];
        pack->AddMember(blades[i]);
    }
    EXPECT_EQ(pack->GetLeadingBlade(), blades[1]);
    EXPECT_EQ(pack->GetTrailingBlade(), blades[2]);
    pack->RemoveMember(blades[2]);
    EXPECT_EQ(pack->GetTrailingBlade(), blades[0]);
    pack->Destroy();
    for (qcBladeSim* blade : blades) {
        blade->Destroy();
    }
}

TEST(AICatchup, AFileThatCannotBeUsedGivesTheDefaultsWithAWarning)
{
    ScopedLapLength lap(kLap);
    ScratchFolder folder("catchup-files");
    auto write = [&](const std::string& track, qcAICatchup* record) {
        FcMemoryOutputFile text;
        ASSERT_TRUE(WriteXmlObject(&text, record, FiObject::GetStaticClass()));
        folder.Write("ai/" + track + "_catchup.pai", text.GetData(), text.GetSize());
    };
    // Broken chains are written from packs linked by hand, then unlinked so
    // that each is destroyed once.
    auto chain = [](qcAICatchup* record, u32 n) {
        std::vector<qcAIPack*> packs;
        for (u32 i = 0; i < n; ++i) {
            packs.push_back(qcAIPack::Create());
            packs.back()->max_count = 2;
        }
        for (u32 i = 0; i + 1 < n; ++i) {
            packs[i]->p_next = packs[i + 1];
            packs[i + 1]->p_prev = packs[i];
        }
        record->p_field = packs.empty() ? nullptr : packs[0];
        return packs;
    };
    auto release = [](qcAICatchup* record, std::vector<qcAIPack*>& packs) {
        for (qcAIPack* pack : packs) {
            pack->p_next = nullptr;
            pack->p_prev = nullptr;
            pack->Destroy();
        }
        record->p_field = nullptr;
        record->Destroy();
    };

    struct Case {
        const char* track;
        const char* why;
    };
    std::vector<Case> cases;
    {
        qcAICatchup* none = qcAICatchup::Create();
        write("nopacks", none);
        none->Destroy();
        cases.push_back({"nopacks", "no pack"});
    }
    {
        qcAICatchup* record = qcAICatchup::Create();
        std::vector<qcAIPack*> packs = chain(record, 3);
        packs[2]->p_prev = packs[0];  // a back link that disagrees
        write("disagree", record);
        release(record, packs);
        cases.push_back({"disagree", "links"});
    }
    {
        qcAICatchup* record = qcAICatchup::Create();
        std::vector<qcAIPack*> packs = chain(record, 2);
        packs[1]->p_next = packs[0];  // round in a circle
        packs[0]->p_prev = packs[1];
        write("circle", record);
        release(record, packs);
        cases.push_back({"circle", "before it"});
    }
    {
        qcAICatchup* record = qcAICatchup::Create();
        record->ResetPacks();
        record->distance_of_catchup_range = std::numeric_limits<float>::quiet_NaN();
        write("nan", record);
        record->Destroy();
        cases.push_back({"nan", "finite"});
    }
    // Numbers out of any sensible range, huge or negative.
    const struct {
        const char* track;
        float qcAICatchup::*field;
        float value;
        const char* why;
    } absurd[] = {
        {"huge", &qcAICatchup::best_lap_catchup_modifier, 1e30f, "best_lap_catchup_modifier 1e+30 lies outside"},
        {"negative", &qcAICatchup::slowest_lap_catchup_modifier, -1.0f, "slowest_lap_catchup_modifier -1 lies outside"},
        {"longhold", &qcAICatchup::hold_off_time, 1e6f, "hold_off_time"},
        {"farrange", &qcAICatchup::player_distance_of_catchup_range, 1e9f, "player_distance_of_catchup_range"},
    };
    for (const auto& a : absurd) {
        qcAICatchup* record = qcAICatchup::Create();
        record->ResetPacks();
        record->*a.field = a.value;
        write(a.track, record);
        record->Destroy();
        cases.push_back({a.track, a.why});
    }
    folder.Write("ai/damaged_catchup.pai", reinterpret_cast<const u8*>("<p_root"), 7);
    cases.push_back({"damaged", "damaged_catchup.pai"});
    ScopedContentVolume volume(folder.Path());
    ASSERT_TRUE(volume.Mounted());

    const u32 packsBefore = qcAIPack::GetStaticClass()->GetLiveInstances();
    const u32 recordsBefore = qcAICatchup::GetStaticClass()->GetLiveInstances();
    for (const Case& c : cases) {
        TrackPtr track(qcServerTrack::Create());
        AddBlade(*track, 10.0f, true);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(track->LoadAICatchup(c.track));
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find(std::string("ai/") + c.track + "_catchup.pai"), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.why), std::string::npos) << warning;
        const qcAICatchup* catchup = track->GetCatchup();
        ASSERT_NE(catchup, nullptr) << c.track;
        EXPECT_EQ(catchup->distance_of_catchup_range, 60.0f) << c.track;
        // The defaults' first pack took the one AI blade; the others went.
        EXPECT_EQ(PackSizes(*catchup), (std::vector<u32>{1})) << c.track;
    }
    // Nothing the rejected files made is left behind.
    EXPECT_EQ(qcAIPack::GetStaticClass()->GetLiveInstances(), packsBefore);
    EXPECT_EQ(qcAICatchup::GetStaticClass()->GetLiveInstances(), recordsBefore);
}
