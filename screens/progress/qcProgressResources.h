#pragma once

#include "core/CoreTypes.h"

// The progress module's start-up: the "resources" stage reads both
// definition files, installs the championship table and the record book
// where the widgets read them. Set as the application's front-end loader
// before main runs.
class qcProgressResources {
public:
    static constexpr const char* kChampionshipFile = "structure/championship.xml";
    static constexpr const char* kGalleryFile = "structure/gallery.xml";

    // Runs once per program; later calls do nothing.
    static void Load();
    // The start-up report (with --trace-stages): what each file gave.
    static void Report(bool championshipRead, bool galleryRead);
};
