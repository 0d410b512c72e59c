#pragma once

#include "graphics/interfaces/FiRenderable.h"
#include "services/resource/FiReferenceCounted.h"

class FcTransform;

// The range of a model's surfaces that GetSurfaces fills in.
struct FsSurfaceListView {
    u32 count = 0;
    u32 start = 0;
    u32 end = 0;
};

// A loaded model. Models are shared like resources: holders (the render
// list's static instances among them) take and drop references.
class FiModel : public FiRenderable, public FiReferenceCounted {
    FC_DECLARE_ABSTRACT_CLASS(FiModel);

public:
    virtual u32 Unnamed10() { return 0; }
    virtual void Unnamed11(u32, u32) {}
    // A skinned model copies min(count, its bone count) transforms; a rigid
    // model ignores them.
    virtual void SetBoneTransforms(const FcTransform* transforms, u32 count) {}
    // A skinned model stores the weight, clamped to 0..1, of the morph target
    // whose name has that CRC; a rigid model ignores it.
    virtual void SetMorphWeight(u32 nameCrc, float weight) {}
    // The model's surface count, start 0 and the count as the end.
    virtual void GetSurfaces(FsSurfaceListView& view) = 0;
};
