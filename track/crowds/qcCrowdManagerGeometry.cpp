// Crowd manager: the crowds' quads and models built from the markers, the
// flag pool and its precomputed orientations, waving flags and crowds that
// ride on animated nodes.
#include "core/random/FcRandom.h"
#include "graphics/interfaces/FiCustomRenderable.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiModel.h"
#include "scene/nodes/FcAnimationNode.h"
#include "scene/nodes/FcRealTimeAnimationNode.h"
#include "scene/nodes/FiSceneNode.h"
#include "track/crowds/qcCrowdItem.h"
#include "track/crowds/qcCrowdManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

// Builds the quad of each crowd, fits a crowd model to it and prepares the flags. BuildCrowds
// reads the markers' world transforms before it destroys the markers, and SetUpFlags then shares
// the flag pool out by the areas found there. At run time AnimateFlags picks orientations from
// flag_frames, the table that BuildFlagFrames fills once, and FollowAnimatedCrowds carries the
// movement of an animated node over to the crowd's placements.
constexpr float kTextureRepeat = 0.06f;
constexpr float kQuadGrey = 0.6f;

FiCustomRenderable* BuildQuad(FiShader* shader, float sx, float sy)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    FiCustomRenderable* quad = device != nullptr ? device->CreateCustomRenderable() : nullptr;
    if (quad == nullptr) {
        return nullptr;
    }
    static const u16 kIndices[6] = {0, 1, 2, 0, 2, 3};
    // The vertices form a unit square that quad_placement scales to the marker's size, so the
    // texture coordinates must grow with the sides: 50 units give u = 3, one repeat about every
    // 16.7 units.
    const float u = sx * kTextureRepeat;
    const float v = sy * kTextureRepeat;
    const float g = kQuadGrey;
    const float vertices[4 * 9] = {
        -0.5f, 0.5f,  0.0f, g, g, g, 1.0f, 0.0f, 0.0f, //
        -0.5f, -0.5f, 0.0f, g, g, g, 1.0f, 0.0f, v,    //
        0.5f,  -0.5f, 0.0f, g, g, g, 1.0f, u,    v,    //
        0.5f,  0.5f,  0.0f, g, g, g, 1.0f, u,    0.0f, //
    };
    quad->SetCapacity(4, 6);
    quad->SetIndices(kIndices, 6);
    quad->SetPrimitiveCount(2);
    quad->SetVertices(vertices, 4);
    const float hx = 0.5f * sx;
    const float hy = 0.5f * sy;
    FcBoundingBox box;
    box.xmin = -hx;
    box.ymin = -hy;
    box.zmin = -1.0f;
    box.xmax = hx;
    box.ymax = hy;
    box.zmax = 1.0f;
    box.valid = !(hx < 0.0f || hy < 0.0f);
    quad->SetBoundingBox(box);
    quad->SetShader(shader);
    return quad;
}

bool IsAnimationNode(const FiSceneNode* node)
{
    return node->IsA(FcRealTimeAnimationNode::GetStaticClass()) || node->IsA(FcAnimationNode::GetStaticClass());
}

// The image of v under the rotation about unit axis k by angle (cos c, sin s).
FcVector Rotate(const FcVector& v, const FcVector& k, float c, float s)
{
    return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1.0f - c));
}

} // namespace

FcMatrix3x3 CrowdModelBaseRotation(const FcVector& z)
{
    // phi is the arcsine of z.y, so for a marker whose x axis is level, row 1 is straight up
    // expressed in the marker's axes: z.y = 0.8 gives (0, 0.6, 0.8). Row 2 stays at minus the
    // marker's y, so the model's depth follows the slope while its height stands upright. The
    // clamp keeps a z.y rounded past 1 from turning acos into NaN.
    const float phi = std::numbers::pi_v<float> * 0.5f - std::acos(std::clamp(z.y, -1.0f, 1.0f));
    FcMatrix3x3 a;
    a.m00 = 1.0f, a.m01 = 0.0f, a.m02 = 0.0f;
    a.m10 = 0.0f, a.m11 = std::cos(phi), a.m12 = std::sin(phi);
    a.m20 = 0.0f, a.m21 = -1.0f, a.m22 = 0.0f;
    return a;
}

