#pragma once

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/files/FiFileVolume.h"

#include <map>
#include <string>
#include <vector>

// "FTestVolumes": a module of two volume classes, for the volume list and
// for creation by module name.
FcModule* GetTestVolumeModule();

// A volume in memory: files by name; reading gives memory streams over them
// and a file written is kept under its name once its stream is deleted.
class FakeFileVolume : public FiFileVolume {
    FC_DECLARE_CLASS(FakeFileVolume);

public:
    void Initialise(int location) override { base_path = FcString(); }
    void SetBasePath(const FcString& path) override { base_path = path; }
    const FcString& GetBasePath() const override { return base_path; }
    void SetWritable(bool value) override { writable = value; }
    bool IsWritable() const override { return writable; }
    FiInputFile* OpenRead(const FcString& name) override
    {
        opened.push_back(name.GetChars());
        auto found = files.find(name.GetChars());
        if (found == files.end()) {
            return nullptr;
        }
        return new (std::nothrow) FcMemoryInputFile(found->second.data(), static_cast<u32>(found->second.size()));
    }
    FiOutputFile* OpenWrite(const FcString& name) override;
    bool IsFile(const FcString& name) override { return files.count(name.GetChars()) != 0; }
    bool IsDirectory(const FcString& name) override { return false; }
    bool GetFileSize(const FcString& name, u32& size) override { return false; }
    bool GetFileTime(const FcString& name, FsFileTime& time) override { return false; }
    bool GetNativePath(const FcString& name, FcString& path) override { return false; }
    void ListFiles(const FcString& folder, const FcString& extension, FcArray<FcString>& names) override {}
    void ListDirectories(const FcString& folder, FcArray<FcString>& names) override {}

    FcString base_path;
    bool writable = false;
    bool refuse_writes = false; // OpenWrite answers null
    bool fail_writes = false;   // streams opened fail every write
    u32 write_opens = 0;
    std::map<std::string, std::vector<u8>> files;
    std::vector<std::string> opened; // names asked for to read, in order
};

// A stream of a fake volume: what was written is kept in the volume under
// its name once the stream is deleted.
class FakeVolumeOutput : public FcMemoryOutputFile {
public:
    FakeVolumeOutput(FakeFileVolume* volume, const FcString& name) : m_volume(volume), m_name(name.GetChars()) {}
    ~FakeVolumeOutput() override { m_volume->files[m_name] = std::vector<u8>(GetData(), GetData() + GetSize()); }
    bool Write(const void* data, u32 size) override
    {
        return !m_volume->fail_writes && FcMemoryOutputFile::Write(data, size);
    }

private:
    FakeFileVolume* m_volume;
    std::string m_name;
};

inline FiOutputFile* FakeFileVolume::OpenWrite(const FcString& name)
{
    ++write_opens;
    return refuse_writes ? nullptr : new (std::nothrow) FakeVolumeOutput(this, name);
}

// A second volume class of the same module.
class FakeFileVolumeTwin : public FakeFileVolume {
    FC_DECLARE_CLASS(FakeFileVolumeTwin);
};
