#pragma once

#include "services/sound/Fi3DSound.h"

#include <cstddef>

// The console's 3D sound: one cue of a loaded bank heard from a place. The
// device's per-frame voice assignment gives it a voice while it is among the
// 32 nearest to a listener that has it in range. Blocks come from a pool of
// their own, so short fire-and-forget sounds cost no heap allocation once
// the pool has grown.
class fc3DSoundXbox : public Fi3DSound {
    FC_DECLARE_CLASS(fc3DSoundXbox);

public:
    // Placement flags.
    static constexpr u8 kPlaceOnce = 0x01;
    static constexpr u8 kPlaceEveryFrame = 0x02;
    static constexpr u8 kLongRange = 0x80;
    static constexpr u8 kPlacementBits = 0x7F;
    static constexpr u32 kVariableCount = 2;

    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }

    fc3DSoundXbox() = default;
    ~fc3DSoundXbox() override;
    fc3DSoundXbox(const fc3DSoundXbox&) = delete;

    void Play() override;
    void Stop() override;
    bool IsPlaying() override { return playing; }
    bool IsLooping() override { return looping; }
    void SetLooping(bool loop) override { looping = loop; }
    void SetPosition(const FcVector& p) override { position = p; }
    void SetVelocity(const FcVector& v) override { velocity = v; }
    void SetVariable(float value, const FcString& name) override;
    void SetMaxDistance(float distance) override { max_distance = distance; }

    // Stop without the destruction of a fire-and-forget sound.
    void Halt();

    FcVector position;
    FcVector velocity;
    float max_distance = 500.0f;
    bool playing = false;
    bool looping = false;
    bool destroy_when_ended = false;
    u8 placement = kPlaceEveryFrame;
    u32 cue = 0;
    u32 sound_bank = 0;
    u32 cue_instance = 0;
    // A device voice (engine handle), 0 while it has none.
    u32 voice = 0;
    FcString variable_names[kVariableCount];
    float variable_values[kVariableCount] = {0.0f, 0.0f};
};
