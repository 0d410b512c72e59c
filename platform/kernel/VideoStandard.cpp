/*
 * Maps the video standard's names or a numeric code to a code, reading the setting afresh on each
 * call.
 */
#include "platform/kernel/VideoStandard.h"

#include "platform/settings/PlatformSettings.h"

#include <iterator>

namespace platform {

namespace {

constexpr SettingName kStandardNames[] = {
    {"ntsc-m", VideoStandardNtscM},
    {"ntsc-j", VideoStandardNtscJ},
    {"pal", VideoStandardPal},
};

} // namespace

bool ParseVideoStandard(std::string_view text, std::uint32_t& standard)
{
    return ParseNameOrCode(text, kStandardNames, std::size(kStandardNames), standard);
}

std::uint32_t GetVideoStandard()
{
    std::uint32_t standard = VideoStandardNtscM;
    // The default text is itself in the table, so an unset setting takes the same path as a set
    // one.
    if (!ParseVideoStandard(PlatformSettings::Instance().Get("video-standard", "ntsc-m"), standard))
        return VideoStandardNtscM;
    return standard;
}

} // namespace platform
