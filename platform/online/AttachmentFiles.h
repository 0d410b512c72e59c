#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::online {

// The leaderboards' attachments on the console's cache drive: what goes up
// is the regular file "data.bin" of its "attachment/" folder (never a link,
// at most 64 KiB); what comes down lands as "download/<name>/data.bin" only,
// under a name the service made, at most 64 KiB, never executable. Every
// step of a path is opened without following links.
class AttachmentFiles {
public:
    static constexpr std::size_t kMaxBytes = 65536;

    static bool ReadUpload(const std::string& cacheDir, std::string& out, std::string& why);
    static bool WriteDownload(const std::string& cacheDir, std::string_view name, std::string_view data,
                              std::string& why);
    // The first bytes of a download's data file (at most 4): the count, or
    // -1 when there is none.
    static int ReadHead(const std::string& cacheDir, std::string_view name, std::uint8_t (&out)[4]);
};

} // namespace platform::online
