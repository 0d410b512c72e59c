/*
 * Writes and reads a list of held resources. Place has to make the slots before an element is read
 * into one.
 */
#include "services/resource/FcResourceSet.h"

#include "services/resource/FiResource.h"

FC_DEFINE_CLASS(FcResourceSet, FiObject, GetResourceModule)
{
    FC_FIELD_AS(resources, FtResourceArray);
}

void FtResourceArray::WriteItem(FiOutputArchive& archive, const Value& array, u32 index) const
{
    archive.Object(GetElementClass(), array.items[index].Get());
}

bool FtResourceArray::Place(FiInputArchive& archive, Value& array, u32 n) const
{
    if (n > array.capacity && !array.SetCapacity(n)) {
        archive.Fail(GetNoMemoryReason());
        return false;
    }
    // Lowering the count alone would leave these references held. Going from 5 elements to 3
    // releases slots 3 and 4.
    for (u32 i = n; i < array.count; ++i) {
        array.items[i].Release();
    }
    array.count = n;
    return true;
}

FiClass* FtResourceArray::GetElementClass() const
{
    return FiResource::GetStaticClass();
}

void FtResourceArray::ReadElement(FiInputArchive& archive, FcResourcePtr& slot) const
{
    FiObject* read = nullptr;
    archive.Object(FiResource::GetStaticClass(), &read);
    // The assignment takes the reference; an object that is no FiResource leaves the slot empty.
    slot = CastObject<FiResource>(read);
}
