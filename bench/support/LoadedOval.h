#pragma once

// The generated content as the benchmarks find it, and the generated oval
// loaded as the current common track. Header only: every source file in
// bench/ is a benchmark program of its own.
#include "core/files/FcMemoryInputFile.h"
#include "platform/files/HostFile.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/server/qcServerTrack.h"
#include "track/ClientTrackFiles.h"
#include "track/qcClientTrack.h"

#include <filesystem>
#include <string>
#include <vector>

// The build folder, beside which the program's folder stands: the content
// trees the build generates are in it.
inline std::string BuildFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : (program.parent_path() / "..").string();
}

// The whole file, or nothing when it cannot be read.
inline std::vector<u8> ReadHostBytes(const std::string& path)
{
    std::vector<u8> bytes;
    platform::HostFile file;
    if (file.Open(path, platform::HostFile::Mode::Read)) {
        bytes.resize(static_cast<size_t>(file.Size()));
        if (!bytes.empty() && !file.Read(bytes.data(), bytes.size())) {
            bytes.clear();
        }
    }
    return bytes;
}

// tracks/oval/oval.fab of a content folder as the current common track, for
// the object's lifetime.
class LoadedOval {
public:
    explicit LoadedOval(const std::string& content = BuildFolder() + "/content")
        : m_bytes(ReadHostBytes(content + "/tracks/oval/oval.fab"))
    {
        if (m_bytes.empty()) {
            return;
        }
        FcMemoryInputFile input(m_bytes.data(), static_cast<u32>(m_bytes.size()));
        FcString error;
        m_loaded = ReadTrack(&input, "oval", nullptr, qcServerTrack::GetStaticClass(), m_parts, error);
    }
    ~LoadedOval()
    {
        if (m_parts.client_track != nullptr) {
            m_parts.client_track->Destroy();
        }
        if (m_loaded) {
            ReleaseCommonTrack();
        }
    }
    LoadedOval(const LoadedOval&) = delete;
    LoadedOval& operator=(const LoadedOval&) = delete;

    qcCommonTrack* Track() const { return m_loaded ? qcCommonTrack::GetCurrent() : nullptr; }

private:
    std::vector<u8> m_bytes;
    sTrackParts m_parts;
    bool m_loaded = false;
};
