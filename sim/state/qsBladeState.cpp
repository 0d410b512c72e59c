#include "sim/state/qsBladeState.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& WriteBladeState(FiOutputArchive& archive, const qsBladeState& state)
{
    archive.BeginBlock("qsBladeState");
    Write(archive, state.position);
    Write(archive, state.orientation);
    Write(archive, state.velocity);
    archive.Float32(state.throttle);
    archive.Float32(state.brakes);
    archive.Float32(state.steer);
    archive.Float32(state.rpm);
    archive.Bool(state.high_gear);
    archive.Bool(state.change_gear);
    archive.Float32(state.skid);
    archive.Float32(state.slipstream_edge);
    archive.Float32(state.slipstream);
    archive.Float32(state.damage);
    archive.Nat32(state.power_move);
    archive.Float32(state.power_level);
    archive.Nat32(state.power_uses);
    archive.Nat32(state.gesture);
    archive.Nat8(state.ai_target_player);
    WriteBladeCollisionStateContainer(archive, state.collisions);
    Write(archive, state.flags);
    archive.Float32(state.accurate_event_timestamp);
    archive.EndBlock();
    return archive;
}

FiInputArchive& ReadBladeState(FiInputArchive& archive, qsBladeState& state)
{
    if (!archive.BeginBlock("qsBladeState")) {
        return archive;
    }
    archive.FieldName("position");
    Read(archive, state.position);
    archive.FieldName("orientation");
    Read(archive, state.orientation);
    archive.FieldName("velocity");
    Read(archive, state.velocity);
    archive.FieldName("throttle");
    archive.Float32(&state.throttle);
    archive.FieldName("brakes");
    archive.Float32(&state.brakes);
    archive.FieldName("steer");
    archive.Float32(&state.steer);
    archive.FieldName("rpm");
    archive.Float32(&state.rpm);
    archive.FieldName("high_gear");
    archive.Bool(&state.high_gear);
    archive.FieldName("change_gear");
    archive.Bool(&state.change_gear);
    archive.FieldName("skid");
    archive.Float32(&state.skid);
    archive.FieldName("slipstream_edge");
    archive.Float32(&state.slipstream_edge);
    archive.FieldName("slipstream");
    archive.Float32(&state.slipstream);
    archive.FieldName("damage");
    archive.Float32(&state.damage);
    archive.FieldName("power_move");
    archive.Nat32(&state.power_move);
    archive.FieldName("power_level");
    archive.Float32(&state.power_level);
    archive.FieldName("power_uses");
    archive.Nat32(&state.power_uses);
    archive.FieldName("gesture");
    archive.Nat32(&state.gesture);
    archive.FieldName("ai_target_player");
    archive.Nat8(&state.ai_target_player);
    archive.FieldName("collisions");
    ReadBladeCollisionStateContainer(archive, state.collisions);
    if (archive.Failed()) {
        return archive;
    }
    archive.FieldName("flags");
    Read(archive, state.flags);
    archive.FieldName("accurate_event_timestamp");
    archive.Float32(&state.accurate_event_timestamp);
    archive.EndBlock();
    return archive;
}
