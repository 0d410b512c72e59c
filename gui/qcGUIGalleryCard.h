#pragma once

#include "core/CoreTypes.h"
#include "services/resource/FcResourcePtr.h"

class FcFont;
class qcGUIMediaManager;
class qiWidget;

// A generated card of the GUI's drawing: the 2D helpers (quads, fade bars,
// selector arrows, centred and word-wrapped text), a widget frame, the
// sprite quads (faded, scrolled, clipped, the highlight shimmer), a row of
// icons, every medal frame, and two live previews (a blade and a pilot on
// its blade). Drawn the same way every time at a fixed animation time, so a
// frame read back can be compared with a kept picture.
class qcGUIGalleryCard {
public:
    qcGUIGalleryCard();
    ~qcGUIGalleryCard();
    qcGUIGalleryCard(const qcGUIGalleryCard&) = delete;
    qcGUIGalleryCard& operator=(const qcGUIGalleryCard&) = delete;

    // Makes a media manager in front-end mode over the content volumes and
    // loads the font and the frame's texture; false, with the first missing
    // name in missing, when one cannot be found.
    bool Load(const char*& missing);
    // Draws the card over a display of width x height; false when not loaded.
    bool Draw(u32 width, u32 height);
    void Release();

private:
    qcGUIMediaManager* m_media = nullptr;
    qiWidget* m_panel = nullptr;
    FcResourcePtr m_font;
};
