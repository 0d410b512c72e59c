// The pilot's pose evaluation: layers of stored poses and gestures, aiming,
// idle behaviour, the arm solve and the skin transforms.
#include "blades/qcBladeProxy.h"
#include "blades/qcCharacter.h"
#include "cameras/items/qiCameraItem.h"
#include "cameras/items/qsCameraContext.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcUnitCurve.h"
#include "core/object/FcModuleRegistry.h"
#include "core/random/FcRandom.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/interfaces/FiRenderList.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FcBoneItem.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns the latest inputs into bone transforms when Submit finds the pose not yet evaluated.
// EvaluatePose mixes weighted layers of parent-relative transforms into m_local, adds idle motion,
// composes model space, solves the arms there and derives the skin transforms; ApplyToModels then
// passes these on with the morph weights. Matrices act on row vectors, so a child's transform
// stands left of its parent's. Gesture time, lean, glance, excitement and idle timers are members
// stepped by dt inside the evaluation, so they stand still while the pilot is not evaluated.
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kDegrees = kPi / 180.0f;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Moves value toward target by at most step, without overshooting.
void MoveToward(float& value, float target, float step)
{
    if (value < target) {
        value = std::min(value + step, target);
    } else if (value > target) {
        value = std::max(value - step, target);
    }
}

void NormaliseNear(FcQuaternion& q)
{
    // l is the squared length. Values within 0.0003 of 1 are left as they are, and a zero
    // quaternion is not divided.
    const float l = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (std::fabs(l - 1.0f) >= 0.0003f && l > 0.0f) {
        q.Normalise();
    }
}

FcQuaternion Slerp(const FcQuaternion& q0, FcQuaternion q1, float t)
{
    float dot = q0.w * q1.w + q0.x * q1.x + q0.y * q1.y + q0.z * q1.z;
    // q and -q are the same rotation; flipping the sign takes the shorter way round.
    if (dot < 0.0f) {
        q1 = {-q1.w, -q1.x, -q1.y, -q1.z};
        dot = -dot;
    }
    float w0 = 1.0f - t;
    float w1 = t;
    // For nearly equal rotations sin(theta) approaches 0, so the linear weights above stay in use
    // instead of the division.
    if (1.0f - dot > 1e-6f) {
        const float theta = std::acos(std::min(dot, 1.0f));
        const float s = std::sin(theta);
        w0 = std::sin((1.0f - t) * theta) / s;
        w1 = std::sin(t * theta) / s;
    }
    return {q0.w * w0 + q1.w * w1, q0.x * w0 + q1.x * w1, q0.y * w0 + q1.y * w1, q0.z * w0 + q1.z * w1};
}

FcMatrix3x3 Mul(const FcMatrix3x3& a, const FcMatrix3x3& b)
{
    FcMatrix3x3 out;
    FcMatrix3x3::Multiply(out, a, b);
    return out;
}

FcMatrix3x3 RotX(float a)
{
    FcMatrix3x3 m;
    m.SetRotationX(a);
    return m;
}
FcMatrix3x3 RotY(float a)
{
    FcMatrix3x3 m;
    m.SetRotationY(a);
    return m;
}
FcMatrix3x3 RotZ(float a)
{
    FcMatrix3x3 m;
    m.SetRotationZ(a);
    return m;
}

// The rotation (for row vectors) that turns from onto to, about their
// cross product; false for a zero or parallel pair, which has no axis.
bool TurnOnto(const FcVector& from, const FcVector& to, FcMatrix3x3& out)
{
    const float lf = from.Length();
    const float lt = to.Length();
    // Written as a negated comparison so that a NaN length is refused as well.
    if (!(lf > 1e-6f) || !(lt > 1e-6f)) {
        return false;
    }
    FcVector k = from.Cross(to);
    const float lk = k.Length();
    // The cross product's length is lf * lt * sin(angle), so scaling the limit tests the sine
    // itself, whatever the lengths are.
    if (!(lk > 1e-6f * lf * lt)) {
        return false;
    }
    k *= 1.0f / lk;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    const float angle = std::acos(Clamp(from.Dot(to) / (lf * lt), -1.0f, 1.0f));
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const FcVector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    FcVector rows[3];
    for (int i = 0; i < 3; ++i) {
        const FcVector& e = axes[i];
        // Rodrigues' formula, applied to each axis; the turned axes become the rows of the matrix.
        rows[i] = e * c + k.Cross(e) * s + k * (k.Dot(e) * (1.0f - c));
    }
    out = {rows[0].x, rows[0].y, rows[0].z, rows[1].x, rows[1].y, rows[1].z, rows[2].x, rows[2].y, rows[2].z};
    return true;
}

// Bones in these slots take their pose from the steering layer, the others from the lean layer. A
// bone without a slot (-1) is not an arm bone.
bool ArmSlot(s32 slot)
{
    return (slot >= 1 && slot <= 6) || (slot >= 12 && slot <= 15);
}

