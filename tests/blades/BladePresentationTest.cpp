/*
 * Drives a blade proxy by hand, with no frame loop, and checks what its state becomes for display:
 * channel values, the engine flare, the player's glance, the pilot's inputs and look target, and
 * the choice of camera. A typical test creates a blade, writes display_state, calls a single
 * update step and reads the result from the blade or from the item it feeds. Table rows often
 * share one blade, so whatever a row does not set carries over from the row before. The glance
 * test also writes the shared session view, which a scoped guard puts back.
 */
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "blades/qcCharacter.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcCockpitCam.h"
#include "cameras/items/qcFixedCam.h"
#include "cameras/items/qiTrackCam.h"
#include "cameras/shots/qsShotState.h"
#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "sim/controls/qcYoke.h"
#include "track/qcClientTrack.h"
#include "track/qcTrackTweaks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ChannelValues {
    const char* name;
    float value;
};

// Reads each channel by name and allows an error of 1e-5. The label and channel name go into the
// failure text, since many calls share this one loop.
void ExpectChannels(const qcBladeProxy& blade, std::initializer_list<ChannelValues> expected, const char* label)
{
    for (const ChannelValues& c : expected) {
        EXPECT_NEAR(blade.GetChannel(c.name), c.value, 1e-5f) << label << ": " << c.name;
    }
}

// Puts the shared session view back to its defaults on entry and again on exit, even when a fatal
// assertion leaves the test early. Otherwise pointers to this test's blade and control would stay
// in the view for later tests.
class SessionReset {
public:
    SessionReset() { ProxySessionView() = sProxySessionView{}; }
    ~SessionReset() { ProxySessionView() = sProxySessionView{}; }
};

} // namespace

TEST(BladePresentation, ChannelsAtRestAndAtFullThrottle)
{
    qcBladeProxy* blade = qcBladeProxy::Create();
    qsBladeState& s = blade->display_state;
    s.skid = 0.25f;
    blade->UpdateChannels(0.1f);
    ExpectChannels(*blade,
                   {{"throttle", 0.0f}, {"thrust", 0.0f}, {"rpm", 0.0f}, {"brakes", 0.0f}, {"low_gear", 1.0f},
                    {"afterburner", 0.0f}, {"steering", 0.5f}, {"roll", 0.5f}, {"speed", 0.0f}, {"skid", 0.25f},
                    {"glow", 0.0f}, {"charged_up", 0.0f}, {"boost", 0.0f}, {"repair", 0.0f}},
                   "rest");

    // At full throttle the thrust depends on gear and revs together. Low gear gives 1.0 at two
    // thirds revs and 0.7 at both half and full revs, while high gear gives nothing at half revs
    // and 1.0 at full.
    struct Case {
        bool high;
        float rpm;
        float thrust;
    };
    const Case cases[] = {{false, 1.0f, 0.7f}, {true, 1.0f, 1.0f}, {false, 0.5f, 0.7f}, {true, 0.5f, 0.0f},
                          {false, 2.0f / 3.0f, 1.0f}};
    for (const Case& c : cases) {
        s.throttle = 1.0f;
        s.rpm = c.rpm;
        s.high_gear = c.high;
        s.steer = -1.0f;
        s.brakes = 1.0f;
        s.velocity = {0.0f, 0.0f, 200.0f};
        blade->UpdateChannels(0.1f);
        const char* label = c.high ? "high" : "low";
        // The skid field still holds the 0.25 of the rest check, but with the brakes full on the
        // channel reads 0.75. Steering and roll rest at 0.5 and move to opposite ends: a steer of
        // -1 gives steering 1 and roll 0. The speed of 200 scales to about 0.321.
        ExpectChannels(*blade,
                       {{"throttle", 1.0f}, {"thrust", c.thrust}, {"low_gear", c.high ? 0.0f : 1.0f},
                        {"afterburner", c.high ? 1.0f : 0.0f}, {"steering", 1.0f}, {"roll", 0.0f},
                        {"speed", 200.0f * 0.0016071429f}, {"skid", 0.75f}},
                       label);
    }
    blade->Destroy();
}

