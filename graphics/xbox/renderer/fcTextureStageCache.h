#pragma once

#include "core/CoreTypes.h"
#include "platform/graphics/GraphicsTypes.h"

class fcTextureXbox;

// The texture bound last on each of the four stages and its format class
// (the format word masked with 0xF4). A texture of the class the stage
// shows needs only its data address and format sent; another class, or a
// linear texture (one with an explicit size), is bound whole. Null stands
// for the device's placeholder texture (1 x 1, transparent black).
class fcTextureStageCache {
public:
    static constexpr u32 kFormatClassMask = 0xF4;

    static fcTextureStageCache& Get();

    // Binds texture (null or a texture without texels: the placeholder) on
    // the stage unless the stage shows it already.
    void SetStageTexture(const fcTextureXbox* texture, u32 stage);
    // Puts the placeholder on every stage that shows the texture.
    void Unbind(const fcTextureXbox* texture);
    void Forget();

    const fcTextureXbox* GetTexture(u32 stage) const { return stage < platform::kTextureStages ? m_stages[stage].texture : nullptr; }
    bool ShowsPlaceholder(u32 stage) const;

    // What was sent since the counters were last cleared: whole binds and
    // address-only binds.
    u32 full_binds = 0;
    u32 address_binds = 0;

private:
    fcTextureStageCache();

    struct sStage {
        const fcTextureXbox* texture = nullptr;
        bool known = false; // false: nothing cached, the next bind is sent
        u32 format_class = 0;
    };
    sStage m_stages[platform::kTextureStages];
};
