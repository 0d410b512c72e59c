// Every record of the race server whose fields are listed once
// (FcRecordField.h): each goes out and comes back whole, through the same
// operations on both sides, in the number of bytes its stored form has.
#include "server/ai/qcAIPersonalityData.h"
#include "server/race/qsPlayerInfo.h"
#include "server/race/qsPlayerInput.h"
#include "server/race/sLapData.h"
#include "server/remote/qsCompactKeyframe.h"
#include "tests/support/RecordFormCheck.h"

#include <gtest/gtest.h>

namespace {

qsPlayerInfo Player(u8 communicator1, u8 communicator2, u8 human, u8 autoGears)
{
    return qsPlayerInfo{.name = FcString("Kestrel"),
                        .character = 11,
                        .online_id = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7},
                        .communicator1 = communicator1,
                        .communicator2 = communicator2,
                        .human = human,
                        .auto_gears = autoGears};
}

qsCompactKeyframe Compact()
{
    qsCompactKeyframe compact;
    compact.server_time = 42.5f;
    for (u32 i = 0; i < qsCompactKeyframe::kSlots; ++i) {
        compact.samples[i].position = {float(i), 1, 2};
        compact.samples[i].d1 = i * 1000;
        compact.samples[i].lapposition = u8(i);
    }
    // Slot 2 carries a collision: nine bytes more.
    const u8 block[qsBladeCollisionBlock::kSize] = {0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (u32 i = 0; i < qsBladeCollisionBlock::kSize; ++i) {
        compact.samples[2].collision.bytes[i] = block[i];
    }
    return compact;
}

} // namespace

TEST(ServerRecordForms, EveryRecordRoundTrips)
{
    using Personality = qcAIPersonalityData::sPersonality;
    const tbRecordRow rows[] = {
        RecordRow("sLapData",
                  sLapData{.last_lap_time = 61.25f, .best_lap_time = 60.5f, .total_race_time = 183,
                           .overall_position = 3, .lap_count = -1, .server_time = 190.75f, .target_time = 59},
                  25),
        // String "Kestrel" (4 + 7), Nat16, 8 id bytes, the flag bits, two Bools.
        RecordRow("qsPlayerInfo", Player(1, 0, 1, 0), 11 + 2 + 8 + 1 + 2),
        RecordRow("qsPlayerInfo second communicator, AI", Player(0, 1, 0, 1), 24),
        RecordRow("qsPlayerInfo both communicators", Player(1, 1, 1, 1), 24),
        RecordRow("qsPlayerInput", qsPlayerInput{.player = 6, .yoke = {}}, 19),
        RecordRow("qsCompactKeyframe", Compact(), 4 + 8 * 43 + 9),
        RecordRowWith(
            "qcAIPersonalityData::sPersonality", Personality{0.75f}, 4,
            [](FiOutputArchive& a, const Personality& v) { Write(a, v); },
            [](FiInputArchive& a, Personality& v) { Read(a, v); },
            [](const Personality& a, const Personality& b) { return a.risk == b.risk; }),
    };
    for (const tbRecordRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.check(), "");
    }
}
