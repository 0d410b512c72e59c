// The generated engine flames: the shared scenes the cone model items draw
// are flames (bright and opaque at the nozzle, tapering to a clear point,
// light added to the view) that flicker by the four jitter targets the
// items weigh (drawn headless, each target moves the flame's pixels), and
// every blade carries its cones at the tail of its hull, no bigger than the
// hull's engines.
#include "blades/BladeProxyFiles.h"
#include "blades/qcBladeProxy.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/text/CrcOfName.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/resources/fcModelPreview.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FsSceneUpdateContext.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "track/engine/qcEngineConeItem.h"
#include "track/engine/qcEngineConeModelItem.h"
#include "track/engine/qcScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <string>

namespace {

constexpr u32 kSkinnedStride = 38; // position, normal, bones, weights, two coordinate pairs
constexpr u32 kUvOffset = 22;

struct sSlice {
    float alpha = 0.0f;  // the largest alpha at this distance from the nozzle
    float radius = 0.0f; // the largest distance from the axis
};

const fcTextureXbox* FlameTexture(const fcSurfaceXbox& surface)
{
    const fcShaderXbox* pass = CastObject<fcShaderXbox>(surface.p_shader);
    const fcPixelShader* ps = pass != nullptr ? CastObject<fcPixelShader>(pass->p_pixel_shader) : nullptr;
    return ps != nullptr ? CastObject<fcTextureXbox>(static_cast<FiObject*>(ps->texture_0.image.Get())) : nullptr;
}

// The flame's vertices gathered by their distance from the nozzle. The
// colours and fading are the texture's (32-bit, rows from the top): the
// alpha at a distance is the largest along the row its coordinates address.
std::map<float, sSlice> Slices(const fiModelXbox& model)
{
    std::map<float, sSlice> slices;
    for (const fcSurfaceXbox* surface : model.surfaces) {
        const fcTextureXbox* texture = FlameTexture(*surface);
        EXPECT_NE(texture, nullptr);
        if (texture == nullptr) {
            continue;
        }
        const u32 w = texture->GetWidth(), h = texture->GetHeight();
        EXPECT_GE(texture->texture.byte_count, w * h * 4);
        const fsVertices& v = surface->vertices;
        for (u32 i = 0; i < v.count; ++i) {
            float p[3], uv[2];
            std::memcpy(p, v.bytes + i * v.stride, sizeof p);
            std::memcpy(uv, v.bytes + i * v.stride + kUvOffset, sizeof uv);
            const u32 row = std::min(static_cast<u32>(uv[1] * static_cast<float>(h)), h - 1);
            u8 alpha = 0;
            for (u32 x = 0; x < w; ++x) {
                alpha = std::max(alpha, texture->texture.texels[(row * w + x) * 4 + 3]);
            }
            sSlice& s = slices[p[2]];
            s.alpha = std::max(s.alpha, alpha / 255.0f);
            s.radius = std::max(s.radius, std::sqrt(p[0] * p[0] + p[1] * p[1]));
        }
    }
    return slices;
}

// The shared list read from the generated content, its scenes destroyed
// with it.
struct tFlameList {
    tFlameList()
    {
        FiObject* loaded = LoadBinaryObjectFile(qcEngineConeModelItem::kSharedScenesFile, qcScenes::GetStaticClass());
        list = static_cast<qcScenes*>(loaded);
    }
    ~tFlameList()
    {
        if (list != nullptr) {
            for (u32 i = 0; i < list->scenes.count; ++i) {
                list->scenes.items[i]->Destroy();
            }
            list->Destroy();
        }
    }
    // The inner, outer and afterburner flames.
    bool Loaded() const { return list != nullptr && list->scenes.count == 3; }
    fcSoftModelXbox* Flame(u32 i) const
    {
        return CastObject<fcSoftModelXbox>(qcEngineConeModelItem::FindFirstModel(list->scenes.items[i]));
    }
    qcScenes* list = nullptr;
};

} // namespace

