#pragma once

#include "scene/items/FiParticleEmitterItem.h"

// The engine's emitter item: an FiParticleEmitterItem that can be made by
// name and copied.
class FcParticleEmitterItem final : public FiParticleEmitterItem {
    FC_DECLARE_CLASS(FcParticleEmitterItem);

public:
    FcParticleEmitterItem() = default;
    FcParticleEmitterItem(const FcParticleEmitterItem&) = default;
};
