/*
 * Builds a glowing exhaust out of two camera-facing ribbons and a tube of ten rings. Update reads
 * the channels and advances the flare state, the timers and the texture scroll; Submit culls the
 * cone, queues it and has BuildGeometry turn that state into vertices. The vertex order there must
 * match the index list in sRingTables: 20 ribbon vertices first, then 10 for each ring. Items
 * share one shader, one index list and one ring of random numbers, so each item's draws move the
 * cursor for the others.
 */
#include "track/engine/qcEngineConeItem.h"

#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/random/FcRandom.h"
#include "core/text/CrcOfName.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiCustomRenderable.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/interfaces/FiShader.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/channels/FcDiscardedChannelField.h"
#include "scene/nodes/FiSceneNode.h"
#include "track/effects/qcPreloadedEffectShaders.h"

#include <algorithm>
#include <cmath>

namespace {

// Counts both the rings along the tube and the points round each ring. The index code also uses
// the literals 10 and 20, which must follow any change.
constexpr u32 kRings = 10;
constexpr float kFlareSwell = 0.26f;
// The reciprocal of kFlareSwell; change both together.
constexpr float kInvFlareSwell = 3.846154f;

FiShader* s_shader = nullptr;
float s_ring[qcEngineConeItem::kRandomRing];
u32 s_cursor = 0;
bool s_ringFilled = false;

struct sRingTables {
    float cos[kRings];
    float sin[kRings];
    float u[kRings];
    u16 indices[qcEngineConeItem::kIndices];
    sRingTables()
    {
        float angle = 0.0f;
        for (u32 k = 0; k < kRings; ++k) {
            cos[k] = std::cos(angle);
            sin[k] = std::sin(angle);
            // Steps of 40 degrees, so point 9 falls on the same angle as point 0 but carries u 1.0
            // instead of 0.5. The texture can then run once round without a jump.
            angle += 0.698132f;
            u[k] = 0.5f + static_cast<float>(k) / 18.0f;
        }
        u32 n = 0;
        for (u32 j = 0; j < 2; ++j) {
            for (u32 s = 0; s < 4; ++s) {
                // Each station along a ribbon has two vertices. For ribbon 1, station 2, c is 14
                // and the triangles are 14, 16, 15 and 15, 16, 17.
                const u16 c = static_cast<u16>(10 * j + 2 * s);
                const u16 tri[6] = {c, static_cast<u16>(c + 2), static_cast<u16>(c + 1),
                                    static_cast<u16>(c + 1), static_cast<u16>(c + 2), static_cast<u16>(c + 3)};
                for (u16 v : tri) {
                    indices[n++] = v;
                }
            }
        }
        for (u32 i = 0; i < kRings - 1; ++i) {
            const u32 a = 20 + 10 * i;
            const u32 b = a + 10;
            for (u32 s = 0; s < kRings; ++s) {
                // The last quad joins point 9 back to point 0. They share an angle, but their
                // radii are jittered separately, so the quad closes the gap between them.
                const u32 t = (s + 1) % kRings;
                const u32 tri[6] = {a + s, b + s, a + t, a + t, b + s, b + t};
                for (u32 v : tri) {
                    indices[n++] = static_cast<u16>(v);
                }
            }
        }
    }
};

const sRingTables& Tables()
{
    static const sRingTables s_tables;
    return s_tables;
}
// Builds the tables during static initialisation rather than at the first cone.
[[maybe_unused]] const sRingTables& s_tablesAtStart = Tables();

const float kNormalRadius[kRings] = {1.0f, 1.0f, 0.85f, 0.9f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f};
// The intensity tables are zero at the first and last ring, so the tube fades out at both ends.
const float kNormalIntensity[kRings] = {0.0f, 1.0f, 1.0f, 0.7f, 0.3f, 0.1f, 0.05f, 0.0f, 0.0f, 0.0f};
const float kBurnerRadius[kRings] = {1.0f, 1.3f, 1.6f, 1.5f, 1.3f, 1.1f, 0.9f, 0.83f, 0.77f, 0.75f};
const float kBurnerIntensity[kRings] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.9f, 0.7f, 0.5f, 0.3f, 0.0f};
const FcVector kNormalColour[kRings] = {{0.2f, 0.15f, 1.0f}, {0.4f, 0.25f, 1.0f}, {0.65f, 0.4f, 0.8f},
                                        {1.0f, 0.6f, 0.4f},  {1.0f, 0.4f, 0.2f},  {0.8f, 0.15f, 0.1f},
                                        {0.8f, 0.1f, 0.1f},  {0.9f, 0.46f, 0.12f}, {0.8f, 0.22f, 0.08f},
                                        {0.65f, 0.15f, 0.05f}};
