// The generated blade-effect content: the flash and spray scenes with the
// emitters their effects drive, the visor drop settings, the two shaders and
// the three the front end's file preloads, and the water and dust stretches
// of every generated track.
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/interfaces/FiShader.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "gui/qcGUIResourceSet.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "track/ClientTrackFiles.h"
#include "track/effects/qcAirItem.h"
#include "track/effects/qcForceField.h"
#include "track/effects/qcPreloadedEffectShaders.h"
#include "track/effects/qcTrailItem.h"
#include "track/effects/qcVisorEffects.h"
#include "track/effects/qcWaterTrail.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects the emitters of a scene depth first: the node's own items, then each child's whole
// subtree. Items of other classes fail the cast and are passed over. It adds to out without
// clearing it, which the recursion relies on, and node must not be null.
void Emitters(FiSceneNode* node, std::vector<FcControlledParticleEmitterItem*>& out)
{
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        if (auto* e = CastObject<FcControlledParticleEmitterItem>(item)) {
            out.push_back(e);
        }
    }
    for (FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        Emitters(child, out);
    }
}

} // namespace

TEST(BladeEffectContent, TheFlashSceneHasAShieldAndEmittersItDrives)
{
    // The volume is declared before the effect is created, as the effect's scene is read from it,
    // and it stays until the end of the test.
    ScopedContentVolume content(GeneratedContentFolder());
    qcForceField* flash = qcForceField::Create();
    ASSERT_NE(flash->node->p_first_child, nullptr);
    ASSERT_NE(flash->model_item, nullptr);
    EXPECT_NE(flash->model_item->GetModel(), nullptr);
    std::vector<FcControlledParticleEmitterItem*> emitters;
    Emitters(flash->node, emitters);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(emitters.empty());
    for (FcControlledParticleEmitterItem* e : emitters) {
        // The controller has to be this very flash, as that is what lets the effect drive its
        // emitters.
        EXPECT_EQ(e->GetController(), flash);
    }
    flash->Destroy();
}

TEST(BladeEffectContent, TheSpraySceneHasItsFourTaggedEmittersAndAModel)
{
    ScopedContentVolume content(GeneratedContentFolder());
    qcWaterTrail* spray = qcWaterTrail::Create();
    ASSERT_NE(spray->model_item, nullptr);
    EXPECT_NE(spray->model_item->GetModel(), nullptr);
    std::vector<FcControlledParticleEmitterItem*> emitters;
    Emitters(spray->scene, emitters);
    // Counts the emitters whose control CRC is one of the spray tags. The scene may hold further
    // emitters without such a tag, but the spray must control those too.
    u32 spraying = 0;
    for (FcControlledParticleEmitterItem* e : emitters) {
        EXPECT_EQ(e->GetController(), spray);
        for (u32 crc : qcWaterTrail::kSprayCrcs) {
            spraying += e->GetControlCrc() == crc ? 1 : 0;
        }
    }
    EXPECT_EQ(spraying, 4u);
    spray->Destroy();
}

TEST(BladeEffectContent, TheVisorDropsTakeTheirSettingsFile)
{
    ScopedContentVolume content(GeneratedContentFolder());
    qcVisorEffects* visor = qcVisorEffects::Create();
    ASSERT_NE(visor->p_water_settings, nullptr);
    EXPECT_EQ(visor->p_water_settings->age_limit, 3.0f);
    EXPECT_GT(visor->p_water_settings->size_variance, 0.0f);
    // The emitter points at the loaded settings themselves, so a change to them reaches it
    // directly.
    EXPECT_EQ(visor->GetEmitter()->p_settings, visor->p_water_settings);
    visor->Destroy();
}

TEST(BladeEffectContent, TheSmokeAndAirShadersLoadFromTheirFiles)
{
    ScopedContentVolume content(GeneratedContentFolder());
    // The two effects have the same pair of static functions, so one loop can put both through the
    // same steps.
    struct Case {
        FiShader* (*acquire)();
        void (*set)(FiShader*);
    };
    const Case cases[] = {{&qcTrailItem::AcquireShader, &qcTrailItem::SetShader},
                          {&qcAirItem::AcquireShader, &qcAirItem::SetShader}};
    for (const Case& c : cases) {
        // Starting with no shader set keeps the result independent of what an earlier test left
        // behind.
        c.set(nullptr);
        FiShader* shader = c.acquire();
        EXPECT_NE(shader, nullptr);
        // The effect's class must let go of the shader before it is destroyed, or it would keep a
        // pointer to a dead object.
        c.set(nullptr);
        // EXPECT_NE does not end the test, so a failed load still gets here with a null pointer.
        if (shader != nullptr) {
            shader->Destroy();
        }
    }
}

