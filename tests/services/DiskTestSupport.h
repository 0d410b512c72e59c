#pragma once

#include "platform/kernel/FatalScreen.h"
#include "platform/kernel/RecordingFatalSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

// A fresh folder per test under the test build's scratch folder.
class DiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                 ("disk-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

    void WriteHostFile(const std::string& relative, const std::vector<unsigned char>& bytes) const
    {
        const std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<unsigned char> ReadHostFile(const std::string& relative) const
    {
        std::ifstream in(m_root / relative, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_root;
};

// Bytes that differ from position to position, so a misplaced copy shows.
inline std::vector<unsigned char> PatternBytes(size_t count, unsigned seed = 1)
{
    std::vector<unsigned char> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    }
    return bytes;
}

// The fatal screen's end of the process, turned into a return to the test.
struct ProcessEnded {
    int status;
};

inline void ThrowInsteadOfEnding(int status)
{
    throw ProcessEnded{status};
}

// Runs body and answers the exit status the fatal screen asked for (0 when
// it was not shown), with what it drew in lines.
template <typename Body>
int RunExpectingFatal(Body body, std::vector<platform::RecordingFatalSurface::Line>* lines = nullptr)
{
    platform::RecordingFatalSurface surface;
    platform::SetEndProcessHook(ThrowInsteadOfEnding);
    int status = 0;
    try {
        body();
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    platform::SetEndProcessHook(nullptr);
    if (lines != nullptr) {
        *lines = surface.GetPresented();
    }
    return status;
}