// The shares of a glance: eyes, first and second head part, in radians.
void SplitGlanceAngle(float angle, float limit, float eyePart, float share, bool eyes, float& eye, float& head1,
                      float& head2)
{
    // The three parts add up to the clamped angle. With limit 45, eyePart 20 and share 2/3, a
    // glance of 60 degrees gives the eyes 20 (half would be 30) and leaves 40 for the head: 26.7
    // in head1 and 13.3 in head2.
    const float degrees = Clamp(angle / kDegrees, -(limit + eyePart), limit + eyePart);
    float e = 0.0f;
    if (eyes) {
        e = degrees * 0.5f;
        if (std::fabs(e) > eyePart) {
            e = e < 0.0f ? -eyePart : eyePart;
        }
    }
    const float head = degrees - e;
    eye = e * kDegrees;
    head1 = head * share * kDegrees;
    head2 = head * (1.0f - share) * kDegrees;
}

// Length factors for idle actions, indexed by idle_action; the neutral action 0 draws its length
// without one.
const float kIdleFactors[8] = {1.0f, 1.3f, 1.1f, 0.8f, 2.0f, 1.0f, 1.1f, 1.1f};

u32 NextWord()
{
    return FcRandom::Global()->Int(0u, 0xFFFFFFFFu);
}

} // namespace

s32 CurrentChatterKind(const qiProxy* proxy);

// t = 0 gives a and t = 1 gives b, but scaling comes from a and is not blended. The result is
// built in a local first, so out may be the same object as a or b.
void qcCharacter::BlendTransforms(FcTransform& out, const FcTransform& a, const FcTransform& b, float t)
{
    FcQuaternion qa;
    FcQuaternion qb;
    qa.SetFromMatrix(a.rotation);
    qb.SetFromMatrix(b.rotation);
    NormaliseNear(qa);
    NormaliseNear(qb);
    FcQuaternion q = Slerp(qa, qb, t);
    NormaliseNear(q);
    FcTransform r;
    r.scaling = a.scaling;
    r.translation = a.translation * (1.0f - t) + b.translation * t;
    q.ToMatrix(r.rotation);
    out = r;
}

void qcCharacter::MixLayers(sPoseLayer& out, const sPoseLayer& a, const sPoseLayer& b)
{
    for (u32 i = 0; i < kMaxBones; ++i) {
        const float wa = a.has_weights ? a.weights[i] : 0.0f;
        const float wb = b.has_weights ? b.weights[i] : 0.0f;
        const float sum = wa + wb;
        // f is a's share of the weight. Shares under 0.02 or over 0.98 copy one side whole,
        // scaling included; with no weight on either side b wins.
        const float f = sum > 0.0f ? wa / sum : 0.0f;
        FcTransform t;
        if (f < 0.02f) {
            t = b.transforms[i];
        } else if (f > 0.98f) {
            t = a.transforms[i];
        } else {
            BlendTransforms(t, b.transforms[i], a.transforms[i], f);
        }
        out.transforms[i] = t;
        // The weights add up so that the mixed layer can itself be mixed with a gesture.
        out.weights[i] = sum;
    }
    out.has_weights = true;
}

float qcCharacter::GestureFade(float t, float length)
{
    // Cubic at both ends: 0.25 s after the start gives 0.5 cubed, or 0.125, and so does 0.5 s
    // before the end. In a gesture too short for both, the rise is tested first and wins.
    if (2.0f * t < 1.0f) {
        return (2.0f * t) * (2.0f * t) * (2.0f * t);
    }
    if (length - t < 1.0f) {
        const float r = length - t;
        return r * r * r;
    }
    return 1.0f;
}

namespace {
const FcTransform kIdentity;
}

// A pose or bone absent from the data reads as the identity, so callers may loop to kMaxBones.
static const FcTransform& PoseBone(const qcCharacter& c, u32 pose, u32 bone)
{
    if (pose < c.poses.count && bone < c.poses[pose].count) {
        return c.poses[pose][bone];
    }
    return kIdentity;
}

// Bones may be stored in any order, so a parent is composed before its children by climbing first.
// Entries past BoneCount() are copied through unchanged.
void qcCharacter::ToModelSpace(const FcTransform* local, FcTransform* model) const
{
    bool done[kMaxBones] = {};
    const s32 n = BoneCount();
    for (s32 i = n; i < static_cast<s32>(kMaxBones); ++i) {
        model[i] = local[i];
    }
    for (s32 i = 0; i < n; ++i) {
        // Climb to the first ancestor not yet done, then come back down.
        s32 path[kMaxBones];
        u32 depth = 0;
        // The depth limit ends the climb even if parent_bones contained a loop, and keeps path
        // within its array.
        for (s32 b = i; b >= 0 && !done[b] && depth < kMaxBones; b = parent_bones[b]) {
            path[depth++] = b;
        }
        while (depth > 0) {
            const s32 b = path[--depth];
            const s32 p = parent_bones[b];
            if (p >= 0 && done[p]) {
                ComposeTransforms(model[b], local[b], model[p]);
            } else {
                model[b] = local[b];
            }
            done[b] = true;
        }
    }
}

