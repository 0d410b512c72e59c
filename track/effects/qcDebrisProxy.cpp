/*
 * Flies a fixed pool of debris pieces and bounces them off the track. Acquire picks a piece and
 * Launch gives it pose, velocity and spin; UpdateAll then moves each piece and tests those still
 * in flight against the triangles of their track segment. Whether a piece is in use is read from
 * its scene's parent link, so linking and unlinking are also the pool's bookkeeping. Emitters call
 * IsActive, which depends on the acceleration and first_use that Update maintains.
 */
#include "track/effects/qcDebrisProxy.h"
#include "track/qcEffectsArchive.h"

#include "core/maths/FcMatrix3x3.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/random/FcRandom.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/nodes/FiSceneNode.h"
#include "services/sound/FiSoundDevice.h"
#include "sim/geometry/FsTriangle.h"
#include "sim/geometry/GeometryTests.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "track/qcClientTrack.h"

#include <algorithm>
#include <cmath>
#include <string>

FC_DEFINE_CLASS(qcDebrisProxy, qiProxy, GetGameModule)
{
}

qcDebrisProxy* qcDebrisProxy::s_pool[kPoolSize] = {};

// Indexed by kind. Kinds 1 and 2 mirror each other in x, and kinds 0 and 3 start at opposite ends
// in z. In the velocities below, each kind gets a positive y part.
const FcVector qcDebrisProxy::kLaunchOffset[kKinds] = {
    {0.0f, 0.0f, 1.5f}, {-2.0f, 0.0f, 0.5f}, {2.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -1.5f}};
const FcVector qcDebrisProxy::kLaunchVelocity[kKinds] = {
    {0.0f, 20.0f, 0.0f}, {-20.0f, 20.0f, 0.5f}, {20.0f, 20.0f, 0.5f}, {0.0f, 15.0f, -1.0f}};

namespace {
const FcVector s_zero{};
constexpr float kTwoPi = 6.28318531f;

// The rotation rows of a quaternion (w, x, y, z).
void RotationOf(const FcQuaternion& q, FcMatrix3x3& m)
{
    // Needs a unit quaternion. Each row is the image of one axis: a quarter turn about z (w and z
    // both 0.7071) gives m00 = 0 and m01 = 1, so x turns into y.
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    m.m00 = 1 - 2 * (y * y + z * z);
    m.m01 = 2 * (x * y + w * z);
    m.m02 = 2 * (x * z - w * y);
    m.m10 = 2 * (x * y - w * z);
    m.m11 = 1 - 2 * (x * x + z * z);
    m.m12 = 2 * (y * z + w * x);
    m.m20 = 2 * (x * z + w * y);
    m.m21 = 2 * (y * z - w * x);
    m.m22 = 1 - 2 * (x * x + y * y);
}

u32 ImpactCue(float impact)
{
    FiSoundDevice* device = GetSoundDevice();
    if (device == nullptr) {
        return kNoSound;
    }
    // The impact is 2.25 times the speed into the surface, so the steps at 50 and 200 lie at
    // normal speeds of about 22 and 89.
    const char* name = impact < 50.0f ? "impact_slow_metal" : impact < 200.0f ? "impact_metal" : "impact_fast_metal";
    return device->FindSound("audio/effects", name);
}
} // namespace

void qcDebrisProxy::CreatePool(qcClientTrack* track)
{
    // Frees an earlier pool first; overwriting the slots would leak its pieces.
    DestroyPool();
    for (u32 i = 0; i < kPoolSize; ++i) {
        qcDebrisProxy* piece = Create();
        s_pool[i] = piece;
        if (piece == nullptr) {
            continue;
        }
        piece->SetTrack(track);
        // Gives three pieces of each kind: slots 0, 4 and 8 are kind 0 and load the scene file
        // ending in 1.
        piece->kind = i % kKinds;
        const std::string file = "graphics/sfx/debris/debris_scene_" + std::to_string(piece->kind + 1) + ".fab";
        // The scene may be null. The piece then keeps its slot, the attach call below does
        // nothing, and Acquire passes the piece over.
        piece->p_avatar = qcEffectsArchive::TakeScene(qcEffectsArchive::kDebrisProxyScenes, file.c_str());
        AttachEmitterController(piece->p_avatar, piece);
    }
}

void qcDebrisProxy::DestroyPool()
{
    for (qcDebrisProxy*& piece : s_pool) {
        if (piece != nullptr) {
            piece->Destroy();
            piece = nullptr;
        }
    }
}

