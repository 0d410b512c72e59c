/*
 * Registers the visibility fields and reads and writes the segments as nested arrays: an outer
 * block of segments, each holding an inner block of flags. At both levels Place makes room for n
 * elements and ReadItem then adds one, so count shows what has been read so far.
 */
#include "track/qcVisibility.h"

#include "core/archive/FiInputArchive.h"
#include "core/archive/FiOutputArchive.h"
#include "scene/items/models/FiModelItem.h"

FC_DEFINE_CLASS(qcVisibility, FiObject, GetGameModule)
{
    FC_FIELD(model_items);
    FC_FIELD_AS(segment_models, FtSegmentModels);
}

namespace {

// One segment's flags, each a Bool.
struct sFlags {
    using Value = FcArray<bool>;

    u32 Count(const FcArray<bool>& flags) const { return flags.count; }
    void WriteItem(FiOutputArchive& archive, const FcArray<bool>& flags, u32 index) const
    {
        archive.Bool(flags.items[index]);
    }
    bool Place(FiInputArchive& archive, FcArray<bool>& flags, u32 n) const
    {
        if (!flags.SetCapacity(n)) {
            archive.Fail("out of memory for the visibility flags");
            return false;
        }
        flags.count = 0;
        return true;
    }
    void ReadItem(FiInputArchive& archive, FcArray<bool>& flags, u32 index) const
    {
        bool flag = false;
        archive.Bool(&flag);
        // Placed by count, not by index; it relies on the room made in Place and checks nothing
        // itself.
        flags.items[flags.count++] = flag;
    }
};

} // namespace

void FtSegmentModels::Read(void* object, FiInputArchive& archive) const
{
    archive.FieldName(GetName());
    // Read into a local first, so a failed read leaves the object's segments as they were.
    Value read;
    if (ReadArrayBlock(archive, read, *this) && !archive.Failed()) {
        Member<Value>(object) = read;
    }
}

void FtSegmentModels::WriteItem(FiOutputArchive& archive, const Value& segments, u32 index) const
{
    WriteArrayBlock(archive, segments.items[index], sFlags{});
}

bool FtSegmentModels::Place(FiInputArchive& archive, Value& segments, u32 n) const
{
    // The segments are added as their flags are read.
    if (!segments.SetCapacity(n)) {
        archive.Fail("out of memory for the visibility segments");
        return false;
    }
    return true;
}

void FtSegmentModels::ReadItem(FiInputArchive& archive, Value& segments, u32 index) const
{
    FcArray<bool> flags;
    if (!ReadArrayBlock(archive, flags, sFlags{}) || archive.Failed() || segments.Add(flags) == nullptr) {
        // An archive that has already failed keeps its earlier message; this one covers a failed
        // block or Add that reported nothing.
        if (!archive.Failed()) {
            archive.Fail("a segment's visibility flags are missing");
        }
    }
}