// Composes from the bone up to its root for a single bone. AimBone edits the layer between calls,
// so a model-space array computed once beforehand would go stale.
void qcCharacter::GetModelTransform(const sPoseLayer& layer, s32 bone, FcTransform& out) const
{
    out = FcTransform();
    u32 guard = 0;
    for (s32 b = bone; b >= 0 && b < static_cast<s32>(kMaxBones) && guard < kMaxBones; b = parent_bones[b], ++guard) {
        ComposeTransforms(out, out, layer.transforms[b]);
    }
}

// Composing a whole pose for one bone is costly, so the rotation is cached per pose and bone.
// Cached entries are not refreshed here: changing poses or parent_bones after first use needs the
// cache emptied. bone must be a valid index.
const FcMatrix3x3& qcCharacter::PoseModelRotation(u32 pose, s32 bone)
{
    const u32 key = (pose << 16) | static_cast<u32>(bone);
    if (const FcMatrix3x3* found = pose_rotation_cache.Find(key)) {
        return *found;
    }
    FcTransform local[kMaxBones];
    FcTransform model[kMaxBones];
    for (u32 i = 0; i < kMaxBones; ++i) {
        local[i] = PoseBone(*this, pose, i);
    }
    ToModelSpace(local, model);
    if (const FcMatrix3x3* stored = pose_rotation_cache.Set(key, model[bone].rotation)) {
        return *stored;
    }
    // Used when the cache hands back no entry. This one object is shared, so the returned
    // reference holds its value just until the next such call.
    static FcMatrix3x3 fallback;
    fallback = model[bone].rotation;
    return fallback;
}

bool qcCharacter::IsOwnCockpitView() const
{
    const qiProxy* proxy = inputs.proxy;
    const qsCameraContext* context = proxy != nullptr ? proxy->GetCameraContext() : nullptr;
    // Another camera on this pilot, or a cockpit camera aimed at another proxy, does not count.
    if (context == nullptr || context->camera == nullptr || context->target != proxy) {
        return false;
    }
    const FiClass* cockpit = CockpitCameraClass();
    return cockpit != nullptr && context->camera->IsA(cockpit);
}

namespace {
FiClass* gCockpitClass = nullptr;
}

FiClass* qcCharacter::CockpitCameraClass()
{
    // A failed lookup is tried again at the next call, and setting the class to null also brings
    // the lookup back.
    if (gCockpitClass == nullptr) {
        gCockpitClass = FcModuleRegistry::Instance()->FindClass("qcCockpitCam");
    }
    return gCockpitClass;
}

void qcCharacter::SetCockpitCameraClass(FiClass* c)
{
    gCockpitClass = c;
}

void qcCharacter::BuildGestureLayer(sPoseLayer& layer) const
{
    const float length = animation_lengths[current_gesture];
    // The factor 25 makes a gesture dominate. Against a body bone of weight 2 its share is 25 /
    // 27, or 0.93, at full fade, and 3.125 / 5.125, or 0.61, 0.25 s after the start.
    const float w = 25.0f * GestureFade(gesture_time, length);
    const FcArray<FcTransformEnvelope>& animation = animations[current_gesture];
    layer.has_weights = true;
    for (u32 i = 0; i < kMaxBones; ++i) {
        layer.weights[i] = w;
        if (i < animation.count) {
            FcTransformEnvelope::sSample sample;
            animation[i].Evaluate(gesture_time, sample);
            SampleToTransform(sample, layer.transforms[i]);
        } else {
            layer.transforms[i] = FcTransform();
        }
    }
}

static s32 SlotOfBone(const qcCharacter& c, u32 bone)
{
    return bone < c.indices_for_named_bones.count ? c.indices_for_named_bones[bone] : -1;
}

void qcCharacter::BuildSteeringLayer(sPoseLayer& layer) const
{
    float shake = 0.0f;
    if (const qcBladeProxy* blade = CastObject<qcBladeProxy>(inputs.proxy)) {
        shake = blade->steer_shake;
    }
    // Steering runs across poses 9 to 13, with 11 in the middle. Steer 0.25 without shake gives u
    // = 0.625 and p = 2.5, so poses 11 and 12 are blended half and half. At u = 1 both indices are
    // 13 and no pose beyond it is read.
    const float u = Clamp((inputs.steer - shake + 1.0f) * 0.5f, 0.0f, 1.0f);
    const float p = 4.0f * u;
    const u32 a = 9 + static_cast<u32>(std::floor(p));
    const u32 b = 9 + static_cast<u32>(std::ceil(p));
    const float f = std::fmod(u, 0.25f) * 4.0f;
    layer.has_weights = true;
    for (u32 i = 0; i < kMaxBones; ++i) {
        BlendTransforms(layer.transforms[i], PoseBone(*this, a, i), PoseBone(*this, b, i), f);
        layer.weights[i] = ArmSlot(SlotOfBone(*this, i)) ? 0.5f : 0.0f;
    }
}

