// Drawing one view of the client track, and the static part of its render
// list prepared once before the race.
#include "track/qcClientTrack.h"

#include "blades/qcBladeProxy.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/interfaces/FsLight.h"
#include "graphics/interfaces/FsProjector.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "scene/items/models/FcLODModelItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FiSceneNode.h"
#include "services/resource/FiResource.h"
#include "services/sound/FiSoundDevice.h"
#include "sim/ai/qcAISegment.h"
#include "sim/state/qsBladeState.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "track/crowds/qcCrowdManager.h"
#include "track/qcSkyNode.h"
#include "track/qcTrackTweaks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr float kShadowReach = 150.0f;
// PlaceBladeShadow fades a shadow to nothing towards this height, and Render hands the same figure
// to the projector.
constexpr float kShadowMaxHeight = 9.0f;
constexpr float kBladeLightRadius = 10.0f;

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The light record carries its second colour in the direction words.
FsLight MakeLight(const FcColour& first, const FcColour& second, const FcVector& position, float radius)
{
    FsLight light;
    light.colour = first;
    light.direction = FcVector{second.r, second.g, second.b};
    light.position = position;
    light.range = radius;
    return light;
}

FsRenderEnvironment MakeEnvironment(const qcTrackTweaks& t)
{
    FsRenderEnvironment e;
    e.first_flag = t.fog_enabled ? 1u : 0u;
    e.first[0] = t.fog_colour.r;
    e.first[1] = t.fog_colour.g;
    e.first[2] = t.fog_colour.b;
    // Fog never begins nearer than 1000: a tweak of 400 is raised to 1000, one of 1500 stays.
    e.first[3] = std::max(t.fog_start, 1000.0f);
    e.first[4] = t.fog_end;
    e.second[0] = t.water_ripple_scale;
    e.second[1] = t.water_ripple_strength;
    e.second[2] = t.water_ripple_speed;
    e.second[3] = t.water_glow;
    e.second[4] = t.water_colour.r;
    e.second[5] = t.water_colour.g;
    e.second[6] = t.water_colour.b;
    e.second[7] = t.sun_colour.r;
    e.second[8] = t.sun_colour.g;
    e.second[9] = t.sun_colour.b;
    e.second_flag = t.water_opaque ? 1u : 0u;
    return e;
}

// How many static instances the list holds, when its class tells; the
// largest count otherwise (the words are trusted).
u32 ListStaticInstances(FiRenderList* list)
{
    // A list of another class counts as 0 instances, which turns off the bit test in
    // FindVisibilityBlock (0 is never more than block * 32) and leaves the bounds test to decide.
    const fcRenderListXbox* xbox = CastObject<fcRenderListXbox>(list);
    return xbox != nullptr ? xbox->GetStaticInstanceCount() : 0u;
}

} // namespace

u32 qcClientTrack::VisibilityBlockWords(u32 staticModelCount)
{
    // Counts 1 to 8 give one word and 9 gives two; 20 gives 19 / 8 + 1 = 3. Zero is answered apart
    // because the unsigned subtraction would wrap to a huge count.
    return staticModelCount == 0 ? 0u : (staticModelCount - 1) / 8 + 1;
}

const u32* qcClientTrack::FindVisibilityBlock(const FcPOD32Array<u32>& words, u32 staticModelCount, u32 segmentIndex,
                                              u32 listStaticInstances)
{
    // Widened to 64 bits so that block * segmentIndex cannot wrap and slip past the bounds test
    // below.
    const u64 block = VisibilityBlockWords(staticModelCount);
    if (block == 0 || words.count == 0) {
        return nullptr;
    }
    // The list tests one bit per static instance it holds: a block that
    // carries fewer bits than that would be read past its end.
    if (static_cast<u64>(listStaticInstances) > block * 32) {
        return nullptr;
    }
    // Blocks lie back to back in segment order: with 20 static models a block is 3 words, so
    // segment 2 starts at word 6 and needs at least 9 words in all.
    const u64 start = block * segmentIndex;
    if (start + block > words.count) {
        return nullptr;
    }
    return words.items + start;
}

