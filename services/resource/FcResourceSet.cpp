#include "services/resource/FcResourceSet.h"

#include "services/resource/FiResource.h"

FC_DEFINE_CLASS(FcResourceSet, FiObject, GetResourceModule)
{
    FC_FIELD_AS(resources, FtResourceArray);
}

void FtResourceArray::Write(const void* object, FiOutputArchive& archive) const
{
    const Value& array = Member<Value>(object);
    archive.BeginBlock("FcArray");
    archive.Nat32(array.count);
    for (const FcResourcePtr& element : array) {
        archive.Object(GetElementClass(), element.Get());
    }
    archive.EndBlock();
}

void FtResourceArray::Read(void* object, FiInputArchive& archive) const
{
    Value& array = Member<Value>(object);
    archive.FieldName(GetName());
    if (!archive.BeginBlock("FcArray")) {
        return;
    }
    u32 n = 0;
    archive.FieldName("item_count");
    archive.Nat32(&n);
    if (CheckReadCount(archive, n)) {
        if (n > array.capacity && !array.SetCapacity(n)) {
            archive.Fail(GetNoMemoryReason());
        } else {
            for (u32 i = n; i < array.count; ++i) {
                array.items[i].Release();
            }
            array.count = n;
            for (u32 i = 0; i < n && !archive.Failed(); ++i) {
                archive.FieldName("item");
                ReadElement(archive, array.items[i]);
            }
        }
    }
    archive.EndBlock();
}

FiClass* FtResourceArray::GetElementClass() const
{
    return FiResource::GetStaticClass();
}

void FtResourceArray::ReadElement(FiInputArchive& archive, FcResourcePtr& slot) const
{
    FiObject* read = nullptr;
    archive.Object(FiResource::GetStaticClass(), &read);
    slot = CastObject<FiResource>(read);
}