// Nothing is reserved: a piece counts as free until its scene is linked, so two calls for one kind
// without a Launch between them can return the same piece.
qcDebrisProxy* qcDebrisProxy::Acquire(u32 kind)
{
    qcDebrisProxy* result = nullptr;
    for (qcDebrisProxy* piece : s_pool) {
        // A piece without a scene has nothing to show: never handed out.
        if (piece != nullptr && piece->kind == kind && piece->p_avatar != nullptr && !piece->IsLinked()) {
            return piece;
        }
    }
    // No free piece is left, so the one with the smallest age is taken back: of ages 1.5, 0.3 and
    // 0.9 the second goes. The older ones finish their flight.
    for (qcDebrisProxy* piece : s_pool) {
        if (piece != nullptr && piece->kind == kind && piece->p_avatar != nullptr &&
            (result == nullptr || piece->age < result->age)) {
            result = piece;
        }
    }
    if (result != nullptr && result->IsLinked()) {
        FiSceneNode::RemoveChild(result->p_avatar->p_parent, result->p_avatar);
    }
    return result;
}

void qcDebrisProxy::DetachAll()
{
    for (qcDebrisProxy* piece : s_pool) {
        if (piece != nullptr) {
            piece->Detach();
        }
    }
}

// Keeps the simulated position and the scene node in step; writing position alone would leave the
// visible piece behind.
void qcDebrisProxy::SetPosition(const FcVector& p)
{
    position = p;
    if (p_avatar != nullptr) {
        p_avatar->transform.translation = p;
    }
}

void qcDebrisProxy::LinkToTrack()
{
    if (p_avatar != nullptr && p_avatar->p_parent == nullptr && p_track != nullptr && p_track->p_scene != nullptr) {
        FiSceneNode::AddChild(p_track->p_scene, p_avatar);
    }
}

void qcDebrisProxy::Launch(const FcVector& bladePosition, const FcQuaternion& q, const FcVector& bladeVelocity,
                           const float (&r)[4], FiSceneNode* parent)
{
    // A piece made outside CreatePool still has kind 4, which lies past the tables, and is
    // launched as kind 0.
    const u32 k = kind < kKinds ? kind : 0;
    FcVector turned;
    SetPosition(bladePosition + FcQuaternion::RotateVector(turned, kLaunchOffset[k], q));
    orientation = q;
    // The random factor runs from 0.8 to 1.2. With r[0] at 0.5 it is 1, and kind 0 leaves at 20
    // along the blade's own y axis, on top of the blade's velocity.
    velocity = bladeVelocity + FcQuaternion::RotateVector(turned, kLaunchVelocity[k] * (0.8f + 0.4f * r[0]), q);
    FcQuaternion::RotateVector(turned, FcVector{1.0f, 0.3f * r[2], 0.3f * r[1]}, q);
    angular_velocity = turned * ((1.0f + r[3]) * 0.2f * kTwoPi);
    lifetime = 2.0f;
    age = 0.0f;
    // Arms the emitter reset. IsActive resets the emitters and counts up from 1, and the next
    // Update that finds more than 1 sets it to 0. This clears particles left when Acquire took the
    // piece from a running flight.
    first_use = 1;
    resting = false;
    // A null parent falls back to the track's scene. A piece that is already linked stays where it
    // is, since LinkToTrack does nothing for it either.
    if (p_avatar != nullptr && p_avatar->p_parent == nullptr && parent != nullptr) {
        FiSceneNode::AddChild(parent, p_avatar);
    } else {
        LinkToTrack();
    }
}

void qcDebrisProxy::Detach()
{
    if (!IsLinked()) {
        return;
    }
    FiSceneNode::RemoveChild(p_avatar->p_parent, p_avatar);
    ResetControlledEmitters(p_avatar);
}

