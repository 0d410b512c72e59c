/*
 * Simulates one particle emitter whose particles live in a ring of slots borrowed from the shared
 * pool. Start or PostLoad sets the placement and fires a burst at once; a continuous emitter
 * spawns from Step instead. Each Step ages and retires, moves, emits, rebuilds the bounds, applies
 * the field group and gives the blocks back once the ring is empty. Spawn borrows the blocks on
 * first need, so head, tail and block_count change together. The owner passes the new placement
 * and velocity before Step, because newborns are spread between the previous and the current ones.
 */
#include "graphics/particles/FcEmitter.h"

#include "core/maths/LookupTables.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "core/text/CrcOfName.h"
#include "graphics/particles/FcParticlePool.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/ParticleModule.h"
#include "graphics/particles/SettingsFiles.h"

#include <cmath>

// PostLoad depends on these: the settings decide whether to burst, and buffer_size sizes the ring
// that the first Spawn borrows.
FC_DEFINE_CLASS(FcEmitter, FiObject, FParticle)
{
    FC_FIELD(p_settings);
    FC_FIELD(buffer_size);
    FC_FIELD(searching_for_field_group);
}

namespace {


// The cone's step count: the low byte of the integer part of the angle x
// 0.703125, read as a signed byte; 0 for an angle beyond any integer.
s8 ConeSteps(float angle)
{
    // An angle of 90 gives 63.28, so 63 steps; 200 gives 140, which as a signed byte is -116, and
    // Spawn then uses the whole polar byte.
    const double steps = static_cast<double>(angle) * 0.703125;
    if (!(std::fabs(steps) < 9.0e18)) {
        return 0;
    }
    return static_cast<s8>(static_cast<u8>(static_cast<u64>(static_cast<s64>(steps)) & 0xFF));
}

} // namespace

// The ring, its blocks and the live count are left out of the copy: the blocks belong to the other
// emitter, and sharing them would release them twice. The settings are cloned because each emitter
// destroys its own, while the field group is shared by pointer.
FcEmitter::FcEmitter(const FcEmitter& other)
    : FiObject(other),
      buffer_size(other.buffer_size),
      searching_for_field_group(other.searching_for_field_group),
      active(other.active),
      current_velocity(other.current_velocity),
      previous_velocity(other.previous_velocity),
      previous_transform(other.previous_transform),
      current_transform(other.current_transform),
      reset_transform_history(other.reset_transform_history),
      reset_velocity_history(other.reset_velocity_history),
      local_offset(other.local_offset),
      world_offset(other.world_offset),
      emission_frame(other.emission_frame),
      pre_age(other.pre_age),
      field_group(other.field_group),
      emission_accumulator(other.emission_accumulator)
{
    if (other.bounds.valid) {
        bounds = other.bounds;
    }
    if (other.p_settings != nullptr) {
        p_settings = static_cast<FsEmitterSettings*>(other.p_settings->Clone());
        m_copiedWhole = p_settings != nullptr;
    }
}

FcEmitter::~FcEmitter()
{
    ReleaseParticles();
    if (p_settings != nullptr) {
        p_settings->Destroy();
        p_settings = nullptr;
    }
}

// The placement comes first because Burst spawns at the stored transforms.
void FcEmitter::PostLoad()
{
    SetTransform(FcTransform{});
    if (p_settings != nullptr && p_settings->IsBurst()) {
        Burst();
    }
}

// Destroys the old settings before loading, so references to them end here. A failed load falls
// back to newly created settings, which keeps p_settings usable. The buffer size is not
// recomputed.
void FcEmitter::LoadSettings(const FcString& name)
{
    if (p_settings != nullptr) {
        p_settings->Destroy();
    }
    p_settings = static_cast<FsEmitterSettings*>(LoadSettingsObject(name, FsEmitterSettings::GetStaticClass()));
    if (p_settings == nullptr) {
        p_settings = FsEmitterSettings::Create();
    }
}

u32 FcEmitter::ComputeCapacity(const FsEmitterSettings& settings)
{
    if (settings.IsBurst()) {
        return settings.fixed_count > kMaxCapacity ? kMaxCapacity : settings.fixed_count;
    }
    // The particles alive at once, with 0.05 s of slack: an age limit of 2 at 10 per second gives
    // 20.5, so a capacity of 21. A NaN fails the next test and gives 0.
    const double expected =
        (static_cast<double>(settings.age_limit) + static_cast<double>(0.05f)) * static_cast<double>(settings.emission_rate);
    // A negative capacity (from a negative rate) counts as 0, where taken as
    // an unsigned number it would become the largest.
    if (!(expected > -2.0)) {
        return 0;
    }
    if (expected >= kMaxCapacity) {
        return kMaxCapacity;
    }
    const s64 capacity = static_cast<s64>(expected) + 1;
    return capacity < 0 ? 0u : static_cast<u32>(capacity);
}