TEST(BladeEffectContent, EveryEffectShaderReadsTheNineFloatVertices)
{
    // Program 0 takes position, colour with alpha and texture coordinates,
    // as the smoke, cone and air renderables lay them out.
    ScopedContentVolume content(GeneratedContentFolder());
    // owned holds what this test must destroy, shaders what it checks. They differ because the
    // front end's shaders belong to the resource set loaded below and go with it; destroying them
    // separately would free them twice.
    std::vector<FiObject*> owned;
    std::vector<FiShader*> shaders;
    for (const char* file : {qcTrailItem::kShaderFile, qcAirItem::kShaderFile}) {
        FiObject* shader = LoadBinaryObjectFile(file, FiShader::GetStaticClass());
        ASSERT_NE(shader, nullptr) << file;
        owned.push_back(shader);
        shaders.push_back(static_cast<FiShader*>(shader));
    }
    FiObject* gui = LoadBinaryObjectFile("graphics/gui.fab", qcGUIResourceSet::GetStaticClass());
    ASSERT_NE(gui, nullptr);
    owned.push_back(gui);
    const auto& front = static_cast<qcGUIResourceSet*>(gui)->shaders;
    // The loop below takes the first three entries without looking at the count again.
    ASSERT_GE(front.count, 3u);
    for (u32 i = 0; i < 3; ++i) {
        shaders.push_back(front.items[i]);
    }
    for (FiShader* shader : shaders) {
        // The vertex program is only reachable through the concrete classes, so each step down is
        // a checked cast that stops the test on another kind of shader.
        auto* pass = CastObject<fcShaderXbox>(shader);
        ASSERT_NE(pass, nullptr);
        auto* vs = CastObject<fcVertexShader>(pass->p_vertex_shader);
        ASSERT_NE(vs, nullptr);
        EXPECT_EQ(vs->program, 0u);
    }
    // Only now may the shaders go, since the loop above still reads the ones inside the resource
    // set.
    for (FiObject* o : owned) {
        o->Destroy();
    }
}

