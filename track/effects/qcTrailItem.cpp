/*
 * Draws a smoke trail as a tube of nine-column rings through points that a moving node leaves
 * behind. Update ages the points in a ring buffer and calls Emit once the node has moved far
 * enough; Submit walks the buffer from the oldest point and rebuilds the vertices for the current
 * camera. The index list is the same for every trail, so only the vertices and the primitive count
 * change from frame to frame. The shader is shared through s_shader, and m_running tells Submit
 * whether the last Update left a trail to draw.
 */
#include "track/effects/qcTrailItem.h"

#include "core/objectfile/CheckedObjectLoad.h"
#include "core/maths/FcBoundingBox.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "core/text/CrcOfName.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiCustomRenderable.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/interfaces/FiShader.h"
#include "scene/channels/FcDiscardedChannelField.h"
#include "scene/nodes/FiSceneNode.h"
#include "track/effects/qcPreloadedEffectShaders.h"

#include <cmath>

FC_DEFINE_CLASS(qcTrailItem, FiSceneItem, GetGameModule)
{
    FC_FIELD(colour);
    FC_FIELD(lifetime);
    FC_FIELD(min_radius);
    FC_FIELD(max_radius);
    FC_FIELD(ripple_amount);
    FC_FIELD(max_alpha);
    FC_FIELD(radius_channel);
    FC_FIELD_AS(damage_channel, FcDiscardedChannelField);
}

FiShader* qcTrailItem::s_shader = nullptr;

namespace {

const FcTransform s_identity{};

// sin and cos of k quarter-half turns, k = 0..8, the angle summed in single
// precision; column 8 closes the ring over column 0.
struct sRingTables {
    float sine[9];
    float cosine[9];
    sRingTables()
    {
        float angle = 0.0f;
        for (int k = 0; k < 9; ++k) {
            sine[k] = std::sin(angle);
            cosine[k] = std::cos(angle);
            angle += 0.785398f;
        }
    }
};
const sRingTables s_ring;

struct sIndexList {
    u16 indices[qcTrailItem::kMaxIndices];
    sIndexList()
    {
        u32 n = 0;
        // Each segment takes 8 x 6 + 6 = 54 indices, or 18 triangles, the figure Submit multiplies
        // by. The last segment names a ring past the buffer, but Submit draws at most kPoints - 2
        // segments and never reaches it.
        for (u32 s = 0; s < qcTrailItem::kPoints; ++s) {
            const u32 a = 9 * s;
            for (u32 k = 0; k < 8; ++k) {
                const u16 quad[6] = {u16(a + k),     u16(a + k + 9),  u16(a + k + 1),
                                     u16(a + k + 9), u16(a + k + 10), u16(a + k + 1)};
                for (u16 i : quad) {
                    indices[n++] = i;
                }
            }
            // Column 8 repeats column 0, so the closing pair has no area.
            // Both stay inside the segment's two rings: reaching for the
            // ring after them would name a vertex past the last one handed
            // over for the newest segment drawn.
            const u16 close[6] = {u16(a + 8), u16(a + 17), u16(a + 9), u16(a + 17), u16(a + 9), u16(a + 8)};
            for (u16 i : close) {
                indices[n++] = i;
            }
        }
    }
};

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

float Fraction(FcRandomGenerator& g)
{
    return static_cast<float>(g.NextU32()) / static_cast<float>(g.Max());
}


} // namespace

const u16* qcTrailItem::GetIndexList()
{
    static const sIndexList s_list;
    return s_list.indices;
}

qcTrailItem::qcTrailItem()
{
    damage_channel.crc = CrcOfName("damage");
    MakeRenderable();
}

qcTrailItem::qcTrailItem(const qcTrailItem& other)
    : FiSceneItem(other), colour(other.colour), lifetime(other.lifetime), min_radius(other.min_radius),
      max_radius(other.max_radius), ripple_amount(other.ripple_amount), max_alpha(other.max_alpha),
      radius_channel(other.radius_channel), damage_channel(other.damage_channel)
{
    // Only the settings are copied, not the trail's points; each item needs a renderable of its
    // own because Submit writes its own vertices into it.
    MakeRenderable();
}

qcTrailItem::~qcTrailItem()
{
    if (m_renderable != nullptr) {
        m_renderable->Destroy();
        m_renderable = nullptr;
    }
}

void qcTrailItem::MakeRenderable()
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    m_renderable = device != nullptr ? device->CreateCustomRenderable() : nullptr;
    if (m_renderable == nullptr) {
        return;
    }
    m_renderable->SetCapacity(kMaxVertices, kMaxIndices);
    m_renderable->SetIndices(GetIndexList(), kMaxIndices);
    if (s_shader != nullptr) {
        m_renderable->SetShader(s_shader);
    }
}

