#pragma once

// The fuzz targets the replay program holds: each target's entry point under
// its own name, so that one program replays any target's corpus.
#include <cstddef>
#include <cstdint>

struct FuzzReplayTarget {
    const char* name;
    int (*run)(const std::uint8_t* data, size_t size);
};

extern const FuzzReplayTarget kFuzzReplayTargets[];
extern const size_t kFuzzReplayTargetCount;