// The preloaded effect shaders are the front end's, in the order smoke,
// cone, air, each taken once; what is not taken goes with the release, and
// unloaded, an effect takes none.
TEST(BladeEffectContent, ThePreloadedShadersAreTheFrontEndsInTheEffectsOrder)
{
    ScopedContentVolume content(GeneratedContentFolder());
    FiObject* gui = LoadBinaryObjectFile("graphics/gui.fab", qcGUIResourceSet::GetStaticClass());
    ASSERT_NE(gui, nullptr);
    const auto& front = static_cast<qcGUIResourceSet*>(gui)->shaders;
    // Load is expected to supply one shader for each effect, so the front end's list must be
    // exactly that long for the comparison by index below.
    ASSERT_EQ(front.count, u32{qcPreloadedEffectShaders::kEffectCount});
    FiShader* shader = nullptr;
    // The return value tells whether the shaders are loaded, not whether one was handed over.
    // False here means nothing is loaded yet; after Load, a second Take of the same effect returns
    // true with a null shader.
    EXPECT_FALSE(qcPreloadedEffectShaders::Take(qcPreloadedEffectShaders::kSmokeTrail, shader));

    FiClass* shaderClass = fcShaderXbox::GetStaticClass();
    // Counted after the resource set was loaded, so its own shaders are already in the number and
    // only those that Load adds show up as a difference.
    const u32 before = shaderClass->GetLiveInstances();
    qcPreloadedEffectShaders::Load();
    EXPECT_EQ(shaderClass->GetLiveInstances(), before + front.count);
    // The position in this array is the position in the front end's list: smoke is compared with
    // entry 0, the cone with 1 and the air streaks with 2.
    const qcPreloadedEffectShaders::eEffect effects[] = {qcPreloadedEffectShaders::kSmokeTrail,
                                                         qcPreloadedEffectShaders::kEngineCone,
                                                         qcPreloadedEffectShaders::kAirStreaks};
    for (u32 i = 0; i < qcPreloadedEffectShaders::kEffectCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(qcPreloadedEffectShaders::Take(effects[i], shader));
        auto* taken = CastObject<fcShaderXbox>(shader);
        auto* expected = CastObject<fcShaderXbox>(front.items[i]);
        ASSERT_NE(taken, nullptr);
        ASSERT_NE(expected, nullptr);
        // The preloaded shader is a separate object from the one in gui, which is why the two are
        // compared field by field from here on.
        EXPECT_NE(taken, expected);
        EXPECT_EQ(taken->src_blend, expected->src_blend);
        EXPECT_EQ(taken->dest_blend, expected->dest_blend);
        // The blend modes alone might be shared by several effects; the vertex colour, alpha and
        // pixel program are compared as well to tell the shaders apart.
        auto* vs = CastObject<fcVertexShader>(taken->p_vertex_shader);
        auto* expectedVs = CastObject<fcVertexShader>(expected->p_vertex_shader);
        ASSERT_NE(vs, nullptr);
        ASSERT_NE(expectedVs, nullptr);
        EXPECT_EQ(vs->diffuse_colour.r, expectedVs->diffuse_colour.r);
        EXPECT_EQ(vs->diffuse_colour.g, expectedVs->diffuse_colour.g);
        EXPECT_EQ(vs->diffuse_colour.b, expectedVs->diffuse_colour.b);
        EXPECT_EQ(vs->alpha, expectedVs->alpha);
        auto* ps = CastObject<fcPixelShader>(taken->p_pixel_shader);
        auto* expectedPs = CastObject<fcPixelShader>(expected->p_pixel_shader);
        ASSERT_NE(ps, nullptr);
        ASSERT_NE(expectedPs, nullptr);
        EXPECT_EQ(ps->pixel_program, expectedPs->pixel_program);
        // Taken once: the effect owns it.
        FiShader* again = nullptr;
        // The second Take leaves the first shader untouched: shader still points at it and is
        // destroyed just below.
        EXPECT_TRUE(qcPreloadedEffectShaders::Take(effects[i], again));
        EXPECT_EQ(again, nullptr);
        // A taken shader belongs to the taker, and Release will not destroy it.
        shader->Destroy();
    }
    qcPreloadedEffectShaders::Release();
    // Every shader was taken and destroyed in the loop, so the count is back to its start; a
    // shader left behind or not taken would keep it higher.
    EXPECT_EQ(shaderClass->GetLiveInstances(), before);
    // This time nothing is taken between the two calls, so Release alone has to destroy all that
    // Load made. The live count at the end shows that it did.
    qcPreloadedEffectShaders::Load();
    qcPreloadedEffectShaders::Release();
    EXPECT_FALSE(qcPreloadedEffectShaders::IsLoaded());
    EXPECT_FALSE(qcPreloadedEffectShaders::Take(qcPreloadedEffectShaders::kAirStreaks, shader));
    // shader still held the address of the last one destroyed in the loop, so null here shows that
    // Take clears its result even when it returns false.
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(shaderClass->GetLiveInstances(), before);
    // The resource set goes last: the expected shaders compared above are its own, and its shaders
    // are part of the count in before.
    gui->Destroy();
}

TEST(BladeEffectContent, EveryTrackHasAStretchOfWaterAndOneOfDust)
{
    ScopedContentVolume content(GeneratedContentFolder());
    for (const char* name : {"oval", "strip", "ridgeway"}) {
        SCOPED_TRACE(name);
        FcString error;
        qcClientTrack* track = LoadClientTrack(name, error);
        ASSERT_NE(track, nullptr) << error.GetChars();
        // Loading the client track also makes its common track the current one, and that is where
        // the segments and their collision triangles are found.
        const qcCommonTrack* common = qcCommonTrack::GetCurrent();
        ASSERT_NE(common, nullptr);
        // One counter for each surface type from 0 to 2, started afresh for each track.
        u32 counts[3] = {};
        for (u32 s = 0; s < common->segments.count; ++s) {
            const qcTrackSegment* segment = common->segments[s];
            for (u32 t = 0; t < segment->collision_tris.count; ++t) {
                // The type is signed, so a negative value has to be ruled out as well as one above
                // 2 before it is used as an index.
                const s8 surface = segment->collision_tris[t].surface_type;
                // For a unit normal, y above 0.5 means less than 60 degrees from straight up. That
                // counts the ground and leaves out walls and ceilings, whatever their surface
                // type.
                if (surface >= 0 && surface < 3 && segment->collision_tris[t].plane.n.y > 0.5f) {
                    ++counts[surface];
                }
            }
        }
        // Type 0 must have more ground triangles than the other two together, so the special
        // stretches stay the exception. These are numbers of triangles, not areas: 100 against 30
        // and 20 would pass, 50 against 30 and 20 would not.
        EXPECT_GT(counts[0], counts[1] + counts[2]);
        EXPECT_GT(counts[1], 0u);
        EXPECT_GT(counts[2], 0u);
        // Both parts are let go before the next name is loaded, the client track first and then
        // the common track it was loaded with.
        track->Destroy();
        ReleaseCommonTrack();
    }
}
