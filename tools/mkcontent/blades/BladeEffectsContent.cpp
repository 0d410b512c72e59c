/*
 * Builds a blade's effect scenes, spark textures and sound scenes in memory and passes each to the
 * caller's writer under the given folder. Two tables describe the particle scenes; local functions
 * make the flare, the spark pictures and the sounds. The flare and sound makers return a single
 * root, or null when a part could not be made, and that result goes straight into the write step.
 * One failed file does not stop the rest, since the results are gathered into one answer.
 */
#include "tools/mkcontent/blades/BladeEffectsContent.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/effects/MotionEffectContent.h"

#include "core/text/CrcOfName.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "scene/items/FiParticleEmitterItem.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/items/sound/FcLoopSoundItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "tools/mkcontent/common/SceneBuilder.h"
#include "tools/mkcontent/common/TextureFiles.h"
#include "tools/mkcontent/effects/ExplosionContent.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kBillboard = "particles/appearance/billboard.fab";
constexpr const char* kCornflake = "particles/appearance/cornflake.fab";
constexpr const char* kStreak = "particles/appearance/streak.fab";
constexpr const char* kContinuous = "particles/emitters/continuous.fab";
constexpr const char* kCone90 = "particles/emitters/cone_90.fab";
constexpr const char* kCone360 = "particles/emitters/cone_360.fab";
constexpr const char* kForceDrag = "particles/emitters/force_drag.fab";

constexpr s32 kBill = FiParticleEmitterItem::kBillboard;

// The left and right rows of the sparks and flakes differ only in name and number, while the two
// damage bursts also mirror their vector in x. An empty {} leaves the vector at its default.
const sEmitterSpec kBladeEffects[] = {
    {"blade_water_splash", 0x6319BC05u, kForceDrag, kBill, kBillboard, {}},
    {"blade_dust", 0x94408AE3u, kContinuous, kBill, kBillboard, {0.0f, -1.0f, -2.0f}},
    {"blade_sparks_left", 0xEAB26BE8u, kCone90, FiParticleEmitterItem::kStreak, kStreak, {}},
    {"blade_sparks_right", 0x59E223B8u, kCone90, FiParticleEmitterItem::kStreak, kStreak, {}},
    {"blade_flakes_left", 0x45698CB7u, kCone360, FiParticleEmitterItem::kCornflake, kCornflake, {}},
    {"blade_flakes_right", 0xA299B43Au, kCone360, FiParticleEmitterItem::kCornflake, kCornflake, {}},
    {"blade_explosion_flame", 0x2AE4B79Au, kCone360, kBill, kBillboard, {}},
    {"blade_explosion_smoke", 0x669C4281u, kContinuous, kBill, kBillboard, {0.0f, 0.5f, 0.0f}},
    {"blade_damage_smoke", 0xDFC6AC62u, kContinuous, kBill, kBillboard, {0.0f, 0.5f, -1.0f}},
    {"blade_damage_burst_left", 0x6585EE8Fu, kCone90, kBill, kBillboard, {-1.0f, 0.0f, 0.0f}},
    {"blade_damage_burst_right", 0xFC8CBF35u, kCone90, kBill, kBillboard, {1.0f, 0.0f, 0.0f}},
};

const sEmitterSpec kWaterSpray[] = {
    {"spray_left", 0x1D936782u, kForceDrag, kBill, kBillboard, {-1.0f, 0.0f, -1.0f}},
    {"spray_right", 0x9F771898u, kForceDrag, kBill, kBillboard, {1.0f, 0.0f, -1.0f}},
    {"spray_mist", 0xA419CD15u, kContinuous, kBill, kBillboard, {0.0f, 0.5f, -2.0f}},
    {"spray_wake", 0xE992A1D0u, kContinuous, kBill, kBillboard, {0.0f, 0.0f, -3.0f}},
};

// Shared by the writing function and the list of file names, so these paths cannot drift apart.
constexpr const char* kFlareFile = "graphics/sfx/debris/blade_explosion_flare_scene.fab";
constexpr const char* kPlayerSoundFile = "audio/player_blade_setup.fab";
constexpr const char* kAISoundFile = "audio/ai_blade_setup.fab";
constexpr const char* kSparksFile = "graphics/sfx/sparks.fab";
constexpr const char* kBlueSparksFile = "graphics/sfx/blue_sparks.fab";
// Side of the square spark textures in texels. SparkPicture fills 32 x 32 = 1024 texels and
// WriteTexture passes the same side on, so both must keep using this constant.
constexpr u32 kSparkSize = 32;

