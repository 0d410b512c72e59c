/*
 * Keeps the first collision of a step and archives the container as a count followed by that many
 * entries. Both directions check the count against kCapacity before it indexes the array: the
 * writer lowers it, while the reader fails the archive.
 */
#include "sim/state/qsBladeCollisionStateContainer.h"

#include "core/archive/FiArchive.h"

void qsBladeCollisionStateContainer::Add(const qsBladeCollisionState& collision)
{
    if (count != 0) {
        return;
    }
    collisions[0] = collision;
    count = 1;
}

FiOutputArchive& WriteBladeCollisionStateContainer(FiOutputArchive& archive,
                                                   const qsBladeCollisionStateContainer& container)
{
    // A count beyond the room would write entries that do not exist.
    const u8 count = container.count < qsBladeCollisionStateContainer::kCapacity
                         ? container.count
                         : qsBladeCollisionStateContainer::kCapacity;
    archive.BeginBlock("qsBladeCollisionStateContainer");
    archive.Nat8(count);
    for (u8 i = 0; i < count; ++i) {
        WriteBladeCollisionState(archive, container.collisions[i]);
    }
    archive.EndBlock();
    return archive;
}

FiInputArchive& ReadBladeCollisionStateContainer(FiInputArchive& archive, qsBladeCollisionStateContainer& container)
{
    if (!archive.BeginBlock("qsBladeCollisionStateContainer")) {
        return archive;
    }
    // Read into a local so that a refused count never reaches the container.
    u8 count = 0;
    archive.FieldName("count");
    archive.Nat8(&count);
    if (count > qsBladeCollisionStateContainer::kCapacity) {
        archive.Fail("collision count beyond the container's room");
        return archive;
    }
    // With a count of 0 the loop does not run, and collisions[0] keeps its old contents; the count
    // alone tells whether the entry is in use.
    container.count = count;
    for (u8 i = 0; i < count; ++i) {
        archive.FieldName("collisions_entry");
        ReadBladeCollisionState(archive, container.collisions[i]);
    }
    archive.EndBlock();
    return archive;
}
