// What is shown of a blade beyond its movement: the animation channels its
// effect items read, the engine flare's colour, and the local player's
// glance.
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/items/qiCameraItem.h"
#include "cameras/items/qiTrackCam.h"
#include "core/maths/FcUnitCurve.h"
#include "core/random/FcRandom.h"
#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FiSceneNode.h"
#include "track/qcClientTrack.h"
#include "track/qcTrackTweaks.h"

#include <algorithm>
#include <cmath>

namespace {

// Packed as MakeArgb packs it, alpha in the top byte. PostLoad uses it both as the mark of a flare
// to adopt and as the first colour of a flare it makes. UpdateEngineFlare overwrites that colour
// later, so the mark can be relied on only before the first update.
constexpr u32 kEngineFlareColour = 0xFFCCC17Fu;

// NaN fails both comparisons and comes back unchanged.
float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The channel names in the order they are written.
const char* const kChannelNames[qcBladeProxy::kChannelCount] = {
    "throttle", "thrust", "rpm",    "brakes", "low_gear", "afterburner", "steering", "roll",      "speed",
    "skid",     "slipstream", "damage", "glow", "charge",   "charged_up",  "boost",    "repair"};

// Hashes the names once, on the first call. Entry i belongs to kChannelNames[i], and
// UpdateChannels depends on that when it pairs checksums with values by index.
const u32* ChannelCrcs()
{
    static u32 s_crcs[qcBladeProxy::kChannelCount];
    static bool s_made = false;
    if (!s_made) {
        for (u32 i = 0; i < qcBladeProxy::kChannelCount; ++i) {
            s_crcs[i] = CrcOfName(kChannelNames[i]);
        }
        s_made = true;
    }
    return s_crcs;
}

// Low-gear thrust by rpm.
float LowGearCurve(float rpm)
{
    static const FcUnitCurve kCurve{0.0f, 0.4f, 1.0f, 0.7f};
    return kCurve.Evaluate(rpm);
}

// Truncates rather than rounds, so 0.5 gives 127. The negated test sends NaN to 0 along with
// negatives, which keeps the cast below within range.
u8 ToByte(float v)
{
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<u8>(scaled);
}

} // namespace

// Each part is clamped to a byte before it is shifted, so no part can spill into its neighbour.
// For example (1, 0.8, 0.76, 0.5) gives 0xFFCCC17F, the engine flare's base colour.
u32 qcBladeProxy::MakeArgb(float a, float r, float g, float b)
{
    return static_cast<u32>(ToByte(a)) << 24 | static_cast<u32>(ToByte(r)) << 16 | static_cast<u32>(ToByte(g)) << 8 |
           static_cast<u32>(ToByte(b));
}

// A name that is not in the table reads as 0, the same as a channel that stands at zero. The name
// is hashed on each call.
float qcBladeProxy::GetChannel(const char* name) const
{
    const float* value = channels.Find(CrcOfName(name));
    return value != nullptr ? *value : 0.0f;
}

