#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcString.h"

class FiInputFile;
class FiOutputFile;
struct FsFileTime;

// "FFile": the module of the file-volume interface.
FcModule* GetFileModule();

// A place that opens named files for reading or writing: a drive root and a
// base path below it. Names given to volumes are relative and use '/' between
// folders. Volumes are made by module name (CreateFileVolume) and put into
// the volume list (FcFileVolumeList), which asks them in turn.
class FiFileVolume : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiFileVolume);

public:
    // Locations of Initialise.
    static constexpr int kLocationUser = 8;
    static constexpr int kLocationCache = 9;

    // Chooses the root (kLocationUser, kLocationCache; any other location
    // keeps the root) and empties the base path.
    virtual void Initialise(int location) = 0;
    // The folder placed between the root and every name; it ends with '/'.
    virtual void SetBasePath(const FcString& path) = 0;
    virtual const FcString& GetBasePath() const = 0;
    // Only a flag that the volume list reads before it opens a file for
    // writing in this volume; false until set.
    virtual void SetWritable(bool writable) = 0;
    virtual bool IsWritable() const = 0;
    // A new stream that the caller deletes; null when the file cannot be
    // opened.
    virtual FiInputFile* OpenRead(const FcString& name) = 0;
    virtual FiOutputFile* OpenWrite(const FcString& name) = 0;
    // Exists and is not a folder.
    virtual bool IsFile(const FcString& name) = 0;
    virtual bool IsDirectory(const FcString& name) = 0;
    virtual bool GetFileSize(const FcString& name, u32& size) = 0;
    // The last-write time.
    virtual bool GetFileTime(const FcString& name, FsFileTime& time) = 0;
    // The platform path of a file that can be opened.
    virtual bool GetNativePath(const FcString& name, FcString& path) = 0;
    // Appends folder + name for each plain file of the folder whose extension
    // matches (an empty extension matches names without '.').
    virtual void ListFiles(const FcString& folder, const FcString& extension, FcArray<FcString>& names) = 0;
    // Appends folder + name + "/" for each sub-folder.
    virtual void ListDirectories(const FcString& folder, FcArray<FcString>& names) = 0;

protected:
    FiFileVolume() = default;
    FiFileVolume(const FiFileVolume&) = default;
};

// Makes the volume implemented in the named module (the exact, case-sensitive
// module name): an instance of the class there that derives from
// FiFileVolume; null when the module has none. When the module holds more
// than one such class the last one walked is kept and the others' instances
// are destroyed.
FiFileVolume* CreateFileVolume(const char* moduleName);
