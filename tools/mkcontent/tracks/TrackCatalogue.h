#pragma once

#include "tools/mkcontent/tracks/TrackBuilder.h"

#include <string>
#include <vector>

// Every track mkcontent writes, by folder name: the three demo designs and
// the championship's tracks under their ids, made as variants of them.
struct CatalogueTrack {
    const char* name;
    void (*design)(TrackDesign&);
    // A track offered in the menus (a championship track, the oval, the
    // ridgeway) has a preview film "xbox/videos/<name>.xmv".
    bool preview;
};
const std::vector<CatalogueTrack>& TrackCatalogue();

