#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "screens/base/qcScreenBase.h"
#include "gui/qcDisplayMaps.h"

// The base of the screens on which players choose a pilot and a blade: the
// blade folders found on the disc (each the key of the blade display map).
class qcPlayerSelectScreen : public qcScreenBase {
    FC_DECLARE_ABSTRACT_CLASS(qcPlayerSelectScreen);

public:
    static constexpr const char* kBladeFolder = "blades/";

    // Rebuilds blade_names from every file volume, in volume order: a
    // folder on two volumes is listed twice.
    void ListBladeFolders();
    // One volume's listing entry ("blades/<name>/") as its folder name.
    static FcString FolderNameOf(FcString entry);

    u8 last_player_id = 0;
    FcArray<FcString> blade_names;

protected:
    qcPlayerSelectScreen() = default;
};