u32 FcEmitter::BlocksFor(u32 capacity)
{
    // One slot more than the capacity, because the ring keeps one free. A capacity of exactly
    // kBlockSize therefore takes two blocks.
    const u64 slots = static_cast<u64>(capacity) + 1;
    const u64 blocks = (slots + FcParticlePool::kBlockSize - 1) / FcParticlePool::kBlockSize;
    return blocks > FcParticlePool::kBlockCount ? FcParticlePool::kBlockCount : static_cast<u32>(blocks);
}

// Takes ownership of the settings, which may be the ones already held. The buffer size and
// placement must be set before Burst, since Spawn sizes the ring from the one and places particles
// by the other. The group tag is kept only as a checksum, which the next Step looks up.
void FcEmitter::Start(const FcString& groupTag, FsEmitterSettings* settings, const FcTransform& placement)
{
    if (p_settings != nullptr && p_settings != settings) {
        p_settings->Destroy();
    }
    p_settings = settings;
    searching_for_field_group = CrcOfName(groupTag.GetChars());
    buffer_size = settings != nullptr ? ComputeCapacity(*settings) : 0;
    SetTransform(placement);
    if (settings != nullptr && settings->IsBurst()) {
        Burst();
    }
}

void FcEmitter::Burst()
{
    // Once a spawn fails (ring full or pool exhausted) every later one of the
    // burst would fail the same way.
    for (u32 i = 0; i < p_settings->fixed_count; ++i) {
        // A back of 1 places the particle at the previous transform, and a dt of 0 leaves nothing
        // to catch up.
        if (Spawn(1.0f, 0.0f) == nullptr) {
            break;
        }
    }
}

void FcEmitter::SetTransform(const FcTransform& placement)
{
    if (reset_transform_history) {
        // With no usable history both ends of the path are the new placement; otherwise newborns
        // would be strewn along the jump from the old one.
        previous_transform = placement;
        reset_transform_history = false;
    } else {
        previous_transform = current_transform;
    }
    current_transform = placement;
}

void FcEmitter::SetVelocity(const FcVector& velocity)
{
    if (reset_velocity_history) {
        previous_velocity = velocity;
        reset_velocity_history = false;
    } else {
        previous_velocity = current_velocity;
    }
    current_velocity = velocity;
}

void FcEmitter::SetActive(bool on)
{
    active = on;
    // Switching off marks the histories stale, and switching on does not clear the marks: the next
    // SetTransform and SetVelocity do. Particles already alive go on moving, since Step checks
    // active only for emission.
    reset_transform_history = reset_transform_history || !on;
    reset_velocity_history = reset_velocity_history || !on;
}

