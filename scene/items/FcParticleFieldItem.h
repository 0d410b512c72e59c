#pragma once

#include "core/string/FcString.h"
#include "scene/items/FiSceneItem.h"

class FcParticleField;

// A particle field placed at its node: PostLoad registers a field of the
// group with the settings file, and every frame the field follows the node.
// The item owns its field; a copy registers a field of its own (the same
// group, placement and settings values).
class FcParticleFieldItem final : public FiSceneItem {
    FC_DECLARE_CLASS(FcParticleFieldItem);

public:
    FcParticleFieldItem() = default;
    FcParticleFieldItem(const FcParticleFieldItem& other);
    // Unregisters and frees the field.
    ~FcParticleFieldItem() override;

    void PostLoad() override;
    void Update(FsSceneUpdateContext* context, float time_step) override;

    FcParticleField* GetField() const { return m_field; }
    bool CopiedWhole() const { return m_copiedWhole; }

    FcString group_tag;
    FcString settings_file;

private:
    FcParticleField* m_field = nullptr;
    bool m_copiedWhole = true;
};
