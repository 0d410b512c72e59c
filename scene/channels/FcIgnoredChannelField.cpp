/*
 * Reads a stored channel into a local that is dropped and writes a default-constructed one, so
 * object is not accessed in either direction.
 */
#include "scene/channels/FcIgnoredChannelField.h"

#include "core/archive/FiArchive.h"

void FcIgnoredChannelField::Read(void* object, FiInputArchive& archive) const
{
    archive.FieldName(GetName());
    FcChannel discarded;
    ::Read(archive, discarded);
}

void FcIgnoredChannelField::Write(const void* object, FiOutputArchive& archive) const
{
    ::Write(archive, FcChannel{});
}
