/*
 * Turns names relative to a drive root into device paths and opens, measures or lists what lies
 * there. Calls that take a name pass through MapName first, so a refused name reaches no device
 * call. Opening calls go on through OpenName to OpenNative, which tells a missing file from an
 * unreadable disc, while the entry tests and listings use the device's pattern search instead. The
 * root and base path are the state they share, so Initialise and SetBasePath decide what later
 * names mean.
 */
#include "services/disk/fcDiskFileVolumeXbox.h"

#include "core/fatal/FatalDiscError.h"
#include "core/files/FilePaths.h"
#include "platform/files/HostPaths.h"
#include "services/disk/fcDiskInputFileXbox.h"
#include "services/disk/fcDiskOutputFileXbox.h"

#include <new>
#include <vector>

namespace {

// Folds only the ASCII letters A to Z, so the result does not depend on a locale and other bytes
// must match exactly.
bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        x = (x >= 'A' && x <= 'Z') ? static_cast<char>(x - 'A' + 'a') : x;
        y = (y >= 'A' && y <= 'Z') ? static_cast<char>(y - 'A' + 'a') : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

// An entry's name as listings give it: lower case, '/' between folders.
FcString ListedName(const std::string& name)
{
    // NormalisePath rewrites its buffer in place, hence the copy: the entry's own name must stay
    // as the device gave it.
    std::string text = name;
    NormalisePath(text.data());
    return FcString(text.c_str());
}

} // namespace

// Module names compare byte for byte, so this text must stay equal to the one callers hand to
// CreateDevice.
FC_DEFINE_MODULE(GetDiskDeviceModule, "FDiskDeviceXbox")

FC_DEFINE_CLASS(fcDiskFileVolumeXbox, FiFileVolume, GetDiskDeviceModule)
{
}

// Until Initialise or SetBasePath replaces it, the base path is the literal text "undefined": a
// name "a.bin" would map to "d:/undefineda.bin".
fcDiskFileVolumeXbox::fcDiskFileVolumeXbox() : m_basePath("undefined"), m_root("d:/")
{
}

void fcDiskFileVolumeXbox::Initialise(int location)
{
    // There is no final else: a location other than these two leaves the root as it is, which is
    // "d:/" on a new volume but still "u:/" after an earlier call for the user partition.
    if (location == kLocationUser) {
        m_root = "u:/";
    } else if (location == kLocationCache) {
        m_root = "z:/";
    }
    SetBasePath(FcString());
}

// With root "d:/" and base path "data/", the name "cars/a.bin" gives fullPath "d:/data/cars/a.bin"
// and nativePath "d:\data\cars\a.bin". An empty name skips its own check and stands for the base
// path, or for the root when that is empty too.
bool fcDiskFileVolumeXbox::MapName(const FcString& name, FcString& fullPath, std::string& nativePath) const
{
    // Both the name and what it makes with the base path must stay inside:
    // a drive letter hidden behind the base path is refused too.
    const std::string given(name.GetChars(), name.GetLength());
    // The base path is joined as plain text without a separator, so it has to bring its own
    // trailing '/'.
    const std::string relative = std::string(m_basePath.GetChars(), m_basePath.GetLength()) + given;
    if ((!given.empty() && !platform::HostPaths::IsContainedName(given)) ||
        (!relative.empty() && !platform::HostPaths::IsContainedName(relative))) {
        return false;
    }
    fullPath = m_root + m_basePath + name;
    // Exactly 511 characters still pass. A longer path returns before nativePath is written,
    // though fullPath already holds the long text.
    if (fullPath.GetLength() > kMaxPathLength) {
        return false;
    }
    nativePath.assign(fullPath.GetChars(), fullPath.GetLength());
    for (char& c : nativePath) {
        if (c == '/') {
            c = '\\';
        }
    }
    return true;
}

bool fcDiskFileVolumeXbox::IsDisc(platform::DiskCalls& calls, const std::string& nativePath) const
{
    // The first three characters are the drive root, such as "d:\", because every mapped path
    // begins with m_root. The sector size, not the drive letter, decides what counts as a disc.
    return calls.GetSectorSize(nativePath.substr(0, 3)) == platform::kDiscSectorSize;
}