void qcCharacter::BuildLeanLayer(sPoseLayer& layer) const
{
    const float z = lean.z == 0.0f ? 0.01f : lean.z;
    float angle = std::atan2(lean.x, z);
    if (angle < 0.0f) {
        angle += kTwoPi;
    }
    const float a = Clamp(angle / kTwoPi, 0.0f, 1.0f);
    const float p = 8.0f * a;
    u32 i0 = static_cast<u32>(std::floor(p));
    u32 i1 = static_cast<u32>(std::ceil(p));
    // Poses 1 to 8 form a circle of lean directions, so index 8 wraps to 0. An angle of 67.5
    // degrees gives p = 1.5 and blends poses 2 and 3 equally.
    i0 = i0 >= 8 ? 0 : i0;
    i1 = i1 >= 8 ? 0 : i1;
    const float f = std::fmod(a, 0.125f) * 8.0f;
    float t = 1.0f - f;
    // On a pose boundary fmod may return nearly 0 or nearly a full step through rounding. Snapping
    // t picks the pose that p actually lies on.
    if (std::fabs(p - std::floor(p)) < 1e-6f) {
        t = 1.0f;
    } else if (std::fabs(p - std::ceil(p)) < 1e-6f) {
        t = 0.0f;
    }
    float mags[3] = {std::fabs(lean.x), std::fabs(lean.y), std::fabs(lean.z)};
    std::sort(mags, mags + 3);
    // Approximates the length of lean without a square root. A lean of 0.5 along x gives m = 0.5
    // and w = 0.5, halfway between the directional blend and the neutral pose 0.
    const float m = mags[2] + 0.34375f * mags[1] + 0.25f * mags[0];
    const float w = Clamp(1.0f - m, 0.01f, 1.0f);
    layer.has_weights = true;
    for (u32 i = 0; i < kMaxBones; ++i) {
        FcTransform blend;
        BlendTransforms(blend, PoseBone(*this, i1 + 1, i), PoseBone(*this, i0 + 1, i), t);
        const s32 slot = SlotOfBone(*this, i);
        const float blendWeight = ArmSlot(slot) ? 0.0f : 1.0f;
        // The factor 0.01 keeps the lean layer's share of an arm bone at or below 0.01 / 0.51,
        // just under the 0.02 at which MixLayers starts to blend, so arms take the steering pose
        // unmixed. Raising it, or lowering the steering weight of 0.5, would let the lean into the
        // arms.
        const float neutralWeight = slot >= 1 && slot <= 15 ? w * 0.01f : w;
        layer.weights[i] = blendWeight + neutralWeight;
        BlendTransforms(layer.transforms[i], blend, PoseBone(*this, 0, i), w);
    }
}

// Replaces the bone's rotation so that it aims in model space, however the body leans; translation
// and scaling stay. A bone without a parent is left alone.
void qcCharacter::AimBone(sPoseLayer& layer, s32 slot, const FcMatrix3x3& rotation, const FcMatrix3x3& frame)
{
    const s32 b = SlotBone(slot);
    if (b < 0 || parent_bones[b] < 0) {
        return;
    }
    FcTransform parent;
    GetModelTransform(layer, parent_bones[b], parent);
    FcTransform f;
    f.rotation = frame;
    FcTransform c;
    ComposeTransforms(c, f, parent);
    FcMatrix3x3 ct = c.rotation;
    ct.Transpose();
    const FcMatrix3x3& l0 = PoseBone(*this, 0, static_cast<u32>(b)).rotation;
    // Copied, because the reference may lead into the cache or to the shared fallback.
    const FcMatrix3x3 r0 = PoseModelRotation(0, b);
    // ct undoes frame and the parent's rotation, the transpose serving as inverse of a pure
    // rotation. With an identity frame, composing with the parent cancels it and leaves l0 * r0 *
    // rotation.
    layer.transforms[b].rotation = Mul(Mul(Mul(l0, r0), rotation), ct);
}

void qcCharacter::ApplyGlance(sPoseLayer& layer)
{
    const bool eyes = SlotBone(16) >= 0 && SlotBone(17) >= 0;
    float eyeYaw, yaw1, yaw2, eyePitch, pitch1, pitch2;
    SplitGlanceAngle(glance_yaw, 45.0f, 20.0f, 2.0f / 3.0f, eyes, eyeYaw, yaw1, yaw2);
    SplitGlanceAngle(glance_pitch, 30.0f, 8.0f, 0.8f, eyes, eyePitch, pitch1, pitch2);
    float roll = 0.0f;
    if (const FcQuaternion* q = inputs.proxy != nullptr ? inputs.proxy->GetOrientation() : nullptr) {
        // ax and az are the x and z parts of the proxy's turned x axis, so the root is the cosine
        // of its tilt out of the xz plane. A tilt of 30 degrees gives 0.866 and a roll of 0.5236;
        // the result lies between 0 and a quarter turn.
        const float ax = 1.0f - 2.0f * q->y * q->y - 2.0f * q->z * q->z;
        const float az = 2.0f * q->x * q->z - 2.0f * q->w * q->y;
        roll = std::acos(Clamp(std::sqrt(ax * ax + az * az), -1.0f, 1.0f));
    }
    last_roll = roll;
    if (eyes) {
        const float g = static_cast<float>(FcFrameClock::Global().game_total);
        // The two sines add a slow wander of up to 6 degrees, and idle_look the random sideways
        // looks; the clamp then holds the eyes within 22 degrees of yaw1.
        float yaw = eyeYaw + (std::sin(0.0023f * g) + std::sin(0.0011f * g)) * 0.0523599f + idle_look;
        yaw = Clamp(yaw, yaw1 - 0.383972f, yaw1 + 0.383972f);
        last_eye_yaw = yaw;
        const FcMatrix3x3 e = Mul(RotY(yaw), RotX(eyePitch));
        // The eyes are aimed against their parents as the mixed layer left them. If slot 10 or 11
        // is an ancestor, its later turn carries the eyes along.
        AimBone(layer, 16, e, FcMatrix3x3());
        AimBone(layer, 17, e, FcMatrix3x3());
    }
    AimBone(layer, 10, Mul(RotY(yaw2), RotX(pitch2)), RotZ(roll));
    AimBone(layer, 11, Mul(RotY(yaw1), RotX(pitch1)), FcMatrix3x3());
}

