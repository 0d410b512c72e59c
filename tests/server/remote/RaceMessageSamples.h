/*
 * Builds a table with one row per direction and id, each holding a function that fills a default
 * message and the size its wire form should have. RaceMessageSamples makes the table with the
 * small helpers above it, and MakeSample turns a row into a message ready to be written. Each call
 * builds new objects, so a test may change what it gets. The helpers' values and the sizes in the
 * table belong together: a longer name or another voice packet means new sums.
 */
#pragma once

// One sample of every race message, each member its row names set off its
// default (and no other), with the size of its wire form. Values are those
// that come back from the wire unchanged: a yoke as its wire form gives it,
// flags as 0 or 1.
#include "server/remote/qsConnectionMessage.h"
#include "tests/sim/StateTestSupport.h"

#include <functional>
#include <string>
#include <vector>

// Direction and id together name a message, since the same id means different things each way.
// Some fill functions add to arrays, so fill needs a fresh message and must not run twice on one.
struct RaceMessageSample {
    qsConnectionMessage::Direction direction;
    u8 id;
    // Sets the members of the message's row.
    std::function<void(qsConnectionMessage&)> fill;
    // Bytes on the wire, the id included.
    u32 size;
};

inline qsPlayerInfo SamplePlayerInfo()
{
    qsPlayerInfo info;
    // The three characters count towards the 20 bytes that the table gives for an info, so a name
    // of another length changes that sum.
    info.name = "abc";
    info.character = 5;
    for (u8 i = 0; i < 8; ++i) {
        info.online_id[i] = u8(i + 1);
    }
    info.communicator1 = 1;
    info.communicator2 = 0;
    info.human = 1;
    info.auto_gears = 0;
    return info;
}

inline qcYoke SampleYoke(float throttle, float steer)
{
    qcYoke yoke;
    yoke.throttle.value = throttle;
    yoke.steer.value = steer;
    yoke.pitch.value = -1.0f;
    yoke.gesture = 3;
    yoke.menu_a = {1, 1, 0.0f};
    yoke.gear_up = {1, 1, 0.0f};
    yoke.power.pressed = 1;
    return yoke;
}

inline void FillInputs(FcArray<qsPlayerInput>& inputs)
{
    inputs.Add({2, SampleYoke(0.5f, -0.25f)});
    inputs.Add({7, SampleYoke(1.0f, 0.75f)});
}

inline void FillVoice(qsVoicePacketList& voice)
{
    qsVoicePacket packet;
    for (u8 i = 0; i < qsVoicePacket::kDataBytes; ++i) {
        packet.data[i] = u8(0xA0 + i);
    }
    packet.player = 1;
    voice.packets.Add(packet);
    // The second packet repeats the first except for player 3 and a first byte of 0, so the two
    // can be told apart after reading.
    packet.player = 3;
    packet.data[0] = 0;
    voice.packets.Add(packet);
}

inline sLapData SampleLap()
{
    sLapData lap;
    lap.last_lap_time = 61.5f;
    lap.best_lap_time = 60.25f;
    lap.total_race_time = 185.0f;
    lap.overall_position = 2;
    lap.lap_count = 3;
    lap.server_time = 190.5f;
    lap.target_time = 59.0f;
    return lap;
}

// Eight blades, the first two off their defaults.
inline qsServerKeyframe SampleKeyframe(u8 bladeCount)
{
    qsServerKeyframe keyframe;
    keyframe.blade_count = bladeCount;
    for (u8 i = 0; i < bladeCount; ++i) {
        // Only blade 1 is built with true. The x offset added next is 0 for blade 0, 10 for blade
        // 1 and 70 for blade 7, so blades made from the same state still differ. The count must
        // fit the blades array; the callers here pass 2 and 8.
        keyframe.blades[i] = SampleBladeState(i == 1);
        keyframe.blades[i].position.x += 10.0f * i;
    }
    keyframe.server_time = 62.0f;
    return keyframe;
}

inline qsCompactKeyframe SampleCompactKeyframe()
{
    // Eight entries to go with the eight blades asked for below; change both counts together.
    const u32 latched[8] = {0, 1, 0, 3, 0, 0, 2, 0};
    qsCompactKeyframe compact;
    QuantiseKeyframe(compact, SampleKeyframe(8), latched);
    return compact;
}