void FcEmitter::Step(float dt)
{
    if (p_settings == nullptr) {
        return;
    }
    const FsEmitterSettings& s = *p_settings;
    const bool continuous = !s.IsBurst();

    // Ageing and retirement, oldest first: an expired particle waits behind
    // an older one that still lives.
    if (continuous && head != nullptr) {
        // Burst particles are never aged here, so they do not expire and keep their blocks until
        // the emitter is reset or destroyed.
        for (FsParticle* p = head; p != tail; p = NextSlot(p)) {
            p->age += dt;
        }
        while (head != tail && head->age >= s.age_limit) {
            --live_count;
            head = NextSlot(head);
        }
    }

    // Motion, with the box sampled on every particle, every second or every
    // fourth by the population.
    bounds.Clear();
    if (head != nullptr) {
        // With 40 alive the mask is 1 and every second particle is sampled. The head has n = 0, so
        // it is always in the box.
        const u32 mask = live_count > 64 ? 3 : live_count > 16 ? 1 : 0;
        const float damping = 1.0f - s.drag * dt;
        // Held in locals: the particles' stores could otherwise be taken to
        // change the settings and the ring, read again for every particle.
        const FcVector force = s.force;
        FsParticle* const end = tail;
        FsParticle* const last = ring_last;
        FsParticle* const first = ring_start;
        FcBoundingBox box;
        u32 n = 0;
        for (FsParticle* p = head; p != end; p = p == last ? first : p + 1, ++n) {
            const FcVector old = p->position;
            p->velocity = p->velocity * damping;
            // The velocity is updated before the position, so this step's force already moves the
            // particle. An inverse mass of 0 makes it ignore the force.
            p->velocity += force * p->inverse_mass * dt;
            p->position += p->velocity * dt;
            if ((mask & n) == 0) {
                box.Include(p->position.x, p->position.y, p->position.z);
            }
            p->StorePreviousPosition(old);
        }
        bounds = box;
    }

    // Emission. A rate of 0 or below emits nothing and leaves the
    // accumulator as it is; the surplus of a count cut to the capacity is
    // kept to at most one ring's worth, so that no backlog builds up.
    if (active && continuous && s.emission_rate > 0.0f) {
        emission_accumulator += dt;
        // At 30 per second and a dt of 0.05 from empty, wanted is 1.5: one particle is born and
        // about 0.0167 s stays for the next step.
        const float wanted = emission_accumulator * s.emission_rate;
        u32 count = 0;
        if (wanted >= static_cast<float>(buffer_size)) {
            count = buffer_size;
        } else if (wanted > 0.0f) {
            count = static_cast<u32>(wanted);
        }
        // The time is spent even if a spawn below fails, so births lost to a full ring are not
        // made up later.
        emission_accumulator -= static_cast<float>(count) / s.emission_rate;
        const float most = static_cast<float>(buffer_size) / s.emission_rate;
        if (emission_accumulator > most) {
            emission_accumulator = most;
        }
        const u32 mask = live_count > 64 ? 3 : live_count + count > 16 ? 1 : 0;
        const float step = count != 0 ? 1.0f / static_cast<float>(count) : 0.0f;
        // Counts down so that the earliest birth enters the ring first: a count of 4 gives back
        // values 0.75, 0.5, 0.25 and 0, the last being born at the current placement.
        for (u32 i = count; i-- > 0;) {
            FsParticle* p = Spawn(static_cast<float>(i) * step, dt);
            if (p != nullptr && (mask & i) == 0) {
                bounds.Include(p->position.x, p->position.y, p->position.z);
            }
        }
    }

    if (live_count != 0) {
        bounds.Include(current_transform.translation.x, current_transform.translation.y, current_transform.translation.z);
        if (head != tail) {
            // Needed when the ring was empty before emission: of 20 newborns the first has i = 19,
            // which the mask of 1 skips.
            bounds.Include(head->position.x, head->position.y, head->position.z);
        }
    }
    if (bounds.valid) {
        bounds.xmin -= 0.5f;
        bounds.ymin -= 0.5f;
        bounds.zmin -= 0.5f;
        bounds.xmax += 0.5f;
        bounds.ymax += 0.5f;
        bounds.zmax += 0.5f;
        if (bounds.xmin > bounds.xmax || bounds.ymin > bounds.ymax || bounds.zmin > bounds.zmax) {
            bounds.valid = false;
        }
    }

    // The group is looked up once: one that does not exist by now is never
    // found.
    if (searching_for_field_group != 0) {
        field_group = FcParticleField::FindGroup(searching_for_field_group);
        searching_for_field_group = 0;
    }
    if (field_group != nullptr) {
        // Runs after emission, so the fields find this step's newborns in the ring too.
        for (FcParticleFieldList::Node* node = field_group->head; node != nullptr; node = node->Next()) {
            node->value->Apply(dt, *this);
        }
    }

    if (block_count != 0 && head == tail) {
        // Particle pointers taken earlier are invalid from here; the next Spawn borrows blocks
        // again.
        ReleaseParticles();
    }
}