// Keeps p_sky unless another sky is strictly nearer, so a tie does not flip between two. Distances
// use initial_position because Render moves the chosen sky's transform onto the eye; measured from
// there, the current sky would sit near distance zero and hardly ever lose.
void qcClientTrack::SelectNearestSky(const FcVector& position)
{
    if (skies.count == 0) {
        return;
    }
    // A track whose skies lack the current one starts from the first.
    bool listed = false;
    for (u32 i = 0; i < skies.count && !listed; ++i) {
        listed = p_sky != nullptr && skies.items[i] == p_sky;
    }
    if (!listed) {
        p_sky = skies.items[0];
    }
    if (p_sky == nullptr) {
        return;
    }
    float best = (p_sky->initial_position - position).Length();
    for (u32 i = 0; i < skies.count; ++i) {
        qcSkyNode* sky = skies.items[i];
        if (sky == nullptr || sky == p_sky) {
            continue;
        }
        const float d = (sky->initial_position - position).Length();
        if (d < best) {
            best = d;
            p_sky = sky;
        }
    }
}

// Plays the sound of the nearest record whose range covers the position, but only on a change of
// sound id. Outside all ranges nothing is called and ambient_sound_id stays, so coming back into
// the same area does not restart the sound.
void qcClientTrack::SelectAmbientSound(const FcVector& position)
{
    FiSoundDevice* device = GetSoundDevice();
    if (device == nullptr) {
        return;
    }
    const qsAmbientSound* chosen = nullptr;
    float best = FLT_MAX;
    for (u32 i = 0; i < ambient_sounds.count; ++i) {
        const qsAmbientSound& record = ambient_sounds.items[i];
        float x = std::fabs(record.position.x - position.x);
        float y = std::fabs(record.position.y - position.y);
        float z = std::fabs(record.position.z - position.z);
        // The swaps bring the largest component into z for a length estimate without a square
        // root: an offset of (0, 3, 4) gives 4 + 0.34375 * 3 = 5.03 against a true 5.
        if (y > z) {
            std::swap(y, z);
        }
        if (x > z) {
            std::swap(x, z);
        }
        const float distance = z + 0.34375f * y + 0.25f * x;
        if (distance < record.range && distance < best) {
            best = distance;
            chosen = &record;
        }
    }
    if (chosen != nullptr && chosen->sound_id != ambient_sound_id) {
        device->PlaySound(static_cast<u32>(chosen->sound_id));
        ambient_sound_id = chosen->sound_id;
    }
}

