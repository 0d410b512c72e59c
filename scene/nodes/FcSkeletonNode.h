#pragma once

#include "core/envelopes/FcEnvelope.h"
#include "core/object/fields/FcChannel.h"
#include "scene/nodes/FiSkeletonNode.h"

// The engine's skeleton: every update it takes the placement of each bone,
// turns it into the bone's skin transform (expressed in the frame of the
// skeleton node's parent), evaluates one envelope per morph target at the
// time a channel gives, and poses the models of the model items on the node
// itself with both.
//
// Bones and slots: the gather fills slot i from the node of the bone at
// position i of bones, and the walk reads and writes slot bone_index of each
// bone item it meets. A slot that no bone filled in this update (a bone
// index of 60 or more, a bone position beyond 60, a bone on no node) is
// never read: its bone node keeps its own placement and gets no skin
// transform.
class FcSkeletonNode final : public FiSkeletonNode {
    FC_DECLARE_CLASS(FcSkeletonNode);

public:
    FcSkeletonNode() = default;
    // The node copy: bones, morph targets and envelopes start empty and the
    // time channel unnamed, so a copy poses nothing until it is given bones.
    FcSkeletonNode(const FcSkeletonNode& other) : FiSkeletonNode(other) {}

    // Gathers and walks the bones, runs the node update, evaluates the morph
    // weights (only when the time step is above 0: a paused frame sends the
    // weights it has again) and poses the models.
    void Update(FsSceneUpdateContext context) override;

    // The walk below node: acc is the accumulated placement of node's parent
    // (the identity for the skeleton node itself).
    void ComputeSkinTransforms(const FcTransform& acc, FiSceneNode* node);

    // The morph targets that have an envelope as well as a name and a
    // weight: those evaluated.
    u32 GetEvaluatedMorphCount() const;

    FcArray<FcEnvelope> morph_envelopes;
    FcChannel time_channel;

private:
    // Slots filled by this update's gather, one bit each.
    u64 m_gathered = 0;
};
