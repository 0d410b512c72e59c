#pragma once

#include "blades/TcProxyRing.h"
#include "blades/qiProxy.h"
#include "core/containers/FcArray.h"
#include "core/containers/FcMap.h"
#include "core/envelopes/FcVectorEnvelope.h"
#include "core/maths/FcColour.h"
#include "core/maths/FcMatrix3x3.h"
#include "scene/items/FiEmitterController.h"
#include "server/ai/qsScriptedYokeState.h"
#include "sim/controls/qcYoke.h"
#include "sim/state/qsBladeState.h"

class FcLensFlareItem;
struct FsLensFlare;
class FiTextureImage;
class FcSceneNode;
class FiParticleEmitterItem;
class qcBladeSim;
#include "blades/qcCharacter.h"
class qcDamageIncrementExplosionEffect;
class qcForceField;
class qcWaterTrail;
class qiCameraItem;
struct qsCameraContext;
class qsShotState;

// A blade state with the server time it belongs to.
struct qsBladeSnapshot {
    qsBladeState state;
    float time = 0.0f;
};

// A control record with the frame time it was used for.
struct qsStoredInput {
    qcYoke yoke;
    float time = 0.0f;
};

// The contact record of one side of a blade.
struct sImpactSide {
    float timer = 0.0f;         // sparks emit while positive
    FcVector offset;            // contact position in the blade's frame
    FcMatrix3x3 frame;          // third row: the contact normal
    s32 kind = 0;               // 3 force field, 4 anything else
    FiParticleEmitterItem* flakes = nullptr;
    float flakes_timer = 0.0f;  // flakes emit while positive
};

// A marker node of a place on the hull where damage shows, and the node it
// hangs under.
struct sDamagePoint {
    FiSceneNode* marker = nullptr;
    FiSceneNode* parent = nullptr;
};

// The client's picture of one racing blade. It keeps the four newest server
// states and shows the blade between the older two of the newest three, so
// that the picture runs smoothly a little behind the server; the blades of
// this console's players are simulated ahead by the one-way latency. With
// "prediction" off (the race server in this program) each state is shown as
// it arrives.
class qcBladeProxy : public qiProxy, public FiEmitterController {
    FC_DECLARE_CLASS(qcBladeProxy);

public:
    static constexpr u32 kSnapshots = 4;
    static constexpr u32 kStoredInputs = 60;
    static constexpr u32 kLatencySamples = 4;
    static constexpr u32 kDamagePoints = 10;
    static constexpr u32 kChannelCount = 17;
    // Control-tag CRCs of the blade's effect emitters.
    static constexpr u32 kLeftSparksCrc = 0xEAB26BE8u;
    static constexpr u32 kRightSparksCrc = 0x59E223B8u;
    static constexpr u32 kLeftFlakesCrc = 0x45698CB7u;
    static constexpr u32 kRightFlakesCrc = 0xA299B43Au;
    static constexpr u32 kExplosionFlameCrc = 0x2AE4B79Au;
    static constexpr u32 kExplosionSmokeCrc = 0x669C4281u;
    static constexpr u32 kWaterSplashCrc = 0x6319BC05u;
    static constexpr u32 kDustCrc = 0x94408AE3u;
    static constexpr u32 kDamageSmokeCrc = 0xDFC6AC62u;
    static constexpr u32 kLeftDamageBurstCrc = 0x6585EE8Fu;
    static constexpr u32 kRightDamageBurstCrc = 0xFC8CBF35u;
    // The shot list a local player's own view cuts to as its blade is about
    // to explode.
    static constexpr s32 kPreExplosionShotList = 25;

    qcBladeProxy();
    // The proxy owns a local simulation, effects and nodes that a copy would
    // have to share: it cannot be copied (Clone answers null).
    qcBladeProxy(const qcBladeProxy&) = delete;
    qcBladeProxy& operator=(const qcBladeProxy&) = delete;
    ~qcBladeProxy() override;

    void PostLoad() override;

    // qiProxy
    void Update(const float* frame) override;
    const qsCameraContext* GetCameraContext() const override;
    const FcVector* GetVelocity() const override { return &display_state.velocity; }
    const FcVector* GetPosition() const override { return &display_state.position; }
    const FcQuaternion* GetOrientation() const override { return &display_state.orientation; }
    qsAISegmentCursor* GetTrackPosition() override { return &cursor; }
    void UpdateHover() override;
    void SetTrack(qcClientTrack* track) override;

    // qiCameraProvider
    qiCameraItem* FindCamera(const FcString& typeName, FiClass* requiredClass, qiProxy* target) override;

