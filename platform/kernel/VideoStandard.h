#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The console's video standard setting, which decides the refresh rates and
// line counts of the display modes. The codes are the console's own.
enum VideoStandard : std::uint32_t {
    VideoStandardNtscM = 1,
    VideoStandardNtscJ = 2,
    VideoStandardPal = 3,
};

// The platform setting "video-standard" (option --video-standard=,
// environment QV_VIDEO_STANDARD): ntsc-m, ntsc-j or pal (any case), or a code
// in decimal. Unset or invalid gives NTSC-M.
std::uint32_t GetVideoStandard();

// False when the text is neither a known name nor a decimal code.
bool ParseVideoStandard(std::string_view text, std::uint32_t& standard);

} // namespace platform