void qcCrowdManager::BuildCrowds()
{
    for (u32 i = 0; i < crowd_count; ++i) {
        sCrowd& crowd = crowd_records.items[i];
        qcCrowdItem* marker = crowd_items.items[i];
        FiSceneNode* node = marker != nullptr ? marker->p_node : nullptr;
        FcTransform w;
        if (node != nullptr) {
            FiSceneNode::ComputeWorldTransform(node, w);
        }
        crowd.quad_placement.transform = w;
        const float sx = w.scaling.x;
        const float sy = w.scaling.y;
        crowd.area = sx * sy;
        crowd.radius = sy > sx ? 0.5f * sy : 0.5f * sx;
        const FcVector z = w.rotation.Row(2);
        const float horizontal = std::sqrt(z.x * z.x + z.z * z.z);
        // A marker lying flat has no side it faces: take +z rather than divide by 0.
        crowd.facing = horizontal > 1e-6f ? FcVector{z.x / horizontal, 0.0f, z.z / horizontal} : FcVector{0, 0, 1};

        crowd.quad = shader != nullptr ? BuildQuad(shader, sx, sy) : nullptr;

        float best = FLT_MAX;
        FiModel* chosen = nullptr;
        float chosenW = 0.0f;
        float chosenD = 0.0f;
        for (FiModel* model : crowd_models) {
            const FcBoundingBox& box = model->GetBoundingBox();
            const float mw = box.xmax - box.xmin;
            const float md = box.zmax - box.zmin;
            if (!(mw > 0.0f) || !(md > 0.0f)) {
                continue; // a flat footprint cannot be stretched over the area
            }
            // The marker's y size is matched with the model's depth, since CrowdModelBaseRotation
            // lays model z along marker y. For a 30 by 20 area, a 28 by 15 model scores 2 * 5 = 10
            // and beats a 24 by 17 one with 6 * 3 = 18. On a tie the earlier model stays.
            const float score = std::fabs(sx - mw) * std::fabs(sy - md);
            if (score < best) {
                best = score;
                chosen = model;
                chosenW = mw;
                chosenD = md;
            }
        }
        if (chosen != nullptr) {
            crowd.crowd_model = chosen;
            crowd.model_base_rotation = CrowdModelBaseRotation(z);
            FcTransform& placement = crowd.model_placement.transform;
            placement.translation = w.translation;
            FcMatrix3x3::Multiply(placement.rotation, crowd.model_base_rotation, w.rotation);
            placement.scaling = {sx / chosenW, 1.0f, sy / chosenD};
        }

        if (marker == nullptr) {
            continue;
        }
        if (node != nullptr) {
            // The marker is unlinked before it is destroyed, so the node keeps no pointer to it.
            // This also lets the p_item test below see whether the node still holds anything else.
            FiSceneNode::RemoveItem(node, marker);
        }
        marker->Destroy();
        if (node == nullptr) {
            continue;
        }
        bool moving = false;
        // The walk starts at the node itself and climbs to the root, since animation on an
        // ancestor moves the crowd too.
        for (const FiSceneNode* n = node; n != nullptr && !moving; n = n->p_parent) {
            moving = IsAnimationNode(n);
        }
        if (moving) {
            // This node must stay alive: ComputeDetailLevel and FollowAnimatedCrowds go on reading
            // its world transform.
            crowd.node = node;
        } else if (node->p_item == nullptr && node->p_first_child == nullptr) {
            if (node->p_parent != nullptr) {
                FiSceneNode::RemoveChild(node->p_parent, node);
            }
            node->Destroy();
        }
    }
}