void qcCharacter::EvaluatePose()
{
    // Nothing to pose before the proxy has handed over its first inputs, or
    // with data that breaks the limits.
    if (!has_inputs || inputs.proxy == nullptr || !m_usable) {
        return;
    }
    const float dt = inputs.dt;
    const bool paused = inputs.paused;
    const float g = static_cast<float>(FcFrameClock::Global().game_total);
    const float appTime = static_cast<float>(FcFrameClock::Global().application_total);

    // Gesture state. Codes outside the table are no gesture.
    if (current_gesture != kNoGesture) {
        // A gesture that ends here falls through to the next block, so a new one can start in the
        // same evaluation. Codes arriving while one plays are ignored.
        gesture_time += dt;
        if (gesture_time > animation_lengths[current_gesture]) {
            current_gesture = kNoGesture;
        }
    }
    if (current_gesture == kNoGesture) {
        const s32 code = inputs.gesture >= 0 && inputs.gesture <= 6 ? inputs.gesture : 0;
        // Codes 1 to 6 select animations 0 to 5.
        current_gesture = code == 0 ? kNoGesture : code - 1;
        gesture_time = 0.0f;
        // An animation without one envelope per bone cannot play.
        if (current_gesture != kNoGesture && animations[current_gesture].count < static_cast<u32>(BoneCount())) {
            current_gesture = kNoGesture;
        }
    }
    own_cockpit = IsOwnCockpitView();
    if (own_cockpit) {
        current_gesture = kNoGesture;
    }
    const bool gesture = current_gesture != kNoGesture;

    // Static layers keep the contents of the last evaluation, whichever pilot it was for, so G's
    // flag has to be cleared when no gesture fills it.
    static thread_local sPoseLayer G, S, L, X, F;
    G.has_weights = false;
    if (gesture) {
        BuildGestureLayer(G);
    }
    // Must precede the morph steps, which write by index. If the capacity cannot be had, the array
    // stays empty and SetMorph drops its writes.
    if (morph_values.count != morph_crcs.count) {
        morph_values.count = 0;
        if (morph_values.SetCapacity(morph_crcs.count)) {
            while (morph_values.count < morph_crcs.count) {
                morph_values.Add(0.0f);
            }
        }
    }
    EvaluateGestureMorphs();
    UpdateBlink(g, excitement);
    UpdateHair(g);

    BuildSteeringLayer(S);
    // Acceleration is scaled so that 100 means a full lean of 1. The body leans against it,
    // sideways at up to 6 per second and along z at half that rate.
    const float ax = Clamp(inputs.acceleration.x, -100.0f, 100.0f) * 0.01f;
    const float az = Clamp(inputs.acceleration.z, -100.0f, 100.0f) * 0.01f;
    MoveToward(lean.x, -ax, 6.0f * dt);
    MoveToward(lean.z, -az, 3.0f * dt);
    lean.y = 0.0f;
    BuildLeanLayer(L);
    MoveToward(glance_yaw, inputs.glance_yaw, 5.0f * dt);
    MoveToward(glance_pitch, inputs.glance_pitch, 5.0f * dt);
    if (!gesture) {
        // The glance is aimed before a gesture is mixed in, so the gesture outweighs the glance as
        // it does the rest of the pose.
        MixLayers(F, L, S);
        ApplyGlance(F);
    } else {
        MixLayers(X, L, S);
        ApplyGlance(X);
        MixLayers(F, G, X);
    }
    for (u32 i = 0; i < kMaxBones; ++i) {
        m_local[i] = F.transforms[i];
    }

    if (own_cockpit) {
        // Later idle steps change just the rotation of slot 10, so the zero scale lasts into the
        // composed pose.
        for (s32 slot : {11, 10}) {
            if (SlotBone(slot) >= 0) {
                m_local[SlotBone(slot)].scaling = FcVector{0.0f, 0.0f, 0.0f};
            }
        }
    }

    // Excitement follows speed and fades.
    const float s = Clamp(inputs.velocity.ApproxLength() * 0.0015f, 0.0f, 1.0f);
    // Rises to the speed term at once and decays by 0.2 per second, taking 5 s from 1 to 0 when
    // the blade stops.
    excitement = std::max(excitement, s);
    excitement = std::max(0.0f, excitement - 0.2f * dt);
    const float k = excitement;
    // Paused frames keep the idle timers where they are.
    if (!paused) {
        if (idle_time_left >= 0.0f) {
            idle_time_left -= dt;
        }
        // Neutral spells of 3 to 7 s alternate with random actions 1 to 7. Action 4, with factor
        // 2, lasts 1.8 to 3.4 s.
        if (idle_time_left < 0.0f) {
            float length;
            if (idle_action == 0) {
                idle_action = 1 + static_cast<s32>(NextWord() % 7u);
                length = FcRandom::Global()->Float(0.9f, 1.7f) * kIdleFactors[idle_action];
            } else {
                idle_action = 0;
                length = FcRandom::Global()->Float(3.0f, 7.0f);
            }
            idle_time_left = length;
            idle_duration = length;
        }
        idle_look_timer -= dt;
        if (idle_look_timer <= 0.0f) {
            // Looks to the side of up to 18 degrees, held 0.2 to 1.6 s, alternate with 1.5 to 4 s
            // of looking straight ahead.
            if (idle_look_target != 0.0f) {
                idle_look_target = 0.0f;
                idle_look_timer = FcRandom::Global()->Float(1.5f, 4.0f);
            } else {
                idle_look_target = FcRandom::Global()->Float(-1.0f, 1.0f) * 0.314159f;
                idle_look_timer = FcRandom::Global()->Float(0.2f, 1.6f);
            }
        }
        // ApplyGlance has already run, so the eyes show this value at the next evaluation.
        MoveToward(idle_look, idle_look_target, (1.5f * k + 2.0f) * dt);
    }

    const s32 chest = SlotBone(7);
    if (chest >= 0 && !paused) {
        const float sp = 0.3f * s;
        // The shake depends on the present speed s rather than on the decaying excitement, and
        // disappears at rest.
        m_local[chest].translation.y +=
            sp * (0.02f * (1.0f + std::sin(appTime * (0.09f * sp + 0.001f))) + FcRandom::Global()->Float(-0.006f, 0.006f));
    }

    if (!paused && !gesture) {
        // b is the breath, between 0 and 1. Excitement quickens it and deepens the chest scaling:
        // at full breath y reaches 1.008 for k = 0 and 1.024 for k = 1.
        const float b = 0.5f * (1.0f + std::sin(g * (0.001f * k + 0.002f)));
        if (chest >= 0) {
            m_local[chest].scaling.x = 1.0f + (k + 1.0f) * b * 0.001f;
            m_local[chest].scaling.y = 1.0f + (2.0f * k + 1.0f) * b * 0.008f;
        }
        // u counts down from 1 to 0 over the action, so small values are its end.
        const float u = Clamp(idle_time_left / idle_duration, 0.0f, 1.0f);
        float wave = std::sin(kTwoPi * u);
        if (u < 0.25f || u > 0.75f) {
            // Squaring the outer quarters, sign kept, lets the swing start and stop gently; at the
            // quarter points the sine is 1 or -1, so there is no jump.
            wave = (wave < 0.0f ? -1.0f : 1.0f) * wave * wave;
        }
        float ramp = FcUnitCurve{0.0f, 0.25f, 1.0f, 0.0f}.Evaluate(u);
        if (u < 1.0f / 3.0f) {
            // Over the last third the ramp eases out from 0.25 to 0 along a parabola.
            ramp = (3.0f * u) * (3.0f * u) * 0.25f;
        }
        FaceIdle(k, b, ramp);
        IdleBehaviour(g, k, b, ramp, wave);
    }
    // Follows the other morph steps so that the mouth and the radio expression override gesture
    // and idle weights.
    LipMovement();

    FcTransform model[kMaxBones];
    // A gesture keeps its own hand positions; otherwise all six arm slots must be present and both
    // upper arms need a parent.
    const bool arms = !gesture && SlotBone(1) >= 0 && SlotBone(2) >= 0 && SlotBone(3) >= 0 && SlotBone(4) >= 0 &&
                      SlotBone(5) >= 0 && SlotBone(6) >= 0 && parent_bones[SlotBone(1)] >= 0 &&
                      parent_bones[SlotBone(4)] >= 0;
    // Has to come after the last change to m_local, or the arms would be solved on an outdated
    // body.
    ToModelSpace(m_local, model);
    forearm_stretch[0] = forearm_stretch[1] = 1.0f;
    if (arms) {
        SolveArmIK(model);
    }
    ComputeSkinTransforms(model);
}

