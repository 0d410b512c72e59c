// Race messages arrive from other consoles. Whatever the bytes, a receiver
// either reads a message whose every index is in range, or refuses or
// ignores it without moving; what it read writes back as bytes that read
// the same again.
// The first byte picks the receiving side (bit 0: a console, else the race
// server); the rest is a run of messages, each an id and its body.
#include "server/remote/qsConnectionMessage.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using M = qsConnectionMessage;

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void CheckRanges(const M& m)
{
    Check(m.connection <= M::kConnections && m.target_connection < M::kConnections);
    Check(m.player < M::kPlayerPlaces || m.player == M::kNoWinner);
    Check(IsCharacterIndex(m.info.character));
    Check(m.inputs.count <= 8 && m.places.count <= 8 && m.voice.packets.count <= 255);
    for (const qsPlayerInput& input : m.inputs) {
        Check(input.player < M::kPlayerPlaces);
    }
    Check(m.keyframe.blade_count <= qsServerKeyframe::kMaxBlades);
}

// Writes a message read from outside, reads it back and writes it again: the
// two writes agree.
void CheckRewrite(M::Direction direction, const M& read)
{
    FcNetworkMessage first;
    Check(read.Write(direction, first));
    fcNetworkMessageReader reader(first.GetData(), first.GetSize());
    u8 id = 0;
    Check(reader.Get(&id) && id == read.id);
    M again;
    Check(again.Read(direction, id, reader) == M::kRead && reader.AtEnd());
    FcNetworkMessage second;
    Check(again.Write(direction, second));
    Check(second.GetSize() == first.GetSize() &&
          std::memcmp(second.GetData(), first.GetData(), first.GetSize()) == 0);
    if (id == u8(qeClientMessage::UpdateKeyframe) && direction == M::kToClient) {
        qsServerKeyframe keyframe;
        ExpandCompactKeyframe(keyframe, again.compact);
        for (const qsBladeState& state : keyframe.blades) {
            Check(std::isfinite(state.position.x) && std::isfinite(state.velocity.z));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16) {
        return 0;
    }
    const M::Direction direction = (data[0] & 1) != 0 ? M::kToClient : M::kToServer;
    fcNetworkMessageReader reader(data + 1, u32(size - 1));
    M message;
    u8 id = 0;
    while (reader.Get(&id) && id != 0) {
        const u32 before = reader.Tell();
        const char* reason = nullptr;
        const M::ReadOutcome outcome = message.Read(direction, id, reader, &reason);
        if (outcome != M::kRead) {
            Check(reader.Tell() == before);
            Check((outcome == M::kRefused) == (reason != nullptr));
            break;
        }
        Check(message.id == id);
        CheckRanges(message);
        if (M::IsOperation(direction, id)) {
            CheckRewrite(direction, message);
        }
    }
    return 0;
}
