#include "tools/qvonline/PassCodeLock.h"

#include <algorithm>

namespace qvonline {

std::int64_t PassCodeLock::SecondsAfter(std::int64_t failures)
{
    if (failures <= 0 || failures % kTriesBeforeLock != 0)
        return 0;
    const std::int64_t doublings = std::min<std::int64_t>(failures / kTriesBeforeLock - 1, 6);
    return std::min(kLongestLockSeconds, kFirstLockSeconds << doublings);
}

std::int64_t PassCodeLock::TriesLeft(std::int64_t failures)
{
    return kTriesBeforeLock - std::max<std::int64_t>(failures, 0) % kTriesBeforeLock;
}

} // namespace qvonline
