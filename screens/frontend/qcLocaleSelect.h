#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"

class qcOverlayMenu;
struct qsLocalPlayer;

// The language menu run at start-up, before the GUI exists, when the
// console's language has no text file: the five languages on one menu that
// only an accepted choice closes.
class qcLocaleSelect : public FiObject {
    FC_DECLARE_CLASS(qcLocaleSelect);

public:
    static constexpr u32 kLanguages = 5;
    struct sLanguage {
        const char* menu_text;  // Latin-1
        const char* file_name;
    };
    static const sLanguage kTable[kLanguages];

    qcLocaleSelect();
    qcLocaleSelect(const qcLocaleSelect&) = delete;
    qcLocaleSelect& operator=(const qcLocaleSelect&) = delete;
    ~qcLocaleSelect() override;

    // Waits for a choice and answers its language file's name. Without a
    // graphics device it answers the selected item's at once. The four
    // controller records are refreshed by update (null: they stay as they
    // are), so that a pad plugged in while the menu is up is taken at once.
    using tInputUpdate = void (*)(qsLocalPlayer* records, void* context);
    FcString Run(qsLocalPlayer* records, tInputUpdate update, void* context);
    // The file name of the selected item.
    FcString SelectedFile() const;
    // One frame of nothing but that colour.
    static void DrawSolidFrame(float r, float g, float b);

    qcOverlayMenu* menu = nullptr;
    // Frames drawn by Run (the first and the last three are black).
    u32 frames_drawn = 0;
    u32 black_frames = 0;
};
