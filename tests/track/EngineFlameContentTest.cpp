// The generated engine flames: the shared scenes the cone model items draw
// are flames (bright and opaque at the nozzle, tapering to a clear point,
// light added to the view), and every blade carries its cones at the tail
// of its hull, no bigger than the hull's engines.
#include "blades/BladeProxyFiles.h"
#include "blades/qcBladeProxy.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FsSceneUpdateContext.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "track/engine/qcEngineConeItem.h"
#include "track/engine/qcEngineConeModelItem.h"
#include "track/engine/qcScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

struct sSlice {
    float alpha = 0.0f;  // the largest alpha at this distance from the nozzle
    float radius = 0.0f; // the largest distance from the axis
};

// The flame's vertices (nine floats: position, colour, alpha, texture
// coordinates) gathered by their distance from the nozzle.
std::map<float, sSlice> Slices(const fiModelXbox& model)
{
    std::map<float, sSlice> slices;
    for (const fcSurfaceXbox* surface : model.surfaces) {
        const fsVertices& v = surface->vertices;
        for (u32 i = 0; i < v.count; ++i) {
            float f[9];
            std::memcpy(f, v.bytes + i * v.stride, sizeof f);
            sSlice& s = slices[f[2]];
            s.alpha = std::max(s.alpha, f[6]);
            s.radius = std::max(s.radius, std::sqrt(f[0] * f[0] + f[1] * f[1]));
        }
    }
    return slices;
}

} // namespace

TEST(EngineFlameContent, EachFlameIsBrightAtTheNozzleAndTapersToAClearPoint)
{
    ScopedContentVolume content(GeneratedContentFolder());
    FiObject* loaded = LoadBinaryObjectFile(qcEngineConeModelItem::kSharedScenesFile, qcScenes::GetStaticClass());
    ASSERT_NE(loaded, nullptr);
    qcScenes* list = static_cast<qcScenes*>(loaded);
    // Inner, outer, afterburner: each longer than the one before.
    ASSERT_EQ(list->scenes.count, 3u);
    float previousLength = 0.0f;
    for (u32 i = 0; i < list->scenes.count; ++i) {
        SCOPED_TRACE(i);
        const fiModelXbox* model = CastObject<fiModelXbox>(qcEngineConeModelItem::FindFirstModel(list->scenes.items[i]));
        ASSERT_NE(model, nullptr);
        ASSERT_GE(model->surfaces.count, 1u);
        for (const fcSurfaceXbox* surface : model->surfaces) {
            // Light added to what is behind, seen from both sides, over the
            // nine-float vertices.
            const fcShaderXbox* pass = CastObject<fcShaderXbox>(surface->p_shader);
            ASSERT_NE(pass, nullptr);
            EXPECT_EQ(pass->src_blend, fcShaderXbox::kBlendSourceAlpha);
            EXPECT_EQ(pass->dest_blend, fcShaderXbox::kBlendOne);
            EXPECT_EQ(pass->cull_mode, fcShaderXbox::kCullNone);
            const fcVertexShader* vs = CastObject<fcVertexShader>(pass->p_vertex_shader);
            ASSERT_NE(vs, nullptr);
            EXPECT_EQ(vs->program, 0u);
            EXPECT_EQ(surface->vertices.stride, 36u);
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
    for (u32 i = 0; i < list->scenes.count; ++i) {
        list->scenes.items[i]->Destroy();
    }
    list->Destroy();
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
