#pragma once

#include "graphics/interfaces/FsLensFlare.h"
#include "scene/items/FiSceneItem.h"

// Holds a lens flare at its node and hands it to each render list it is
// submitted to, placed at the node's world position. The list keeps a
// pointer to the item's flare, not a copy, until it has rendered the frame,
// so the item lives at least until the end of the frame it was submitted in.
// The item never changes the flare's envelope, options, colour or streaks:
// those are data for the list's flare stage (and for game code that copies
// the record into flares of its own).
class FcLensFlareItem final : public FiSceneItem {
    FC_DECLARE_CLASS(FcLensFlareItem);

public:
    FcLensFlareItem() = default;
    // A copy of the flare, its keys deeply.
    FcLensFlareItem(const FcLensFlareItem& other);

    // Places the flare and adds it to the list; nothing without a list.
    void Submit(FiRenderList* list) override;

    bool CopiedWhole() const { return m_copiedWhole; }

    FsLensFlare lens_flare;

private:
    bool m_copiedWhole = true;
};