TEST(EngineFlameContent, EachFlameIsBrightAtTheNozzleAndTapersToAClearPoint)
{
    ScopedContentVolume content(GeneratedContentFolder());
    tFlameList flames;
    // Inner, outer, afterburner: each longer than the one before.
    ASSERT_TRUE(flames.Loaded());
    float previousLength = 0.0f;
    for (u32 i = 0; i < flames.list->scenes.count; ++i) {
        SCOPED_TRACE(i);
        const fcSoftModelXbox* model = flames.Flame(i);
        ASSERT_NE(model, nullptr);
        ASSERT_GE(model->surfaces.count, 1u);
        for (const fcSurfaceXbox* surface : model->surfaces) {
            // Light added to what is behind, seen from both sides, through
            // the morphing program, all luminous so that the light of the
            // scene does not dim it.
            const fcShaderXbox* pass = CastObject<fcShaderXbox>(surface->p_shader);
            ASSERT_NE(pass, nullptr);
            EXPECT_EQ(pass->src_blend, fcShaderXbox::kBlendSourceAlpha);
            EXPECT_EQ(pass->dest_blend, fcShaderXbox::kBlendOne);
            EXPECT_EQ(pass->cull_mode, fcShaderXbox::kCullNone);
            const fcVertexShader* vs = CastObject<fcVertexShader>(pass->p_vertex_shader);
            ASSERT_NE(vs, nullptr);
            EXPECT_EQ(vs->program, 5u);
            EXPECT_EQ(vs->luminous_colour, (FcColour{1.0f, 1.0f, 1.0f}));
            EXPECT_EQ(surface->vertices.stride, kSkinnedStride);
        }
        const std::map<float, sSlice> slices = Slices(*model);
        ASSERT_GE(slices.size(), 4u);
        const sSlice& nozzle = slices.begin()->second;
        const sSlice& tip = slices.rbegin()->second;
        EXPECT_EQ(slices.begin()->first, 0.0f);
        EXPECT_GT(nozzle.alpha, 0.5f);
        EXPECT_EQ(tip.alpha, 0.0f);
        EXPECT_LT(tip.radius, 0.1f * nozzle.radius);
        // Never brighter further from the nozzle; thinner over its back half.
        float alpha = nozzle.alpha;
        float widest = 0.0f;
        const float length = slices.rbegin()->first;
        for (const auto& [z, s] : slices) {
            EXPECT_LE(s.alpha, alpha + 1e-6f) << z;
            alpha = s.alpha;
            widest = std::max(widest, s.radius);
            if (z > 0.5f * length) {
                EXPECT_LT(s.radius, 0.8f * widest) << z;
            }
        }
        EXPECT_GT(length, previousLength);
        previousLength = length;
    }
}

TEST(EngineFlameContent, EachFlameCarriesTheFourJitterTargetsMovingItsTipNotItsNozzle)
{
    ScopedContentVolume content(GeneratedContentFolder());
    tFlameList flames;
    ASSERT_TRUE(flames.Loaded());
    for (u32 i = 0; i < flames.list->scenes.count; ++i) {
        SCOPED_TRACE(i);
        fcSoftModelXbox* model = flames.Flame(i);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->morph_target_crcs.count, 4u);
        for (u32 m = 0; m < 4; ++m) {
            EXPECT_EQ(model->morph_target_crcs.items[m], CrcOfName(("jitter" + std::to_string(m + 1)).c_str()));
        }
        // Loaded, the weights start at 0 and take what the items set.
        ASSERT_EQ(model->morph_weights.count, 4u);
        model->SetMorphWeight(CrcOfName("jitter3"), 0.25f);
        EXPECT_EQ(model->morph_weights.items[2], 0.25f);
        ASSERT_EQ(model->morph_targets.count, model->surfaces.count);
        for (u32 s = 0; s < model->surfaces.count; ++s) {
            const fsVertices& surface = model->surfaces[s]->vertices;
            const FcArray<fsMorphTarget>& targets = model->morph_targets.items[s];
            ASSERT_EQ(targets.count, 4u);
            for (u32 m = 0; m < 4; ++m) {
                SCOPED_TRACE(m);
                const fsMorphTarget& target = targets.items[m];
                EXPECT_EQ(target.morph_index, m);
                ASSERT_EQ(target.vertices.count, surface.count);
                ASSERT_EQ(target.vertices.stride, 8u);
                // Packed offsets: the nozzle's vertices stay put, so the
                // flame never leaves its engine; some further back move.
                u32 moved = 0;
                for (u32 v = 0; v < surface.count; ++v) {
                    float z;
                    u32 offset;
                    std::memcpy(&z, surface.bytes + v * surface.stride + 8, 4);
                    std::memcpy(&offset, target.vertices.bytes + v * 8, 4);
                    if (z == 0.0f) {
                        EXPECT_EQ(offset, 0u) << v;
                    }
                    moved += offset != 0 ? 1 : 0;
                }
                EXPECT_GT(moved, surface.count / 2);
            }
        }
    }
}