const FcVector kBurnerColour[kRings] = {{0.25f, 0.1f, 0.5f},  {0.7f, 0.2f, 0.45f},  {0.9f, 0.6f, 0.25f},
                                        {1.0f, 0.85f, 0.15f}, {1.0f, 0.85f, 0.15f}, {1.0f, 0.75f, 0.15f},
                                        {1.0f, 0.67f, 0.13f}, {0.9f, 0.46f, 0.12f}, {0.8f, 0.22f, 0.08f},
                                        {0.65f, 0.15f, 0.05f}};
const FcVector kBoostColour[kRings] = {{0.25f, 0.1f, 0.2f},  {0.6f, 0.15f, 0.4f},  {0.7f, 0.25f, 0.7f},
                                       {0.8f, 0.45f, 1.0f},  {0.85f, 0.55f, 1.0f}, {0.8f, 0.45f, 0.8f},
                                       {0.75f, 0.37f, 0.6f}, {0.7f, 0.26f, 0.24f}, {0.72f, 0.1f, 0.15f},
                                       {0.65f, 0.075f, 0.1f}};
const FcVector kDamageColour{1.0f, 0.7f, 0.6f};

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float Lerp(float a, float b, float x)
{
    return a * (1.0f - x) + b * x;
}

FcVector Lerp(const FcVector& a, const FcVector& b, float x)
{
    return {Lerp(a.x, b.x, x), Lerp(a.y, b.y, x), Lerp(a.z, b.z, x)};
}

void ReadChannel(FcChannel& channel, const FsSceneUpdateContext* context)
{
    // Without channels the last value read stays in force.
    if (context != nullptr && context->p_channels != nullptr) {
        channel.value = context->p_channels->GetChannelValue(channel.crc);
    }
}

} // namespace

FC_DEFINE_CLASS(qcEngineConeItem, FiSceneItem, GetGameModule)
{
    FC_FIELD_AS(thrust_channel, FcDiscardedChannelField);
    FC_FIELD_AS(afterburner_channel, FcDiscardedChannelField);
}

// States are 0 off, 1 waiting, 2 swelling, 3 full and 4 dying down; a is the afterburner now and p
// its value one update earlier. The timer is only set and tested here, and Update counts it down
// afterwards. A press from 0 to 1 waits for the random delay, swells for 0.26 seconds and then
// holds at full.
void StepEngineFlare(u32& state, float& timer, float a, float p)
{
    switch (state) {
    case 0:
        if (a > 0.0f) {
            // The random delay makes cones that see the same press light at different moments.
            timer = FcRandom::Global()->Float(0.0f, 0.5f);
            state = 1;
        }
        break;
    case 1:
        // Any fall cancels the wait, even if a is still above zero; state 0 then draws a new delay
        // on the next step.
        if (a < p) {
            state = 0;
        } else if (timer <= 0.0f) {
            state = 2;
            timer = kFlareSwell;
        }
        break;
    case 2:
        if (a < p) {
            state = 4;
            timer = kFlareSwell;
        } else if (timer <= 0.0f) {
            state = 3;
        }
        break;
    case 3:
        // A partial release ends the full flare too. If a stays above zero, the flare passes
        // through 4 and 0 and lights again.
        if (a < p) {
            state = 4;
            timer = kFlareSwell;
        }
        break;
    case 4:
        if (timer <= 0.0f) {
            state = 0;
        } else if (a > p) {
            state = 2;
            timer = kFlareSwell;
        }
        break;
    default:
        state = 0;
        break;
    }
}

