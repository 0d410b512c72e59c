// The control record arrives from the network in its 18-byte wire form (the
// inputs message). Whatever the bytes, reading stays inside them; a record
// read whole holds finite values within their ranges and a gesture byte,
// travels again unchanged, and a record cut short is left as it was.
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "sim/controls/qcYoke.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool Within(float value, float lowest, float highest)
{
    return std::isfinite(value) && value >= lowest && value <= highest;
}

qcYoke Busy()
{
    qcYoke y;
    y.throttle = {1, 1, 0.5f};
    y.look_y = {1, 255, -0.5f};
    y.menu_x = {1, 1, 1.0f};
    y.gesture = 300;
    return y;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    qcYoke yoke = Busy();
    FcMemoryInputArchive in(data, static_cast<u32>(size));
    yoke.Read(in);
    if (in.Failed()) {
        if (!(yoke == Busy())) {
            std::abort();
        }
        return 0;
    }
    if (!Within(yoke.throttle.value, 0.0f, 1.0f) || !Within(yoke.brake.value, 0.0f, 1.0f) ||
        !Within(yoke.steer.value, -1.0f, 1.0f) || !Within(yoke.pitch.value, -1.0f, 1.0f) || yoke.gesture > 255) {
        std::abort();
    }
    if (!(yoke.look_y == Busy().look_y) || !(yoke.menu_x == Busy().menu_x)) {
        std::abort();
    }
    FcMemoryOutputArchive out;
    yoke.Write(out);
    qcYoke again = Busy();
    FcMemoryInputArchive back(out.Data(), out.Size());
    again.Read(back);
    if (back.Failed() || !back.AtEnd() || again.throttle.value != yoke.throttle.value ||
        again.brake.value != yoke.brake.value || again.steer.value != yoke.steer.value ||
        again.pitch.value != yoke.pitch.value || again.gesture != yoke.gesture) {
        std::abort();
    }
    return 0;
}
