#pragma once

#include "core/CoreTypes.h"

class FcTextSink;
class FcTextSource;
class FiInputArchive;
class FiOutputArchive;
struct FsSceneUpdateContext;

// A channel reference of the scene graph: a default value and the name CRC of
// the animation channel that drives it. The record and its field type live
// here; resolving a channel belongs to the scene graph.
struct FcChannel {
    static constexpr u32 kNoChannel = 0xFFFFFFFFu;

    float value = 0.0f;
    u32 crc = kNoChannel;

    // Reads the channel during a scene update: with a channels item in the
    // context, value becomes that item's value of crc (0 when nothing holds
    // it); without one, value keeps what it held. Defined by the scene graph
    // (scene/channels), the only code that updates scenes.
    void Resolve(const FsSceneUpdateContext& context);

    bool operator==(const FcChannel&) const = default;
};

// Value form: block "FcChannel" with the value (Float32) and the CRC (Nat32).
FiOutputArchive& Write(FiOutputArchive& archive, const FcChannel& channel);
// Named "value" and "crc"; leaves the channel as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcChannel& channel);

// Text form: "(value , crc)", the CRC as an unsigned number.
FcTextSink& PrintText(FcTextSink& sink, const FcChannel& channel);
// A one-character token for the opening bracket, the value (a decimal
// floating-point token), the separator, the CRC (an unsigned token in C
// notation) and a one-character token for the closing bracket.
FcTextSource& ParseText(FcTextSource& source, FcChannel& channel);
