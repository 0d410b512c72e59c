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

sLapData Lap()
{
    sLapData lap;
    lap.last_lap_time = 61.25f;
    lap.best_lap_time = 60.5f;
    lap.total_race_time = 183;
    lap.overall_position = 3;
    lap.lap_count = -1;
    lap.server_time = 190.75f;
    lap.target_time = 59;
    return lap;
}

qsPlayerInfo Player(u8 communicator1, u8 communicator2, u8 human, u8 autoGears)
{
    qsPlayerInfo info;
    info.name = FcString("Kestrel");
    info.character = 11;
    for (u32 i = 0; i < qsPlayerInfo::kOnlineIdBytes; ++i) {
        info.online_id[i] = u8(0xF0 + i);
    }
    info.communicator1 = communicator1;
    info.communicator2 = communicator2;
    info.human = human;
    info.auto_gears = autoGears;
    return info;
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

qsPlayerInput Input()
{
    qsPlayerInput input;
    input.player = 6;
    return input;
}

} // namespace

TEST(ServerRecordForms, EveryRecordRoundTrips)
{
    using Personality = qcAIPersonalityData::sPersonality;
    const tbRecordRow rows[] = {
        RecordRow("sLapData", Lap(), 25),
        // String "Kestrel" (4 + 7), Nat16, 8 id bytes, the flag bits, two Bools.
        RecordRow("qsPlayerInfo", Player(1, 0, 1, 0), 11 + 2 + 8 + 1 + 2),
        RecordRow("qsPlayerInfo second communicator, AI", Player(0, 1, 0, 1), 24),
        RecordRow("qsPlayerInfo both communicators", Player(1, 1, 1, 1), 24),
        RecordRow("qsPlayerInput", Input(), 19),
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