const FcTransform* qcTrailItem::GetTransform() const
{
    // The vertices are already in world space, so the node's transform must not be applied again.
    return &s_identity;
}

void qcTrailItem::SetHidden(bool hide)
{
    m_hidden = hide;
    if (hide) {
        // Forgets the whole trail, so that showing the item again does not join new points to old
        // ones.
        write_position = 0;
        count = 0;
        last_emission = FcVector{};
    }
}

FiShader* qcTrailItem::AcquireShader()
{
    FiShader* preloaded = nullptr;
    // Take may answer true with a null shader when the preloaded file had none; the shader file is
    // then read just as if nothing had been preloaded.
    if (qcPreloadedEffectShaders::Take(qcPreloadedEffectShaders::kSmokeTrail, preloaded)) {
        s_shader = preloaded;
    }
    if (s_shader == nullptr) {
        s_shader = CastObject<FiShader>(LoadOwnedBinaryObjectFile(kShaderFile, FiShader::GetStaticClass()));
    }
    return s_shader;
}

void qcTrailItem::Update(FsSceneUpdateContext* context, float dt)
{
    // Repeated on each update because the renderable may have been made before the shader was
    // acquired.
    if (s_shader != nullptr && m_renderable != nullptr) {
        m_renderable->SetShader(s_shader);
    }
    if (context != nullptr) {
        damage_channel.Resolve(*context);
    }
    // A zero, negative or NaN step stops the trail, and the next positive step starts it again
    // from no points.
    if (!(dt > 0.0f)) {
        m_running = false;
        return;
    }
    if (!m_running) {
        count = 0;
        write_position = 0;
    }
    m_running = true;
    if (m_hidden) {
        m_running = false;
        return;
    }

    // Short trails fade faster: 16 points lose 1.332 of intensity a second, 64 points 0.333, so a
    // full point lasts about three seconds at 64.
    const float s = count > 0 ? dt * 0.333f * 64.0f / static_cast<float>(count) : dt * 0.333f;
    FcRandom* random = FcRandom::Global();
    // Slots not yet in use are aged too, which does no harm because Emit writes every value of a
    // slot before it counts.
    for (sPoint& p : points) {
        p.intensity -= s;
        p.intensity = p.intensity < 0.0f ? 0.0f : p.intensity;
        p.v += p.intensity * dt * 1.2f;
        p.size += dt * 2.2f;
        const float r1 = random->Float(-1.0f, 1.0f);
        const float r2 = random->Float(-1.0f, 1.0f);
        const float r3 = random->Float(-1.0f, 1.0f);
        p.position.x += dt * 2.0f * r3;
        p.position.y += dt * 2.0f * r2;
        p.position.z += dt * 2.0f * r1;
    }

    if (p_node == nullptr) {
        return;
    }
    const FcVector P = p_node->GetWorldTransform().translation;
    // A squared distance, so a point is laid after more than 10 units, and at most one per update.
    if ((P - last_emission).LengthSquared() > 100.0f) {
        Emit(context, P);
    }
}

void qcTrailItem::Emit(FsSceneUpdateContext* context, const FcVector& P)
{
    if (context != nullptr) {
        radius_channel.Resolve(*context);
    }
    // The moving node: this one or the nearest ancestor with a velocity.
    float forward = 0.0f;
    // Used as it stands when no node up the tree has a velocity; forward then stays 0 and the
    // point gets no intensity.
    const FcMatrix3x3* rotation = &p_node->GetWorldTransform().rotation;
    for (const FiSceneNode* n = p_node; n != nullptr; n = n->p_parent) {
        const FcVector& v = *n->GetVelocity();
        if (std::fabs(v.x) >= 1e-6f || std::fabs(v.y) >= 1e-6f || std::fabs(v.z) >= 1e-6f) {
            forward = v.Dot(n->transform.rotation.Row(2));
            rotation = &n->GetWorldTransform().rotation;
            break;
        }
    }
    const float dist = (P - last_emission).Length();
    last_emission = P;

    FcRandomGenerator& g = FcRandomGenerator::Shared();
    sPoint& p = points[write_position];
    const float u1 = Fraction(g);
    const float u2 = Fraction(g);
    const float u3 = Fraction(g);
    p.position = P + FcVector{(2.0f * u3 - 1.0f) * 0.25f, (2.0f * u2 - 1.0f) * 0.25f, (2.0f * u1 - 1.0f) * 0.25f};
    const float k = Clamp(damage_channel.value - 0.5f, 0.0f, 0.5f);
    const float u4 = Fraction(g);
    // Up to half damage the size lies between 0.2 and 1.0; at full damage k is 0.5 and it lies
    // between 0 and 1.2.
    p.size = 0.6f + (2.0f * u4 - 1.0f) * (0.4f + 0.4f * k);
    const FcMatrix3x3& r = *rotation;
    const float rows[9] = {r.m00, r.m01, r.m02, r.m10, r.m11, r.m12, r.m20, r.m21, r.m22};
    for (int i = 0; i < 9; ++i) {
        p.orientation[i] = rows[i];
    }
    // Invisible up to a forward speed of 100, half strength at 200, full from 300.
    p.intensity = Clamp((forward - 100.0f) * 0.005f, 0.0f, 1.0f);
    p.v = dist * 0.05f;
    if (count < kPoints) {
        ++count;
    }
    // Once the buffer is full, the next write replaces the oldest point.
    write_position = (write_position + 1) % kPoints;
}

