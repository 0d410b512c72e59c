/*
 * Builds four small demo scenes, of models, a skeleton, lights and sounds, and writes each to its
 * own file. Each builder makes a tree of nodes through the SceneBuilder, hangs items on them and
 * returns the root; the table at the end pairs builders with file names, and both public functions
 * walk that table. Items and channels are tied together by name only: an item stores the CRC of a
 * channel's name, while the channel is added under the plain text, so the two spellings must
 * agree. New items are tested for null before their fields are set.
 */
#include "tools/mkcontent/scenes/ItemScenes.h"

#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/channels/expressions/FcClampExpression.h"
#include "scene/channels/expressions/FcProductExpression.h"
#include "scene/channels/expressions/FcRampExpression.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/items/lights/FcLightItem.h"
#include "scene/items/models/FcLODControlItem.h"
#include "scene/items/models/FcLODModelItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/items/sound/FcLoopSoundItem.h"
#include "scene/items/sound/FcSoundItem.h"
#include "scene/items/sound/FcThreePartSoundItem.h"
#include "scene/nodes/FcBoneItem.h"
#include "scene/nodes/FcSkeletonNode.h"
#include "tools/mkcontent/common/SceneBuilder.h"

#include <iterator>

namespace {

// Half of pi, in radians.
constexpr float kQuarterTurn = 1.5707964f;
constexpr const char* kEffectsBank = "audio/effects";

// The glow channel is the driver value clamped, so a "glow" of 1.7 gives 1 and one of -0.3 gives
// 0.
FiSceneNode* BuildModels(SceneBuilder& b)
{
    FcSceneNode* root = b.Node(nullptr, {});
    // A beacon whose glow pulses with the driver value "glow", held to 0..1.
    FcSceneNode* beacon = b.Node(root, {0.0f, 6.0f, 0.0f});
    b.Item<FcModelItem>(beacon);
    // A stand of three sections that switch detail together, decided at the
    // stand's centre, and a flag on top that decides for itself.
    FcSceneNode* stand = b.Node(root, {40.0f, 0.0f, 0.0f}, kQuarterTurn);
    FcSceneNode* flag = b.Node(stand, {0.0f, 12.0f, 0.0f}, 0.0f, {1.0f, 2.0f, 1.0f});
    // Its controller is left unset, which is what makes the flag decide its detail for itself,
    // although it sits under the same stand as the sections.
    FcLODModelItem* flagDetail = b.Item<FcLODModelItem>(flag);
    if (flagDetail != nullptr) {
        flagDetail->radius = 1.5f;
    }
    // Made before the sections, because each of them stores this pointer. The radius of 9 covers
    // them all: the outer sections lie 6 units from the stand's centre and have a radius of 3, and
    // 6 + 3 = 9.
    FcLODControlItem* control = b.Item<FcLODControlItem>(stand);
    if (control != nullptr) {
        control->radius = 9.0f;
    }
    for (float x : {-6.0f, 0.0f, 6.0f}) {
        FcSceneNode* section = b.Node(stand, {x, 0.0f, 0.0f});
        FcLODModelItem* detail = b.Item<FcLODModelItem>(section);
        if (detail != nullptr) {
            detail->radius = 3.0f;
            detail->p_controller = control;
        }
    }
    FcChannelsItem* channels = b.Item<FcChannelsItem>(root);
    b.Channel(channels, "glow_channel", b.Ranged<FcClampExpression>(b.Driver("glow"), 0.0f, 1.0f));
    return root;
}

// Sets the translation alone; the rest of the transform keeps what its default constructor gives
// it.
FcTransform Translation(const FcVector& t)
{
    FcTransform out;
    out.translation = t;
    return out;
}

// Makes a chain in which each bone's node is the child of the one before. It keeps a running sum
// of the offsets, from which the inverse rest placements are derived.
FiSceneNode* BuildSkeleton(SceneBuilder& b)
{
    FcSceneNode* root = b.Node(nullptr, {});
    FcSkeletonNode* arm = b.Node<FcSkeletonNode>(root, {0.0f, 1.0f, 0.0f});
    // Upper arm, forearm and hand along z; each bone's inverse rest
    // placement undoes its place in the skeleton's parent's frame.
    const FcVector offsets[] = {{0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.25f}, {0.0f, 0.0f, 1.0f}};
    // The first two lengths equal the z offset to the next bone, 1.25 and 1.0, so each bone ends
    // where its child begins. The hand has no child, and its length stands alone. Change offsets
    // and lengths together.
    const float lengths[] = {1.25f, 1.0f, 0.25f};
    FiSceneNode* parent = arm;
    // Starts at the arm node's own position, since the inverse rest placements are measured in the
    // frame of the skeleton's parent. It must match the position given to the arm above.
    FcVector rest{0.0f, 1.0f, 0.0f};
    for (u32 i = 0; i < 3; ++i) {
        FcSceneNode* node = b.Node(parent, offsets[i]);
        FcBoneItem* bone = b.Item<FcBoneItem>(node);
        // The sums come to (0, 1.5, 0), (0, 1.5, 1.25) and (0, 1.5, 2.25). Negating them is a full
        // inverse only because no node in the chain is turned or scaled.
        rest += offsets[i];
        if (bone != nullptr) {
            bone->rest_transform = Translation(offsets[i]);
            bone->rest_length = lengths[i];
            bone->inverse_rest_transform = Translation(-rest);
            // The index follows the order in which the bones are added to the arm, so bone i sits
            // in slot i of its list.
            bone->bone_index = static_cast<u8>(i);
            if (arm != nullptr && arm->bones.Add(bone) == nullptr) {
                b.Fail();
            }
        }
        parent = node;
    }
    b.Item<FcModelItem>(arm);
    if (arm != nullptr) {
        // Must equal the number of bones the loop above adds.
        arm->active_bone_count = 3;
        // A smile that comes over a second and a blink in the middle of each
        // two seconds.
        FcEnvelope smile, blink;
        smile.AddKeyframe(0.0f, 0.0f);
        smile.AddKeyframe(1.0f, 1.0f);
        blink.AddKeyframe(0.0f, 0.0f);
        blink.AddKeyframe(0.9f, 0.0f);
        blink.AddKeyframe(1.0f, 1.0f);
        blink.AddKeyframe(1.1f, 0.0f);
        blink.wrap_mode = FcEnvelope::kRepeat;
        for (FcEnvelope* e : {&smile, &blink}) {
            e->changed = false;
        }
        // The three lists run in parallel: entry 0 of each belongs to the smile and entry 1 to the
        // blink, so they must be filled in the same order. The chain stops at the first Add that
        // fails, and the whole build is then marked as failed.
        const bool added = arm->morph_crcs.Add(CrcOfName("smile")) != nullptr &&
                           arm->morph_crcs.Add(CrcOfName("blink")) != nullptr &&
                           arm->morph_values.Add(0.0f) != nullptr && arm->morph_values.Add(0.0f) != nullptr &&
                           arm->morph_envelopes.Add(smile) != nullptr &&
                           arm->morph_envelopes.Add(blink) != nullptr;
        if (!added) {
            b.Fail();
        }
        // Refers to the "face_time" channel added to the root just below.
        arm->time_channel = {0.0f, CrcOfName("face_time")};
    }
    FcChannelsItem* channels = b.Item<FcChannelsItem>(root);
    b.Channel(channels, "face_time", b.Ranged<FcRampExpression>(b.GameTime(), 0.0f, 2.0f));
    return root;
}

// Adds a lens flare whose intensity keys are spaced one time unit apart, starting at 0. The keys
// {0.5, 1.0, 0.5} thus rise until time 1 and are back at 0.5 at time 2. A key that can't be added
// marks the build as failed.
void Flare(SceneBuilder& b, FiSceneNode* node, u16 options, u32 argb, float distance, u8 streaks,
           std::initializer_list<float> keys)
{
    FcLensFlareItem* item = b.Item<FcLensFlareItem>(node);
    if (item == nullptr) {
        return;
    }
    FsLensFlare& flare = item->lens_flare;
    float time = 0.0f;
    for (float value : keys) {
        if (flare.intensity.AddKeyframe(time, value) == nullptr) {
            b.Fail();
        }
        time += 1.0f;
    }
    flare.intensity.changed = false;
    flare.nominal_distance = distance;
    flare.options = options;
    flare.streak_intensity = streaks;
    flare.argb = argb;
}

// The returned item may be null, so a caller that wants to set more on it has to test it first.
FcLightItem* Light(SceneBuilder& b, FiSceneNode* node, s32 type, const FcColour& colour, float range)
{
    FcLightItem* item = b.Item<FcLightItem>(node);
    if (item != nullptr) {
        item->light.type = type;
        item->light.colour = colour;
        item->light.range = range;
    }
    return item;
}

FiSceneNode* BuildLights(SceneBuilder& b)
{
    FcSceneNode* root = b.Node(nullptr, {});
    // The sun, high and tilted, with a centre flare that fades in.
    FcSceneNode* sun = b.Node(root, {0.0f, 500.0f, -800.0f}, 0.5f);
    if (sun != nullptr) {
        // Replaces the rotation made from the single angle given to the node above, as the sun
        // needs a second angle for its tilt.
        sun->transform.rotation.SetFromAngles(0.5f, 0.9f, 0.0f);
    }
    Flare(b, sun, FsLensFlare::kCentre, 0xFFFFF0C0u, 900.0f, 200, {0.0f, 1.0f});
    Light(b, sun, 1, FcColour{1.0f, 0.95f, 0.8f}, 5000.0f);
    // Two lamps over the track, one turned, each with a small flare.
    FcSceneNode* lamps = b.Node(root, {0.0f, 8.0f, 20.0f});
    for (float x : {-10.0f, 10.0f}) {
        FcSceneNode* lamp = b.Node(lamps, {x, 0.0f, 0.0f}, x < 0.0f ? kQuarterTurn : 0.0f);
        Flare(b, lamp, 0, 0xC080C0FFu, 60.0f, 32, {0.5f, 1.0f, 0.5f});
        b.Item<FcLightItem>(lamp); // the defaults: white, type 4, range 100
    }
    return root;
}

// Works for the item types that have a bank_name, and gives each the same bank. The result is null
// when the item could not be made.
template <typename T>
T* Sound(SceneBuilder& b, FiSceneNode* node)
{
    T* item = b.Item<T>(node);
    if (item != nullptr) {
        item->bank_name = kEffectsBank;
    }
    return item;
}

// The scene itself supplies just one channel, "engine_rpm". The names "throttle", "impact" and
// "boost_command" are not defined in it and have to come from outside.
FiSceneNode* BuildSounds(SceneBuilder& b)
{
    FcSceneNode* root = b.Node(nullptr, {});
    FcSceneNode* engine = b.Node(root, {0.0f, 0.5f, -1.0f});
    FcLoopSoundItem* loop = Sound<FcLoopSoundItem>(b, engine);
    if (loop != nullptr) {
        loop->sound_name = "engine";
        loop->play_channel = {0.0f, CrcOfName("throttle")};
        // The name is that of the cue variable to set, and the channel on the next line is where
        // its value comes from.
        loop->channel_name_a = "rpm";
        loop->channel_a = {0.0f, CrcOfName("engine_rpm")};
        loop->range = 300.0f;
    }
    FcSoundItem* impact = Sound<FcSoundItem>(b, engine);
    if (impact != nullptr) {
        impact->sound_name = "collision";
        impact->play_channel = {0.0f, CrcOfName("impact")};
    }
    FcSceneNode* booster = b.Node(root, {0.0f, 0.5f, -2.0f});
    FcThreePartSoundItem* boost = Sound<FcThreePartSoundItem>(b, booster);
    if (boost != nullptr) {
        boost->attack_url = "collision";
        boost->early_out_url = "collision";
        boost->sustain_url = "wind";
        boost->decay_url = "collision";
        boost->volume = 0.8f;
        boost->priority = 5;
        boost->min_range = 2.0f;
        boost->max_range = 150.0f;
        boost->play_channel = {0.0f, CrcOfName("boost_command")};
    }
    FcSceneNode* ambience = b.Node(root, {0.0f, 3.0f, 10.0f});
    FcLoopSoundItem* hum = Sound<FcLoopSoundItem>(b, ambience);
    if (hum != nullptr) {
        hum->sound_name = "hum";
        hum->play_channel = {0.0f, 0}; // always playing
        hum->range = 80.0f;
    }
    // The engine's rpm from the speed, 0 to 1 over 0 to 400.
    FcChannelsItem* channels = b.Item<FcChannelsItem>(root);
    // A speed of 100 gives 0.25, and one of 200 gives 0.5.
    b.Channel(channels, "engine_rpm", b.Ranged<FcRampExpression>(b.Driver("speed"), 0.0f, 400.0f));
    return root;
}

// The order here is the order of both the written files and the list of names. A new scene needs
// only a builder and a row.
const sSceneRecipe kScenes[] = {
    {"scenes/models.fab", BuildModels},
    {"scenes/skeleton.fab", BuildSkeleton},
    {"scenes/lights.fab", BuildLights},
    {"scenes/sounds.fab", BuildSounds},
};

} // namespace

// Reads the same table as the writer, so the list can't drift from what is written.
std::vector<std::string> ItemSceneFileNames()
{
    return RecipeNames(std::begin(kScenes), std::end(kScenes));
}

bool WriteItemScenes(const std::string& dir, tContentWriter write)
{
    return WriteRecipes(dir, write, std::begin(kScenes), std::end(kScenes));
}
