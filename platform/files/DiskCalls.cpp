/*
 * Holds the one pointer to the file calls in force; while it is null, a host backend built on
 * first use serves instead.
 */
#include "platform/files/DiskCalls.h"

#include "platform/files/HostDiskCalls.h"

namespace platform {

namespace {

DiskCalls* s_calls = nullptr;

} // namespace

DiskFile::~DiskFile() = default;
DiskCalls::~DiskCalls() = default;

DiskCalls& GetDiskCalls()
{
    if (s_calls != nullptr)
        return *s_calls;
    static HostDiskCalls s_host;
    return s_host;
}

void SetDiskCalls(DiskCalls* calls)
{
    s_calls = calls;
}

} // namespace platform
