// The generated tracks' models are cut into sections, so that a view of the
// track hands the device the sections it sees and nothing it would show.

#include "ParticleTestSupport.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiRenderable.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/BinaryTestObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

FcVector CentreOf(const FcBoundingBox& b)
{
    return FcVector{0.5f * (b.xmin + b.xmax), 0.5f * (b.ymin + b.ymax), 0.5f * (b.zmin + b.zmax)};
}

FcVector PositionOf(const fcSurfaceXbox& surface, u32 vertex)
{
    float p[3];
    std::memcpy(p, surface.vertices.bytes + static_cast<size_t>(vertex) * surface.vertices.stride, sizeof p);
    return FcVector{p[0], p[1], p[2]};
}

// Whether every vertex of the surface lies beyond one and the same side of
// the current view (so that none of its triangles can reach the screen).
bool WhollyOutsideTheView(const fcSurfaceXbox& surface)
{
    const FcCameraState& camera = FcCameraState::Global;
    const float sx = camera.frame.tan_half_fov;
    const float sy = sx / camera.viewport.aspect;
    bool beyond[6] = {true, true, true, true, true, true};
    for (u32 v = 0; v < surface.vertices.count; ++v) {
        const FcVector p = camera.view_transform.TransformPoint(PositionOf(surface, v));
        const bool sides[6] = {p.z < camera.viewport.near, p.z > camera.viewport.far, p.x > sx * p.z,
                               p.x < -sx * p.z, p.y > sy * p.z, p.y < -sy * p.z};
        for (u32 s = 0; s < 6; ++s) {
            beyond[s] = beyond[s] && sides[s];
        }
    }
    for (bool b : beyond) {
        if (b) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(TrackSections, AViewKeepsTheSectionsItSeesAndLeavesOutOnlyUnseenOnes)
{
    const FcCameraState saved = FcCameraState::Global;
    // The strip is straight: a view along it sees most of it, so only the
    // looped tracks must leave most sections out.
    const struct {
        const char* track;
        bool loops;
    } tracks[] = {{"oval", true}, {"strip", false}, {"ridgeway", true}};
    for (const auto& [track, loops] : tracks) {
        SCOPED_TRACE(track);
        tOwned<FiObject> object(ReadGeneratedObjectFile(std::string("graphics/models/") + track + "_track.fab"));
        fcModelXbox* model = CastObject<fcModelXbox>(object.get());
        ASSERT_NE(model, nullptr);
        const u32 surfaces = model->surfaces.count;
        // Floors (which take the blades' shadows) and walls, each kind one
        // shader however many sections it has.
        std::vector<const fcSurfaceXbox*> floors;
        std::set<const fiShaderXbox*> floorShaders, wallShaders;
        for (const fcSurfaceXbox* s : model->surfaces) {
            ASSERT_NE(s, nullptr);
            const bool floor = (s->type_tag & kRenderReceivesProjectors) != 0;
            (floor ? floorShaders : wallShaders).insert(s->p_shader);
            if (floor) {
                floors.push_back(s);
            }
            // Corners that triangles share are one vertex: none repeats.
            std::set<std::string> distinct;
            for (u32 v = 0; v < s->vertices.count; ++v) {
                const u8* at = s->vertices.bytes + static_cast<size_t>(v) * s->vertices.stride;
                distinct.emplace(reinterpret_cast<const char*>(at), s->vertices.stride);
            }
            EXPECT_EQ(distinct.size(), s->vertices.count);
        }
        EXPECT_EQ(floorShaders.size(), 1u);
        EXPECT_EQ(wallShaders.size(), 1u);
        ASSERT_GE(floors.size(), 6u) << "the track is not cut into sections";

        fcRenderListXbox* list = fcRenderListXbox::Create();
        ASSERT_NE(list, nullptr);
        list->Init(4, surfaces + 1);
        model->AddReference();
        list->AddStaticInstance(model, nullptr, CentreOf(model->bounding_box), model->radius);
        // A camera a little above each floor section, looking at the next.
        u32 keptInAll = 0;
        for (size_t i = 0; i < floors.size(); ++i) {
            const FcVector here = CentreOf(floors[i]->bounding_box);
            const FcVector next = CentreOf(floors[(i + 1) % floors.size()]->bounding_box);
            FsCameraFrame frame;
            if (!FsCameraFrame::LookAt(frame, FcVector{0, 1, 0}, here + FcVector{0, 3, 0}, next + FcVector{0, 2, 0},
                                       1.2f)) {
                continue;
            }
            list->BeginFrame();
            list->SetCamera(frame);
            list->SetViewport(FsViewport{});
            list->CullStaticInstances(nullptr);
            std::set<const FiRenderable*> kept;
            for (u32 k = 0; k < list->GetInstanceCount(); ++k) {
                kept.insert(list->GetInstance(k).renderable);
            }
            keptInAll += static_cast<u32>(kept.size());
            for (const fcSurfaceXbox* s : model->surfaces) {
                if (kept.count(s) == 0) {
                    EXPECT_TRUE(WhollyOutsideTheView(*s)) << "camera " << i << " leaves out a section it shows";
                }
            }
        }
        // On the whole a view of a loop draws well under half the track.
        if (loops) {
            EXPECT_LT(keptInAll * 2, surfaces * static_cast<u32>(floors.size()));
        }
        list->Destroy();
        model->ReleaseReference();
        object.release();
    }
    FcCameraState::Global = saved;
}
