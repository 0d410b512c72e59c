#include "tools/mkcontent/tracks/CrowdContent.h"

#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/nodes/FcAnimationNode.h"
#include "scene/nodes/FcSceneNode.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/DrawableContent.h"
#include "tools/mkcontent/common/SceneBuilder.h"
#include "track/crowds/qcCrowdEffectsData.h"
#include "track/crowds/qcCrowdItem.h"

namespace {

void AddMarker(SceneBuilder& b, FiSceneNode* node, FcPOD32Array<qcCrowdItem*>& crowds)
{
    qcCrowdItem* marker = b.Item<qcCrowdItem>(node);
    if (marker != nullptr && crowds.Add(marker) == nullptr) {
        b.Fail();
    }
}

// Spectators as rows of small blocks on a footprint width x depth (x, z),
// in three shirt colours.
fcModelXbox* MakeCrowdModel(float width, float depth)
{
    const FcColour shirts[3] = {{0.8f, 0.2f, 0.2f}, {0.2f, 0.4f, 0.8f}, {0.9f, 0.8f, 0.2f}};
    std::vector<sColouredBox> boxes;
    const u32 rows = 3;
    const u32 columns = 5;
    for (u32 r = 0; r < rows; ++r) {
        for (u32 c = 0; c < columns; ++c) {
            const float x = -width * 0.5f + width * (static_cast<float>(c) + 0.5f) / columns;
            const float z = -depth * 0.5f + depth * (static_cast<float>(r) + 0.5f) / rows;
            const float hw = width * 0.3f / columns;
            const float hd = depth * 0.3f / rows;
            boxes.push_back({{x - hw, 0.0f, z - hd}, {x + hw, 1.7f, z + hd}, shirts[(r + c) % 3]});
        }
    }
    // The footprint's corners, so that the model's box is the whole area.
    boxes.push_back({{-width * 0.5f, 0.0f, -depth * 0.5f}, {-width * 0.5f + 0.1f, 0.1f, -depth * 0.5f + 0.1f},
                     {0.3f, 0.3f, 0.3f}});
    boxes.push_back({{width * 0.5f - 0.1f, 0.0f, depth * 0.5f - 0.1f}, {width * 0.5f, 0.1f, depth * 0.5f},
                     {0.3f, 0.3f, 0.3f}});
    return MakeBoxesModel(boxes);
}

// A pole with a cloth at its top, in the cloth's colour.
fcModelXbox* MakeFlagModel(const FcColour& cloth)
{
    return MakeBoxesModel({{{-0.03f, 0.0f, -0.03f}, {0.03f, 2.0f, 0.03f}, {0.8f, 0.8f, 0.8f}},
                           {{0.03f, 1.3f, -0.02f}, {1.1f, 2.0f, 0.02f}, cloth}});
}

FiSceneNode* MakeFlareScene()
{
    SceneBuilder b;
    FcSceneNode* root = b.Node(nullptr, {});
    FcSceneNode* child = b.Node(root, {});
    FcLensFlareItem* flash = b.Item<FcLensFlareItem>(child);
    if (flash != nullptr) {
        // A short bright burst at the start of every cycle.
        const float keys[3][2] = {{0.0f, 0.0f}, {0.05f, 1.0f}, {0.2f, 0.0f}};
        for (const auto& k : keys) {
            FcEnvelope::sKeyframe key;
            key.time = k[0];
            key.value = k[1];
            if (flash->lens_flare.intensity.keyframes.Add(key) == nullptr) {
                b.Fail();
            }
        }
        flash->lens_flare.nominal_distance = 40.0f;
        flash->lens_flare.argb = 0xFFFFFFF0u;
    }
    if (!b.Ok()) {
        if (root != nullptr) {
            root->Destroy();
        }
        return nullptr;
    }
    return root;
}

} // namespace

void AddCrowdMarkers(SceneBuilder& b, FiSceneNode* root, const FcVector& centre, FcPOD32Array<qcCrowdItem*>& crowds)
{
    if (root == nullptr) {
        return;
    }
    // Upright: a wall of spectators 30 wide and 6 high, seen from +z.
    FiSceneNode* upright = b.Node(root, centre + FcVector{0.0f, 3.0f, -40.0f}, 0.0f, {30.0f, 6.0f, 1.0f});
    AddMarker(b, upright, crowds);
    // Sloped: a stand rising away from the track, its +z raised 40 degrees.
    FiSceneNode* sloped = b.Node(root, centre + FcVector{45.0f, 4.0f, 0.0f}, -1.5707964f, {24.0f, 10.0f, 1.0f});
    if (sloped != nullptr) {
        FcMatrix3x3 tilt;
        tilt.SetRotationX(-0.6981317f);
        sloped->transform.rotation = [&] {
            FcMatrix3x3 out;
            FcMatrix3x3::Multiply(out, tilt, sloped->transform.rotation);
            return out;
        }();
    }
    AddMarker(b, sloped, crowds);
    // Riding on an animation node (a stand that the scene may move).
    FcAnimationNode* ride = b.Node<FcAnimationNode>(root, centre + FcVector{-45.0f, 2.0f, 0.0f});
    FiSceneNode* riding = b.Node(ride, {}, 1.5707964f, {12.0f, 4.0f, 1.0f});
    AddMarker(b, riding, crowds);
}

bool WriteCrowdResources(const std::string& dir, const char* trackName, FcString& error)
{
    qcCrowdEffectsData* data = qcCrowdEffectsData::Create();
    if (data == nullptr) {
        error = "out of memory for the crowd resources";
        return false;
    }
    fcShaderXbox* shader = MakeCheckerShader({1.0f, 1.0f, 1.0f}, 32, 8, 0xFFC03030u, 0xFF3050B0u);
    data->p_shader = shader;
    if (shader != nullptr) {
        auto* pixels = static_cast<fcPixelShader*>(shader->p_pixel_shader);
        data->p_texture = pixels != nullptr ? CastObject<FiTextureImage>(pixels->texture_0.image.Get()) : nullptr;
    }
    data->crowd_models.Add(MakeCrowdModel(10.0f, 4.0f));
    data->crowd_models.Add(MakeCrowdModel(24.0f, 8.0f));
    data->flag_models.Add(MakeFlagModel({0.9f, 0.1f, 0.1f}));
    data->flag_models.Add(MakeFlagModel({0.1f, 0.6f, 0.2f}));
    data->p_flare_scene = MakeFlareScene();
    bool ok = data->p_shader != nullptr && data->p_texture != nullptr && data->p_flare_scene != nullptr &&
              data->crowd_models.count == 2 && data->flag_models.count == 2;
    for (FiModel* m : data->crowd_models) {
        ok = ok && m != nullptr;
    }
    for (FiModel* m : data->flag_models) {
        ok = ok && m != nullptr;
    }
    const std::string name = std::string("graphics/sfx/tracks/") + trackName + "/crowd_resources.fab";
    ok = ok && WriteObjectFile(dir, name, data);
    data->Destroy();
    if (!ok) {
        error = FcString(name.c_str()) + ": cannot be made or written";
    }
    return ok;
}
