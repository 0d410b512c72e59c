/*
 * Copies each request's launch data into one function-local vector that the three public functions
 * share, and prints three of its words to standard error.
 */
#include "platform/saves/DashboardLaunch.h"

#include <cstdio>

namespace platform {

namespace {

std::vector<std::uint8_t>& LastLaunch()
{
    static std::vector<std::uint8_t> data;
    return data;
}

// Reads four bytes as a little-endian word: 01 02 00 00 gives 0x201. Where the data ends before
// the whole word it gives 0, so a 12-byte launch still prints, with 0 for the word at 12.
std::uint32_t WordAt(const std::vector<std::uint8_t>& data, std::size_t offset)
{
    if (data.size() < offset + 4) {
        return 0;
    }
    return static_cast<std::uint32_t>(data[offset]) | static_cast<std::uint32_t>(data[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data[offset + 2]) << 16 | static_cast<std::uint32_t>(data[offset + 3]) << 24;
}

} // namespace

bool LaunchDashboard(const std::uint8_t* data, std::size_t size)
{
    LastLaunch().assign(data, data + size);
    std::fprintf(stderr,
                 "the dashboard is not part of this platform: launch reason %u with parameters %u and %u not "
                 "carried out\n",
                 WordAt(LastLaunch(), 0), WordAt(LastLaunch(), 8), WordAt(LastLaunch(), 12));
    return false;
}

const std::vector<std::uint8_t>& LastDashboardLaunch()
{
    return LastLaunch();
}

void ClearLastDashboardLaunch()
{
    LastLaunch().clear();
}

} // namespace platform