TEST(BladePresentation, ChargedUpForOneFrameAndBoostGlow)
{
    qcBladeProxy* blade = qcBladeProxy::Create();
    qsBladeState& s = blade->display_state;
    // The channel answers to a change in the use count, not to its value: 0 to 1 lights it for one
    // update, and the repeated 1 clears it. The jump from 1 to 3 also lights it for a single
    // update, not two.
    const u32 uses[] = {0, 1, 1, 3, 3};
    const float charged[] = {0, 1, 0, 1, 0};
    for (u32 i = 0; i < 5; ++i) {
        s.power_uses = uses[i];
        blade->UpdateChannels(0.016f);
        EXPECT_EQ(blade->GetChannel("charged_up"), charged[i]) << i;
    }
    // A boost keeps the glow at 0.6 at least, whatever the engine does.
    s.power_move = qsBladeState::kPowerBoost;
    // Checked after every step, the first included, so the floor of 0.6 has to hold at once and
    // not be eased into.
    for (u32 i = 0; i < 10; ++i) {
        blade->UpdateChannels(0.5f);
        EXPECT_GE(blade->glow, 0.6f);
    }
    EXPECT_EQ(blade->GetChannel("boost"), 1.0f);
    s.power_move = qsBladeState::kPowerRepair;
    blade->UpdateChannels(0.1f);
    EXPECT_EQ(blade->GetChannel("boost"), 0.0f);
    EXPECT_EQ(blade->GetChannel("repair"), 1.0f);
    // Off the boost the glow falls by 0.3 a second toward the engine's.
    const float before = blade->glow;
    s.power_move = 0;
    blade->UpdateChannels(0.1f);
    // A step of 0.1 s at 0.3 a second takes off 0.03. The starting value is read after the repair
    // update, so only this one step is measured.
    EXPECT_NEAR(blade->glow, before - 0.03f, 1e-5f);
    blade->Destroy();
}

TEST(BladePresentation, ChannelsReachTheAvatarsItems)
{
    qcBladeProxy* blade = qcBladeProxy::Create();
    blade->p_avatar = FcVelocityNode::Create();
    blade->display_state.throttle = 0.5f;
    // The pair is the time step and its reciprocal.
    const float frame[2] = {0.1f, 10.0f};
    blade->Update(frame);
    FcChannelsItem* hub = CastObject<FcChannelsItem>(blade->p_avatar->p_item);
    ASSERT_NE(hub, nullptr);
    // Channels are looked up here by the CRC of their name, where the blade's own GetChannel takes
    // the name itself. The avatar started with no items, so the hub at the head of its list was
    // put there by Update.
    EXPECT_EQ(hub->GetChannelValue(CrcOfName("throttle")), 0.5f);
    blade->Update(frame);
    EXPECT_EQ(hub->p_next, nullptr);  // linked once
    blade->Destroy();
}

TEST(BladePresentation, EngineFlareFoundOrMade)
{
    // No flare in the avatar: one is made 3.5 behind it.
    qcBladeProxy* blade = qcBladeProxy::Create();
    blade->p_avatar = FcVelocityNode::Create();
    blade->PostLoad();
    ASSERT_NE(blade->engine_flare, nullptr);
    EXPECT_EQ(blade->engine_flare->lens_flare.argb, 0xFFCCC17Fu);
    EXPECT_EQ(blade->engine_flare->lens_flare.options, 1u);
    EXPECT_EQ(blade->engine_flare->p_node->GetTransform()->translation, (FcVector{0.0f, 0.0f, -3.5f}));
    EXPECT_EQ(blade->engine_flare->p_node->p_parent, blade->p_avatar);
    blade->Destroy();

    // Two candidates: the last in depth-first order is taken and moved.
    blade = qcBladeProxy::Create();
    blade->p_avatar = FcVelocityNode::Create();
    FcSceneNode* first = FcSceneNode::Create();
    FcSceneNode* second = FcSceneNode::Create();
    // The newer child goes to the front of the list, so adding second before first makes the walk
    // reach first and then second. That leaves flares[1] as the last candidate.
    FiSceneNode::AddChild(blade->p_avatar, second);
    FiSceneNode::AddChild(blade->p_avatar, first);
    FcLensFlareItem* flares[2];
    FcSceneNode* nodes[2] = {first, second};
    for (u32 i = 0; i < 2; ++i) {
        flares[i] = FcLensFlareItem::Create();
        flares[i]->lens_flare.argb = 0xFFCCC17Fu;
        // Starts at 3 so that the 1 expected below shows PostLoad rewriting the options of a flare
        // it finds, not just of one it makes.
        flares[i]->lens_flare.options = 3;
        FiSceneNode::AddItem(nodes[i], flares[i]);
    }
    blade->PostLoad();
    EXPECT_EQ(blade->engine_flare, flares[1]);
    EXPECT_EQ(flares[1]->lens_flare.options, 1u);
    // A found flare has its own node moved to 4 behind the avatar, not to the 3.5 used for a made
    // one.
    EXPECT_EQ(second->GetTransform()->translation, (FcVector{0.0f, 0.0f, -4.0f}));
    blade->Destroy();
}

