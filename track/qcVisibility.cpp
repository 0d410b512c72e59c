#include "track/qcVisibility.h"

#include "core/archive/FiInputArchive.h"
#include "core/archive/FiOutputArchive.h"
#include "scene/items/models/FiModelItem.h"

FC_DEFINE_CLASS(qcVisibility, FiObject, GetGameModule)
{
    FC_FIELD(model_items);
    FC_FIELD_AS(segment_models, FtSegmentModels);
}

void FtSegmentModels::Write(const void* object, FiOutputArchive& archive) const
{
    const Value& segments = Member<Value>(object);
    archive.BeginBlock("FcArray");
    archive.Nat32(segments.count);
    for (const FcArray<bool>& flags : segments) {
        archive.BeginBlock("FcArray");
        archive.Nat32(flags.count);
        for (bool flag : flags) {
            archive.Bool(flag);
        }
        archive.EndBlock();
    }
    archive.EndBlock();
}

namespace {

bool ReadFlags(FiInputArchive& archive, FcArray<bool>& flags)
{
    if (!archive.BeginBlock("FcArray")) {
        return false;
    }
    u32 n = 0;
    archive.FieldName("item_count");
    archive.Nat32(&n);
    if (!CheckReadCount(archive, n)) {
        return false;
    }
    if (!flags.SetCapacity(n)) {
        archive.Fail("out of memory for the visibility flags");
        return false;
    }
    flags.count = 0;
    for (u32 i = 0; i < n && !archive.Failed(); ++i) {
        bool flag = false;
        archive.FieldName("item");
        archive.Bool(&flag);
        flags.items[flags.count++] = flag;
    }
    archive.EndBlock();
    return !archive.Failed();
}

} // namespace

void FtSegmentModels::Read(void* object, FiInputArchive& archive) const
{
    Value& segments = Member<Value>(object);
    archive.FieldName(GetName());
    if (!archive.BeginBlock("FcArray")) {
        return;
    }
    u32 n = 0;
    archive.FieldName("item_count");
    archive.Nat32(&n);
    if (CheckReadCount(archive, n)) {
        Value read;
        if (!read.SetCapacity(n)) {
            archive.Fail("out of memory for the visibility segments");
        }
        for (u32 i = 0; i < n && !archive.Failed(); ++i) {
            FcArray<bool> flags;
            archive.FieldName("item");
            if (!ReadFlags(archive, flags) || read.Add(flags) == nullptr) {
                if (!archive.Failed()) {
                    archive.Fail("a segment's visibility flags are missing");
                }
            }
        }
        if (!archive.Failed()) {
            segments = read;
        }
    }
    archive.EndBlock();
}
