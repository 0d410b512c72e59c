/*
 * Draws air streaks near the camera as one mesh of quads that is rebuilt on each Submit. Every
 * point used from the set becomes a quad whose length runs along the camera's velocity and whose
 * width lies across the line from the view axis to the point. The items share a static shader,
 * which AcquireShader fills, and one index list, while each owns its renderable.
 */
#include "track/effects/qcAirItem.h"

#include "cameras/qcCameraDirector.h"
#include "core/objectfile/CheckedObjectLoad.h"
#include "core/maths/FcBoundingBox.h"
#include "core/object/FcModuleRegistry.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/interfaces/FiCustomRenderable.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/interfaces/FiShader.h"
#include "track/effects/qcPreloadedEffectShaders.h"

#include <cmath>

FC_DEFINE_CLASS(qcAirItem, FiSceneItem, GetGameModule)
{
    FC_FIELD(width_multiplier);
}

FiShader* qcAirItem::s_shader = nullptr;

namespace {
const FcTransform s_identity{};

struct sQuadIndices {
    u16 indices[qcAirItem::kIndices];
    sQuadIndices()
    {
        for (u32 i = 0; i < qcAirItem::kQuads; ++i) {
            const u16 a = static_cast<u16>(4 * i);
            // Corners 0 and 1 lie along the streak with 2 and 3 beside them, so the two triangles
            // share the diagonal 0-3. For i = 2 the indices are 8, 9, 11, 8, 11, 10.
            const u16 quad[6] = {a, u16(a + 1), u16(a + 3), a, u16(a + 3), u16(a + 2)};
            for (u32 j = 0; j < 6; ++j) {
                indices[6 * i + j] = quad[j];
            }
        }
    }
};

} // namespace

const u16* qcAirItem::GetIndexList()
{
    static const sQuadIndices s_list;
    return s_list.indices;
}

qcAirItem::qcAirItem()
{
    MakeRenderable();
    FcModuleRegistry::Instance()->AddLiveObject(this);
}

qcAirItem::qcAirItem(const qcAirItem& other) : FiSceneItem(other), width_multiplier(other.width_multiplier)
{
    // The copy makes a renderable of its own, because each destructor destroys the one it holds.
    MakeRenderable();
    FcModuleRegistry::Instance()->AddLiveObject(this);
}

qcAirItem::~qcAirItem()
{
    if (m_renderable != nullptr) {
        m_renderable->Destroy();
        m_renderable = nullptr;
    }
    FcModuleRegistry::Instance()->RemoveLiveObject(this);
}

void qcAirItem::MakeRenderable()
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    m_renderable = device != nullptr ? device->CreateCustomRenderable() : nullptr;
    if (m_renderable == nullptr) {
        return;
    }
    m_renderable->SetCapacity(kVertices, kIndices);
    m_renderable->SetIndices(GetIndexList(), kIndices);
    if (s_shader != nullptr) {
        m_renderable->SetShader(s_shader);
    }
}

const FcTransform* qcAirItem::GetTransform() const
{
    // Submit writes world positions into the vertices, so the item must add no transform of its
    // own.
    return &s_identity;
}

FiShader* qcAirItem::AcquireShader()
{
    FiShader* preloaded = nullptr;
    // If Take hands over null, the file is still tried. If that fails too, s_shader stays null and
    // the next call tries again.
    if (qcPreloadedEffectShaders::Take(qcPreloadedEffectShaders::kAirStreaks, preloaded)) {
        s_shader = preloaded;
    }
    if (s_shader == nullptr) {
        s_shader = CastObject<FiShader>(LoadOwnedBinaryObjectFile(kShaderFile, FiShader::GetStaticClass()));
    }
    return s_shader;
}

void qcAirItem::Submit(FiRenderList* list)
{
    // The item may have been built before the shader was acquired, when MakeRenderable had none to
    // set.
    if (s_shader != nullptr && m_renderable != nullptr) {
        m_renderable->SetShader(s_shader);
    }
    if (set == nullptr || m_renderable == nullptr || list == nullptr) {
        return;
    }
    const FcVector& velocity = set->camera_velocity;
    const float speed = velocity.Length();
    // S has the velocity's direction and the length streak_length: velocity (0, 0, 40) with length
    // 2 gives (0, 0, 2). At rest S is zero and the quads have no area.
    const FcVector S = speed > 0.0f ? velocity * (set->streak_length / speed) : FcVector{};
    const FcMatrix3x3& R = set->camera_rotation;
    const FcVector row0 = R.Row(0);
    const FcVector row1 = R.Row(1);
    const FcVector row2 = R.Row(2);

    float vertices[kVertices * 9] = {};
    FcBoundingBox box;
    const u32 points = qsAirStreakSet::kPointCount < kQuads ? qsAirStreakSet::kPointCount : kQuads;
    for (u32 i = 0; i < points; ++i) {
        const qsAirStreakSet::sPoint& p = set->points[i];
        const FcVector rel = p.position - set->camera_position;
        const FcVector local{row0.Dot(rel), row1.Dot(rel), row2.Dot(rel)};
        // local x (0, 0, 1), back into the world.
        const FcVector c{local.y, -local.x, 0.0f};
        // A point at local (3, 0, 5) gives c = (0, -3, 0), so its width runs along minus row 1 of
        // the camera rotation.
        FcVector w = row0 * c.x + row1 * c.y + row2 * c.z;
        // A point almost on the view axis yields a tiny w, which is left as it is rather than
        // divided by a length near 0.
        if (!w.IsSmall()) {
            w = w * (1.0f / w.ApproxLength());
        }
        const FcVector W = w * width_multiplier;
        const FcVector corners[4] = {p.position, p.position + S, p.position + W, p.position + S + W};
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (u32 k = 0; k < 4; ++k) {
            float* v = vertices + (4 * i + k) * 9;
            v[0] = corners[k].x;
            v[1] = corners[k].y;
            v[2] = corners[k].z;
            v[3] = 0.5f;
            v[4] = 0.5f;
            v[5] = 0.5f;
            v[6] = p.alpha;
            v[7] = uv[k][0];
            v[8] = uv[k][1];
            box.Include(corners[k].x, corners[k].y, corners[k].z);
        }
    }
    box.Include(set->camera_position.x, set->camera_position.y, set->camera_position.z);
    m_renderable->SetVertices(vertices, kVertices);
    m_renderable->SetPrimitiveCount(2 * points);
    m_renderable->SetBoundingBox(box);
    list->SubmitModel(m_renderable, this);
}