// Small head and chest turns on top of the glance. They multiply from the left, so they act in the
// bone's own axes before its pose rotation. Without a head bone nothing moves, the chest included.
void qcCharacter::IdleBehaviour(float g, float k, float /*b*/, float ramp, float wave)
{
    const s32 head = SlotBone(10);
    const s32 chest = SlotBone(7);
    if (head >= 0) {
        // Excitement damps the sway to a fifth at k = 1.
        const float h = (std::sin(0.0011f * g) + std::sin(0.0009f * g)) * (1.0f - 0.8f * k) * 0.0610865f;
        m_local[head].rotation = Mul(Mul(RotZ(h), RotY(0.1f * h)), m_local[head].rotation);
        if (chest >= 0) {
            const float c = (std::cos(0.0014f * g) + std::cos(0.0007f * g)) * (1.0f - 0.8f * k) * 0.0261799f * 0.1f;
            m_local[chest].rotation =
                Mul(Mul(Mul(RotX(c), RotY(0.1f * h)), RotZ(-0.15f * h)), m_local[chest].rotation);
        }
        // Actions 1 and 5 swing the head there and back with wave; 6 and 7 tilt it to opposite
        // sides with ramp. Actions 2 to 4 show in the face alone.
        switch (idle_action) {
        case 1: m_local[head].rotation = Mul(RotZ(wave * 0.20944f), m_local[head].rotation); break;
        case 5: m_local[head].rotation = Mul(RotX(wave * 0.139626f), m_local[head].rotation); break;
        case 6: m_local[head].rotation = Mul(RotZ(-ramp * 0.20944f), m_local[head].rotation); break;
        case 7: m_local[head].rotation = Mul(RotZ(ramp * 0.20944f), m_local[head].rotation); break;
        default: break;
        }
    }
}