// Works out the 17 channel values from display_state and stores them by name checksum. glow and
// last_power_uses carry over from call to call, so the results depend on the calls before and on
// dt, not just on the current state.
void qcBladeProxy::UpdateChannels(float dt)
{
    const qsBladeState& s = display_state;
    const float speedNow = s.velocity.Length();
    const float shake = Clamp01(speedNow * 0.005f);
    steer_shake = 0.0f;
    if (s.damage > 0.3f) {
        // 1.4285715 is 1 / 0.7, so damage from 0.3 to 1 maps to 0 to 1, scaled by speed up to 200.
        // Damage 0.65 at speed 100 gives 0.35 * 1.4286 * 0.5 = 0.25, a shake of at most 0.05
        // either way.
        const float f = std::min((s.damage - 0.3f) * 1.4285715f * shake, 1.0f);
        if (f > 0.0f) {
            steer_shake = FcRandom::Global()->Float(-0.2f, 0.2f) * f;
        }
    }
    const bool boosting = s.power_move == qsBladeState::kPowerBoost || s.power_move == qsBladeState::kPowerRam;
    const float b = boosting ? 1.0f : 0.0f;
    const float high = s.high_gear ? 1.0f : 0.0f;

    // The level glow drifts towards. Full throttle and rpm give max(0.6, 1.1) * 0.6 = 0.66, or
    // 0.924 in high gear.
    float target = std::max(s.throttle * 0.6f, s.rpm * 0.8f + s.throttle * 0.3f) * 0.6f;
    if (s.high_gear) {
        target *= 1.4f;
    }
    // Glow climbs by 1 a second but fades by only 0.3 a second. The min and max stop it at the
    // target, so it cannot overshoot and flicker around it.
    if (glow < target) {
        glow = std::min(glow + dt, target);
    } else if (glow > target) {
        glow = std::max(glow - 0.3f * dt, target);
    }
    // A boost or ram lifts glow at once, past the slow climb above: to at least 0.6, and to 1 in
    // high gear at full rpm. Afterwards it fades at the normal rate. Without one, both floors are
    // 0 and change nothing.
    glow = std::max({glow, b * (0.2f * high + 0.8f * s.rpm), 0.6f * b});

    // True for a single call after power_uses rises, because the new count is remembered straight
    // away. A falling count is remembered too, so the next gain still shows.
    const bool chargedUp = s.power_uses > last_power_uses;
    last_power_uses = s.power_uses;

    // High gear goes below zero under half rpm: rpm 0.25 at full throttle gives -0.5.
    const float thrust = s.high_gear ? (s.rpm - 0.5f) * 2.0f * s.throttle : LowGearCurve(s.rpm) * s.throttle;
    // The order must match kChannelNames, since value and name meet only by index. Steering and
    // roll run opposite ways: steer 1 gives steering 0 and roll 1. The shake is added to steering
    // alone and can push it slightly outside 0 to 1.
    const float values[kChannelCount] = {
        s.throttle,
        thrust,
        s.rpm,
        s.brakes,
        s.high_gear ? 0.0f : 1.0f,
        high,
        (1.0f - s.steer) * 0.5f + steer_shake,
        (s.steer + 1.0f) * 0.5f,
        Clamp01(speedNow * 0.0016071429f),
        std::max(s.brakes * Clamp01(speedNow * 0.00375f), s.skid),
        s.slipstream,
        s.damage,
        glow,
        s.power_level,
        chargedUp ? 1.0f : 0.0f,
        b,
        s.power_move == qsBladeState::kPowerRepair ? 1.0f : 0.0f,
    };
    const u32* crcs = ChannelCrcs();
    for (u32 i = 0; i < kChannelCount; ++i) {
        channels.Set(crcs[i], values[i]);
    }
}

// Brightness travels in the alpha byte, while red, green and blue blend between a base colour and
// a flash colour. Does nothing until PostLoad has set engine_flare.
void qcBladeProxy::UpdateEngineFlare()
{
    if (engine_flare == nullptr) {
        return;
    }
    // Brightness runs from 0.08 at rest to 0.20 at full rpm, and high gear holds it at 0.20
    // whatever the rpm.
    float i = std::max(display_state.high_gear ? 1.0f : 0.0f, display_state.rpm) * 0.12f + 0.08f;
    // The blend is complete once power_flash reaches 0.6. It goes from (0.8, 0.76, 0.5) at 0 to
    // (1, 0.4, 0.78) at 1.
    const float y = Clamp01(power_flash * 1.6667f);
    const float r = (1.0f - y) * 0.8f + y;
    const float g = y * 0.4f + (1.0f - y) * 0.76f;
    const float b = y * 0.78f + (1.0f - y) * 0.5f;
    // A missing track or missing tweaks counts as day, which cuts brightness to three quarters.
    const bool night = p_track != nullptr && p_track->p_tweaks != nullptr && p_track->p_tweaks->night;
    if (!night) {
        i *= 0.75f;
    }
    const qsCameraContext* context = GetCameraContext();
    const FiSceneNode* cameraNode = context != nullptr && context->camera != nullptr ? context->camera->p_node : nullptr;
    const FiSceneNode* flareNode = engine_flare->p_node;
    if (cameraNode != nullptr && flareNode != nullptr) {
        // The flare is dark within 50 units of the camera and grows in a straight line to full
        // strength at 300, as 250 * 0.004 = 1. At 175 it has half its strength. With no camera
        // node or flare node the distance fade is skipped.
        const float d = (cameraNode->GetWorldTransform().translation - flareNode->GetWorldTransform().translation)
                            .ApproxLength();
        if (d < 50.0f) {
            i = 0.0f;
        } else if (d < 300.0f) {
            i = (d - 50.0f) * i * 0.004f;
        }
    }
    engine_flare->lens_flare.argb = MakeArgb(i, r, g, b);
}