qcEngineConeItem::qcEngineConeItem()
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    p_renderable = device != nullptr ? device->CreateCustomRenderable() : nullptr;
    if (p_renderable != nullptr) {
        p_renderable->SetCapacity(kVertices, kIndices);
        // The indices are set once, as the topology is fixed and just the vertices change.
        p_renderable->SetIndices(Tables().indices, kIndices);
        if (s_shader != nullptr) {
            p_renderable->SetShader(s_shader);
        }
        FcBoundingBox box;
        box.xmin = box.ymin = box.zmin = -1.0f;
        box.xmax = box.ymax = box.zmax = 1.0f;
        box.valid = true;
        p_renderable->SetBoundingBox(box);
    }
    thrust.crc = CrcOfName("thrust");
    afterburner.crc = CrcOfName("afterburner");
    boost.crc = CrcOfName("boost");
    damage.crc = CrcOfName("damage");
}

// Takes nothing from the other item: the copy gets its own renderable and starts from the default
// state.
qcEngineConeItem::qcEngineConeItem(const qcEngineConeItem& other) : qcEngineConeItem()
{
    static_cast<void>(other);
}

qcEngineConeItem::~qcEngineConeItem()
{
    if (p_renderable != nullptr) {
        p_renderable->Destroy();
        p_renderable = nullptr;
    }
}

FiShader* qcEngineConeItem::AcquireShader()
{
    FiShader* preloaded = nullptr;
    // A preloaded shader replaces, and so destroys, the one held before. The file is read only
    // when there is still no shader, so a failed load is tried again on the next call.
    if (qcPreloadedEffectShaders::Take(qcPreloadedEffectShaders::kEngineCone, preloaded)) {
        SetShader(preloaded);
    }
    if (s_shader == nullptr) {
        s_shader = CastObject<FiShader>(LoadBinaryObjectFile("graphics/sfx/engine_tube.fab",
                                                             FiShader::GetStaticClass()));
    }
    return s_shader;
}

FiShader* qcEngineConeItem::GetShader()
{
    return s_shader;
}

void qcEngineConeItem::SetShader(FiShader* shader)
{
    // The static owns its shader. The comparison keeps setting the same shader twice from
    // destroying it.
    if (s_shader != nullptr && s_shader != shader) {
        s_shader->Destroy();
    }
    s_shader = shader;
}

void qcEngineConeItem::ReleaseShader()
{
    SetShader(nullptr);
}

float qcEngineConeItem::NextRandom()
{
    // Filled on first use and then replayed in a circle. ResetRandomRing only clears the flag, so
    // the new numbers are drawn at the next call here.
    if (!s_ringFilled) {
        for (float& v : s_ring) {
            v = FcRandom::Global()->Float(-1.0f, 1.0f);
        }
        s_cursor = 0;
        s_ringFilled = true;
    }
    const float v = s_ring[s_cursor];
    s_cursor = s_cursor + 1 < kRandomRing ? s_cursor + 1 : 0;
    return v;
}

void qcEngineConeItem::ResetRandomRing()
{
    s_ringFilled = false;
}

const u16* qcEngineConeItem::GetIndices()
{
    return Tables().indices;
}

