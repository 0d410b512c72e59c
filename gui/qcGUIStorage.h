#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

class FiStorageDevice;
class FcMemoryOutputArchive;
class FiObject;

// What the GUI asks of the storage device for the screens: room for a new
// profile, the name and header of a replay save, the listing of profiles
// with damaged saves recognised. All on the user volume.
class qcGUIStorage {
public:
    static constexpr u32 kProfileBlocks = 260;
    static constexpr u32 kReplayBlocks = 50;
    static constexpr u32 kHeaderCapacity = 16384;
    // Save kinds of the header record.
    static constexpr u32 kHeaderProfile = 1;
    static constexpr u32 kHeaderReplay = 2;
    // ReadSaveHeader's answer for a header that cannot be read.
    static constexpr int kHeaderUnreadable = 3;

    // Blocks missing for a new profile: 0 when there is room, else 260 less
    // the largest count below 260 that fits (260 when nothing does).
    static u32 GetBlocksShort(FiStorageDevice& device);

    // "REPLAY" and n in two digits at least ("REPLAY01", "REPLAY10").
    static FcUnicodeString MakeReplayName(u32 n);
    // The lowest "REPLAYnn" (n from 1) that no listed save carries,
    // comparing upper-cased names, in whatever order they are listed.
    static FcUnicodeString ChooseReplayName(FiStorageDevice& device);

    // The replay header: kind 2, track name, time span, laps, players.
    static void WriteReplayHeader(FcMemoryOutputArchive& out, const FcString& track, float span, u32 laps,
                                  u32 players);
    struct qsReplayHeader {
        u32 kind = 0;
        FcString track;
        float span = 0.0f;
        u32 laps = 0;
        u32 players = 0;
    };
    // Hands a replay save to the device: the name chosen (ChooseReplayName)
    // when none is given, the header written into stream (emptied first;
    // it must live until the save ends), icon "icon/championship.ico". The device's
    // answer; usedName receives the name.
    static bool BeginReplaySave(FiStorageDevice& device, const FcUnicodeString& name, FiObject* replay,
                                const qsReplayHeader& header, FcMemoryOutputArchive& stream,
                                FcUnicodeString& usedName);
    // False for a short or damaged header.
    static bool ReadReplayHeader(const u8* data, u32 size, qsReplayHeader& header);

    // The first word of a save's header: 0 when the device says the info
    // is invalid, 3 when there is no device, it cannot be read, or it is
    // shorter than a word or larger than the capacity.
    static int ReadSaveHeader(FiStorageDevice* device, const FcUnicodeString& name);
    // The profiles of the user volume; unreadable saves are listed too and
    // the last one is put in damaged (answer false). Replays are left out.
    // Without a device: true and nothing touched.
    static bool ListSavedProfiles(FiStorageDevice* device, FcArray<FcUnicodeString>& names,
                                  FcUnicodeString& damaged);

    // The text with the part from the first marker to the last replaced by
    // the value; a text without the marker gets the value appended once.
    static FcString SpliceMarkers(const FcString& text, char first, char last, const FcString& value);
    // The localised space warning with the blocks short in it.
    static FcString FormatSpaceWarning(u32 blocksShort);
    // The body of the save-failed question: the no-room text with the blocks
    // a save needs, unless the drive has that room and the device says what
    // else failed (a read-only drive, a folder holding another save).
    static FcString FormatSaveFailure(FiStorageDevice* device, u32 blocks);
    // The localised saving title with "your_replay" in it.
    static FcString FormatSavingTitle();
    // The online name of a guest: name + " (" + "online_guest" + n + ")";
    // the name alone for guest 0.
    static FcString FormatOnlineName(const FcString& name, u32 guest);
};