// A flare that swells through the warning and dies after the blast: the
// last key falls after the pre-explosion, so the flare shows over the end
// of the warning.
FiObject* MakeFlareScene()
{
    FcSceneNode* root = FcSceneNode::Create();
    FcSceneNode* node = FcSceneNode::Create();
    FcLensFlareItem* item = FcLensFlareItem::Create();
    // Nothing is linked yet at this point, so each object that was made has to be destroyed by
    // itself.
    if (root == nullptr || node == nullptr || item == nullptr) {
        for (FiObject* o : {static_cast<FiObject*>(root), static_cast<FiObject*>(node), static_cast<FiObject*>(item)}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    FsLensFlare& flare = item->lens_flare;
    const float keys[][2] = {{0.0f, 0.0f}, {0.3f, 1.0f}, {1.0f, 0.6f}, {1.6f, 0.0f}};
    for (const auto& k : keys) {
        flare.intensity.AddKeyframe(k[0], k[1]);
    }
    flare.intensity.changed = false;
    flare.nominal_distance = 1200.0f;
    flare.options = 1;
    flare.streak_intensity = 64;
    flare.argb = 0xFFFFD9A0u;
    FiSceneNode::AddItem(node, item);
    FiSceneNode::AddChild(root, node);
    return root;
}

// A streak of light along v, hot in the middle: white into the colour.
std::vector<u32> SparkPicture(float r, float g, float b)
{
    std::vector<u32> argb;
    argb.reserve(kSparkSize * kSparkSize);
    for (u32 y = 0; y < kSparkSize; ++y) {
        for (u32 x = 0; x < kSparkSize; ++x) {
            // Samples at texel centres, mapped to -1 to 1: x = 0 gives -0.96875 and x = 31 gives
            // 0.96875. The picture is therefore symmetric, and no texel lies exactly on the axis.
            const float u = (static_cast<float>(x) + 0.5f) / kSparkSize * 2.0f - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / kSparkSize * 2.0f - 1.0f;
            // The factor 9 squeezes the shape to a third of its length across u, so it is clear
            // from |u| = 1/3 outward. Only columns 11 to 20 can hold light.
            const float d = std::sqrt(u * u * 9.0f + v * v);
            // Squaring makes the edge fade softly: d = 0.5 gives a = 0.25 and hot = 0.5, which
            // turns a green of 0.55 into 0.775. Full white needs a of at least 0.5, so d below
            // about 0.29.
            const float a = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
            const float hot = std::clamp(a * 2.0f, 0.0f, 1.0f);
            // Rounds to the nearest step. The clamp keeps the value within 0 to 255, so it cannot
            // spill into the neighbouring channel when shifted.
            auto byte = [](float c) { return static_cast<u32>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
            // Packed as ARGB. Clear texels still carry the plain colour under alpha 0, so
            // filtering at the rim does not pull in black.
            argb.push_back(byte(a) << 24 | byte(r + (1.0f - r) * hot) << 16 | byte(g + (1.0f - g) * hot) << 8 |
                           byte(b + (1.0f - b) * hot));
        }
    }
    return argb;
}

// A looping sound of the bank "audio/effects" at a node of the blade,
// playing while its channel is above 0 (always without one); the engine's
// cue variable "rpm" is fed from the blade's channel of that name.
FcLoopSoundItem* LoopSound(SceneBuilder& b, FiSceneNode* node, const char* cue, const char* playChannel, float range)
{
    FcLoopSoundItem* item = b.Item<FcLoopSoundItem>(node);
    if (item != nullptr) {
        item->bank_name = "audio/effects";
        item->sound_name = cue;
        item->play_channel = {0.0f, playChannel != nullptr ? CrcOfName(playChannel) : 0u};
        // The std::string makes this compare the text; two plain char pointers would compare
        // addresses.
        if (std::string(cue) == "engine") {
            item->channel_name_a = "rpm";
            item->channel_a = {0.0f, CrcOfName("rpm")};
        }
        item->range = range;
    }
    return item;
}

// The sounds a blade makes, read from the blade's channels: the engine all
// the time, its pitch with the rpm; a player's own blade also the wind of
// its speed. An AI blade's engine carries less far.
FiObject* MakeSoundSetUp(bool player)
{
    SceneBuilder b;
    FcSceneNode* root = b.Node(nullptr, {});
    FcSceneNode* engine = b.Node(root, {0.0f, 0.5f, -3.0f});
    LoopSound(b, engine, "engine", nullptr, player ? 300.0f : 150.0f);
    if (player) {
        FcSceneNode* nose = b.Node(root, {0.0f, 1.0f, 2.0f});
        LoopSound(b, nose, "wind", "speed", 60.0f);
    }
    // The results of the single steps are not looked at above; the builder's state is asked once
    // here, before the root is handed out.
    if (!b.Ok()) {
        if (root != nullptr) {
            root->Destroy();
        }
        return nullptr;
    }
    return root;
}

// The texels must be kSparkSize rows of kSparkSize, as SparkPicture returns them.
bool WriteTexture(const std::string& dir, const char* name, const std::vector<u32>& argb, tContentWriter write)
{
    return WriteAndDestroy(dir, name, MakeTexture(kSparkSize, kSparkSize, argb), write);
}

} // namespace

bool WriteBladeEffectsContent(const std::string& dir, tContentWriter write)
{
    bool ok = WriteScene(dir, "particles/player_blade_setup.fab",
                         MakeEmitterScene(kBladeEffects, std::size(kBladeEffects)), write);
    // The write stands left of && so that it runs even when ok is already false; with ok first,
    // one failure would skip the files after it.
    ok = WriteScene(dir, "graphics/sfx/water_effects_scene.fab", AddSpraySheet(MakeEmitterScene(kWaterSpray, std::size(kWaterSpray))),
                    write) &&
         ok;
    ok = WriteScene(dir, kFlareFile, MakeFlareScene(), write) && ok;
    ok = WriteTexture(dir, kSparksFile, SparkPicture(1.0f, 0.55f, 0.1f), write) && ok;
    ok = WriteTexture(dir, kBlueSparksFile, SparkPicture(0.2f, 0.5f, 1.0f), write) && ok;
    ok = WriteScene(dir, kPlayerSoundFile, MakeSoundSetUp(true), write) && ok;
    ok = WriteScene(dir, kAISoundFile, MakeSoundSetUp(false), write) && ok;
    return ok;
}

std::vector<std::string> BladeEffectsFileNames()
{
    // Same seven files, in the order they are written. The first two paths are spelled out both
    // here and in WriteBladeEffectsContent, so a change to one needs the same change in the other.
    return {"particles/player_blade_setup.fab", "graphics/sfx/water_effects_scene.fab", kFlareFile, kSparksFile,
            kBlueSparksFile, kPlayerSoundFile, kAISoundFile};
}