void qcEngineConeItem::Update(FsSceneUpdateContext* context, float dt)
{
    animating = dt > 0.0f;
    // Repeated on each update so that items made before the shader was set or swapped pick it up.
    if (s_shader != nullptr && p_renderable != nullptr) {
        p_renderable->SetShader(s_shader);
    }
    ReadChannel(thrust, context);
    ReadChannel(afterburner, context);
    ReadChannel(boost, context);
    ReadChannel(damage, context);
    const float a = afterburner.value;
    // Must run before previous_afterburner is overwritten, or no rise or fall would be seen.
    StepEngineFlare(flare_state, flare_timer, a, previous_afterburner);
    // Held at 0.6 while boosting, then runs down and on below zero; BuildGeometry clamps it, which
    // gives a fade of 0.6 seconds.
    boost_timer = boost.value != 0.0f ? 0.6f : boost_timer - dt;
    thrust_level = thrust.value;
    flare_timer -= dt;
    previous_afterburner = a;
    scroll -= 3.0f * dt;
    // One addition brings it back into range as long as dt is no more than a third of a second.
    if (scroll < 0.0f) {
        scroll += 1.0f;
    }
}

void qcEngineConeItem::Submit(FiRenderList* list)
{
    if (p_renderable == nullptr || list == nullptr) {
        return;
    }
    const FcTransform* world = GetTransform();
    const FcTransform placed = world != nullptr ? *world : FcTransform{};
    // The largest axis, whatever its sign, keeps the sphere big enough under uneven or mirrored
    // scaling: (1, -2, 1) gives 2.
    const float scale = std::max({std::fabs(placed.scaling.x), std::fabs(placed.scaling.y), std::fabs(placed.scaling.z)});
    const FsCameraFrame& camera = list->GetCamera();
    if (!FsCameraFrame::IsSphereVisible(camera, placed.translation, kRadius * scale)) {
        return;
    }
    list->SubmitModel(p_renderable, this);
    // While time stands still the vertices of the last build are kept. first_build lets a cone
    // first seen during a pause get its geometry, and a culled cone leaves the flag set.
    if (!animating && !first_build) {
        return;
    }
    first_build = false;
    BuildGeometry(camera.position, vertices);
    p_renderable->SetVertices(vertices, kVertices);
}