platform::DiskFile* fcDiskFileVolumeXbox::OpenNative(platform::DiskCalls& calls, const std::string& nativePath,
                                                     platform::DiskOpenMode mode) const
{
    platform::DiskFile* file = calls.Open(nativePath, mode);
    // A failed write open returns null here, on every drive; only failed reads go on to the disc
    // test.
    if (file != nullptr || mode != platform::DiskOpenMode::Read) {
        return file;
    }
    // The error code is fetched before IsDisc makes another device call, which could replace it.
    const u32 error = calls.GetLastError();
    if (error != platform::kDiskErrorFileNotFound && error != platform::kDiskErrorPathNotFound &&
        error != platform::kDiskErrorBadName && IsDisc(calls, nativePath)) {
        ShowFatalDiscErrorInLanguage();
    }
    return nullptr;
}

platform::DiskFile* fcDiskFileVolumeXbox::OpenName(const FcString& name, platform::DiskOpenMode mode,
                                                   FcString& fullPath, std::string& nativePath) const
{
    // A false from MapName may leave nativePath empty or stale, so it must not go on to the
    // device.
    if (!MapName(name, fullPath, nativePath)) {
        return nullptr;
    }
    return OpenNative(platform::GetDiskCalls(), nativePath, mode);
}

FiInputFile* fcDiskFileVolumeXbox::OpenRead(const FcString& name)
{
    FcString fullPath;
    std::string nativePath;
    platform::DiskFile* file = OpenName(name, platform::DiskOpenMode::Read, fullPath, nativePath);
    if (file == nullptr) {
        return nullptr;
    }
    platform::DiskCalls& calls = platform::GetDiskCalls();
    // The answer serves twice: for the oversized file below, and as the stream's flag that makes
    // later read errors fatal too.
    const bool disc = IsDisc(calls, nativePath);
    // The size is taken in 64 bits and tested before it is narrowed; a cast first would make a
    // file of 0x100000001 bytes look one byte long.
    const u64 length = calls.GetSize(file);
    if (length > 0xFFFFFFFFu) {
        // Beyond what 32-bit positions reach: there, but unreadable.
        calls.Close(file);
        if (disc) {
            ShowFatalDiscErrorInLanguage();
        }
        return nullptr;
    }
    // Once built, the input stream owns the open file and closes it in its destructor. If the
    // allocation fails, nobody else holds the file, so it is closed here.
    FiInputFile* stream =
        new (std::nothrow) fcDiskInputFileXbox(calls, file, fullPath, static_cast<u32>(length), disc);
    if (stream == nullptr) {
        calls.Close(file);
    }
    return stream;
}

FiOutputFile* fcDiskFileVolumeXbox::OpenWrite(const FcString& name)
{
    FcString fullPath;
    std::string nativePath;
    platform::DiskFile* file = OpenName(name, platform::DiskOpenMode::Write, fullPath, nativePath);
    if (file == nullptr) {
        return nullptr;
    }
    platform::DiskCalls& calls = platform::GetDiskCalls();
    // As in OpenRead, a failed allocation gives null rather than an exception, and the file just
    // opened is closed before returning.
    FiOutputFile* stream = new (std::nothrow) fcDiskOutputFileXbox(calls, file, fullPath);
    if (stream == nullptr) {
        calls.Close(file);
    }
    return stream;
}

// The tests run from left to right: a refused name is never searched for, and front() is reached
// only with at least one entry. On false the caller's entry is left untouched.
bool fcDiskFileVolumeXbox::FindEntry(const FcString& name, platform::DiskEntry& entry) const
{
    FcString fullPath;
    std::string nativePath;
    std::vector<platform::DiskEntry> entries;
    if (!MapName(name, fullPath, nativePath) || !platform::GetDiskCalls().Find(nativePath, entries) ||
        entries.empty()) {
        return false;
    }
    entry = entries.front();
    return true;
}

bool fcDiskFileVolumeXbox::IsFile(const FcString& name)
{
    platform::DiskEntry entry;
    // A name that is not found makes both IsFile and IsDirectory false, so a false here does not
    // mean that the name is a folder.
    return FindEntry(name, entry) && (entry.attributes & platform::kDiskAttributeDirectory) == 0;
}

bool fcDiskFileVolumeXbox::IsDirectory(const FcString& name)
{
    platform::DiskEntry entry;
    return FindEntry(name, entry) && (entry.attributes & platform::kDiskAttributeDirectory) != 0;
}

