#pragma once

// The demo tracks as the build generates them (tools/mkcontent writes them
// into the build tree's content folder), loaded as the track loaders do.
#include "core/files/FcMemoryInputFile.h"
#include "platform/files/HostFile.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The bytes of a file of a generated content tree (the default one, or
// "content-detail8" at eight times the detail); empty when missing.
inline std::vector<u8> ReadContentFile(const std::string& name, const std::string& content = "content")
{
    std::vector<u8> bytes;
    platform::HostFile file;
    const std::string path = std::string(QV_BINARY_DIR) + "/" + content + "/" + name;
    if (file.Open(path, platform::HostFile::Mode::Read)) {
        bytes.resize(static_cast<size_t>(file.Size()));
        if (!bytes.empty() && !file.Read(bytes.data(), bytes.size())) {
            bytes.clear();
        }
    }
    return bytes;
}

// Loads a demo track as the current common track for the object's lifetime,
// with the race server's and the client's parts of the file (destroyed with
// the object).
class LoadedDemoTrack {
public:
    LoadedDemoTrack() = default;
    LoadedDemoTrack(const LoadedDemoTrack&) = delete;
    LoadedDemoTrack& operator=(const LoadedDemoTrack&) = delete;
    ~LoadedDemoTrack()
    {
        if (m_parts.server_track != nullptr) {
            m_parts.server_track->Destroy();
        }
        if (m_parts.client_track != nullptr) {
            m_parts.client_track->Destroy();
        }
        if (m_loaded) {
            ReleaseCommonTrack();
        }
    }

    void Load(const char* name, const char* content = "content")
    {
        const std::string fileName = std::string("tracks/") + name + "/" + name + ".fab";
        m_bytes = ReadContentFile(fileName, content);
        if (m_bytes.empty()) {
            m_error = (std::string(content) + " has no " + fileName).c_str();
            return;
        }
        FcMemoryInputFile file(m_bytes.data(), static_cast<u32>(m_bytes.size()));
        m_loaded = ReadTrack(&file, name, qcServerTrack::GetStaticClass(), nullptr, m_parts, m_error);
    }

    qcCommonTrack* Track() const { return m_loaded ? qcCommonTrack::GetCurrent() : nullptr; }
    qcServerTrack* ServerTrack() const { return m_parts.server_track; }
    const char* Error() const { return m_error.GetChars(); }

private:
    std::vector<u8> m_bytes;
    sTrackParts m_parts;
    bool m_loaded = false;
    FcString m_error;
};
