#include "tools/mkcontent/tracks/CrowdContent.h"

#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/nodes/FcAnimationNode.h"
#include "scene/nodes/FcSceneNode.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/DrawableContent.h"
#include "tools/mkcontent/common/SceneBuilder.h"
#include "track/crowds/qcCrowdEffectsData.h"
#include "track/crowds/qcCrowdItem.h"

#include <cmath>
#include <vector>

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

// The stands' picture: rows of spectators, each two texels wide and three
// high (a head over a shirt), on the dark seats, in shirts of six colours
// drawn by a fixed hash so that neighbours differ. The quads repeat it every
// 16 or so units, so a spectator is about half a unit wide.
std::vector<u32> CrowdPicture(u32 side)
{
    const u32 shirts[6] = {0xFFD03030u, 0xFF3060D0u, 0xFFE0C030u, 0xFF30A050u, 0xFFE8E8E8u, 0xFFD070C0u};
    const u32 skins[3] = {0xFFE8C0A0u, 0xFFB08060u, 0xFF704830u};
    const u32 seat = 0xFF303038u;
    std::vector<u32> argb(side * side, seat);
    for (u32 y = 0; y + 3 < side; y += 4) {
        for (u32 x = 0; x + 1 < side; x += 2) {
            u32 h = (x * 73856093u) ^ (y * 19349663u);
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            if (h % 7 == 0) {
                continue;  // an empty seat
            }
            const u32 shirt = shirts[h % 6];
            const u32 skin = skins[(h >> 8) % 3];
            argb[y * side + x] = skin;
            argb[(y + 1) * side + x] = shirt;
            argb[(y + 1) * side + x + 1] = shirt;
            argb[(y + 2) * side + x] = shirt;
            argb[(y + 2) * side + x + 1] = shirt;
        }
    }
    return argb;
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

void AddCrowdMarkers(SceneBuilder& b, FiSceneNode* root, const qcCommonTrack& track, FcPOD32Array<qcCrowdItem*>& crowds)
{
    const qcTrackSegment* first = track.GetFirstSegment();
    const qcAISegment* section = first != nullptr ? first->GetFirstAISegment() : nullptr;
    if (root == nullptr || section == nullptr || !section->HasGeometry()) {
        return;
    }
    // The road's two wall feet across the middle of the first section, and
    // the walls' top (the segment's box holds its walls).
    FcVector left;
    FcVector right;
    section->EvaluatePoint(0.0f, 1.0f, 0.5f, left);
    section->EvaluatePoint(1.0f, 1.0f, 0.5f, right);
    FcVector side{right.x - left.x, 0.0f, right.z - left.z};
    const float width = std::sqrt(side.x * side.x + side.z * side.z);
    side = width > 1e-4f ? side * (1.0f / width) : FcVector{1.0f, 0.0f, 0.0f};
    const FcVector forward{-side.z, 0.0f, side.x};
    const float top = first->bounding_box.ymax;
    // The heading that turns a stand's +z (the side it is seen from) along
    // the given direction.
    const auto facing = [](const FcVector& d) { return std::atan2(d.x, d.z); };
    const FcVector toRoadFromRight = side * -1.0f;

    // Upright: a wall of spectators 30 wide and 6 high, its foot a unit over
    // the wall's top, 5 units out.
    const FcVector uprightAt{right.x + side.x * 5.0f, top + 4.0f, right.z + side.z * 5.0f};
    FiSceneNode* upright = b.Node(root, uprightAt, facing(toRoadFromRight), {30.0f, 6.0f, 1.0f});
    AddMarker(b, upright, crowds);
    // Sloped: across the road, rising away from it, its +z raised 40 degrees.
    const FcVector slopedAt{left.x - side.x * 8.0f, top + 5.0f, left.z - side.z * 8.0f};
    FiSceneNode* sloped = b.Node(root, slopedAt, facing(side), {24.0f, 10.0f, 1.0f});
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
    // Riding on an animation node (a stand that the scene may move), beyond
    // the upright one.
    const FcVector ridingAt{uprightAt.x + forward.x * 30.0f, top + 3.0f, uprightAt.z + forward.z * 30.0f};
    FcAnimationNode* ride = b.Node<FcAnimationNode>(root, ridingAt);
    FiSceneNode* riding = b.Node(ride, {}, facing(toRoadFromRight), {12.0f, 4.0f, 1.0f});
    AddMarker(b, riding, crowds);
}

bool WriteCrowdResources(const std::string& dir, const char* trackName, FcString& error)
{
    qcCrowdEffectsData* data = qcCrowdEffectsData::Create();
    if (data == nullptr) {
        error = "out of memory for the crowd resources";
        return false;
    }
    fcShaderXbox* shader = MakePictureShader({1.0f, 1.0f, 1.0f}, 64, CrowdPicture(64));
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