TEST(BladePresentation, EngineFlareColourAndFade)
{
    // Arguments run alpha, red, green, blue, and each is scaled by 255 and cut down, not rounded:
    // 0.76 gives 193.8 and so C1, 0.5 gives 127.5 and so 7F.
    EXPECT_EQ(qcBladeProxy::MakeArgb(1.0f, 0.8f, 0.76f, 0.5f), 0xFFCCC17Fu);

    qcClientTrack* track = qcClientTrack::Create();
    track->p_tweaks = qcTrackTweaks::Create();
    qcBladeProxy* blade = qcBladeProxy::Create();
    blade->p_avatar = FcVelocityNode::Create();
    blade->PostLoad();
    blade->p_track = track;
    // No recent power move, so the flare keeps its base colour and the cases below differ in alpha
    // alone.
    blade->power_flash = 0.0f;

    struct Case {
        bool night;
        float rpm;
        u32 argb;
    };
    // Alpha at idle is about 0.06 by day (15.3, cut to 0F) and 0.08 by night (20.4, cut to 14).
    // Full revs at night add 0.12, which lands just under 51 and is cut to 50, or 32 in hex.
    const Case cases[] = {
        {false, 0.0f, 0x0FCCC17Fu}, {true, 0.0f, 0x14CCC17Fu}, {true, 1.0f, 0x32CCC17Fu}  // 0.12 + 0.08 in floats is just below 0.2,
    };
    for (const Case& c : cases) {
        track->p_tweaks->night = c.night;
        blade->display_state.rpm = c.rpm;
        blade->UpdateEngineFlare();
        EXPECT_EQ(blade->engine_flare->lens_flare.argb, c.argb) << c.night << " " << c.rpm;
    }
    // Just after a power move the flare turns magenta.
    blade->power_flash = 0.6f;
    blade->UpdateEngineFlare();
    EXPECT_EQ(blade->engine_flare->lens_flare.argb & 0x00FFFFFFu, 0x00FF66C6u);
    blade->power_flash = 0.0f;

    // The camera's distance from the flare fades it in from 50 to 300.
    FcSceneNode* cameraNode = FcSceneNode::Create();
    qcFixedCam* camera = qcFixedCam::Create();
    FiSceneNode::AddItem(cameraNode, camera);
    blade->shot_state->camera = camera;
    track->p_tweaks->night = true;
    blade->display_state.rpm = 1.0f;
    struct Far {
        float distance;
        u32 alpha;
    };
    // The fade multiplies the full-rev night alpha of 50 checked above. At 175 the factor is (175
    // - 50) / 250 = 0.5, giving 25 after the cut. It stays at 0 nearer than 50 and at 1 beyond
    // 300.
    const Far distances[] = {{40.0f, 0}, {50.0f, 0}, {175.0f, 25}, {300.0f, 50}, {1000.0f, 50}};
    // Nodes are updated by hand here: the avatar once, as it stays put, and the camera's node
    // after each move.
    blade->p_avatar->Update(FsSceneUpdateContext{});
    for (const Far& f : distances) {
        // The flare sits 3.5 behind the avatar at the origin.
        cameraNode->GetTransform()->translation = FcVector{0.0f, 0.0f, -3.5f + f.distance};
        cameraNode->Update(FsSceneUpdateContext{});
        blade->UpdateEngineFlare();
        const u32 alpha = blade->engine_flare->lens_flare.argb >> 24;
        EXPECT_EQ(alpha, f.alpha) << f.distance;
    }
    // The shot state lets go of the camera before the node carrying it is destroyed, and the blade
    // lets go of the track, which outlives it here.
    blade->shot_state->camera = nullptr;
    cameraNode->Destroy();
    blade->p_track = nullptr;
    blade->Destroy();
    track->Destroy();
}