void qcBladeProxy::LinkChannels()
{
    channels_linked = true;
    if (p_avatar == nullptr) {
        return;
    }
    // A channels item on the avatar hands the proxy's channels to every
    // channels item below it.
    FcChannelsItem* hub = nullptr;
    // Looks only at items on the avatar node itself, not on its children, and reuses the first
    // channels item found.
    for (FiSceneItem* item = p_avatar->p_item; item != nullptr && hub == nullptr; item = item->p_next) {
        hub = CastObject<FcChannelsItem>(item);
    }
    if (hub == nullptr) {
        hub = FcChannelsItem::Create();
        // An item that could not be attached has no node to own it, so it is destroyed here.
        if (hub != nullptr && !FiSceneNode::AddItem(p_avatar, hub)) {
            hub->Destroy();
            hub = nullptr;
        }
    }
    if (hub != nullptr) {
        // The hub gets the address of this proxy's table, not a copy, so later UpdateChannels
        // writes show through without linking again.
        hub->p_driver_table = &channels;
    }
}

// Places the pilot under the avatar, then adopts or builds the engine flare. The pilot goes first,
// so the flare search covers its nodes as well.
void qcBladeProxy::PostLoad()
{
    if (p_avatar == nullptr) {
        return;
    }
    if (p_character != nullptr) {
        bool inside = false;
        for (FcSceneNodeIterator it(p_avatar); it.current != nullptr && !inside; it.Next()) {
            inside = it.current == p_character;
        }
        // A character that already has a parent elsewhere is left there, so it never ends up under
        // two parents.
        if (!inside && p_character->p_parent == nullptr) {
            FiSceneNode::AddChild(p_avatar, p_character);
        }
    }

    FcLensFlareItem* found = nullptr;
    // The search does not stop at a match, so with several marked flares the last one in walk
    // order is taken.
    for (FcSceneNodeIterator it(p_avatar); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            FcLensFlareItem* flare = CastObject<FcLensFlareItem>(item);
            if (flare != nullptr && flare->lens_flare.argb == kEngineFlareColour && (flare->lens_flare.options & 1u) != 0) {
                found = flare;
            }
        }
    }
    if (found != nullptr) {
        found->lens_flare.options = 1;
        if (found->p_node != nullptr) {
            found->p_node->GetTransform()->translation = FcVector{0.0f, 0.0f, -4.0f};
        }
        engine_flare = found;
        return;
    }
    FcSceneNode* node = FcSceneNode::Create();
    FcLensFlareItem* flare = FcLensFlareItem::Create();
    // The keyframe is tried only when both objects exist. On a failure neither is attached to
    // anything yet, so both must be destroyed here, and engine_flare is left as it was.
    if (node == nullptr || flare == nullptr || flare->lens_flare.intensity.AddKeyframe(0.0f, 0.18f) == nullptr) {
        if (node != nullptr) {
            node->Destroy();
        }
        if (flare != nullptr) {
            flare->Destroy();
        }
        return;
    }
    flare->lens_flare.nominal_distance = 1.0f;
    flare->lens_flare.options = 1;
    flare->lens_flare.streak_intensity = 0;
    flare->lens_flare.argb = kEngineFlareColour;
    FiSceneNode::AddItem(node, flare);
    node->GetTransform()->translation = FcVector{0.0f, 0.0f, -3.5f};
    FiSceneNode::AddChild(p_avatar, node);
    engine_flare = flare;
}

