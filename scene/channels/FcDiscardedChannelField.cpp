/*
 * Neither direction touches object: reading fills a local channel that is then dropped, and
 * writing emits a default-constructed one whatever the member holds.
 */
#include "scene/channels/FcDiscardedChannelField.h"

#include "core/archive/FiArchive.h"

void FcDiscardedChannelField::Read(void* object, FiInputArchive& archive) const
{
    archive.FieldName(GetName());
    FcChannel discarded;
    ::Read(archive, discarded);
}

void FcDiscardedChannelField::Write(const void* object, FiOutputArchive& archive) const
{
    ::Write(archive, FcChannel{});
}