// Works from the state Update left and writes 120 vertices of nine floats, so out needs room for
// 1080 floats. Positions are in the node's frame, with the axis along z.
void qcEngineConeItem::BuildGeometry(const FcVector& cameraPosition, float* out)
{
    const sRingTables& t = Tables();
    const float beta = Clamp01(boost_timer * (5.0f / 3.0f));
    const float tl = thrust_level;
    // Thrust counts from 0.1 and is full at 0.7, so 0.4 gives 0.5. Boost can raise k above that
    // once thrust passes 0.35.
    const float tt = Clamp01((tl - 0.1f) / 0.6f);
    const float k = tl > 0.35f && beta > tt ? beta : tt;
    // The share of the swell time still left, clamped because the timer runs past zero. At 0.13
    // seconds f is 0.5. The next line turns it round for state 2, so that g climbs from 0 to 1
    // while swelling and falls from 1 to 0 while dying down.
    const float f = Clamp01(flare_timer * kInvFlareSwell);
    const float g = flare_state == 2 ? 1.0f - f : f;
    // The targets for a full flare: at k = 1 jitter is 0.25, ring spacing 0.2 and ribbon step
    // 0.35.
    const float j3 = 0.25f * (0.5f * k + 0.5f);
    const float s3 = 0.1f * (1.6f * k + 0.4f);
    const float r3 = 0.3f * k * k + 0.05f;

    float m = 0.0f;
    float alpha0 = 0.0f;
    float alpha1 = 0.0f;
    float jitter = 0.15f;
    float spacing = 0.1f;
    float ribbonStep = 0.2f;
    switch (flare_state) {
    case 2:
        m = Lerp(tl, k, g);
        // The first ribbon fades out as the second fades in, which carries the look from idle to
        // full flare without a jump.
        alpha0 = (1.0f - g) * m;
        alpha1 = m;
        jitter = Lerp(0.15f, j3, g);
        spacing = Lerp(0.1f, s3, g);
        ribbonStep = Lerp(0.2f, r3, g);
        break;
    case 3:
        m = k;
        alpha1 = k;
        jitter = j3;
        spacing = s3;
        ribbonStep = r3;
        break;
    case 4:
        m = Lerp(tl, k, g);
        alpha0 = tl;
        jitter = Lerp(0.15f, j3, g);
        spacing = Lerp(0.1f, s3, g);
        break;
    default:
        // Boost alone still gives a glow of up to 0.5 at zero thrust.
        m = std::max(tl, 0.5f * beta);
        alpha0 = 0.5f * m * m;
        break;
    }

    float q[kRings];
    float p[kRings];
    FcVector c[kRings];
    for (u32 i = 0; i < kRings; ++i) {
        q[i] = kNormalRadius[i];
        p[i] = kNormalIntensity[i];
        c[i] = kNormalColour[i];
    }
    if (flare_state == 3) {
        for (u32 i = 0; i < kRings; ++i) {
            q[i] = Lerp(kNormalRadius[i], kBurnerRadius[i], k);
            p[i] = Lerp(kNormalIntensity[i], kBurnerIntensity[i], k);
            c[i] = kBurnerColour[i];
        }
    } else if (flare_state == 2 || flare_state == 4) {
        // Slides the burner profile along the tube, and rings outside 0 to 1 keep their normal
        // values. Swelling at g = 0.25, ring 0 has phi 0.75 and takes entry 6, while ring 3 is
        // past the end: the profile's tail comes out first. Dying down at g = 0.75, rings 0 to 2
        // are already normal and ring 3 takes entry 0, so the profile leaves along the tube.
        float phi = flare_state == 2 ? 1.0f - g : g - 1.0f;
        for (u32 i = 0; i < kRings; ++i) {
            if (phi >= 0.0f && phi <= 1.0f) {
                const u32 n = std::min(static_cast<u32>(9.0f * phi), kRings - 1);
                q[i] = kBurnerRadius[n];
                p[i] = kBurnerIntensity[n] * g;
            }
            c[i] = Lerp(kNormalColour[i], kBurnerColour[i], g);
            phi += 0.1f;
        }
        // The sliding profile can put a bright entry on an end ring, which would show as a hard
        // edge.
        p[0] = 0.0f;
        p[kRings - 1] = 0.0f;
    }
    if (beta != 0.0f) {
        jitter += 0.1f * beta;
        spacing *= 1.0f + 0.25f * beta;
        for (u32 i = 0; i < kRings; ++i) {
            c[i] = Lerp(c[i], kBoostColour[i], beta);
        }
        if (tl > 0.5f || flare_state != 0) {
            // The same departure as in state 4, with beta in place of g: at full boost the profile
            // starts at ring 0, and it moves off as the boost fades.
            float phi = beta - 1.0f;
            for (u32 i = 0; i < kRings; ++i) {
                if (phi >= 0.0f && phi <= 1.0f) {
                    const u32 n = std::min(static_cast<u32>(9.0f * phi), kRings - 1);
                    q[i] = kBurnerRadius[n];
                    p[i] = kBurnerIntensity[n] * beta;
                }
                phi += 0.1f;
            }
        }
    }

    // Damage has no effect up to 0.5; 0.75 gives 0.5.
    const float dmg = Clamp01(2.0f * (damage.value - 0.5f));
    const float r = NextRandom();
    // A new random number for each build makes a damaged cone flicker. At full damage w runs from
    // -0.3 to 0.7, and a negative w pushes colours away from kDamageColour and widens the rings
    // slightly.
    const float w = (0.5f * r + 0.2f) * dmg * dmg;
    if (w != 0.0f) {
        for (u32 i = 0; i < kRings; ++i) {
            c[i] = Lerp(c[i], kDamageColour, w);
            q[i] *= 1.0f - 0.25f * w;
            p[i] *= 1.0f - 0.5f * w;
        }
        ribbonStep *= 1.0f - 0.75f * w;
        spacing *= 1.0f - 0.4f * w;
    }

    // The ribbons face the camera: their side vector is square to the axis
    // and to the view direction in the node's frame.
    const FcTransform* world = GetTransform();
    const FcTransform placed = world != nullptr ? *world : FcTransform{};
    const FcVector d = cameraPosition - placed.translation;
    const FcMatrix3x3& rot = placed.rotation;
    // Dotting with the rotation's rows takes the camera offset into the node's frame; the scaling
    // is not undone.
    const FcVector v{rot.m00 * d.x + rot.m01 * d.y + rot.m02 * d.z, rot.m10 * d.x + rot.m11 * d.y + rot.m12 * d.z,
                     rot.m20 * d.x + rot.m21 * d.y + rot.m22 * d.z};
    const FcVector n{v.y, -v.x, 0.0f};
    FcVector side;
    // Seen straight along the axis there is no sideways direction, so the ribbons shrink to almost
    // nothing instead of dividing by zero.
    if (std::fabs(n.x) < 1e-6f && std::fabs(n.y) < 1e-6f && std::fabs(n.z) < 1e-6f) {
        side = n * 0.9f;
    } else {
        side = n * (0.9f / n.ApproxLength());
    }

    const float m2 = m * m;
    // Orange at m = 0, turning white as m nears 1.
    const FcVector ribbon = Lerp(FcVector{1.0f, Lerp(0.44f, 1.0f, m2), Lerp(0.15f, 1.0f, m2)}, kDamageColour, w);
    float* o = out;
    auto put = [&o](const FcVector& pos, const FcVector& col, float alpha, float u, float vv) {
        o[0] = pos.x;
        o[1] = pos.y;
        o[2] = pos.z;
        o[3] = col.x;
        o[4] = col.y;
        o[5] = col.z;
        o[6] = alpha;
        o[7] = u;
        o[8] = vv;
        o += qcEngineConeItem::kFloatsPerVertex;
    };
    const float ribbonAlpha[2] = {alpha0, alpha1};
    for (u32 j = 0; j < 2; ++j) {
        const float va = j == 0 ? 0.0f : 0.5f;
        const float vb = j == 0 ? 0.5f : 1.0f;
        float running = ribbonAlpha[j];
        float z = 0.0f;
        for (u32 s = 0; s < 5; ++s) {
            // Runs from 0.484375 down to exactly 0 at the fifth station, so the ribbons stay in
            // the lower half of u and the tube has 0.5 to 1.
            const float u = std::max(0.484375f - static_cast<float>(s) * 0.12109375f, 0.0f);
            // The first station is clear, and the others take 0.75, 0.5, 0.25 and 0 of the
            // ribbon's alpha, so both ends fade.
            const float alpha = s == 0 ? 0.0f : running;
            running = std::max(running - 0.25f * ribbonAlpha[j], 0.0f);
            const float ra = NextRandom();
            const float rb = NextRandom();
            const FcVector axis{0.0f, 0.0f, z};
            put(axis - side * (1.0f + 0.2f * m * ra), ribbon, alpha, u, va);
            put(axis + side * (1.0f + 0.2f * m * rb), ribbon, alpha, u, vb);
            z += ribbonStep;
        }
    }
    float z = 0.0f;
    // Scroll falls with time, so the pattern travels away from the first ring. Its wrap by a whole
    // 1 matches one repeat of the texture.
    float vRing = scroll;
    for (u32 i = 0; i < kRings; ++i) {
        const float alpha = 0.35f * p[i] * (m + 0.1f);
        for (u32 kk = 0; kk < kRings; ++kk) {
            // Each point gets its own radius: with m = 1 and jitter 0.25, a draw of 1 gives 1.325
            // times the ring's radius.
            const float s = 1.0f + NextRandom() * (m + 0.3f) * jitter;
            put(FcVector{q[i] * s * t.cos[kk], q[i] * s * t.sin[kk], z}, c[i], alpha, t.u[kk], vRing);
        }
        z += spacing;
        vRing += 0.2f;
    }
}