void qcDebrisProxy::Update(const float* frame)
{
    // Only element 0 may be read: UpdateAll passes the address of a single float.
    const float dt = frame[0];
    if (!IsLinked()) {
        return;
    }
    if (!resting) {
        // The position moves with the velocity from before gravity is applied: at 20 upwards and a
        // step of 0.1 the piece rises 2.0, then slows to 16.92.
        SetPosition(position + velocity * dt);
        velocity.y -= kGravity * dt;
        // Copied before the damping, so this step still turns at the old rate. The damping applies
        // below a speed of about 12.2 and once per call, whatever dt is: three calls leave 0.216
        // of the spin.
        const FcVector w = angular_velocity;
        if (velocity.Dot(velocity) < 150.0f) {
            angular_velocity *= 0.6f;
        }
        if (std::fabs(w.x) >= 1e-6f || std::fabs(w.y) >= 1e-6f || std::fabs(w.z) >= 1e-6f) {
            FcQuaternion spin;
            FcQuaternion::Multiply(FcQuaternion{0.0f, w.x, w.y, w.z}, orientation, spin);
            const float h = dt * 0.5f;
            FcQuaternion next{orientation.w + spin.w * h, orientation.x + spin.x * h, orientation.y + spin.y * h,
                              orientation.z + spin.z * h};
            // Adding the scaled derivative changes the quaternion's length. Without this the error
            // would grow step by step and RotationOf would scale the scene.
            next.Normalise();
            orientation = next;
        }
        RotationOf(orientation, p_avatar->transform.rotation);
    }
    FcVector a{};
    // Acceleration is the change of velocity since the last Update. Bounces are resolved after
    // Update, so a hit shows up here one frame later and then raises the flake rate. The test
    // avoids a division by zero.
    if (std::fabs(dt) >= 1e-6f) {
        a = (velocity - previous_velocity) * (1.0f / dt);
        previous_velocity = velocity;
    } else {
        previous_velocity = FcVector{};
    }
    acceleration = a.ApproxLength();
    age += dt;
    // The rest of Update still runs after this, but UpdateAll checks the link afterwards, so an
    // expired piece takes no part in this frame's collisions.
    if (age > lifetime) {
        Detach();
    }
    if (segment == nullptr) {
        const qcCommonTrack* common = qcCommonTrack::GetCurrent();
        segment = common != nullptr ? common->GetFirstSegment() : nullptr;
    }
    // The search starts from the last known segment. If it finds none, that segment is kept and
    // the piece goes on colliding with its triangles.
    if (segment != nullptr) {
        FcVector p = position;
        qcTrackSegment* found = FindTrackSegment(p, segment);
        if (found != nullptr) {
            segment = found;
        }
    }
    if (first_use > 1) {
        first_use = 0;
    }
}

void qcDebrisProxy::UpdateAll(const float& dt)
{
    sCollider colliders[kPoolSize];
    u32 count = 0;
    for (qcDebrisProxy* piece : s_pool) {
        if (piece == nullptr) {
            continue;
        }
        piece->Update(&dt);
        if (piece->IsLinked() && !piece->resting && piece->segment != nullptr) {
            colliders[count].piece = piece;
            colliders[count].sphere = FcBoundingSphere{piece->position, kRadius, kRadius * kRadius};
            ++count;
        }
    }
    // Brings pieces on the same segment next to each other, which the grouping loop below relies
    // on to decode each segment's triangles once. Stable, so pieces with equal indices keep their
    // pool order.
    std::stable_sort(colliders, colliders + count, [](const sCollider& a, const sCollider& b) {
        return a.piece->segment->index < b.piece->segment->index;
    });
    // Checked after the moves, so without a track the pieces still fly and age, just without
    // collisions.
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    if (common == nullptr) {
        return;
    }
    // Decoded once per segment for all its pieces; static, so the frame
    // allocates nothing and the stack stays small.
    static FsTriangle s_triangles[kMaxTriangles];
    sContact contacts[kPoolSize];
    for (u32 first = 0; first < count;) {
        qcTrackSegment* segment = colliders[first].piece->segment;
        u32 last = first;
        while (last < count && colliders[last].piece->segment == segment) {
            ++last;
        }
        const u32 stored = segment->collision_tris.count;
        const u32 vertexCount = common->collision_vertices.count;
        u32 decoded = 0;
        // The limit counts decoded triangles, not skipped ones. In a segment with more than 1024
        // usable triangles the later ones do not collide.
        for (u32 i = 0; i < stored && decoded < kMaxTriangles; ++i) {
            const qsCollisionTriangle& t = segment->collision_tris[i];
            // A corner outside the vertex table: the triangle is skipped.
            if (t.indices[0] >= vertexCount || t.indices[1] >= vertexCount || t.indices[2] >= vertexCount) {
                continue;
            }
            FsTriangle& out = s_triangles[decoded++];
            out.a = common->collision_vertices[t.indices[0]].GetWorldPosition();
            out.b = common->collision_vertices[t.indices[1]].GetWorldPosition();
            out.c = common->collision_vertices[t.indices[2]].GetWorldPosition();
            out.plane = t.plane;
        }
        u32 contactCount = 0;
        for (u32 c = first; c < last; ++c) {
            for (u32 i = 0; i < decoded; ++i) {
                if (TriangleHitsSphere(s_triangles[i], colliders[c].sphere)) {
                    const FcPlane& plane = s_triangles[i].plane;
                    const FcVector& p = colliders[c].piece->position;
                    sContact& contact = contacts[contactCount++];
                    contact.piece = colliders[c].piece;
                    contact.segment = segment;
                    // Projects the centre onto the plane: for the plane y = 0 and a centre at (3,
                    // 0.5, 2) the distance is 0.5 and the point is (3, 0, 2).
                    contact.point = p - plane.n * (plane.n.Dot(p) + plane.d);
                    contact.normal = plane.n;
                    // The first triangle hit in table order decides. One contact per piece at most
                    // is also what keeps contacts within its kPoolSize entries.
                    break;
                }
            }
        }
        RespondToContacts(contacts, contactCount);
        first = last;
    }
}

