#pragma once

#include "core/string/FcString.h"
#include "scene/items/FiSceneItem.h"

// Marks a sound in a scene: its name, the bank that holds it and the
// distance within which it is heard. Data only: it neither plays nor draws
// (the track plays its ambient sounds from its own records).
class qcAmbientSoundItem : public FiSceneItem {
    FC_DECLARE_CLASS(qcAmbientSoundItem);

public:
    qcAmbientSoundItem() = default;
    // Detached, sharing the two names.
    qcAmbientSoundItem(const qcAmbientSoundItem& other)
        : FiSceneItem(other), sound_name(other.sound_name), bank_name(other.bank_name), range(other.range)
    {
        p_node = nullptr;
        p_next = nullptr;
    }

    FcString sound_name;
    FcString bank_name;
    float range = 1000.0f;
};
