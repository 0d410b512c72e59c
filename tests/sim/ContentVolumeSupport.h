#pragma once

// A host folder put in front of the file-volume list for a test's lifetime,
// so that files are found by their content names: the generated content
// tree, or a scratch folder the test writes.
#include "core/files/FcHostFolderMount.h"
#include "core/files/FiFileVolume.h"
#include "tests/support/BinaryTestObjects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

class ScopedContentVolume {
public:
    explicit ScopedContentVolume(const std::string& folder)
    {
        FcString error;
        if (!m_mount.Mount(folder, error)) {
            ADD_FAILURE() << error.GetChars();
        }
    }
    bool Mounted() const { return m_mount.IsMounted(); }
    // Lets the volume list open files for writing here.
    void AllowWriting()
    {
        if (m_mount.GetVolume() != nullptr) {
            m_mount.GetVolume()->SetWritable(true);
        }
    }

private:
    FcHostFolderMount m_mount;
};

// The content tree the build generates.
inline std::string GeneratedContentFolder()
{
    return std::string(QV_BINARY_DIR) + "/content";
}

// An object file of the generated content tree, read whole; null, with a
// test failure, when it is missing or does not load.
inline FiObject* ReadGeneratedObjectFile(const std::string& name)
{
    std::ifstream in(GeneratedContentFolder() + "/" + name, std::ios::binary);
    const tbBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << name;
    FsObjectLoadReport report;
    FiObject* object = ReadObjectFile(bytes.data(), static_cast<u32>(bytes.size()), FiObject::GetStaticClass(), report);
    EXPECT_NE(object, nullptr) << name << ": " << report.message.GetChars();
    return object;
}

// A scratch folder of the test, removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& what)
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        m_root = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / (what + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_root); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path() const { return m_root.string(); }

    void Write(const std::string& relative, const u8* bytes, size_t size) const
    {
        const std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes),
                                                    static_cast<std::streamsize>(size));
    }

private:
    std::filesystem::path m_root;
};