// glance is measured in half turns: 0 is ahead, 0.5 and -0.5 are the sides, and 1 and -1 both mean
// straight back. Without a local control the target stays 0 and the view eases back to the front.
void qcBladeProxy::UpdateGlance(float dt)
{
    glance_target = 0.0f;
    const qcYoke* control = FindLocalControl(*this);
    if (control != nullptr) {
        const bool first = control->glance_left.pressed != 0;
        const bool second = control->glance_right.pressed != 0;
        float x = control->look_x.value;
        if (first && !second) {
            x = -1.0f;
        } else if (second && !first) {
            x = 1.0f;
        }
        // Both buttons together mean look back, the same as the stick pulled fully down.
        const float y = first && second ? -1.0f : control->look_y.value;
        const float w = Clamp01(-y);
        const float t = x * 0.5f;
        float back = 0.0f;
        // Picks which of the two equal backward ends to head for. Past a side view the asked
        // direction decides, or the current side if none is asked. Nearer the front the current
        // side decides, and dead ahead goes to 1.
        if (std::fabs(glance) > 0.5f) {
            const float s = t != 0.0f ? t : glance;
            back = s > 0.0f ? 1.0f : (s < 0.0f ? -1.0f : 0.0f);
        } else {
            back = glance > 0.0f ? 1.0f : (glance < 0.0f ? -1.0f : 1.0f);
        }
        // Blends side view and back view by how far the stick is down. x = 1, y = -0.5 from the
        // front gives 0.5 * 0.5 + 1 * 0.5 = 0.75.
        glance_target = (1.0f - w) * t + back * w;
    }
    if (glance != glance_target) {
        float d = glance_target - glance;
        float direction = d < 0.0f ? -1.0f : 1.0f;
        float distance = std::fabs(d);
        // Past half a turn the other way round is shorter.
        if (distance > 1.0f) {
            direction = -direction;
            distance = 2.0f - distance;
        }
        // Covers ten times the remaining distance per second, so the turn slows as it closes in; a
        // dt of 0.016 covers 16 percent.
        const float step = distance * direction * dt * 10.0f;
        glance += step;
        // Wraps across the back so that glance stays within -1 to 1: 1.05 becomes -0.95, the same
        // direction.
        if (glance < -1.0f) {
            glance += 2.0f;
        } else if (glance > 1.0f) {
            glance -= 2.0f;
        }
    }
    if (ProxySessionView().client_state != sProxySessionView::kStateRacing) {
        glance = 0.0f;
    }
}

// Sign that DrivePilot applies to the sideways acceleration: blade types 0, 4, 8 and 9 keep it and
// the others mirror it.
float qcBladeProxy::SeatSign(s32 bladeType)
{
    switch (bladeType) {
    case 0:
    case 4:
    case 8:
    case 9:
        return 1.0f;
    default:
        return -1.0f;
    }
}

// Finds the nearest other blade ahead, within 45 degrees of the heading and under 500 units away,
// and gives its direction in this blade's own frame. On false both angles are 0, so a caller may
// use them without testing the result.
bool qcBladeProxy::FindLookTarget(float& yaw, float& pitch) const
{
    yaw = 0.0f;
    pitch = 0.0f;
    if (p_track == nullptr) {
        return false;
    }
    const FcVector& here = display_state.position;
    FcVector forward;
    FcQuaternion::RotateVector(forward, FcVector{0.0f, 0.0f, 1.0f}, display_state.orientation);
    // Only the level heading counts. A blade pointing almost straight up or down has none, and the
    // test below then stops a division by nearly zero.
    forward.y = 0.0f;
    const float flat = forward.Length();
    if (!(flat > 1e-6f)) {
        return false;
    }
    forward = forward * (1.0f / flat);
    // The inward normals of two upright planes at 45 degrees either side of
    // the heading: a point ahead within the quarter-turn wedge is on the
    // inner side of both.
    const float h = 0.70710678f;
    const FcVector left{h * (forward.x - forward.z), 0.0f, h * (forward.z + forward.x)};
    const FcVector right{h * (forward.x + forward.z), 0.0f, h * (forward.z - forward.x)};
    const qcBladeProxy* nearest = nullptr;
    float best = 0.0f;
    for (u32 i = 0; i < p_track->proxies.count; ++i) {
        const qcBladeProxy* other = CastObject<qcBladeProxy>(p_track->proxies.items[i]);
        if (other == nullptr || other == this) {
            continue;
        }
        const FcVector d = other->display_state.position - here;
        // For heading (0, 0, 1) an offset of (1, 0, 2) passes both planes, while (2, 0, 1) fails
        // the left one. Both normals are level, so height plays no part here, though it does count
        // in the distance below.
        if (d.Dot(left) <= 0.0f || d.Dot(right) <= 0.0f) {
            continue;
        }
        const float distance = d.Length();
        if (nearest == nullptr || distance < best) {
            nearest = other;
            best = distance;
        }
    }
    if (nearest == nullptr || !(best < 500.0f)) {
        return false;
    }
    const FcQuaternion& q = display_state.orientation;
    // The conjugate is the inverse only for a quaternion of unit length, so orientation must be
    // kept normalised.
    const FcQuaternion inverse{q.w, -q.x, -q.y, -q.z};
    FcVector l;
    FcQuaternion::RotateVector(l, nearest->display_state.position - here, inverse);
    const float z = l.z == 0.0f ? 0.0001f : l.z;
    yaw = std::atan2(l.x, z);
    // Pitch is measured from 3 units above this blade's origin: a target at l.y = 3 gives 0, and a
    // higher one ahead gives a negative pitch.
    pitch = -std::atan2(l.y - 3.0f, z);
    return true;
}

