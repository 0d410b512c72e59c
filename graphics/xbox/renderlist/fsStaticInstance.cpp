/*
 * Stores and loads the static instances of a render list and checks that each one is placed by a
 * context that exists. One field list drives both record functions, so the written and read forms
 * stay alike. Each model that was read gains a reference once the whole array is in; the contexts
 * are then checked against those instances.
 */
#include "graphics/xbox/renderlist/fsStaticInstance.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"

constexpr auto kStaticInstanceFields = [](auto& io, auto& instance) {
    io.Reference("model", instance.model);
    io("context_index", instance.context_index);
    io("centroid", instance.centroid);
    io("radius", instance.radius);
};

FiOutputArchive& Write(FiOutputArchive& archive, const fsStaticInstance& instance)
{
    return FcWriteRecord(archive, "fsStaticInstance", instance, kStaticInstanceFields);
}

FiInputArchive& Read(FiInputArchive& archive, fsStaticInstance& instance)
{
    return FcReadRecord(archive, "fsStaticInstance", instance, kStaticInstanceFields);
}

u32 FindBadContextIndex(const FcArray<fsStaticInstance>& instances, u32 contextCount)
{
    for (u32 i = 0; i < instances.count; ++i) {
        const s32 index = instances[i].context_index;
        // The identity is let through first; any other negative index fails before the cast could
        // turn it into a large unsigned number. With 3 contexts, -1 and 0 to 2 pass, while -2 and
        // 3 are reported.
        if (index != fcRenderListXbox::kIdentityContext && (index < 0 || static_cast<u32>(index) >= contextCount)) {
            return i;
        }
    }
    return instances.count;
}

void FtStaticInstances::Read(void* object, FiInputArchive& archive) const
{
    FcArray<fsStaticInstance>& instances = Member<FcArray<fsStaticInstance>>(object);
    TcValueField::Read(object, archive);
    if (archive.ClearsFields() || archive.Failed()) {
        return;
    }
    for (fsStaticInstance& instance : instances) {
        if (instance.model != nullptr) {
            instance.model->AddReference();
        }
    }
}

void FtStaticRenderContexts::Read(void* object, FiInputArchive& archive) const
{
    TcValueField::Read(object, archive);
    if (archive.ClearsFields() || archive.Failed()) {
        return;
    }
    const auto* list = static_cast<const fcRenderListXbox*>(static_cast<FiObject*>(object));
    const u32 contexts = Member<FcArray<FcTriangle>>(object).count;
    // An empty instance array gives 0, equal to its count, and passes, so this check means
    // something only once the instances are in.
    if (FindBadContextIndex(list->static_instances, contexts) != list->static_instances.count) {
        archive.Fail("a static instance names a render context that the list does not hold");
    }
}