// Glance runs from -1 to 1 with the two ends meeting, both meaning straight back. Each update
// moves it by ten times the remaining distance times the step, along the shorter way round.
TEST(BladePresentation, GlanceTurnsTheShortWay)
{
    SessionReset reset;
    qcBladeProxy* blade = qcBladeProxy::Create();
    qcYoke control;
    // The control reaches the blade only through the session view, where both sit at index 0.
    ProxySessionView().local_proxies[0] = blade;
    ProxySessionView().local_controls[0] = &control;

    struct Case {
        float glance;
        bool left;
        bool right;
        float look_x;
        float look_y;
        float target;
        float after;  // glance after 0.01 s
    };
    // From 0 toward -0.5 in 0.01 s the step is 0.5 * 10 * 0.01 = 0.05. From 0.9 toward -0.9 the
    // short way is 0.2, so the step is 0.02 upward, to 0.92. A sideways look of -1.8 makes a
    // target of -0.9, half its value.
    const Case cases[] = {
        {0.0f, false, false, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, true, false, 0.0f, 0.0f, -0.5f, -0.05f},
        {0.0f, false, true, 0.0f, 0.0f, 0.5f, 0.05f},
        {0.0f, true, true, 0.0f, 0.0f, 1.0f, 0.1f},    // both buttons look back
        {-0.9f, false, false, 0.0f, -1.0f, -1.0f, -0.91f},
        // 0.9 toward -0.9: through 1, a distance of 0.2, wrapping to -0.98.
        {0.9f, false, false, -1.8f, 0.0f, -0.9f, 0.92f},
    };
    for (const Case& c : cases) {
        control.glance_left.pressed = c.left ? 1 : 0;
        control.glance_right.pressed = c.right ? 1 : 0;
        control.look_x.value = c.look_x;
        control.look_y.value = c.look_y;
        blade->glance = c.glance;
        blade->UpdateGlance(0.01f);
        EXPECT_NEAR(blade->glance_target, c.target, 1e-5f) << c.glance << " " << c.look_x;
        EXPECT_NEAR(blade->glance, c.after, 1e-5f) << c.glance << " " << c.look_x;
    }
    // Wrapping: from 0.99 toward -0.9 the glance passes 1 and comes out
    // at the other end.
    control.look_x.value = -1.8f;
    blade->glance = 0.99f;
    // With 0.1 s the step covers the whole distance of 0.11, so the glance reaches 1.10 and wraps
    // to -0.9, exactly on its target.
    blade->UpdateGlance(0.1f);
    EXPECT_NEAR(blade->glance, 0.99f + 0.11f - 2.0f, 1e-5f);

    // Outside the racing state the glance is held at 0.
    ProxySessionView().client_state = sProxySessionView::kStateIntro;
    // The look input is still at -1.8, so the 0 comes from the state and not from an idle control.
    // It is reached in one short step, without easing.
    blade->UpdateGlance(0.01f);
    EXPECT_EQ(blade->glance, 0.0f);
    blade->Destroy();
}

TEST(BladePresentation, PilotFeelsSmoothedAccelerationTurnedForItsSeat)
{
    struct Case {
        s32 type;
        float sign;
    };
    // The sign applies only to the sideways acceleration handed to the pilot: types 1, 7 and 11
    // receive -15 where the others receive 15. The blade's own local_accel stays at 15 for all of
    // them.
    const Case cases[] = {{0, 1.0f}, {4, 1.0f}, {9, 1.0f}, {1, -1.0f}, {7, -1.0f}, {11, -1.0f}};
    for (const Case& c : cases) {
        qcBladeProxy* blade = qcBladeProxy::Create();
        blade->p_character = qcCharacter::Create();
        blade->blade_type = c.type;
        // Facing +x: the blade's own frame has the world's +x as its +z.
        const float h = std::sqrt(0.5f);
        blade->display_state.orientation = FcQuaternion{h, 0.0f, h, 0.0f};
        blade->display_state.velocity = {0.0f, 0.0f, 0.0f};
        blade->DrivePilot(0, 0.1f, false);
        // A sideways change of 2 units a second in 0.1 s: 20 wanted, at most
        // 15 a step.
        blade->display_state.velocity = {0.0f, 0.0f, -2.0f};
        // Turned into the blade's frame, the world's -z is its +x, so the change of -2 shows up as
        // +2 sideways. Over 0.1 s that is 20, held to 15.
        blade->DrivePilot(0, 0.1f, false);
        const qsCharacterInputs& in = blade->p_character->inputs;
        EXPECT_NEAR(blade->local_accel.x, 15.0f, 1e-3f) << c.type;
        EXPECT_NEAR(in.acceleration.x, 15.0f * c.sign, 1e-3f) << c.type;
        EXPECT_NEAR(in.acceleration.z, 0.0f, 1e-4f) << c.type;
        // A paused frame: nothing felt, the velocity forgotten.
        blade->DrivePilot(0, 0.0f, true);
        // No rate can be formed from a step of 0. Clearing the velocity while keeping the smoothed
        // acceleration at 15 is what the next two checks pin down.
        EXPECT_TRUE(blade->p_character->inputs.paused);
        EXPECT_EQ(blade->local_velocity, (FcVector{0.0f, 0.0f, 0.0f}));
        EXPECT_NEAR(blade->local_accel.x, 15.0f, 1e-3f);
        // A pilot outside the avatar is not the proxy's to destroy.
        qcCharacter* pilot = blade->p_character;
        blade->Destroy();
        pilot->Destroy();
    }
}