TEST(EngineFlameContent, EveryBladeCarriesItsConesAtTheHullsTailSizedToIt)
{
    ScopedContentVolume content(GeneratedContentFolder());
    FiObject* loaded = LoadBinaryObjectFile(qcEngineConeModelItem::kSharedScenesFile, qcScenes::GetStaticClass());
    ASSERT_NE(loaded, nullptr);
    qcScenes* list = static_cast<qcScenes*>(loaded);
    ASSERT_EQ(list->scenes.count, 3u);
    const fiModelXbox* flare = CastObject<fiModelXbox>(qcEngineConeModelItem::FindFirstModel(list->scenes.items[2]));
    ASSERT_NE(flare, nullptr);
    const FcBoundingBox& f = flare->bounding_box;
    for (u32 blade = 0; blade < qcBladeCatalogue::kBladeCount; ++blade) {
        SCOPED_TRACE(blade);
        FcString error;
        qcBladeProxy* proxy = LoadBladeProxyFile(qcBladeCatalogue::GetProxyFileName(blade), error);
        ASSERT_NE(proxy, nullptr) << error.GetChars();
        proxy->p_avatar->Update(FsSceneUpdateContext{});
        FiSceneNode* cone = nullptr;
        FiSceneNode* model = nullptr;
        FcBoundingBox hull;
        for (FcSceneNodeIterator it(proxy->p_avatar); it.current != nullptr; it.Next()) {
            for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
                cone = CastObject<qcEngineConeItem>(item) != nullptr ? it.current : cone;
                model = CastObject<qcEngineConeModelItem>(item) != nullptr ? it.current : model;
                const FcModelItem* m = CastObject<FcModelItem>(item);
                const fiModelXbox* x = m != nullptr ? CastObject<fiModelXbox>(m->GetModel()) : nullptr;
                // The hull: the first model outside the pilot.
                if (x != nullptr && it.current->p_parent == proxy->p_avatar && it.current != proxy->p_character &&
                    !hull.valid) {
                    hull = x->bounding_box;
                }
            }
        }
        ASSERT_NE(cone, nullptr);
        ASSERT_EQ(model, cone);
        ASSERT_TRUE(hull.valid);
        const FcTransform& at = cone->GetWorldTransform();
        // At the tail, half way up, pointing backwards.
        EXPECT_NEAR(at.translation.z, hull.zmin, 0.1f);
        EXPECT_NEAR(at.translation.y, 0.5f * (hull.ymin + hull.ymax), 0.2f);
        EXPECT_NEAR(at.translation.x, 0.0f, 1e-4f);
        const FcVector back = FcVector{0.0f, 0.0f, 1.0f} * at.rotation;
        EXPECT_LT(back.z, -0.99f);
        // The longest flame at full length: across no wider than the hull
        // is tall, and shorter than the hull.
        const float across = std::max(f.xmax - f.xmin, f.ymax - f.ymin) * std::max(at.scaling.x, at.scaling.y);
        EXPECT_LE(across, 1.1f * (hull.ymax - hull.ymin));
        EXPECT_LT(f.zmax * at.scaling.z, hull.zmax - hull.zmin);
        proxy->Destroy();
    }
    for (u32 i = 0; i < list->scenes.count; ++i) {
        list->scenes.items[i]->Destroy();
    }
    list->Destroy();
}

namespace {

// A preview whose instance fades as the cone model item's inner flame does.
class tFadedPreview : public fcModelPreview {
public:
    float GetOpacity() const override { return opacity; }
    float opacity = 1.0f;
};

class EngineFlamePixels : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        device = OpenDevice("headless");
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->BeginFrame());
    }

    // The flame from the side, a little from above, over black.
    std::vector<u32> Draw(fiModelXbox& model, float opacity = 1.0f)
    {
        platform::PngImage image;
        tFadedPreview preview;
        preview.opacity = opacity;
        EXPECT_TRUE(preview.SetCamera(*device, model, 1.5708f, 1.2f));
        preview.Draw(*device, model, 0xFF000000u);
        EXPECT_TRUE(ReadShownPicture(*device, image));
        return image.argb;
    }

    fcGraphicsDeviceXbox* device = nullptr;
};

u32 LitPixels(const std::vector<u32>& argb)
{
    return static_cast<u32>(std::count_if(argb.begin(), argb.end(), [](u32 p) { return (p & 0xFFFFFFu) != 0; }));
}

} // namespace

TEST_F(EngineFlamePixels, EachJitterTargetChangesHowTheFlameIsDrawnAndTheOpacityFadesIt)
{
    ScopedContentVolume content(GeneratedContentFolder());
    tFlameList flames;
    ASSERT_TRUE(flames.Loaded());
    for (u32 i = 0; i < flames.list->scenes.count; ++i) {
        SCOPED_TRACE(i);
        fcSoftModelXbox* model = flames.Flame(i);
        ASSERT_NE(model, nullptr);
        const std::vector<u32> rest = Draw(*model);
        EXPECT_GT(LitPixels(rest), 1000u);
        for (u32 m = 1; m <= 4; ++m) {
            SCOPED_TRACE(m);
            const u32 crc = CrcOfName(("jitter" + std::to_string(m)).c_str());
            model->SetMorphWeight(crc, 1.0f);
            const std::vector<u32> jittered = Draw(*model);
            const size_t changed = std::inner_product(rest.begin(), rest.end(), jittered.begin(), size_t{0},
                                                      std::plus<>(), std::not_equal_to<>());
            EXPECT_GT(changed, 200u);
            model->SetMorphWeight(crc, 0.0f);
        }
        // With every weight back at 0 the flame is as it was; the item's
        // opacity fades it out.
        EXPECT_EQ(Draw(*model), rest);
        EXPECT_EQ(LitPixels(Draw(*model, 0.0f)), 0u);
    }
}
