/*
 * Makes the race's generated effect files and gathers finished scenes into one archive. The shadow
 * texture, the engine shader and the engine scene list are built in memory and written first. The
 * archive is then filled by reading scene files back from the same content folder, so those must
 * have been written before WriteRaceLookContent runs. AddBladeEngine stands apart from the
 * writing: it hangs the trail and cone items on an avatar while its scene is being built.
 */
#include "tools/mkcontent/effects/RaceLookContent.h"

#include "core/files/FcHostFolderMount.h"
#include "core/text/CrcOfName.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "scene/items/models/FcModelItem.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "tools/mkcontent/blades/EngineFlameContent.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/DrawableContent.h"
#include "tools/mkcontent/common/Pixels.h"
#include "tools/mkcontent/common/SceneBuilder.h"
#include "tools/mkcontent/common/TextureFiles.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"
#include "track/effects/qcVisorEffects.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/SettingsFiles.h"
#include "track/engine/qcEngineConeItem.h"
#include "track/engine/qcEngineConeModelItem.h"
#include "track/engine/qcEngineTrailItem.h"
#include "track/engine/qcScenes.h"
#include "track/qcEffectsArchive.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr u32 kBlades = 8;
// The most split-screen views, each with its visor drops.
constexpr u32 kViews = 4;

// Dark in the middle, fading out to the edge; the projector tints it.
std::vector<u32> ShadowTexels(u32 side)
{
    std::vector<u32> texels(side * side);
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
            const float r = std::sqrt(u * u + v * v);
            // Alpha falls with the square of the distance: 0.85 in the middle, about 0.64 at half
            // the radius and 0 from the rim outwards, so the corners stay clear.
            const float a = r >= 1.0f ? 0.0f : 0.85f * (1.0f - r * r);
            texels[y * side + x] = ArgbNearest(a, 0.0f, 0.0f, 0.0f);
        }
    }
    return texels;
}

// Left half: the flame ribbons, two rows of a flame tapering to the right
// (hot at the left). Right half: the tube's streaks, repeating down v.
std::vector<u32> EngineTexels(u32 side)
{
    std::vector<u32> texels(side * side);
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(side);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(side);
            float a = 0.0f;
            if (u < 0.5f) {
                // Distance from the middle of a ribbon row, each row being half the texture high:
                // 0 at v 0.25 and 0.75, 1 at the rows' edges. The alpha therefore reaches zero
                // where the two rows meet.
                const float across = std::fabs(std::fmod(v, 0.5f) * 4.0f - 1.0f);
                const float along = 1.0f - u * 2.0f;
                a = (1.0f - across * across) * along;
            } else {
                // Three whole periods over v make the streaks join up when the texture repeats;
                // the u term slants them. The alpha stays between 0.55 and 1.
                const float streak = 0.5f + 0.5f * std::sin(v * 6.2831853f * 3.0f + u * 20.0f);
                a = 0.55f + 0.45f * streak;
            }
            texels[y * side + x] = ArgbNearest(a, 1.0f, 1.0f, 1.0f);
        }
    }
    return texels;
}

fcShaderXbox* MakeEngineShader()
{
    return MakeAdditiveTexturedShader(64, EngineTexels(64));
}

// Takes over the scene in every case: it ends up in the array or is destroyed when the array
// cannot grow, so callers have nothing to release. Null is refused and adds no entry. An empty
// array grows to 4 places, then 12, then 28.
bool Append(FcPOD32Array<FiSceneNode*>& array, FiSceneNode* scene)
{
    if (scene == nullptr) {
        return false;
    }
    if (array.count == array.capacity && !array.SetCapacity(array.capacity * 2 + 4)) {
        scene->Destroy();
        return false;
    }
    array.items[array.count++] = scene;
    return true;
}

