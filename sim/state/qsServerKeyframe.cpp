/*
 * Archives the blades in use and their common server time as one block. The count comes before the
 * states because the reader needs it to know how many follow; the writer holds it at eight, the
 * size of the array.
 */
#include "sim/state/qsServerKeyframe.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& WriteServerKeyframe(FiOutputArchive& archive, const qsServerKeyframe& keyframe)
{
    const u8 count = keyframe.blade_count < qsServerKeyframe::kMaxBlades ? keyframe.blade_count
                                                                         : qsServerKeyframe::kMaxBlades;
    archive.BeginBlock("qsServerKeyframe");
    archive.Nat8(count);
    for (u8 i = 0; i < count; ++i) {
        WriteBladeState(archive, keyframe.blades[i]);
    }
    archive.Float32(keyframe.server_time);
    archive.EndBlock();
    return archive;
}

FiInputArchive& ReadServerKeyframe(FiInputArchive& archive, qsServerKeyframe& keyframe)
{
    if (!archive.BeginBlock("qsServerKeyframe")) {
        return archive;
    }
    u8 count = 0;
    archive.FieldName("blade_count");
    archive.Nat8(&count);
    if (count > qsServerKeyframe::kMaxBlades) {
        archive.Fail("keyframe blade count beyond eight");
        return archive;
    }
    keyframe.blade_count = count;
    // Stops once a blade has failed the archive, for example through a bad collision count. By
    // then blade_count and any earlier blades have already been replaced.
    for (u8 i = 0; i < count && !archive.Failed(); ++i) {
        archive.FieldName("blade");
        ReadBladeState(archive, keyframe.blades[i]);
    }
    archive.FieldName("server_time");
    archive.Float32(&keyframe.server_time);
    archive.EndBlock();
    return archive;
}
