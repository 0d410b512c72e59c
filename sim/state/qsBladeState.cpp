/*
 * Archives a complete blade state as a named record, without the rounding of the key and delta
 * samples. One field list drives both directions, so its order is the archived order, and moving
 * or adding an entry changes the format for writer and reader alike.
 */
#include "sim/state/qsBladeState.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

constexpr auto kBladeStateFields = [](auto& io, auto& state) {
    io("position", state.position);
    io("orientation", state.orientation);
    io("velocity", state.velocity);
    io("throttle", state.throttle);
    io("brakes", state.brakes);
    io("steer", state.steer);
    io("rpm", state.rpm);
    io("high_gear", state.high_gear);
    io("change_gear", state.change_gear);
    io("skid", state.skid);
    io("slipstream_edge", state.slipstream_edge);
    io("slipstream", state.slipstream);
    io("damage", state.damage);
    io("power_move", state.power_move);
    io("power_level", state.power_level);
    io("power_uses", state.power_uses);
    io("gesture", state.gesture);
    io("ai_target_player", state.ai_target_player);
    // The container goes through its own functions, which write a nested block and refuse a count
    // beyond its room.
    io.With("collisions", state.collisions, WriteBladeCollisionStateContainer, ReadBladeCollisionStateContainer);
    io("flags", state.flags);
    io("accurate_event_timestamp", state.accurate_event_timestamp);
};

FiOutputArchive& WriteBladeState(FiOutputArchive& archive, const qsBladeState& state)
{
    return FcWriteRecord(archive, "qsBladeState", state, kBladeStateFields);
}

FiInputArchive& ReadBladeState(FiInputArchive& archive, qsBladeState& state)
{
    return FcReadRecord(archive, "qsBladeState", state, kBladeStateFields);
}
