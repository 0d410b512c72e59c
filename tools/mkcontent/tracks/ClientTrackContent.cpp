#include "tools/mkcontent/tracks/ClientTrackContent.h"

#include "scene/channels/FcChannelsItem.h"
#include "scene/items/models/FcModelItem.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "sim/track/qcTrackSegment.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/SceneBuilder.h"
#include "tools/mkcontent/tracks/CrowdContent.h"
#include "tools/mkcontent/tracks/TrackCameraContent.h"
#include "track/qcClientTrack.h"
#include "track/qcSkyNode.h"
#include "track/qcTrackTweaks.h"

#include <cstring>

namespace {

constexpr const char* kEffectsBank = "audio/effects";

// The track's models hang under one node of the scene each. The models of
// the track's surfaces come from the renderer's content; until they exist a
// model item without a model holds each place, so that adding them is one
// line here.
struct sTrackModel {
    const char* what;
    FcVector place;
};
const sTrackModel kTrackModels[] = {
    {"grandstand", {0.0f, 0.0f, 0.0f}},
    {"start gantry", {0.0f, 12.0f, 0.0f}},
};

FcVector SegmentCentre(const qcCommonTrack& common, u32 index)
{
    if (common.segments.count == 0) {
        return {};
    }
    const qcTrackSegment* segment = common.segments[index % common.segments.count];
    return segment != nullptr ? segment->bounding_sphere.position : FcVector{};
}

qsClientTrackStaticSound Sound(const char* cue, const FcVector& position, float range)
{
    qsClientTrackStaticSound sound;
    sound.sound_name = cue;
    sound.bank_name = kEffectsBank;
    sound.position = position;
    sound.range = range;
    return sound;
}

FiSceneNode* BuildTrackScene(SceneBuilder& b, const qcCommonTrack& common)
{
    FcSceneNode* root = b.Node(nullptr, {});
    for (const sTrackModel& model : kTrackModels) {
        FcSceneNode* node = b.Node(root, SegmentCentre(common, 0) + model.place);
        b.Item<FcModelItem>(node);
    }
    // The track's channels: what its animations read of the track's driver
    // values (the clock and the five triggers).
    FcChannelsItem* channels = b.Item<FcChannelsItem>(root);
    b.Channel(channels, "clock", b.Driver("time"));
    b.Channel(channels, "gate", b.Driver("trigger0"));
    return root;
}

qcSkyNode* BuildSky(SceneBuilder& b, const FcVector& where)
{
    qcSkyNode* sky = b.Make<qcSkyNode>();
    if (sky == nullptr) {
        return nullptr;
    }
    sky->initial_position = where;
    FcSceneNode* dome = b.Node(sky, {}, 0.0f, {4000.0f, 4000.0f, 4000.0f});
    b.Item<FcModelItem>(dome);
    return sky;
}

template <typename A, typename T>
void Append(SceneBuilder& b, A& array, const T& value)
{
    if (array.count == array.capacity && !array.SetCapacity(array.count + 4)) {
        b.Fail();
        return;
    }
    array.items[array.count++] = value;
}

} // namespace

bool AddClientTrack(const std::string& dir, const char* trackName, qcTrackContainer& container, FcString& error)
{
    const qcCommonTrack* common = container.p_common_track;
    if (common == nullptr) {
        error = "the track has no common track for its client part";
        return false;
    }
    SceneBuilder b;
    qcClientTrack* track = b.Make<qcClientTrack>();
    if (track == nullptr) {
        error = "out of memory for the client track";
        return false;
    }
    track->p_scene = BuildTrackScene(b, *common);
    AddTrackCameras(b, track->p_scene, *common);
    AddCrowdMarkers(b, track->p_scene, *common, track->crowds);
    const u32 half = common->segments.count / 2;
    for (u32 at : {0u, half}) {
        qcSkyNode* sky = BuildSky(b, SegmentCentre(*common, at));
        if (sky != nullptr) {
            Append(b, track->skies, sky);
        }
    }
    Append(b, track->static_sounds_import, Sound("hum", SegmentCentre(*common, 0), 150.0f));
    Append(b, track->static_sounds_import, Sound("engine", SegmentCentre(*common, half), 200.0f));
    Append(b, track->ambient_sounds_import, Sound("wind", SegmentCentre(*common, half / 2), 600.0f));
    Append(b, track->ambient_sounds_import, Sound("hum", SegmentCentre(*common, half + half / 2), 400.0f));
    // One block of visibility words per segment: every static model seen
    // from everywhere until the renderer's visibility content exists.
    track->static_model_count = static_cast<u32>(std::size(kTrackModels));
    for (u32 i = 0; i < common->segments.count; ++i) {
        Append(b, track->visibility, 0xFFFFFFFFu);
    }
    if (!b.Ok()) {
        track->Destroy();
        error = "out of memory for the client track";
        return false;
    }
    if (container.p_client_track != nullptr) {
        container.p_client_track->Destroy();
    }
    container.p_client_track = track;
    if (!WriteCrowdResources(dir, trackName, error)) {
        return false;
    }

    qcTrackTweaks* tweaks = qcTrackTweaks::Create();
    if (tweaks == nullptr) {
        error = "out of memory for the track's tweaks";
        return false;
    }
    // A late-afternoon sun from the south-west over the generated tracks.
    tweaks->sun_yaw = 225.0f;
    tweaks->sun_pitch = 35.0f;
    tweaks->fog_start = 1500.0f;
    tweaks->fog_end = 6000.0f;
    tweaks->far_clip = 6000.0f;
    tweaks->sky_colour = {0.55f, 0.65f, 0.8f};
    // The generated tracks are darker than the default metering target, and
    // their sky brighter: aimed at 0.5 the exposure would wash them out.
    tweaks->exposure_target = 0.4f;
    tweaks->exposure_sky_target = 0.3f;
    const std::string tweaksName = std::string("tracks/") + trackName + "/tweaks.xml";
    const bool written = WriteTextObjectFile(dir, tweaksName, tweaks);
    tweaks->Destroy();
    if (!written) {
        error = FcString(tweaksName.c_str()) + ": cannot be written";
    }
    return written;
}
