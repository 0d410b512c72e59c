#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "screens/progress/TcBoundedArray.h"
#include "screens/progress/qsProgressDatabase.h"

class FcMemoryOutputArchive;
class FiStorageDevice;

// A player's saved progress: one player's settings and the persistent part
// of the progress record, as the profile's save holds it (the data file of
// a game save, written with the binary object stream in the order below).
class qcProfileWrapper : public FiObject {
    FC_DECLARE_CLASS(qcProfileWrapper);

public:
    static constexpr u32 kEvents = qsProgressDatabase::kEvents;
    static constexpr u32 kMedalEntries = 12;  // 8 races, 4 written as 0
    static constexpr u32 kTracks = qsProgressDatabase::kTracks;
    static constexpr u32 kKinds = qsProgressDatabase::kKinds;
    static constexpr u32 kRows = qsProgressDatabase::kRows;
    static constexpr u32 kCharacters = qsProgressDatabase::kCharacters;
    // The save's marker in its extra information.
    static constexpr u32 kProfileMarker = 1;
    static constexpr u32 kVolume = 8;

    using MedalRow = TcBoundedPOD32Array<u32, kMedalEntries>;
    using ValueRows = TcBoundedPOD32Array<float, kRows>;
    using HolderRows = TcBoundedPOD32Array<u32, kRows>;
    template <typename Rows>
    using TrackTables = TcBoundedArray<TcBoundedArray<Rows, kKinds>, kTracks>;

    // Every array at its full size, zero; the audio levels 1.0.
    qcProfileWrapper();

    void CaptureFromDatabase(const qsProgressDatabase& record);
    // Copies over at most the tables' sizes whatever the arrays hold, and
    // keeps every index-like value inside its table.
    void ApplyToDatabase(qsProgressDatabase& record) const;

    // A save of the record under its profile name: the wrapper and the
    // extra-information stream (the marker) must live until the save ends.
    // False without a storage service, without a profile, or when the save
    // cannot start.
    static bool BeginProfileSave(FiStorageDevice* storage, const qsProgressDatabase& record,
                                 qcProfileWrapper& wrapper, FcMemoryOutputArchive& extra);
    // Loads the named profile into the record; false (the record untouched)
    // when it cannot be read or holds no profile.
    static bool LoadProfile(FiStorageDevice* storage, const FcUnicodeString& name, qsProgressDatabase& record);

    bool vibration = false;
    bool camera_shake = false;
    bool widescreen = false;
    u32 controller_config = 0;
    float audio_levels_effects = 1.0f;
    float audio_levels_music = 1.0f;
    float audio_levels_speech = 1.0f;
    u32 default_camera = 0;
    u32 hud_detail = 0;
    TcBoundedArray<bool, kEvents> event_attempted;
    bool cup_in_progress = false;
    u32 current_cup = 0;
    u32 cup_track = 0;
    TcBoundedArray<MedalRow, kEvents> cup_medals;
    TrackTables<ValueRows> records;
    TrackTables<HolderRows> achievers;
    TcBoundedArray<TcBoundedArray<bool, kCharacters>, kEvents> competitors;
    u32 current_player = 0;
};