void qcTrailItem::Submit(FiRenderList* list)
{
    if (!m_running || m_hidden || m_renderable == nullptr || count < 2 || list == nullptr || p_node == nullptr) {
        return;
    }
    const FcVector P = p_node->GetWorldTransform().translation;
    const u32 oldest = OldestSlot();
    const FsCameraFrame& camera = list->GetCamera();
    // Only the two ends of the trail are tested, each as a sphere of radius 1.
    if (!FsCameraFrame::IsSphereVisible(camera, P, 1.0f) &&
        !FsCameraFrame::IsSphereVisible(camera, points[oldest].position, 1.0f)) {
        return;
    }

    float vertices[kMaxVertices * kFloatsPerVertex];
    float* out = vertices;
    FcBoundingBox box;
    const float step = 1.0f / static_cast<float>(count);
    const float damageShade = 1.0f - damage_channel.value;
    float age = 0.0f; // i x step, summed
    u32 slot = oldest;
    // The newest point gets no ring: 5 points give 4 rings, 36 vertices and 3 segments of 18
    // triangles. Two points give one ring and no triangles.
    for (u32 i = 0; i + 1 < count; ++i) {
        const sPoint& p = points[slot];
        const FcVector R0{p.orientation[0], p.orientation[1], p.orientation[2]};
        const FcVector R1{p.orientation[3], p.orientation[4], p.orientation[5]};
        const FcVector R2{p.orientation[6], p.orientation[7], p.orientation[8]};
        box.Include(p.position.x, p.position.y, p.position.z);
        const FcVector d = p.position - camera.position;
        const float D = d.ApproxLength();
        FcVector e{0.0f, 1.0f, 0.0f};
        if (D >= 1e-6f) {
            const FcVector w = d * (1.0f / D);
            // e lies across the line of sight and marks the tube's outline, where alpha is lowest.
            // Looking nearly along R2 would make its cross product vanish, so R0 takes over there.
            e = w.Dot(R2) > 0.8f ? R0.Cross(w) : R2.Cross(w);
            const float el = e.ApproxLength();
            if (el > 0.0f) {
                e = e * (1.0f / el);
            }
        }
        float taper = 1.0f;
        if (count >= 7 && i + 7 > count) {
            // Fades the newest end: with 10 points, rings 4 to 8 get 0.8, 0.6, 0.4, 0.2 and 0. Age
            // does the same at the oldest end, where it starts at 0.
            taper = static_cast<float>(static_cast<s32>(count) - static_cast<s32>(i) - 2) * 0.2f;
        }
        // Thins the smoke near the camera, to half at 15 units, so that flying through it does not
        // fill the view.
        const float nearFade = Clamp(D / 30.0f, 0.0f, 1.0f);
        const float fade = p.intensity * nearFade * taper * age;
        float u = 0.0f;
        for (u32 k = 0; k < kColumns; ++k) {
            // The section is an ellipse, twice as wide along R0 as along R1.
            const FcVector dir = R0 * (2.0f * s_ring.cosine[k]) + R1 * s_ring.sine[k];
            const FcVector at = p.position + dir * p.size;
            // Upward sides are lighter than downward ones, and a damage of 1 turns the smoke
            // black.
            const float shade = (0.75f + 0.25f * dir.y) * damageShade;
            *out++ = at.x;
            *out++ = at.y;
            *out++ = at.z;
            *out++ = shade * 0.48f;
            *out++ = shade * 0.51f;
            *out++ = shade * 0.6f;
            *out++ = (1.0f - std::fabs(dir.Dot(e))) * fade;
            *out++ = u;
            *out++ = p.v;
            u += 1.0f / 9.0f;
        }
        age += step;
        slot = slot == kPoints - 1 ? 0 : slot + 1;
    }
    box.Include(P.x, P.y, P.z);
    m_renderable->SetVertices(vertices, (count - 1) * kColumns);
    m_renderable->SetPrimitiveCount((count - 2) * 18);
    m_renderable->SetBoundingBox(box);
    list->SubmitModel(m_renderable, this);
}