// Measures by opening for reading, so an unreadable file on the disc leads to the fatal screen
// here as well. size is written only on success.
bool fcDiskFileVolumeXbox::GetFileSize(const FcString& name, u32& size)
{
    FcString fullPath;
    std::string nativePath;
    platform::DiskFile* file = OpenName(name, platform::DiskOpenMode::Read, fullPath, nativePath);
    if (file == nullptr) {
        return false;
    }
    platform::DiskCalls& calls = platform::GetDiskCalls();
    const u64 length = calls.GetSize(file);
    // Closed before the length is judged, so both the refusal and the success leave no file open.
    calls.Close(file);
    if (length > 0xFFFFFFFFu) {
        return false;
    }
    size = static_cast<u32>(length);
    return true;
}

bool fcDiskFileVolumeXbox::GetFileTime(const FcString& name, FsFileTime& time)
{
    FcString fullPath;
    std::string nativePath;
    platform::DiskFile* file = OpenName(name, platform::DiskOpenMode::Read, fullPath, nativePath);
    if (file == nullptr) {
        return false;
    }
    platform::DiskCalls& calls = platform::GetDiskCalls();
    platform::HostFileTime hostTime;
    const bool known = calls.GetTime(file, hostTime);
    // The close comes before the result is looked at, so an unknown time does not leak the file;
    // time then keeps its old value.
    calls.Close(file);
    if (known) {
        time = ToFileTime(hostTime);
    }
    return known;
}

bool fcDiskFileVolumeXbox::GetNativePath(const FcString& name, FcString& path)
{
    FcString fullPath;
    std::string nativePath;
    // The open serves only as proof that the file can be read; the file is closed again at once
    // and its path is the result.
    platform::DiskFile* file = OpenName(name, platform::DiskOpenMode::Read, fullPath, nativePath);
    if (file == nullptr) {
        return false;
    }
    platform::GetDiskCalls().Close(file);
    path = nativePath.c_str();
    return true;
}

// For the folder "cars/" under the root "d:/" and an empty base path, the second mapping replaces
// the first and the device searches "d:\cars\*". The length limit therefore applies to the
// pattern, one character longer than the folder.
bool fcDiskFileVolumeXbox::FindEntries(const FcString& folder, std::vector<platform::DiskEntry>& entries) const
{
    FcString fullPath;
    std::string nativePath;
    // The folder must stay inside by itself: ".." + "*" is no name to look for.
    return MapName(folder, fullPath, nativePath) && MapName(folder + "*", fullPath, nativePath) &&
           platform::GetDiskCalls().Find(nativePath, entries);
}

void fcDiskFileVolumeXbox::ListFiles(const FcString& folder, const FcString& extension, FcArray<FcString>& names)
{
    std::vector<platform::DiskEntry> entries;
    // A refused folder or failed search adds nothing, and the caller cannot tell it from an empty
    // folder.
    if (!FindEntries(folder, entries)) {
        return;
    }
    const std::string wanted(extension.GetChars(), extension.GetLength());
    for (const platform::DiskEntry& entry : entries) {
        if ((entry.attributes & platform::kDiskAttributeDirectory) != 0) {
            continue;
        }
        // Only the text after the last dot counts, without the dot: "a.tar.gz" has the extension
        // "gz". A name without a dot has an empty extension, which an empty wanted extension
        // matches.
        const size_t dot = entry.name.find_last_of('.');
        const std::string entryExtension = dot == std::string::npos ? std::string() : entry.name.substr(dot + 1);
        if (EqualsIgnoringCase(entryExtension, wanted)) {
            // The folder is put back in front as given, so the result can go straight to OpenRead:
            // "cars/" and "A.BIN" give "cars/a.bin".
            names.Add(folder + ListedName(entry.name));
        }
    }
}

void fcDiskFileVolumeXbox::ListDirectories(const FcString& folder, FcArray<FcString>& names)
{
    std::vector<platform::DiskEntry> entries;
    if (!FindEntries(folder, entries)) {
        return;
    }
    for (const platform::DiskEntry& entry : entries) {
        // The folder itself and its parent are no sub-folders; every other
        // name is one, whatever character it begins with.
        if ((entry.attributes & platform::kDiskAttributeDirectory) == 0 || entry.name == "." || entry.name == "..") {
            continue;
        }
        // The closing '/' gives the result the form that folder arguments need, so a caller can
        // pass it back to list the next level down.
        names.Add(folder + ListedName(entry.name) + "/");
    }
}
