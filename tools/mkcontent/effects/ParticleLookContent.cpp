/*
 * Builds a small scene in memory and passes it to the shared writer. A table pairs each look with
 * an emitter settings file and an appearance file, and MakeLooks turns every row into a node with
 * one emitter item under a common root. The settings are only named here by path, not opened.
 */
#include "tools/mkcontent/effects/ParticleLookContent.h"

#include "scene/items/FcParticleEmitterItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "tools/mkcontent/common/ContentFiles.h"


namespace {

struct sLook {
    const char* tag;
    const char* emitter;
    s32 type;
    const char* appearance;
};

// Sparks in a fountain, sparks flying out, an exhaust ribbon, snow and a
// wake on the ground.
const sLook kLooks[] = {
    {"look_billboard", "particles/emitters/force_drag.fab", FiParticleEmitterItem::kBillboard,
     "particles/appearance/billboard.fab"},
    {"look_streak", "particles/emitters/cone_360.fab", FiParticleEmitterItem::kStreak,
     "particles/appearance/streak.fab"},
    {"look_trail", "particles/emitters/continuous.fab", FiParticleEmitterItem::kTrail,
     "particles/appearance/trail.fab"},
    {"look_cornflake", "particles/emitters/cone_90.fab", FiParticleEmitterItem::kCornflake,
     "particles/appearance/cornflake.fab"},
    {"look_flat_trail", "particles/emitters/cone_0.fab", FiParticleEmitterItem::kFlatTrail,
     "particles/appearance/flat_trail.fab"},
};

// The caller owns the returned root; on failure everything made so far is destroyed and null comes
// back.
FiSceneNode* MakeLooks()
{
    FcSceneNode* root = FcSceneNode::Create();
    if (root == nullptr) {
        return nullptr;
    }
    float x = 0.0f;
    for (const sLook& look : kLooks) {
        FcSceneNode* node = FcSceneNode::Create();
        FcParticleEmitterItem* item = FcParticleEmitterItem::Create();
        const bool placed = node != nullptr && item != nullptr && FiSceneNode::AddChild(root, node);
        // An item is destroyed by hand on either failure because no node has taken it yet. The
        // node is destroyed by hand only if it never got under the root, since the root's
        // destruction covers the ones already placed.
        if (!placed || !FiSceneNode::AddItem(node, item)) {
            if (item != nullptr) {
                item->Destroy();
            }
            if (node != nullptr && !placed) {
                node->Destroy();
            }
            root->Destroy();
            return nullptr;
        }
        node->transform.translation = {x, 0.0f, 0.0f};
        node->transform.scaling = {0.2f, 0.2f, 0.2f};
        item->group_tag = look.tag;
        item->settings_file = look.emitter;
        item->appearance_type = look.type;
        item->appearance_file = look.appearance;
        // With a spacing of 12 the five looks stand at x 0, 12, 24, 36 and 48.
        x += kParticleLookSpacing;
    }
    return root;
}

} // namespace

bool WriteParticleLookContent(const std::string& dir, tContentWriter write)
{
    return WriteAndDestroy(dir, "scenes/particle_looks.fab", MakeLooks(), write);
}