// The archive from the scene files written before, read back through the
// engine's scene loader from the content folder.
qcEffectsArchive* MakeEffectsArchive(const std::string& dir, std::string& why)
{
    FcHostFolderMount mount;
    FcString error;
    // The reads below use names relative to the content folder, so the mount has to come first.
    if (!mount.Mount(dir, error)) {
        why = error.GetChars();
        return nullptr;
    }
    qcEffectsArchive* archive = qcEffectsArchive::Create();
    if (archive == nullptr) {
        why = "out of memory";
        return nullptr;
    }
    bool ok = true;
    // Read as their takers read them, by the object loader.
    auto read = [&](const std::string& name) -> FiSceneNode* {
        FsObjectLoadReport report;
        FiSceneNode* scene =
            CastObject<FiSceneNode>(LoadBinaryObjectFile(name.c_str(), FiSceneNode::GetStaticClass(), report));
        // The reason is kept only while nothing has failed yet, so a later failure does not
        // overwrite the first one. This relies on callers clearing ok after the read, not before.
        if (scene == nullptr && ok) {
            why = name + ": " + (report.message.IsEmpty() ? "no scene" : report.message.GetChars());
        }
        return scene;
    };
    auto load = [&](FcPOD32Array<FiSceneNode*>& array, const std::string& name) {
        // Append stands left of the && so that loading goes on after a failure; swapping the two
        // would skip the remaining reads.
        ok = Append(array, read(name)) && ok;
    };
    // Each file is read anew for every blade instead of sharing one object, because the archive
    // destroys each of its entries and a shared scene would be destroyed more than once.
    for (u32 i = 0; i < kBlades; ++i) {
        load(archive->blade_effect_scenes, "particles/player_blade_setup.fab");
        load(archive->water_scenes, "graphics/sfx/water_effects_scene.fab");
        load(archive->mini_blade_explosion_scenes, "particles/mini_explosion_scene.fab");
        load(archive->force_fields, "graphics/sfx/force_field.fab");
    }
    // One set of drops per view.
    for (u32 i = 0; i < kViews; ++i) {
        FiObject* settings = LoadSettingsObject(qcVisorEffects::kSettingsFile, FsEmitterSettings::GetStaticClass());
        auto& array = archive->visor_water_settings;
        // The same growth rule as in Append, written out because these entries are settings and
        // not scenes. Settings that find no place are destroyed here, as the archive does not hold
        // them yet.
        if (settings == nullptr ||
            (array.count == array.capacity && !array.SetCapacity(array.capacity * 2 + 4))) {
            why = ok ? std::string(qcVisorEffects::kSettingsFile) + ": no settings" : why;
            ok = false;
            if (settings != nullptr) {
                settings->Destroy();
            }
            continue;
        }
        array.items[array.count++] = static_cast<FsEmitterSettings*>(settings);
    }
    for (u32 i = 0; i < qcExplosionCloud::kPoolSize; ++i) {
        load(archive->explosion_scenes, "graphics/sfx/debris/explosion_cloud.fab");
    }
    // In the pool's order: piece i is of kind i mod 4.
    for (u32 i = 0; i < qcDebrisProxy::kPoolSize; ++i) {
        // Pieces 0 to 3 take debris_scene_1 to debris_scene_4, and piece 4 starts again at
        // debris_scene_1.
        load(archive->debris_proxy_scenes,
             "graphics/sfx/debris/debris_scene_" + std::to_string(i % qcDebrisProxy::kKinds + 1) + ".fab");
    }
    archive->p_blade_explosion_flare = read("graphics/sfx/debris/blade_explosion_flare_scene.fab");
    // The read itself leaves ok alone, so a missing flare has to be counted here.
    ok = archive->p_blade_explosion_flare != nullptr && ok;
    // A partly filled archive is never returned; destroying it takes the entries loaded so far
    // with it.
    if (!ok) {
        archive->Destroy();
        return nullptr;
    }
    return archive;
}

} // namespace

// The nozzle's offset is given in the engine's turned frame, where z points backwards: -0.55 there
// is +0.55 for the avatar, and -2.6 + 0.55 gives the tail's -2.05. Changing the half turn or the
// engine's place moves the cones as well.
void AddBladeEngine(SceneBuilder& b, FiSceneNode* avatar)
{
    // Behind the hull, turned half round: the items build along +z.
    FcSceneNode* engine = b.Node(avatar, {0.0f, 0.35f, -2.6f}, 3.14159265f);
    qcEngineTrailItem* trail = b.Item<qcEngineTrailItem>(engine);
    if (trail != nullptr) {
        trail->group_tag = "engine_trail";
        trail->settings_file = "particles/emitters/continuous.fab";
        trail->appearance_type = FiParticleEmitterItem::kTrail;
        trail->appearance_file = "particles/appearance/trail.fab";
    }
    // The cones on a nozzle at the hull's tail (z -2.05, half its height),
    // scaled to its engines; the trail keeps the engine's place and scale.
    FcSceneNode* nozzle = b.Node(engine, {0.0f, -0.1f, -0.55f}, 0.0f, EngineNozzleScaling());
    qcEngineConeModelItem* model = b.Item<qcEngineConeModelItem>(nozzle);
    if (model != nullptr) {
        // These are positions in the shared scene list, so they must follow the order in which
        // MakeEngineFlameScenes fills it.
        model->engine_inner_index = 0;
        model->engine_outer_index = 1;
        model->afterburner_index = 2;
        model->thrust_channel.crc = CrcOfName("thrust");
        model->afterburner_channel.crc = CrcOfName("afterburner");
    }
    b.Item<qcEngineConeItem>(nozzle);
}

// Each step runs even if an earlier one failed, so one run reports as many problems as it can; the
// result is true only if all succeeded.
bool WriteRaceLookContent(const std::string& dir, tContentWriter write)
{
    bool ok = WriteAndDestroy(dir, "graphics/sfx/shadow.fab", MakeTexture(64, 64, ShadowTexels(64)), write);
    ok = WriteAndDestroy(dir, "graphics/sfx/engine_tube.fab", MakeEngineShader(), write) && ok;
    qcScenes* scenes = MakeEngineFlameScenes();
    if (scenes == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", qcEngineConeModelItem::kSharedScenesFile);
        ok = false;
    } else {
        ok = write(dir, qcEngineConeModelItem::kSharedScenesFile, scenes) && ok;
        // The list's scenes are destroyed one by one before the list, unlike the archive's
        // entries, which go with the archive. The count and items must be read while the list
        // still exists.
        for (u32 i = 0; i < scenes->scenes.count; ++i) {
            scenes->scenes.items[i]->Destroy();
        }
        scenes->Destroy();
    }
    std::string why;
    qcEffectsArchive* archive = MakeEffectsArchive(dir, why);
    if (archive == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: %s\n", qcEffectsArchive::kFileName, why.c_str());
        return false;
    }
    // Never current: destroying it destroys every entry.
    return WriteAndDestroy(dir, qcEffectsArchive::kFileName, archive, write) && ok;
}