inline std::vector<RaceMessageSample> RaceMessageSamples()
{
    using M = qsConnectionMessage;
    const M::Direction S = M::kToServer;
    const M::Direction C = M::kToClient;
    const u32 info = 20;
    // A count of one byte and two packets of 11 make 23, so message 7 with its id and connection
    // is 25 bytes. The inputs below have a count of four bytes instead: 4 + 2 * 19 is 42, or 43
    // with the id.
    const u32 voice = 1 + 2 * 11;
    const u32 inputs = 4 + 2 * 19;
    return {
        {S, 7, [](M& m) { m.connection = 3; FillVoice(m.voice); }, 1 + 1 + voice},
        {S, 9, [](M& m) { m.connection = 4; }, 2},
        {S, 10, [](M& m) { FillInputs(m.inputs); }, 1 + inputs},
        {S, 11, [](M& m) { m.connection = 2; m.local_player = 1; m.controller_port = 3; m.info = SamplePlayerInfo(); },
         1 + 1 + 1 + 4 + info},
        {S, 12, [](M& m) { m.player = 6; }, 2},
        {S, 13, [](M& m) { m.player = 5; m.info = SamplePlayerInfo(); }, 2 + info},
        {S, 14, [](M& m) { m.player = 4; m.player_state = 2; }, 6},
        {S, 15, [](M& m) { m.connection = 1; }, 2},
        {S, 16, [](M& m) { m.connection = 7; }, 2},
        {S, 17, [](M& m) { m.connection = 5; }, 2},
        {S, 18, [](M& m) { m.player = 3; }, 2},
        {S, 19, [](M& m) { m.player = 2; }, 2},
        {S, 20, [](M& m) { m.player = 1; m.segments = -4; }, 6},
        {S, 21, [](M& m) { m.player = 7; m.segments = 118; }, 6},
        {S, 22, [](M& m) { m.player = 1; }, 2},
        {S, 23, [](M& m) { m.connection = 1; m.target_connection = 6; m.mute_values[0] = 9; m.mute_values[1] = 4;
                           m.flag = true; }, 6},
        {S, 24, [](M& m) { m.connection = 2; m.local_player = 3; m.flag = true; }, 4},
        {S, 25, [](M& m) { m.connection = 6; }, 2},
        {S, 26, [](M& m) { m.player = 5; }, 2},

        {C, 8, [](M& m) { m.connection = 2; FillVoice(m.voice); }, 2 + voice},
        {C, 9, [](M& m) { m.compact = SampleCompactKeyframe(); }, 1 + 4 + 7 * 43 + 52},
        {C, 10, [](M& m) { m.connection = 3; }, 2},
        {C, 11, [](M& m) { m.connection = 4; }, 2},
        {C, 12, [](M& m) { m.connection = 8; m.local_player = 1; m.player = 6; m.controller_port = 2;
                           // The sum is 1 + 3 + 4 + 20 + 2 = 30 bytes. Its last 2 covers
                           // control_method and player_state together, whereas message 16 spends
                           // four bytes on player_state alone.
                           m.info = SamplePlayerInfo(); m.control_method = 2; m.player_state = 6; },
         1 + 3 + 4 + info + 2},
        {C, 13, [](M& m) { m.local_player = 2; }, 2},
        {C, 14, [](M& m) { m.player = 3; m.time = 12.5f; }, 6},
        {C, 15, [](M& m) { m.player = 1; m.info = SamplePlayerInfo(); }, 2 + info},
        {C, 16, [](M& m) { m.player = 2; m.player_state = 4; }, 6},
        {C, 17, [](M& m) { m.time = 0.6f; }, 5},
        {C, 18, [](M& m) { m.track_name = "oval_2"; m.lap_count = 5; }, 1 + 4 + 6 + 1},
        {C, 19, [](M& m) { m.keyframe = SampleKeyframe(2); m.places.Add(2); m.places.Add(1); },
         1 + (1 + 100 + 137 + 4) + 4 + 2},
        {C, 20, [](M&) {}, 1},
        {C, 21, [](M&) {}, 1},
        {C, 22, [](M& m) { m.player = 4; m.lap = SampleLap(); }, 2 + 25},
        {C, 23, [](M& m) { m.player = qsConnectionMessage::kNoWinner; }, 2},
        {C, 24, [](M& m) { m.player = 5; m.race_position = 1; }, 3},
        {C, 25, [](M& m) { m.player = 2; m.flag = true; }, 3},
        {C, 26, [](M& m) { m.connection = 7; m.mute_values[0] = 1; m.mute_values[1] = 2; m.flag = true; }, 5},
        {C, 27, [](M& m) { m.connection = 1; m.local_player = 2; m.flag = true; }, 4},
        {C, 28, [](M& m) { m.time = 301.25f; m.places.Add(3); m.places.Add(0); m.places.Add(1); }, 1 + 4 + 4 + 3},
        {C, 29, [](M& m) { m.track_index = 26; m.session_value = 0x01020304; }, 7},
    };
}

inline qsConnectionMessage MakeSample(const RaceMessageSample& sample)
{
    // Starts from the defaults each time, so only the id and the members of this row are set.
    qsConnectionMessage message;
    message.id = sample.id;
    sample.fill(message);
    return message;
}
