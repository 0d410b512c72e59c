// The pilots of the generated blades: each proxy file carries its pilot,
// linked into the blade's scene on load, seated on the hull, drawn (posed by
// its skeleton) wherever the blade is drawn, and taken out of the bumper
// camera's view only.
#include "blades/BladeProxyFiles.h"
#include "blades/qcBladeProxy.h"
#include "blades/qcCharacter.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FsSceneUpdateContext.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/tsRecordingRenderList.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The model items of node's own list.
FcModelItem* OwnModelItem(FiSceneNode* node)
{
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        if (FcModelItem* model = CastObject<FcModelItem>(item)) {
            return model;
        }
    }
    return nullptr;
}

// The hull: the first model item of the avatar's scene outside the pilot.
FiModel* HullOf(qcBladeProxy& proxy)
{
    for (FcSceneNodeIterator it(proxy.p_avatar); it.current != nullptr; it.Next()) {
        bool inPilot = false;
        for (FiSceneNode* n = it.current; n != nullptr && !inPilot; n = n->p_parent) {
            inPilot = n == proxy.p_character;
        }
        if (!inPilot) {
            if (FcModelItem* item = OwnModelItem(it.current)) {
                return item->GetModel();
            }
        }
    }
    return nullptr;
}

bool Drew(const tsRecordingRenderList& list, const FiModel* model)
{
    return std::any_of(list.submissions.begin(), list.submissions.end(),
                       [&](const tsRecordingRenderList::sSubmission& s) { return s.renderable == model; });
}

// The blade placed at the origin, its pilot handed a frame's inputs, drawn
// from a chase camera behind and above it.
void DrawFromBehind(qcBladeProxy& proxy, tsRecordingRenderList& list)
{
    proxy.p_avatar->Update(FsSceneUpdateContext{});
    qsCharacterInputs inputs;
    inputs.dt = 0.04f;
    inputs.proxy = &proxy;
    if (proxy.p_character != nullptr) {
        proxy.p_character->SetInputs(inputs);
    }
    list.submissions.clear();
    list.camera.position = {0.0f, 2.5f, -7.0f};
    list.camera.field_of_view = 1.2f;
    proxy.p_avatar->Submit(&list);
}

} // namespace

TEST(BladePilot, EveryGeneratedBladeSeatsItsPilotOnTheHull)
{
    ScopedContentVolume content(GeneratedContentFolder());
    for (u32 blade = 0; blade < qcBladeCatalogue::kBladeCount; ++blade) {
        SCOPED_TRACE(blade);
        FcString error;
        qcBladeProxy* proxy = LoadBladeProxyFile(qcBladeCatalogue::GetProxyFileName(blade), error);
        ASSERT_NE(proxy, nullptr) << error.GetChars();
        qcCharacter* pilot = proxy->p_character;
        ASSERT_NE(pilot, nullptr);
        // Linked in by the load, mapped, and drawn by a model item on its own
        // node that shows the body its skeleton poses.
        EXPECT_EQ(pilot->p_parent, proxy->p_avatar);
        EXPECT_NE(pilot->skeleton_root, nullptr);
        ASSERT_EQ(pilot->models.Count(), 1u);
        FcModelItem* item = OwnModelItem(pilot);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetModel(), pilot->models[0]);
        fcSoftModelXbox* body = CastObject<fcSoftModelXbox>(pilot->models[0]);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(static_cast<u32>(body->bone_count), pilot->bones.count);

        // Seated: on the deck, within the hull's length and width, in the
        // avatar's space, no taller than a person sitting.
        const fiModelXbox* hull = CastObject<fiModelXbox>(HullOf(*proxy));
        ASSERT_NE(hull, nullptr);
        const FcBoundingBox& h = hull->bounding_box;
        const FcBoundingBox& b = body->bounding_box;
        const FcVector at = pilot->transform.translation;
        EXPECT_EQ(pilot->transform.scaling, (FcVector{1.0f, 1.0f, 1.0f}));
        EXPECT_NEAR(b.xmin + at.x, -(b.xmax + at.x), 1e-4f);
        EXPECT_GT(b.xmin + at.x, h.xmin);
        EXPECT_LT(b.xmax + at.x, h.xmax);
        EXPECT_GT(b.zmin + at.z, h.zmin);
        EXPECT_LT(b.zmax + at.z, h.zmax);
        EXPECT_GT(b.ymin + at.y, 0.45f);             // the deck is at 0.5
        EXPECT_LT(b.ymin + at.y, 0.6f);              // sitting on it, not floating
        EXPECT_GT(b.ymax + at.y, h.ymax + 0.3f);     // head and shoulders above the cowl
        EXPECT_LT(b.ymax + at.y - (b.ymin + at.y), 1.2f);
        proxy->Destroy();
    }
}

TEST(BladePilot, ThePilotIsDrawnPosedWithItsBladeAndLeavesOnlyTheBumperView)
{
    ScopedContentVolume content(GeneratedContentFolder());
    struct Case {
        const char* name;
        bool hide;          // the view before is the bumper's
        bool showAgain;     // the view after puts the pilot back
    };
    const Case cases[] = {
        {"chase", false, false},
        {"bumper, then chase", true, true},
        {"bumper, then the race ends", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FcString error;
        qcBladeProxy* proxy = LoadBladeProxyFile(qcBladeCatalogue::GetProxyFileName(3), error);
        ASSERT_NE(proxy, nullptr) << error.GetChars();
        qcCharacter* pilot = proxy->p_character;
        ASSERT_NE(pilot, nullptr);
        fcSoftModelXbox* body = CastObject<fcSoftModelXbox>(pilot->models[0]);
        ASSERT_NE(body, nullptr);
        FiModel* hull = HullOf(*proxy);
        tsRecordingRenderList list;

        if (c.hide) {
            proxy->SetCharacterVisible(false);
            DrawFromBehind(*proxy, list);
            EXPECT_FALSE(Drew(list, body));
            EXPECT_TRUE(Drew(list, hull));
            EXPECT_EQ(pilot->evaluation_count, 0u);
            if (!c.showAgain) {
                proxy->Destroy(); // the hidden pilot goes with it
                continue;
            }
            proxy->SetCharacterVisible(true);
            EXPECT_EQ(pilot->p_parent, proxy->p_avatar);
        }
        DrawFromBehind(*proxy, list);
        EXPECT_TRUE(Drew(list, body));
        EXPECT_TRUE(Drew(list, hull));
        // Posed by this frame's evaluation: a skin transform for every bone.
        EXPECT_EQ(pilot->evaluation_count, 1u);
        EXPECT_EQ(body->bone_transforms.count, pilot->bones.count);
        // Showing a pilot that is shown links nothing twice.
        proxy->SetCharacterVisible(true);
        EXPECT_EQ(pilot->p_parent, proxy->p_avatar);
        u32 links = 0;
        for (FiSceneNode* child = proxy->p_avatar->p_first_child; child != nullptr; child = child->p_next_sibling) {
            links += child == pilot ? 1 : 0;
        }
        EXPECT_EQ(links, 1u);
        proxy->Destroy();
    }
}
