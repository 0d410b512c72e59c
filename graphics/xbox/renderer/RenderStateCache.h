#pragma once

#include "core/CoreTypes.h"
#include "platform/graphics/GraphicsDevice.h"

// The one cache of the device's render states: the value set last for every
// render state and every state of texture stages 0 to 3, the texture bound on
// each stage and the pixel program selected last. Every set compares with
// the cache and sends the state to the platform only when it changes. The
// device attaches its platform device when it opens and detaches it when it
// closes; while none is attached the cache only remembers.
class RenderStateCache {
public:
    static RenderStateCache& Instance();

    void Attach(platform::GraphicsDevice* device);
    // Forgets the device and every cached value.
    void Detach();
    platform::GraphicsDevice* GetDevice() const { return m_device; }

    void SetRenderState(platform::RenderState state, u32 value);
    void SetTextureStageState(u32 stage, platform::TextureStageState state, u32 value);
    // Null (0) binds the device's default texture.
    void SetTexture(u32 stage, platform::TextureHandle texture);
    // Null clears the pixel program.
    void SetPixelProgram(const platform::CombinerProgram* program);
    void SetPixelConstant(u32 index, const float value[4]);

    u32 GetRenderState(platform::RenderState state) const;
    u32 GetTextureStageState(u32 stage, platform::TextureStageState state) const;
    platform::TextureHandle GetTexture(u32 stage) const;
    const platform::CombinerProgram* GetPixelProgram() const { return m_pixelProgram; }

    // State changes sent to the platform and those the memos held back
    // (render and stage states, textures, pixel programs, vertex programs
    // and streams), for measuring.
    struct sCounts {
        u64 sent = 0;
        u64 skipped = 0;
    };
    sCounts counts;
    void CountChange(bool sent) { ++(sent ? counts.sent : counts.skipped); }

    // The 1 x 1 32-bit texture, all bits zero, that stands in for a missing
    // texture; 0 until CreateDefaultTexture.
    platform::TextureHandle GetDefaultTexture() const { return m_defaultTexture; }
    bool CreateDefaultTexture();
    // Puts the default texture on all four stages, then releases it.
    void ReleaseTextureStages();

private:
    static constexpr u32 kStates = static_cast<u32>(platform::RenderState::Count);
    static constexpr u32 kStageStates = static_cast<u32>(platform::TextureStageState::Count);
    static constexpr u32 kUnknown = 0xFFFFFFFFu; // nothing cached: the next set is sent

    void Forget();

    platform::GraphicsDevice* m_device = nullptr;
    u32 m_states[kStates];
    u32 m_stageStates[platform::kTextureStages][kStageStates];
    platform::TextureHandle m_textures[platform::kTextureStages];
    bool m_texturesKnown[platform::kTextureStages];
    const platform::CombinerProgram* m_pixelProgram = nullptr;
    bool m_pixelProgramKnown = false;
    platform::TextureHandle m_defaultTexture = 0;
};

// The renderer's default render states, written to the platform and the
// cache (the device does this when it opens).
void SetDefaultRenderStates();

// The widths of a format's channels.
platform::FormatBits GetFormatBits(platform::PixelFormat format);
