#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcUnicodeString.h"

class FiStorageDevice;
struct qsProgressDatabase;

// The progress module's start-up: the "resources" stage reads both
// definition files, fills the front end's track table from the track-id
// table, loads the latest saved profile (a new one when there is none) and
// installs the record where the race server, the HUD and the widgets ask
// it. Set as the application's front-end loader before main runs.
class qcProgressResources {
public:
    static constexpr const char* kChampionshipFile = "structure/championship.xml";
    static constexpr const char* kGalleryFile = "structure/gallery.xml";

    // Runs once until Release; later calls do nothing.
    static void Load();
    // The stage's stop: the record leaves the race server, the HUD and the
    // widgets, the track table and the definition tables are emptied.
    static void Release();
    // The record after a new start: the most recently written profile save
    // of the storage device, else a new profile. True when a save was
    // loaded (its name in loadedName).
    static bool LoadLatestProfile(FiStorageDevice* storage, qsProgressDatabase& record,
                                  FcUnicodeString& loadedName);
    // Back in the front end after a race that entered records: the loaded
    // profile is saved (nothing without a profile or a storage device).
    // False when a save was due and failed.
    static bool SaveChangedProfile();
    static bool SaveProfile(FiStorageDevice* storage, const qsProgressDatabase& record);
    // The start-up report (with --trace-stages): what each file gave.
    static void Report(bool championshipRead, bool galleryRead);
};
