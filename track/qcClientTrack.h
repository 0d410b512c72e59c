#pragma once

#include "cameras/qsCameraRace.h"
#include "core/containers/FcArray.h"
#include "core/containers/FcMap.h"
#include "core/maths/FcBoundingBox.h"
#include "core/maths/FcColour.h"
#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"
#include "track/qsClientTrackStaticSound.h"

#include <cfloat>

class Fi3DSound;
class FiFixedSound;
class FiRenderList;
class FiResource;
class FiSceneItem;
class FiSceneNode;
class FiTextureImage;
class qcBladeProxy;
class qcCrowdItem;
class qcCrowdManager;
class qcSkyNode;
class qcTrackSegment;
class qcTrackTweaks;
class qiProxy;
struct FsCameraFrame;
struct FsViewport;
struct FcQuaternion;

// The ground under one blade, probed straight down once a frame. A probe
// that hits nothing leaves the contact values as they were.
struct qsBladeShadow {
    qcBladeProxy* proxy = nullptr;
    qcTrackSegment* segment = nullptr;
    FcVector contact_point;
    FcVector contact_normal;
    float hit_fraction = FLT_MAX;
    s32 surface_type = 0;
    FcColour ground_colour{0.5f, 0.5f, 0.5f};
    float height = 0.0f;
    FcVector ray_origin;
    FcVector ray_direction{0.0f, -1.0f, 0.0f};
    float ray_length = 100.0f;
};

// Where and how large a blade's shadow is cast for one view; drawn false
// when the blade is too far, too high or its shadow has no direction.
struct qsShadowPlacement {
    bool drawn = false;
    float reach = 150.0f;
    float alpha = 0.0f;
    float size = 1.75f;       // 1.75 - alpha: a fainter shadow is larger
    float width = 0.0f;
    float length = 0.0f;
    FcVector centre;
    FcVector direction;       // the track's downward direction
    FcVector up_hint;         // the blade's forward axis
};

// The viewport last handed to the render list.
struct qsTrackViewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 640.0f;
    float height = 480.0f;
    float aspect = 1.33333f;
    float near_plane = 0.1f;
    float far_plane = 1000.0f;
};

// The client's copy of the loaded track: its scene, skies, render list and
// visibility words, crowd markers, look settings, sounds, and the proxies
// shown on it. The client session loads it from the track container, names
// it, loads its tweaks and sounds, adds the proxies, and calls Update once a
// frame. It owns what it holds, including every proxy still listed when it
// is destroyed.
class qcClientTrack : public FiObject {
    FC_DECLARE_CLASS(qcClientTrack);

public:
    static constexpr u32 kMaxBlades = 8;
    static constexpr u32 kMaxProbeTriangles = 1024;
    static constexpr u32 kBladeTypes = 12;

    qcClientTrack();
    // A copy would share the scene, sounds and proxies that both would
    // destroy: a track cannot be copied (Clone answers null).
    qcClientTrack(const qcClientTrack&) = delete;
    qcClientTrack& operator=(const qcClientTrack&) = delete;
    ~qcClientTrack() override;

    void PostLoad() override;
    void BeforeSave() override;
    void AfterSave() override;
    void SetName(const FcString& name) override { track_name = name; }
    const FcString& GetName() const override { return track_name; }

    // The proxy list. Adding links the proxy's avatar under the scene.
    void AddProxy(qiProxy* proxy);
    // Takes the track away from the proxy and unlinks its avatar, also when
    // the proxy was not listed.
    void RemoveProxy(qiProxy* proxy);

    // Makes the track's looping and ambient sounds from the imported
    // records (pump is called once per static sound record) and empties the
    // imports.
    void CreateStaticSounds(bool (*pump)());
    // "tracks/<name>/tweaks.xml", or the defaults; then ApplySun.
    bool LoadTweaks();
    // Writes "tracks/<name>/tweaks_edit.xml" through the first writable
    // volume; nothing when none opens it.
    void SaveTweaks();
    void ApplySun();

