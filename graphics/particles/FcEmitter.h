#pragma once

#include "core/maths/FcBoundingBox.h"
#include "core/maths/FcTransform.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcString.h"
#include "graphics/particles/FcParticleField.h"
#include "graphics/particles/FsParticle.h"

class FsEmitterSettings;

// Gives birth to particles at its moving transform, moves, ages and retires
// them, keeps a box around them and hands them to the fields of its group.
// Its particles live in a run of blocks of the shared pool (FcParticlePool),
// held only while it has live particles and used as a ring in birth order:
// buffer_size + 1 slots from ring_start to ring_last, one always empty, the
// live particles those from head up to tail.
//
// Use: LoadSettings, Start (capacity, group, first transform, the burst of a
// burst emitter); every frame SetTransform, SetVelocity (and what drivers
// write directly: active, the offsets, emission_frame, pre_age, the reset
// flags, the settings' emission_rate), then Step. An emitter owns its
// settings and its blocks.
class FcEmitter : public FiObject {
    FC_DECLARE_CLASS(FcEmitter);

public:
    // The most particles an emitter holds.
    static constexpr u32 kMaxCapacity = 120;

    FcEmitter() = default;
    // Takes the source's settings values (a copy of its own), capacity,
    // group, flags, histories, offsets and accumulator, but no particles:
    // its blocks stay with the source.
    FcEmitter(const FcEmitter& other);
    // Gives the blocks back and destroys the settings.
    ~FcEmitter() override;

    // After a read from an object file: the identity transform, then the
    // burst of a burst emitter.
    void PostLoad() override;

    // Replaces the settings by the file's; the defaults when no volume has it.
    void LoadSettings(const FcString& name);
    // Takes the settings (owned from now on), the capacity, the group's CRC
    // and the first transform; a burst emitter makes its burst.
    void Start(const FcString& groupTag, FsEmitterSettings* settings, const FcTransform& placement);
    void SetTransform(const FcTransform& placement);
    void SetVelocity(const FcVector& velocity);
    // Switching off arms both resets, so that switching on again starts the
    // histories afresh wherever the emitter then is.
    void SetActive(bool on);
    void Step(float dt);
    // One birth, back being the fraction of the step dt between the birth
    // and the step's end. Null when no particle could be placed.
    FsParticle* Spawn(float back, float dt);
    void AllocateBlocks();
    // Gives the blocks back; live_count stays.
    void ReleaseParticles();
    // ReleaseParticles, then no live particles.
    void Reset();

    // The slot after p in the ring, wrapping at ring_last.
    FsParticle* NextSlot(const FsParticle* p) const { return p == ring_last ? ring_start : const_cast<FsParticle*>(p) + 1; }
    // The capacity that Start gives for the settings.
    static u32 ComputeCapacity(const FsEmitterSettings& settings);
    // The number of pool blocks that hold a ring of the capacity.
    static u32 BlocksFor(u32 capacity);

    bool CopiedWhole() const { return m_copiedWhole; }

    // Reflected.
    FsEmitterSettings* p_settings = nullptr;
    u32 buffer_size = 0;
    // The CRC of the group's tag until the group is looked up (at the first
    // step); 0 afterwards or without a tag.
    u32 searching_for_field_group = 0;

    bool active = true;
    FcVector current_velocity;
    FcVector previous_velocity;
    FcTransform previous_transform;
    FcTransform current_transform;
    bool reset_transform_history = true;
    bool reset_velocity_history = true;
    // Added to every spawn point in the emitter's frame, and in the world.
    FcVector local_offset;
    FcVector world_offset;
    // Turns every new particle's velocity.
    FcMatrix3x3 emission_frame;
    // Fraction of the age limit added to every new particle's age.
    float pre_age = 0.0f;
    FcParticleFieldList* field_group = nullptr;
    FsParticle* ring_start = nullptr;
    FsParticle* ring_last = nullptr;
    FsParticle* head = nullptr;
    FsParticle* tail = nullptr;
    u32 first_block = 0;
    u32 block_count = 0;
    u32 live_count = 0;
    // World box round the live particles, rebuilt by every step.
    FcBoundingBox bounds;
    // Seconds of emission not yet turned into particles.
    float emission_accumulator = 0.0f;

private:
    void Burst();

    bool m_copiedWhole = true;
};