void qcCrowdManager::SetUpFlags()
{
    // When there are no more crowds than the reference, the rate below reduces to slots over total
    // area: 60 slots over 3000 units give 0.02, enough for all crowds to be near at once. With
    // more crowds the rate rises, and the pool can run out.
    float total = 0.0f;
    for (u32 i = 0; i < crowd_count; ++i) {
        total += crowd_records.items[i].area;
    }
    // Without any area there is nothing to share the flags over.
    flags_per_area = total > 0.0f && reference_crowd_count != 0
                         ? static_cast<float>(flag_slot_count) *
                               static_cast<float>(std::max(crowd_count, reference_crowd_count)) /
                               (static_cast<float>(reference_crowd_count) * total)
                         : 0.0f;
    if (flag_slot_count > flag_slots.capacity && !flag_slots.SetCapacity(flag_slot_count)) {
        flag_slot_count = free_flags = 0;
    }
    for (u32 i = flag_slots.count; i < flag_slot_count; ++i) {
        flag_slots.items[i] = sFlag{};
    }
    flag_slots.count = flag_slot_count;
    if (flag_models.count != 0) {
        for (sFlag& slot : flag_slots) {
            slot.model = flag_models.items[FcRandom::Global()->Int(0u, 0xFFFFFFFFu) % flag_models.count];
        }
    }
}

void qcCrowdManager::BuildFlagFrames()
{
    constexpr float kPi = std::numbers::pi_v<float>;
    const FcVector up{0.0f, 1.0f, 0.0f};
    for (u32 i = 0; i < kFlagFrameCount; ++i) {
        const float a = static_cast<float>(i) * 0.01f * 2.0f * kPi;
        // The 0.001 keeps u from coinciding with up where the sines vanish: at i = 0, u is
        // (-0.001, 1, 0), and the cross product still has a length of about 0.001 to make an axis
        // from.
        FcVector u{-1.5f * std::sin(a) - 0.001f, 1.0f, 0.5f * std::sin(2.0f * a)};
        u.Normalise();
        FcMatrix3x3 t;
        FcVector axis = up.Cross(u);
        // |up x u| is the sine, up . u the cosine of the angle between them.
        const float s = axis.Length();
        if (s > 0.0f) {
            axis *= 1.0f / s;
            const float c = std::clamp(up.Dot(u), -1.0f, 1.0f);
            const FcVector r0 = Rotate({1, 0, 0}, axis, c, s);
            const FcVector r1 = Rotate({0, 1, 0}, axis, c, s);
            const FcVector r2 = Rotate({0, 0, 1}, axis, c, s);
            t = {r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z};
        }
        // phi falls from pi at i = 0 to 0 at i = 50 and climbs back to 0.98 pi at i = 99, so the
        // end of the table joins its start.
        const float phi = std::fabs(a - kPi);
        const float cp = std::cos(phi);
        const float sp = std::sin(phi);
        const FcMatrix3x3 ry{cp, 0.0f, -sp, 0.0f, 1.0f, 0.0f, sp, 0.0f, cp};
        FcMatrix3x3::Multiply(flag_frames[i], ry, t);
    }
}

u32 qcCrowdManager::FlagFrameIndex(float phase, float rate)
{
    // The table repeats every 2 units of phase * rate: at rate 1, a phase of 0.5 gives 0.25 * 100
    // = entry 25, and so does 2.5.
    const float k = std::floor(std::fmod(phase * rate, 2.0f) * 0.5f * static_cast<float>(kFlagFrameCount));
    // A negative phase or rounding at the top must not leave the table.
    return k < 0.0f ? 0u : std::min(static_cast<u32>(k), kFlagFrameCount - 1);
}

void qcCrowdManager::AnimateFlags(float dt)
{
    for (sFlag& slot : flag_slots) {
        if (slot.crowd < 0) {
            continue;
        }
        slot.phase += dt;
        slot.placement.transform.rotation = flag_frames[FlagFrameIndex(slot.phase, slot.rate)];
    }
}

void qcCrowdManager::FollowAnimatedCrowds()
{
    for (u32 i = 0; i < crowd_count; ++i) {
        sCrowd& crowd = crowd_records.items[i];
        if (crowd.node == nullptr || frame_levels.items[i] == 0) {
            continue;
        }
        const FcTransform& wn = crowd.node->GetWorldTransform();
        // Only translation and rotation are replaced in the model's placement, because its scaling
        // is the stretch worked out in BuildCrowds, not the node's own.
        crowd.model_placement.transform.translation = wn.translation;
        FcMatrix3x3::Multiply(crowd.model_placement.transform.rotation, crowd.model_base_rotation, wn.rotation);
        crowd.quad_placement.transform = wn;
    }
}
