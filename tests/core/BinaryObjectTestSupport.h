#pragma once

// Fixtures of the binary object file tests: the shared test classes, a
// volume of files in memory and the fixtures that clean up after a test.
#include "core/files/FiFileVolume.h"
#include "tests/support/BinaryTestObjects.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The object tree written to memory as a binary object file; a failed
// write fails the test.
tbBytes WriteObjectFile(FiObject* root);

// A volume of files in memory: reading gives streams over them; a file
// written is kept under its name once its stream is deleted.
class tbVolume : public FiFileVolume {
    FC_DECLARE_CLASS(tbVolume);

public:
    void Initialise(int location) override {}
    void SetBasePath(const FcString& path) override {}
    const FcString& GetBasePath() const override { return FcString::GetEmpty(); }
    void SetWritable(bool value) override { writable = value; }
    bool IsWritable() const override { return writable; }
    FiInputFile* OpenRead(const FcString& name) override;
    FiOutputFile* OpenWrite(const FcString& name) override;
    bool IsFile(const FcString& name) override { return files.count(name.GetChars()) != 0; }
    bool IsDirectory(const FcString& name) override { return false; }
    bool GetFileSize(const FcString& name, u32& size) override { return false; }
    bool GetFileTime(const FcString& name, FsFileTime& time) override { return false; }
    bool GetNativePath(const FcString& name, FcString& path) override { return false; }
    void ListFiles(const FcString& folder, const FcString& extension, FcArray<FcString>& names) override {}
    void ListDirectories(const FcString& folder, FcArray<FcString>& names) override {}

    bool writable = false;
    bool fail_writes = false;
    std::map<std::string, std::vector<u8>> files;
    std::vector<std::string> opened; // names asked for, in order
};

// Every test of object files: nothing that a test made outlives it, and
// the PostLoad record starts empty.
class ObjectFileTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Object file tests with a volume of their own in front of the volume list.
class ObjectFileVolumeTest : public ObjectFileTest {
protected:
    void SetUp() override;
    void TearDown() override;

    tbVolume* volume = nullptr;
};