void qcClientTrack::PlaceBladeShadow(const FcVector& cameraPosition, float fov, const FcVector& bladePosition,
                                     const FcQuaternion& orientation, const FcVector& down, float height,
                                     const FcBoundingBox& box, qsShadowPlacement& out)
{
    out = qsShadowPlacement{};
    const float d = (cameraPosition - bladePosition).Length();
    // Zoom factor: 0 from a field of view of 1.5 upward, 1 from about 0.1 downward. At 0.8 it is
    // 0.5, so the reach becomes 150 * 2 = 300 and a zoomed-in camera still gets distant shadows.
    const float k = Clamp01((fov - 1.5f) * -0.714286f);
    out.reach = kShadowReach * (1.0f + 2.0f * k);
    // Written as negated comparisons so that a NaN distance or height also ends here.
    if (!(d < out.reach) || !(height < kShadowMaxHeight)) {
        return;
    }
    FcVector forward;
    FcVector up;
    FcQuaternion::RotateVector(forward, FcVector{0.0f, 0.0f, 1.0f}, orientation);
    FcQuaternion::RotateVector(up, FcVector{0.0f, 1.0f, 0.0f}, orientation);
    FcVector side = forward.Cross(down);
    const float sideLength = side.Length();
    // A blade pointing along the downward direction has no side axis, and
    // the projector no roll: no shadow rather than a placement of NaNs.
    if (!(sideLength > 1e-6f)) {
        return;
    }
    side = side * (1.0f / sideLength);
    // side is at right angles to the track's down, so a level blade has up.Dot(side) near 0 and
    // keeps its full width, while one rolled onto its side gets half.
    const float narrowing = 1.0f - std::fabs(up.Dot(side)) * 0.5f;

    FcVector along;
    // The blade's position need not be the middle of its box: with zmin -2 and zmax 4 the shadow
    // centre moves 1 unit forward along the blade.
    FcQuaternion::RotateVector(along, FcVector{0.0f, 0.0f, (box.zmin + box.zmax) * 0.5f}, orientation);
    out.centre = bladePosition + along;

    // Fades with height, 4.5 giving 0.5, and then over the last quarter of the reach: at reach 150
    // the second fade starts at 112.5 and halves alpha again at 131.25, so a shadow does not
    // vanish abruptly at the limit.
    float alpha = Clamp01(1.0f - height / kShadowMaxHeight);
    if (d > 0.75f * out.reach) {
        alpha *= 1.0f - Clamp01((d - 0.75f * out.reach) / (0.25f * out.reach));
    }
    out.alpha = alpha;
    out.size = 1.75f - alpha;
    // A level blade with a box 2 wide and 6 long at alpha 0.5 has size 1.25, which makes the
    // shadow 5 wide and 15 long.
    out.width = (box.xmax - box.xmin) * narrowing * 2.0f * out.size;
    out.length = (box.zmax - box.zmin) * 2.0f * out.size;
    out.direction = down;
    out.up_hint = forward;
    out.drawn = true;
}