TEST(BladePresentation, PilotLooksAtTheNearestBladeAhead)
{
    qcClientTrack* track = qcClientTrack::Create();
    qcBladeProxy* self = qcBladeProxy::Create();
    track->AddProxy(self);
    struct Case {
        FcVector other;
        bool found;
        float yaw;
    };
    // The blade looks along +z from the origin, and yaw is atan2(x, z). An offset of 10 by 20 is
    // about 27 degrees and inside the 45 degrees allowed to either side, while 30 by 20 is about
    // 56 and outside.
    const Case cases[] = {
        {{0.0f, 3.0f, 20.0f}, true, 0.0f},       // straight ahead at eye height
        {{10.0f, 3.0f, 20.0f}, true, std::atan2(10.0f, 20.0f)},
        {{30.0f, 3.0f, 20.0f}, false, 0.0f},     // outside the quarter-turn wedge
        {{0.0f, 3.0f, -20.0f}, false, 0.0f},     // behind
        {{0.0f, 3.0f, 600.0f}, false, 0.0f},     // too far
    };
    for (const Case& c : cases) {
        qcBladeProxy* other = qcBladeProxy::Create();
        other->display_state.position = c.other;
        track->AddProxy(other);
        // Both start at 1 so that the zeros expected when nothing is found prove that the call
        // writes them in that case too.
        float yaw = 1.0f;
        float pitch = 1.0f;
        EXPECT_EQ(self->FindLookTarget(yaw, pitch), c.found) << c.other.x << " " << c.other.z;
        EXPECT_NEAR(yaw, c.yaw, 1e-5f);
        EXPECT_NEAR(pitch, 0.0f, 1e-5f);
        // Taken off the track before it is destroyed, so the track never lists a dead blade and
        // the next case has a single candidate.
        track->RemoveProxy(other);
        other->Destroy();
    }
    track->Destroy();
}

// A camera stored under the name wins if it is of the required kind, or if no kind is required.
// Failing that, the blade's own cameras are searched by kind.
TEST(BladePresentation, FindCameraByNameThenByKind)
{
    qcBladeProxy* blade = qcBladeProxy::Create();
    qcChaseCam* chase = qcChaseCam::Create();
    qcCockpitCam* cockpit = qcCockpitCam::Create();
    blade->cameras.Set(FcString("CAM_Chase"), chase);
    blade->cameras.Set(FcString("CAM_Cockpit"), cockpit);
    struct Case {
        const char* name;
        FiClass* required;
        qiCameraItem* expected;
    };
    // CAM_GeneratedTrack finds nothing even though a cockpit camera is present, so that name does
    // not fall back to the kind as CAM_Missing does.
    const Case cases[] = {
        {"CAM_Chase", nullptr, chase},
        {"CAM_Chase", qcChaseCam::GetStaticClass(), chase},
        {"CAM_Chase", qcCockpitCam::GetStaticClass(), cockpit},  // named one of the wrong kind: by kind
        {"", qcCockpitCam::GetStaticClass(), cockpit},
        {"", nullptr, nullptr},                                  // nothing asked: the director (none)
        {"CAM_GeneratedTrack", qcCockpitCam::GetStaticClass(), nullptr},
        {"", qiTrackCam::GetStaticClass(), nullptr},             // track cameras are the director's
        {"CAM_Missing", qcChaseCam::GetStaticClass(), chase},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blade->FindCamera(FcString(c.name), c.required, nullptr), c.expected) << c.name;
    }
    // The test destroys the cameras itself, so the blade's map is emptied first and holds no
    // pointer to a destroyed one.
    blade->cameras.Clear();
    chase->Destroy();
    cockpit->Destroy();
    blade->Destroy();
}
