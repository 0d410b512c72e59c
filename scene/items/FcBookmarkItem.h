#pragma once

#include "scene/items/FiSceneItem.h"

// Marks a place in a scene: the place is its node's world transform, and
// type is a free number that goes with it. It draws nothing and does nothing
// in the update.
class FcBookmarkItem final : public FiSceneItem {
    FC_DECLARE_CLASS(FcBookmarkItem);

public:
    FcBookmarkItem() = default;
    FcBookmarkItem(const FcBookmarkItem& other) = default;

    u32 type = 0;
};