void qcDebrisProxy::RespondToContacts(const sContact* contacts, u32 count)
{
    for (u32 i = 0; i < count; ++i) {
        qcDebrisProxy* piece = contacts[i].piece;
        const FcVector n = contacts[i].normal;
        const FcVector v = piece->velocity;
        const float vn = v.Dot(n);
        // A piece already moving away from the surface is left alone, so one that still overlaps
        // it after a bounce is not bounced or heard again.
        if (vn < 0.0f) {
            const float impact = -2.25f * vn;
            if (FiSoundDevice* device = GetSoundDevice()) {
                device->Play3DSound(ImpactCue(impact), piece->position);
            }
            const FcVector vt = v - n * vn;
            const FcVector d = piece->position - contacts[i].point;
            const float s = v.Dot(d);
            const float back = (kRadius - d.Length() + (s < 0.0f ? kRadius : 0.0f)) / std::fabs(vn);
            FcVector u{};
            float speed = 0.0f;
            if (std::fabs(v.x) >= 1e-6f || std::fabs(v.y) >= 1e-6f || std::fabs(v.z) >= 1e-6f) {
                speed = v.Length();
                u = v * (1.0f / speed);
            }
            // The kept share grows with the speed before the hit and meets the constant at 20:
            // speed 10 keeps 0.425 of the sliding velocity, 20 or more keeps 0.85.
            const float kept = speed < 20.0f ? speed * 0.05f * 0.85f : 0.85f;
            piece->velocity = vt * kept;
            piece->SetPosition(piece->position - u * (back + 0.01f));
            // The new spin axis is at right angles to the path and the normal. A head-on hit makes
            // the cross product zero, so the random shift of up to 0.1 in x still gives it some
            // turn.
            FcVector c = u.Cross(n);
            c.x += 0.2f * FcRandom::Global()->Float(0.0f, 1.0f) - 0.1f;
            // Half the remaining speed, held between 0.1 and 3: a speed of 4 gives 2, and anything
            // above 6 gives 3.
            const float m = std::clamp(0.5f * piece->velocity.Length(), 0.1f, 3.0f);
            piece->angular_velocity = piece->angular_velocity * 0.5f + c * m;
        }
        // Tested with the velocity after the bounce, and for contacts that did not bounce too. For
        // a unit normal, 0.8 means a surface within about 37 degrees of level. A resting piece no
        // longer moves or collides, but it still ages and is detached.
        if (piece->velocity.Length() < 8.0f && n.y > 0.8f) {
            piece->resting = true;
        }
    }
}

const qsCameraContext* qcDebrisProxy::GetCameraContext() const
{
    static const qsCameraContext s_context{};
    return &s_context;
}

bool qcDebrisProxy::IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item)
{
    FcEmitter* emitter = item != nullptr ? item->GetEmitter() : nullptr;
    // Stays non-zero until the next Update, so every emitter asked in that span is reset, not just
    // the first.
    if (first_use != 0) {
        ++first_use;
        if (emitter != nullptr) {
            emitter->Reset();
        }
    }
    switch (tagCrc) {
    case kSmokeCrc:
    case kFireCrc:
        return true;
    case kFlakesCrc: {
        if (item == nullptr) {
            return false;
        }
        // The rate grows with the square of the acceleration, capped at 150: 0 gives 20, 75 gives
        // 52.5, and 150 or more gives 150.
        const float a = std::min(acceleration, 150.0f) / 150.0f;
        const float rate = 20.0f + 130.0f * a * a;
        if (emitter != nullptr && emitter->p_settings != nullptr) {
            emitter->p_settings->emission_rate = rate;
        }
        return rate > 1.0f;
    }
    default:
        return false;
    }
}

const FcVector* qcDebrisProxy::GetLocalOffset(u32)
{
    return &s_zero;
}

const FcVector* qcDebrisProxy::GetWorldOffset(u32)
{
    return &s_zero;
}

const FcMatrix3x3* qcDebrisProxy::GetEmissionFrame(u32)
{
    static const FcMatrix3x3 s_identity{};
    return &s_identity;
}