// Two-bone solve in model space: finds the elbow that keeps both rest lengths, turns upper arm and
// forearm towards it and sets the hand on the target. Returns false with the model untouched when
// there is no solution.
bool qcCharacter::SolveArm(FcTransform* model, s32 parentSlot, s32 upper, s32 fore, s32 hand,
                           const FcTransform& target, const s32* chain, u32 count, float& stretch)
{
    (void)parentSlot;
    (void)chain;
    (void)count;
    const FcVector S = model[upper].translation;
    const FcVector E = model[fore].translation;
    const FcVector H = model[hand].translation;
    const FcVector T = target.translation;
    const FcVector toT = T - S;
    const float D = toT.Length();
    const float L1 = rest_lengths[upper];
    const float L2 = rest_lengths[fore];
    // A target on the shoulder or a forearm of no length has no solution.
    if (!(D > 1e-6f) || !(L2 > 1e-6f) || !std::isfinite(D)) {
        return false;
    }
    const FcVector dir = toT * (1.0f / D);
    // x is how far along the shoulder-to-target line the elbow lies, e its distance from that
    // line. Lengths 5 and 5 with D = 6 give x = 3 and e = 4; for x beyond L1 there is no triangle
    // and e is 0.
    const float x = (L1 * L1 - L2 * L2 + D * D) / (2.0f * D);
    const float e = L1 > x ? std::sqrt(L1 * L1 - x * x) : 0.0f;
    // The elbow keeps to the side it is bent to now. A straight arm takes the side from the
    // forearm, and if that lies on the line too, perp stays zero and so does the bend.
    FcVector perp = (E - S) - dir * (E - S).Dot(dir);
    if (perp.Length() < 1e-6f) {
        perp = (H - E) - dir * (H - E).Dot(dir);
    }
    const float lp = perp.Length();
    perp = lp > 1e-6f ? perp * (1.0f / lp) : FcVector{};
    const FcVector newE = S + dir * x + perp * e;
    FcMatrix3x3 turn;
    // E, H and S were copied before any write, so both turns start from the old directions. When
    // TurnOnto finds no axis the rotation stays as it was.
    if (TurnOnto(E - S, newE - S, turn)) {
        model[upper].rotation = Mul(model[upper].rotation, turn);
    }
    if (TurnOnto(H - E, T - newE, turn)) {
        model[fore].rotation = Mul(model[fore].rotation, turn);
    }
    model[fore].translation = newE;
    stretch = 1.0f;
    // e is also 0 for a target too close to fold to, such as lengths 5 and 1 with D = 2, where x =
    // 7; the distance test excludes that case. Lengths 5 and 5 with D = 12 give a stretch of 1.4.
    if (e == 0.0f && D >= L1 + L2) {
        stretch = (D - L1) / L2;
        model[fore].scaling.x *= stretch;
    }
    model[hand] = target;
    return true;
}

void qcCharacter::SolveArmIK(FcTransform* model)
{
    // The hands go where the steering poses put them.
    static thread_local sPoseLayer steer;
    // Composed from the steering layer alone, the targets contain neither lean nor idle motion, so
    // the hands hold still while the body moves.
    BuildSteeringLayer(steer);
    FcTransform steerModel[kMaxBones];
    ToModelSpace(steer.transforms, steerModel);
    const FcTransform targetA = steerModel[SlotBone(3)];
    const FcTransform targetB = steerModel[SlotBone(6)];
    hand_targets[0] = targetA.translation;
    hand_targets[1] = targetB.translation;
    SolveArm(model, 0, SlotBone(1), SlotBone(2), SlotBone(3), targetA, chain_a, chain_a_count, forearm_stretch[0]);
    // The first arm's results are put back after the second solve, so they stand even if the slots
    // share a bone.
    const FcTransform upperA = model[SlotBone(1)];
    const FcTransform foreA = model[SlotBone(2)];
    SolveArm(model, 0, SlotBone(4), SlotBone(5), SlotBone(6), targetB, chain_b, chain_b_count, forearm_stretch[1]);
    model[SlotBone(1)] = upperA;
    model[SlotBone(2)] = foreA;
    model[SlotBone(3)] = targetA;
    // Needs both arms final, since it composes from their new transforms.
    FollowSolvedArms(model);
}

