#pragma once

#include "core/string/FcString.h"
#include "core/time/FsFileTime.h"

#include <vector>

class FiStorageDevice;

// What a replay save's information record tells the gallery: the track, the
// two numbers the writer keeps there, the save's time and the recording's
// length in seconds.
struct qsReplayInfo {
    // The record's first word for a replay save (a profile's holds 1).
    static constexpr u32 kReplayMarker = 2;
    // The most of the record that is read.
    static constexpr u32 kRecordCapacity = 512;

    FcString track;
    u32 first_number = 0;
    u32 second_number = 0;
    FsFileTime time{};
    float duration = 0.0f;
};

// Reads the information record of the replay save name on the user volume.
// False without a storage device, for a save the device cannot describe, a
// record larger than the capacity, one that ends before its last field, or
// one whose marker is not a replay's: such a save is unreadable, never read
// past its end.
bool ReadReplayInfo(FiStorageDevice* storage, const FcString& name, qsReplayInfo& info);

// A replay save as the gallery lists it: its name (narrowed, at most 100
// characters) and its record when that could be read.
struct qsListedReplay {
    static constexpr u32 kNameLimit = 100;
    FcString name;
    bool readable = false;
    qsReplayInfo info;
};

// The replay saves of the user volume, in the device's order (none without
// a device).
std::vector<qsListedReplay> ListReplaySaves(FiStorageDevice* storage);
