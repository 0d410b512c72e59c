#include "graphics/xbox/renderlist/fsStaticInstance.h"

#include "core/archive/FiArchive.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"

FiOutputArchive& Write(FiOutputArchive& archive, const fsStaticInstance& instance)
{
    archive.BeginBlock("fsStaticInstance");
    archive.Object(FiModel::GetStaticClass(), instance.model);
    archive.Int32(instance.context_index);
    Write(archive, instance.centroid);
    archive.Float32(instance.radius);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, fsStaticInstance& instance)
{
    if (!archive.BeginBlock("fsStaticInstance")) {
        return archive;
    }
    archive.FieldName("model");
    FiObject* reference = instance.model;
    archive.Object(FiModel::GetStaticClass(), &reference);
    instance.model = CastObject<FiModel>(reference);
    archive.FieldName("context_index");
    archive.Int32(&instance.context_index);
    archive.FieldName("centroid");
    Read(archive, instance.centroid);
    archive.FieldName("radius");
    archive.Float32(&instance.radius);
    archive.EndBlock();
    return archive;
}

u32 FindBadContextIndex(const FcArray<fsStaticInstance>& instances, u32 contextCount)
{
    for (u32 i = 0; i < instances.count; ++i) {
        const s32 index = instances[i].context_index;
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
    if (FindBadContextIndex(list->static_instances, contexts) != list->static_instances.count) {
        archive.Fail("a static instance names a render context that the list does not hold");
    }
}
