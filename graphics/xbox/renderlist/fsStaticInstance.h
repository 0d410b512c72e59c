#pragma once

#include "core/containers/FcArray.h"
#include "core/maths/FcVector.h"
#include "core/object/fields/FtRecord.h"

class FiInputArchive;
class FiModel;
class FiOutputArchive;
class FcTriangle;

// One piece of scenery of a render list: its model (a reference held), the
// index of the shared render context that places it (-1 the identity), and
// the world sphere it is culled by.
struct fsStaticInstance {
    FiModel* model = nullptr;
    s32 context_index = 0;
    FcVector centroid;
    float radius = 0.0f;
};

// Block "fsStaticInstance": "model", "context_index", "centroid", "radius".
FiOutputArchive& Write(FiOutputArchive& archive, const fsStaticInstance& instance);
FiInputArchive& Read(FiInputArchive& archive, fsStaticInstance& instance);

// The first instance whose context index is neither -1 nor below count;
// instances.count when every one is sound.
u32 FindBadContextIndex(const FcArray<fsStaticInstance>& instances, u32 contextCount);

// The stored static instances: each model read takes a reference.
class FtStaticInstances final : public TcValueField<FcArray<fsStaticInstance>, false> {
public:
    using TcValueField::TcValueField;
    const char* TypeName() const override { return "unknown"; }
    void Read(void* object, FiInputArchive& archive) const override;
};

// The stored render contexts, read after the instances: an instance that
// names a context the file does not hold fails the read.
class FtStaticRenderContexts final : public TcValueField<FcArray<FcTriangle>, false> {
public:
    using TcValueField::TcValueField;
    const char* TypeName() const override { return "unknown"; }
    void Read(void* object, FiInputArchive& archive) const override;
};