// Lights, projectors, sky, scene and crowd all have to go in between BeginFrame and the final
// list->Render, which draws them with the visibility words.
void qcClientTrack::Render(bool useAmbientSounds, const FsViewport& viewport, const FsCameraFrame& camera,
                           bool useVisibility)
{
    const FcVector& eye = camera.position;
    if (useAmbientSounds) {
        SelectAmbientSound(eye);
    }
    SelectNearestSky(eye);
    if (p_sky != nullptr) {
        p_sky->GetTransform()->translation = eye;
        p_sky->Update(FsSceneUpdateContext{});
    }
    // Without a list there is nothing to draw into.
    FiRenderList* list = p_render_list;
    if (list == nullptr) {
        return;
    }
    static const qcTrackTweaks s_defaults;
    const qcTrackTweaks& tweaks = p_tweaks != nullptr ? *p_tweaks : s_defaults;

    list->SetAmbientColour(FcColour{0.01f, 0.011f, 0.012f});
    const float globals[6] = {sun_colour.r, sun_colour.g, sun_colour.b,
                              sun_direction.x, sun_direction.y, sun_direction.z};
    list->SetGlobalConstants(globals);
    list->BeginFrame();

    FsViewport view = viewport;
    view.near = 0.1f;
    view.far = std::max(tweaks.far_clip, tweaks.fog_end);
    list->SetViewport(view);
    last_viewport.x = static_cast<float>(view.x);
    last_viewport.y = static_cast<float>(view.y);
    last_viewport.width = static_cast<float>(view.width);
    last_viewport.height = static_cast<float>(view.height);
    last_viewport.aspect = view.aspect;
    last_viewport.near_plane = view.near;
    last_viewport.far_plane = view.far;

    list->SetCamera(camera);
    list->AddLight(MakeLight(tweaks.sky_colour, FcColour{0.5f, 0.5f, 0.5f}, FcVector{0.0f, -10000.0f, 0.0f}, FLT_MAX));

    for (u32 i = 0; i < proxies.count; ++i) {
        qcBladeProxy* blade = CastObject<qcBladeProxy>(proxies.items[i]);
        if (blade == nullptr) {
            continue;
        }
        const qsBladeShadow* record = nullptr;
        // CastBladeShadows orders the records by segment, not by proxy list, so the record is
        // looked up by address. A blade past the first kMaxBlades may have none: it still gets its
        // light but no shadow.
        for (u32 s = 0; s < kMaxBlades && record == nullptr; ++s) {
            if (shadows[s].proxy == blade) {
                record = &shadows[s];
            }
        }
        const qsBladeState& state = blade->display_state;
        // Added before the skips below, so destroyed and eliminated blades are lit as well.
        list->AddLight(MakeLight(tweaks.sky_colour, blade->ground_colour, state.position, kBladeLightRadius));
        if (record == nullptr || (state.flags.bits & qsBladeState::kFlagDestroyed) != 0 || blade->eliminated) {
            continue;
        }
        const qsAISegmentCursor* cursor = blade->GetTrackPosition();
        const qcAISegment* section = cursor != nullptr ? cursor->p_segment : nullptr;
        if (section == nullptr || section->planes.count < 3) {
            continue;
        }
        const FcVector& n = section->planes.items[2].n;
        // CastBladeShadows takes the same plane normal as up; negated, it is the way the shadow
        // falls.
        const FcVector down{-n.x, -n.y, -n.z};
        qsShadowPlacement placement;
        PlaceBladeShadow(eye, camera.field_of_view, state.position, state.orientation, down, record->height,
                         GetBladeTypeBox(static_cast<u32>(blade->blade_type)), placement);
        if (!placement.drawn) {
            continue;
        }
        FsProjector projector;
        FsProjector::Set(projector, placement.up_hint, placement.direction, placement.centre, placement.width,
                         placement.length, 0.0f, kShadowMaxHeight);
        projector.texture = GetShadowTexture();
        projector.colour = FcColour{tweaks.sky_colour.r * 0.01f, tweaks.sky_colour.g * 0.01f,
                                    tweaks.sky_colour.b * 0.01f};
        projector.intensity = placement.alpha;
        projector.additive = 0;
        list->AddProjector(projector);
    }

    list->SetEnvironment(MakeEnvironment(tweaks));
    if (p_sky != nullptr) {
        // Culling is off for the sky alone; it has to be back on before the scene and crowd are
        // submitted.
        list->DisableCulling();
        p_sky->Submit(list);
        list->EnableCulling();
    }
    if (p_scene != nullptr) {
        p_scene->Submit(list);
    }
    if (crowd_manager != nullptr) {
        crowd_manager->UpdateVisibility(camera);
        crowd_manager->Submit(list);
    }

    // Stays null, meaning draw everything, when there is no current track, the eye is in no
    // segment or the block does not fit.
    const u32* words = nullptr;
    if (useVisibility && visibility.count != 0 && static_model_count != 0) {
        const qcCommonTrack* common = qcCommonTrack::GetCurrent();
        qcTrackSegment* first = common != nullptr ? common->GetFirstSegment() : nullptr;
        FcVector p = eye;
        const qcTrackSegment* segment = first != nullptr ? FindTrackSegment(p, first) : nullptr;
        if (segment != nullptr) {
            words = FindVisibilityBlock(visibility, static_model_count, segment->index, ListStaticInstances(list));
        }
    }
    list->Render(words);
}

// Submits the scene's models with no camera or distance test, so the static instances are prepared
// from all of them and not from what one view happens to show.
void qcClientTrack::RebuildStaticRenderList()
{
    FiRenderList* list = p_render_list;
    if (list == nullptr) {
        return;
    }
    list->BeginFrame();
    for (FcSceneNodeIterator it(p_scene); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            if (FcModelItem* model = CastObject<FcModelItem>(item)) {
                list->SubmitModel(model->GetModel(), model);
            } else if (FcLODModelItem* lod = CastObject<FcLODModelItem>(item)) {
                // Both detail levels go in, since there is no viewing distance here to choose
                // between them.
                for (u32 m = 0; m < lod->models_l0.Count(); ++m) {
                    list->SubmitModel(lod->models_l0[m], lod);
                }
                for (u32 m = 0; m < lod->models_l1.Count(); ++m) {
                    list->SubmitModel(lod->models_l1[m], lod);
                }
            }
        }
    }
    list->PrepareStaticInstances();
    list->BeginFrame();
}