void qcCharacter::FollowSolvedArms(FcTransform* model) const
{
    // The solve moved the six arm bones in model space only: every other
    // bone below them (fingers, twist bones) is composed again from its
    // local transform, so that it goes where its arm went.
    const s32 n = BoneCount();
    bool solved[kMaxBones] = {};
    for (s32 slot = 1; slot <= 6; ++slot) {
        const s32 bone = SlotBone(slot);
        if (bone >= 0 && bone < n) {
            solved[bone] = true;
        }
    }
    // 0 not known yet, 1 follows an arm, 2 left as it is.
    u8 follows[kMaxBones] = {};
    for (s32 i = 0; i < n; ++i) {
        // Marking solved bones 2 stops the climb at them and protects their transforms; solved
        // still tells the bones below to follow.
        if (solved[i]) {
            follows[i] = 2;
        }
    }
    for (s32 i = 0; i < n; ++i) {
        // Climb to a bone whose answer is known (or the top), then come back
        // down, parents first.
        s32 path[kMaxBones];
        u32 depth = 0;
        s32 b = i;
        while (b >= 0 && b < n && follows[b] == 0 && depth < kMaxBones) {
            path[depth++] = b;
            b = parent_bones[b];
        }
        // False when the climb ran past the top or hit the depth limit; such bones keep the
        // transforms ToModelSpace gave them.
        const bool known = b >= 0 && b < n && depth < kMaxBones;
        bool under = known && (solved[b] || follows[b] == 1);
        while (depth > 0) {
            const s32 bone = path[--depth];
            if (under) {
                // Parents are handled first, so the parent's model transform is already the new
                // one here.
                ComposeTransforms(model[bone], m_local[bone], model[parent_bones[bone]]);
            }
            follows[bone] = under ? 1 : 2;
        }
    }
}

void qcCharacter::ComputeSkinTransforms(const FcTransform* model)
{
    for (u32 i = 0; i < kMaxBones; ++i) {
        m_model[i] = model[i];
    }
    const s32 n = BoneCount();
    for (s32 j = 0; j < n; ++j) {
        const FcBoneItem* bone = bones[j];
        // The position in bones need not equal bone_index, which addresses the transform arrays
        // and is therefore checked.
        if (bone == nullptr || bone->bone_index >= kMaxBones) {
            continue;
        }
        const u32 i = bone->bone_index;
        if (bone->p_node != nullptr) {
            // The node receives its parent-relative transform, which does not contain the arm
            // solve; that exists in model space alone.
            bone->p_node->transform = m_local[i];
        }
        // The inverse rest transform takes a vertex from the rest pose into the bone's space, and
        // the model transform carries it to the posed place.
        ComposeTransforms(bone_transforms[i], bone->inverse_rest_transform, model[i]);
    }
}

void qcCharacter::ApplyToModels()
{
    const u32 count = active_bone_count < kMaxBones ? active_bone_count : kMaxBones;
    for (FiModel* model : models) {
        if (model == nullptr) {
            continue;
        }
        model->SetBoneTransforms(bone_transforms, count);
        for (u32 i = 0; i < GetMorphCount(); ++i) {
            model->SetMorphWeight(morph_crcs[i], morph_values[i]);
        }
    }
}

float qcCharacter::ScreenSize(const FsCameraFrame& camera) const
{
    const FcVector d = camera.position - world_transform.translation;
    // Half the field of view is the unit, so zooming in raises the result. With a field of view of
    // 1 and a distance of 94, it is about 0.01 / 0.5 = 0.02, enough for Submit. The 6 keeps the
    // divisor above zero at the camera.
    return std::atan(1.0f / (d.Length() + 6.0f)) / (0.5f * camera.field_of_view);
}

void qcCharacter::Submit(FiRenderList* list)
{
    if (list == nullptr) {
        return;
    }
    // A small pilot does not trigger an evaluation, but is still drawn if a larger view has paid
    // for one this frame; otherwise the node is left out of the list.
    if (ScreenSize(list->GetCamera()) < 0.017f) {
        if (evaluated) {
            FiSceneNode::Submit(list);
        }
        return;
    }
    if (!evaluated) {
        EvaluatePose();
        ApplyToModels();
        // Set even when EvaluatePose returned early; later views of the frame then reuse the
        // transforms as they stand.
        evaluated = true;
        ++evaluation_count;
    }
    FiSceneNode::Submit(list);
}