// Turns the blade's motion into what the pilot figure reacts to: smoothed acceleration in the
// blade's frame, a look direction and the steering. local_velocity and local_accel carry over
// between calls.
void qcBladeProxy::DrivePilot(s32 gesture, float dt, bool paused)
{
    if (p_character == nullptr) {
        return;
    }
    const FcQuaternion& q = display_state.orientation;
    const FcQuaternion inverse{q.w, -q.x, -q.y, -q.z};
    FcVector v;
    FcQuaternion::RotateVector(v, display_state.velocity, inverse);
    FcVector sample;
    // A step of no length cannot be divided by. Velocity history is cleared instead, so the next
    // step measures from rest, and the limit below spreads out that jump.
    if (std::fabs(dt) < 1e-6f) {
        local_velocity = FcVector{};
    } else {
        sample = (v - local_velocity) * (1.0f / dt);
        local_velocity = v;
    }
    const FcVector diff = sample - local_accel;
    if (std::fabs(diff.x) >= 1e-6f || std::fabs(diff.y) >= 1e-6f || std::fabs(diff.z) >= 1e-6f) {
        const float length = diff.Length();
        // Acceleration may change by at most 150 per second, so a knock reaches the pilot
        // gradually. With dt 0.02 a difference of length 30 is cut to 3, a tenth of the way.
        const float most = 150.0f * dt;
        local_accel = length <= most ? sample : local_accel + diff * (most / length);
    }
    float yaw = 0.0f;
    float pitch = 0.0f;
    FindLookTarget(yaw, pitch);

    qsCharacterInputs pilot;
    pilot.gesture = gesture;
    // Limits the head to 120 degrees either side and 30 degrees up or down.
    pilot.glance_yaw = std::clamp(yaw, -2.0944f, 2.0944f);
    pilot.glance_pitch = std::clamp(pitch, -0.523599f, 0.523599f);
    pilot.steer = display_state.steer;
    pilot.acceleration = FcVector{local_accel.x * SeatSign(blade_type), local_accel.y, local_accel.z};
    // Velocity goes over in world axes, unlike the acceleration, which is in the blade's frame.
    pilot.velocity = display_state.velocity;
    pilot.dt = dt;
    pilot.proxy = this;
    pilot.paused = paused;
    p_character->SetInputs(pilot);
}

// Tries the blade's camera of that name, then its first camera of the wanted class, then the
// director. A named camera of the wrong class does not end the search.
qiCameraItem* qcBladeProxy::FindCamera(const FcString& typeName, FiClass* requiredClass, qiProxy* target)
{
    auto fits = [requiredClass](const qiCameraItem* camera) {
        return camera != nullptr && (requiredClass == nullptr || camera->IsA(requiredClass));
    };
    if (!typeName.IsEmpty()) {
        qiCameraItem* const* named = cameras.Find(typeName);
        if (named != nullptr && fits(*named)) {
            return *named;
        }
    }
    // A class asked for by kind: the blade's own cameras first, except the
    // track's cameras, which only the director holds.
    FiClass* trackCam = qiTrackCam::GetStaticClass();
    const bool trackKind = requiredClass != nullptr && (requiredClass == trackCam || requiredClass->IsDerivedFrom(trackCam));
    // Without a class, fits accepts any camera, so the loop is skipped rather than returning
    // whichever comes first.
    if (!(typeName == "CAM_GeneratedTrack") && requiredClass != nullptr && !trackKind) {
        for (auto it = cameras.Begin(); it.node != nullptr; cameras.Next(it)) {
            if (fits(it.node->value)) {
                return it.node->value;
            }
        }
    }
    return DirectorFindCamera(typeName, requiredClass, target);
}