// Back is the part of the step since the birth, 0 at its end and 1 at its start. Returns null
// without settings, without pool blocks or with a full ring. The particle belongs to the ring, and
// the caller must not keep it beyond its retirement.
FsParticle* FcEmitter::Spawn(float back, float dt)
{
    if (p_settings == nullptr) {
        return nullptr;
    }
    if (block_count == 0) {
        AllocateBlocks();
        if (block_count == 0) {
            return nullptr;
        }
    }
    FsParticle* next = NextSlot(tail);
    // Head equal to tail means empty, so a tail that would catch up with head means full and its
    // slot stays unused.
    if (next == head) {
        return nullptr;
    }
    FsParticle& p = *tail;
    tail = next;

    const FsEmitterSettings& s = *p_settings;
    FcRandom& random = *FcRandom::Global();
    // A starting age above 0 shortens the life, as Step retires by age_limit alone.
    p.age = random.Float(0.0f, s.age_variance) + s.age_limit * pre_age;
    const float mass = random.Float(-s.mass_variance, s.mass_variance) + s.mass_initial;
    // A mass of 0 or below, which the variance can produce, becomes an inverse of 0 instead of a
    // division by zero.
    p.inverse_mass = mass > 0.0f ? 1.0f / mass : 0.0f;
    p.size_offset = random.Float(0.0f, s.size_variance);
    const float speed = random.Float(-s.speed_variance, s.speed_variance) + s.speed_initial;
    const u32 w = FcRandomGenerator::Shared().NextU32() & 0xFFFF;
    const u32 low = w & 0xFF;
    const u32 high = w >> 8;

    // The direction: an azimuth step and a polar step of 1.40625 degrees
    // each, from the sine table.
    const FcMatrix3x3& rotation = current_transform.rotation;
    const FcVector row0 = rotation.Row(0);
    const FcVector row1 = rotation.Row(1);
    const FcVector row2 = rotation.Row(2);
    const float* sine = GetSineTable();
    const s8 steps = ConeSteps(s.direction_cone_angle);
    FcVector d;
    if (steps != 0 && speed != 0.0f) {
        // With 63 steps polar runs from 0 to 62, at most 87.2 degrees away from row2. An offset of
        // 64 entries in the table is a quarter turn, which makes the sine a cosine.
        const u32 polar = steps > 0 ? low % static_cast<u32>(steps) : low;
        d = (row0 * (sine[(high + 64) & 0xFF] * sine[polar]) + row1 * (sine[high] * sine[polar]) +
             row2 * sine[(polar + 64) & 0xFF]) *
            speed;
    } else {
        d = row2 * speed;
    }
    p.velocity = d * emission_frame;
    if (s.use_velocity) {
        // Added after emission_frame, which therefore affects only the emitted velocity and not
        // the inherited one.
        p.velocity += current_velocity * (1.0f - back) + previous_velocity * back;
    }

    // The place: along the step's path, in the box that the emitter's
    // scaling makes; the rotation is the current one.
    const FcVector along = previous_transform.translation * back + current_transform.translation * (1.0f - back);
    const FcVector& scaling = current_transform.scaling;
    // A scaling of 2 gives -1 to 1 before the local offset. The local offset turns with the
    // emitter, while world_offset is added unrotated.
    const float lx = random.Float(scaling.x * -0.5f, scaling.x * 0.5f) + local_offset.x;
    const float ly = random.Float(scaling.y * -0.5f, scaling.y * 0.5f) + local_offset.y;
    const float lz = random.Float(scaling.z * -0.5f, scaling.z * 0.5f) + local_offset.z;
    p.position = along + row0 * lx + row1 * ly + row2 * lz + world_offset;

    // Catch up with the part of the step since the birth.
    const float t = back * dt;
    // Same order as the motion in Step, which has already run for this step and will not move the
    // newborn again.
    p.velocity = p.velocity * (1.0f - s.drag * t);
    p.velocity += s.force * p.inverse_mass * t;
    p.position += p.velocity * t;
    // Extrapolated back over a whole dt, although the particle is younger, so that its two
    // positions lie one full step apart like those of the others.
    p.StorePreviousPosition(p.position - p.velocity * dt);
    ++live_count;
    return &p;
}

// On failure block_count stays 0, which is what Spawn tests, and a later Spawn tries again.
void FcEmitter::AllocateBlocks()
{
    if (buffer_size == 0) {
        return;
    }
    const u32 blocks = BlocksFor(buffer_size);
    u32 first = 0;
    FsParticle* particles = nullptr;
    if (!FcParticlePool::Instance().AllocateParticleBlocks(blocks, first, particles) || particles == nullptr) {
        return;
    }
    block_count = blocks;
    first_block = first;
    ring_start = particles;
    // The last usable slot, not one past it: a buffer size of 21 gives slots 0 to 21.
    ring_last = particles + buffer_size;
    head = ring_start;
    tail = ring_start;
}

// Does nothing when no blocks are held, so it may be called repeatedly. The live count is left
// alone: Step has already counted it down, and Reset clears it itself.
void FcEmitter::ReleaseParticles()
{
    if (block_count == 0) {
        return;
    }
    FcParticlePool::Instance().ReleaseParticleBlocks(first_block, block_count);
    ring_start = nullptr;
    ring_last = nullptr;
    head = nullptr;
    tail = nullptr;
    block_count = 0;
}

// Drops every particle at once but keeps the settings, placement and accumulator, so emission can
// resume with the next Step.
void FcEmitter::Reset()
{
    ReleaseParticles();
    live_count = 0;
}