    // Once a frame with {dt, 1/dt} (only dt is read).
    void Update(const float& dt);
    // Draws one view after the camera director has placed its camera.
    void Render(bool useAmbientSounds, const FsViewport& viewport, const FsCameraFrame& camera, bool useVisibility);
    // The track's scenery: its render list file "tracks/<name>/<name>_render.fab"
    // becomes the render list (static instances prepared) and every sky
    // without a model takes the sky dome. False, with nothing changed, when
    // the file is missing or not a render list.
    bool LoadScenery();
    // Prepares the render list's static part, once before the race starts.
    void RebuildStaticRenderList();
    // Playback: moves the playback clock on and reads recorded frames as it
    // passes them; true when the clock was clamped at an end.
    bool AdvancePlaybackClock(qcBladeProxy* proxy);
    void ReversePlaybackClock();

    // Parts of Render, open for tests.
    void SelectAmbientSound(const FcVector& position);
    void SelectNearestSky(const FcVector& position);
    // The block of visibility words for a segment, or null (draw everything)
    // when the block would not lie wholly inside the words or would hold
    // fewer bits than the list has static instances.
    static const u32* FindVisibilityBlock(const FcPOD32Array<u32>& words, u32 staticModelCount,
                                          u32 segmentIndex, u32 listStaticInstances);
    // Words per segment block: ((count - 1) div 8) + 1; 0 for no instances.
    static u32 VisibilityBlockWords(u32 staticModelCount);
    // The shadow of a blade at bladePosition turned by orientation, seen from
    // cameraPosition with a field of view fov.
    static void PlaceBladeShadow(const FcVector& cameraPosition, float fov, const FcVector& bladePosition,
                                 const FcQuaternion& orientation, const FcVector& down, float height,
                                 const FcBoundingBox& box, qsShadowPlacement& out);

    // Parts of Update, open for tests.
    void SortBladeProxies(qcBladeProxy** blades, u32 n);
    void CastBladeShadows(qcBladeProxy** blades, u32 n);
    void PublishTriggers();
    void UpdateCrowdSound(float dt);

    // The channel value the track publishes under a name (0 when unset).
    float GetDriverValue(const char* name) const;

    // The shared shadow texture and the blade-type boxes the blade shadows
    // are sized from. They are loaded from files, which must not happen
    // while the track file itself is being read (a nested load would hand
    // what it loads to that read): the first update loads them, or the
    // session after reading the track.
    static void LoadSharedResources();
    static bool SharedResourcesLoaded();
    static FiResource* GetShadowTexture();
    static const FcBoundingBox& GetBladeTypeBox(u32 type);

    // Reflected.
    FcPOD32Array<qiProxy*> proxies;
    FiSceneNode* p_scene = nullptr;
    qcSkyNode* p_sky = nullptr;
    FcPOD32Array<qcSkyNode*> skies;
    FcPOD32Array<u32> visibility;
    u32 static_model_count = 0;
    FiRenderList* p_render_list = nullptr;
    FcPOD32Array<qcCrowdItem*> crowds;
    qcTrackTweaks* p_tweaks = nullptr;
    FcArray<qsClientTrackStaticSound> static_sounds_import;
    FcArray<qsClientTrackStaticSound> ambient_sounds_import;

    // What the session driving this track last pushed for the cameras; the
    // empty record while no session drives it.
    qsCameraRace camera_race;
    FcMap<u32, float> driver_table;  // the channels items' driver table form
    float track_time = 0.0f;
    FcString track_name;
    u32 trigger_flags = 0;
    FcPOD32Array<Fi3DSound*> static_sounds;
    FcArray<qsAmbientSound> ambient_sounds;
    s32 ambient_sound_id = -1;
    FiFixedSound* crowd_sound = nullptr;
    qcCrowdManager* crowd_manager = nullptr;
    FcColour sun_colour{1.0f, 1.0f, 1.0f};
    FcVector sun_direction;
    qsBladeShadow shadows[kMaxBlades];
    float playback_accumulator = 0.0f;
    float playback_time = -1.0f;
    qsTrackViewport last_viewport;

private:
    // The camera PostLoad put at the head of the scene's items.
    FiSceneItem* m_generatedCamera = nullptr;
    bool m_cameraUnlinked = false;
};