    // FiEmitterController
    bool IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item) override;
    const FcVector* GetLocalOffset(u32 tagCrc) override;
    const FcVector* GetWorldOffset(u32 tagCrc) override;
    const FcMatrix3x3* GetEmissionFrame(u32 tagCrc) override;

    // Keyframe intake, from the client session and from playback.
    void ReceiveState(const qsBladeState& state, float serverTime);
    // At race start: ReceiveState, and the local simulation placed there.
    void ResetToState(const qsBladeState& state, float serverTime);

    // Local prediction.
    void SetLocalSim(qcBladeSim* sim);
    void PredictLocalBlade(const float* frame);
    // One step of the local simulation with the controls into out's pose;
    // a runaway blade is put back on the track. Virtual so that a test can
    // watch the steps a replay takes.
    virtual void LocalStep(bool resolveGround, qcBladeSim& sim, const qcYoke& controls, const float* frame,
                           qsBladeSnapshot& out);

    // The pose between the snapshots: position and velocity from splines
    // through the four, orientation by slerp between S1 and S2.
    void InterpolatePose(float displayTime, float alpha, qsBladeState& out);

    // Presentation.
    // The seventeen channels of the displayed state, written into channels.
    void UpdateChannels(float dt);
    // The engine flare's colour and intensity from gear, rpm, power flash,
    // night and the distance of the camera.
    void UpdateEngineFlare();
    // The pilot's inputs of the frame: the acceleration felt in the blade's
    // own frame (smoothed, its sideways part turned for the blade type's
    // seat), the look toward the nearest blade ahead, steer and velocity.
    void DrivePilot(s32 gesture, float dt, bool paused);
    // The nearest other blade within a quarter turn either side of the
    // forward heading and nearer than 500: yaw and pitch toward it in the
    // blade's frame (false, both 0, when none).
    bool FindLookTarget(float& yaw, float& pitch) const;
    // +1 or -1: how the blade type's seat turns the sideways acceleration.
    static float SeatSign(s32 bladeType);
    // Gives the avatar a channels item reading this proxy's channels (once,
    // before the first channels are published).
    void LinkChannels();
    float GetChannel(const char* name) const;
    // Alpha, red, green, blue from 0..1 each (x 255, truncated).
    static u32 MakeArgb(float a, float r, float g, float b);
    // Before a view: false takes the blade's model (or, with no model node,
    // its pilot) out of the scene, true puts it back.
    void SetCharacterVisible(bool visible);
    void CollectCameras();
    void UpdateGlance(float dt);
    void StopEffects();
    float GetFadePulse() const;

    // Damage: takes up to kDamagePoints markers out of the blade's scene;
    // a mini explosion as the damage enters each band above 0.5, 0.7 and
    // 0.9, and again every 0.4 to 0.7 s at full damage; the intermittent
    // damage bursts of each side above 0.7.
    void TakeDamageMarkers(FiSceneNode* scene);
    void UpdateDamageExplosions(float dt);
    void UpdateDamageBursts(float dt);
    // The damage band of a damage level: 0 to 3.
    static s32 DamageBand(float damage);

    // Contacts of the displayed state: sparks and flakes by side, dust and
    // splash, one force field flash at the mean of the frame's force field
    // contacts, and for the last contact one impact sound and one chatter
    // request.
    void UpdateContacts(float dt);
    // The impact cue of a speed (mph) and collision type at a place.
    static void PlayImpactSound(float impactSpeed, u8 type, const FcVector& position);
    // The impact cue id of a tier (0 slow, 1 normal, 2 fast) and surface.
    static u32 GetImpactSound(u32 tier, u32 surface);
    static u32 ImpactTier(float impactSpeed);
    // Rising and falling edges of the explosion flags (bit 4 pre-explosion,
    // bit 3 explosion).
    void UpdateExplosionSequence(float dt);
    // The cloud and the four debris pieces, when the camera is near; parts
    // that are missing (pool, director, track) are skipped.
    void Explode();
    void EndExplosion();
    void UpdateExplosionEffects();
    // A local player's own view cuts to a random shot of its exploding blade.
    void BeginPreExplosion();
    // The radio line of a gesture (3 and 4, 5, 6), on frames with time.
    void UpdateGestureChatter(float dt);
    // The last effect steps of an update: the water spray at the ground
    // probe's contact point, then the force field flash (so a flash started
    // this frame gets its first step in it).
    void UpdateSpray(float dt);
    // The proxy's player is a human player of this console.
    bool IsLocalHuman() const;
    // The blade effects scene under the avatar: its controlled emitters
    // bound to this proxy, the flakes emitters of both sides found.
    void BindEffectsScene(FiSceneNode* scene);
    // The blade set-up's part: "particles/player_blade_setup.fab" read and
    // bound; false (nothing changed) when it cannot be read.
    bool LoadEffectsScene();
    // The explosion flare every proxy copies: from
    // "graphics/sfx/debris/blade_explosion_flare_scene.fab" when it has one.
    static const FsLensFlare& GetSharedFlare();
    // The textures the sparks emitters switch between; held while any blade
    // proxy lives (null when the files are missing).
    static FiTextureImage* GetSparksTexture(bool blue);
    // Force field contacts of the last contact frame: count and mean place.
    u32 force_field_contacts = 0;
    FcVector force_field_position;
    FcVector force_field_normal;

    // The number of blade proxies alive.
    static u32 GetLiveCount();

    // Reflected. The interpolation switch is the base's "prediction" (on
    // for a blade proxy): one field of that name, so the text form of a
    // proxy file reads back into the member it came from.
    qcCharacter* p_character = nullptr;

    s32 blade_type = 0;
    qsBladeState display_state;
    s32 last_gesture = 0;
    float speed = 0.0f;
    qsAISegmentCursor cursor;
    FcVector local_velocity;
    FcVector local_accel;
    TcProxyRing<qsBladeSnapshot, kSnapshots> snapshots;
    qsBladeSnapshot predicted;
    qsBladeSnapshot replayed;
    FcVectorEnvelope position_keys;
    FcVectorEnvelope velocity_keys;
    float keyframe_clock = 0.0f;
    FcLensFlareItem* engine_flare = nullptr;
    u8 player_index = 0;
    // The proxy's own camera shot and the context its cameras see; owned.
    qsShotState* shot_state = nullptr;
    qsCameraContext* own_context = nullptr;
    FcMap<FcString, qiCameraItem*> cameras;
    float glance = 0.0f;
    float glance_target = 0.0f;
    FcMap<u32, float> channels;
    float glow = 0.0f;
    // Ground values, written by the client track every frame.
    FcColour ground_colour{0.5f, 0.5f, 0.5f};
    FcVector contact_normal;
    FcVector contact_point;
    s32 surface_type = 0;
    s32 previous_surface_type = 0;
    float height = 0.0f;
    float power_flash = 0.0f;
    sImpactSide left_impact;
    sImpactSide right_impact;
    u32 explosion_flags = 0;
    float pre_explosion_timer = -1.0f;
    float explosion_timer = -1.0f;
    bool pre_exploding = false;
    bool exploded = false;
    float clock = 0.0f;
    float pre_explosion_time = 0.0f;
    float explosion_time = 0.0f;
    FcSceneNode* explosion_flare_node = nullptr;
    FcLensFlareItem* explosion_flare = nullptr;
    FiSceneNode* effects_node = nullptr;
    FiSceneNode* model_node = nullptr;
    // The pilot was taken out of the avatar for a view (ShowPilot): the
    // proxy destroys it should it go before the pilot is put back.
    bool pilot_hidden = false;
    qcBladeProxy* next_in_order = nullptr;
    qsScriptedYokeState yoke_script;
    float full_damage_timer = 0.0f;
    float burst_timer[2] = {};
    float burst_length[2] = {};
    float steer_shake = 0.0f;
    u32 last_power_uses = 0;
    s32 event_gesture = 0;
    s32 event_power_move = 0;
    u32 event_flags = 0;
    float event_time = 0.0f;
    s32 event_priority = 0;
    s32 damage_level = 0;
    sDamagePoint damage_points[kDamagePoints];
    qcDamageIncrementExplosionEffect* damage_explosion = nullptr;
    u32 damage_point_count = 0;
    float top_speed = 0.0f;
    qcWaterTrail* water_trail = nullptr;
    FcArray<u32> shot_usage;
    qcForceField* force_field = nullptr;
    float dust_boost = 0.0f;
    bool water_splash = false;
    bool predicting = false;
    qcBladeSim* local_sim = nullptr;
    TcProxyRing<qsStoredInput, kStoredInputs> inputs;
    TcProxyRing<float, kLatencySamples> latencies;
    float latency_divisor = 2.0f;
    qcYoke* control = nullptr;
    bool eliminated = false;
    float fade_pulse = 0.0f;
    bool channels_linked = false;

private:
    // live: the choice by the proxy's clock even while a recording plays.
    void ChooseSnapshots(float& displayTime, float& alpha, bool& interpolate, bool live);
    void InterpolateScalars(float alpha);
    float OneWayLatency();
    void ReplayFromServer(const qsBladeState& state, float serverTime, float latency);
    void PlaceLocalSim(const FcVector& position, const FcVector& velocity, const FcQuaternion& orientation);
    void ApplyIntroOverrides(float dt);
    void UpdateSegment();
    // The water spray, the shared flare and sparks textures, the flare's
    // copy: made with the proxy and given up with it.
    void CreateEventEffects();
    void DestroyEventEffects();
    void ShowPilot(bool visible);
};

// Spherical interpolation the shorter way round (linear weights when the two
// are within 1e-6 of each other), normalised.
FcQuaternion SlerpShorter(const FcQuaternion& from, const FcQuaternion& to, float alpha);
