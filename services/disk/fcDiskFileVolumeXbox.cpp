#include "services/disk/fcDiskFileVolumeXbox.h"

#include "core/fatal/FatalDiscError.h"
#include "core/files/FilePaths.h"
#include "platform/files/HostFile.h"
#include "platform/files/HostPaths.h"
#include "services/disk/fcDiskInputFileXbox.h"
#include "services/disk/fcDiskOutputFileXbox.h"

#include <vector>

namespace {

constexpr const char* kDiscRoot = "d:/";

// The text in lower case with '/' between folders.
std::string Normalised(std::string text)
{
    NormalisePath(text.data());
    return text;
}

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

} // namespace

FC_DEFINE_MODULE(GetDiskDeviceModule, "FDiskDeviceXbox")

FC_DEFINE_CLASS(fcDiskFileVolumeXbox, FiFileVolume, GetDiskDeviceModule)
{
}

fcDiskFileVolumeXbox::fcDiskFileVolumeXbox() : m_basePath("undefined"), m_root(kDiscRoot)
{
}

void fcDiskFileVolumeXbox::Initialise(int location)
{
    if (location == kLocationUser) {
        m_root = "u:/";
    } else if (location == kLocationCache) {
        m_root = "z:/";
    } else {
        m_root = kDiscRoot;
    }
    SetBasePath(FcString());
}

bool fcDiskFileVolumeXbox::IsDisc() const
{
    return m_root == kDiscRoot;
}

bool fcDiskFileVolumeXbox::MapName(const FcString& name, FcString& fullPath, std::string& hostPath) const
{
    // Both the name and what it makes with the base path must stay inside:
    // a drive letter hidden behind the base path is refused too.
    const std::string given(name.GetChars(), name.GetLength());
    const std::string relative = std::string(m_basePath.GetChars(), m_basePath.GetLength()) + given;
    if ((!given.empty() && !platform::HostPaths::IsContainedName(given)) ||
        (!relative.empty() && !platform::HostPaths::IsContainedName(relative))) {
        return false;
    }
    fullPath = m_root + m_basePath + name;
    if (fullPath.GetLength() > kMaxPathLength || fullPath.GetLength() < 2) {
        return false;
    }
    const std::string drive(m_root.GetChars(), 2);
    return platform::HostPaths::ToHostPath(drive + "/" + Normalised(relative), hostPath);
}

FiInputFile* fcDiskFileVolumeXbox::OpenRead(const FcString& name)
{
    FcString fullPath;
    std::string hostPath;
    if (!MapName(name, fullPath, hostPath)) {
        return nullptr;
    }
    FiInputFile* file = fcDiskInputFileXbox::Open(hostPath, fullPath);
    if (file == nullptr && IsDisc() && platform::HostFile::IsFile(hostPath)) {
        ShowFatalDiscErrorInLanguage();
    }
    return file;
}

FiOutputFile* fcDiskFileVolumeXbox::OpenWrite(const FcString& name)
{
    FcString fullPath;
    std::string hostPath;
    if (!MapName(name, fullPath, hostPath)) {
        return nullptr;
    }
    return fcDiskOutputFileXbox::Open(hostPath, fullPath);
}

bool fcDiskFileVolumeXbox::IsFile(const FcString& name)
{
    FcString fullPath;
    std::string hostPath;
    return MapName(name, fullPath, hostPath) && platform::HostFile::IsFile(hostPath);
}

bool fcDiskFileVolumeXbox::IsDirectory(const FcString& name)
{
    FcString fullPath;
    std::string hostPath;
    return MapName(name, fullPath, hostPath) && platform::HostFile::IsDirectory(hostPath);
}

bool fcDiskFileVolumeXbox::GetFileSize(const FcString& name, u32& size)
{
    FcString fullPath;
    std::string hostPath;
    u64 hostSize = 0;
    if (!MapName(name, fullPath, hostPath) || !platform::HostFile::IsFile(hostPath) ||
        !platform::HostFile::FileSize(hostPath, hostSize) || hostSize > 0xFFFFFFFFu) {
        return false;
    }
    size = static_cast<u32>(hostSize);
    return true;
}

bool fcDiskFileVolumeXbox::GetFileTime(const FcString& name, FsFileTime& time)
{
    FcString fullPath;
    std::string hostPath;
    platform::HostFileTime hostTime;
    if (!MapName(name, fullPath, hostPath) || !platform::HostFile::IsFile(hostPath) ||
        !platform::HostFile::FileTime(hostPath, hostTime)) {
        return false;
    }
    time = ToFileTime(hostTime);
    return true;
}

bool fcDiskFileVolumeXbox::GetNativePath(const FcString& name, FcString& path)
{
    FcString fullPath;
    std::string hostPath;
    if (!MapName(name, fullPath, hostPath) || !platform::HostFile::IsFile(hostPath)) {
        return false;
    }
    std::string native(fullPath.GetChars(), fullPath.GetLength());
    for (char& c : native) {
        if (c == '/') {
            c = '\\';
        }
    }
    path = native.c_str();
    return true;
}

void fcDiskFileVolumeXbox::ListFiles(const FcString& folder, const FcString& extension, FcArray<FcString>& names)
{
    FcString fullPath;
    std::string hostPath;
    std::vector<std::string> found;
    if (!MapName(folder, fullPath, hostPath) || !platform::HostFile::ListFiles(hostPath, found)) {
        return;
    }
    const std::string wanted(extension.GetChars(), extension.GetLength());
    for (const std::string& entry : found) {
        const size_t dot = entry.find_last_of('.');
        const std::string entryExtension = dot == std::string::npos ? std::string() : entry.substr(dot + 1);
        if (EqualsIgnoringCase(entryExtension, wanted)) {
            names.Add(folder + Normalised(entry).c_str());
        }
    }
}

void fcDiskFileVolumeXbox::ListDirectories(const FcString& folder, FcArray<FcString>& names)
{
    FcString fullPath;
    std::string hostPath;
    std::vector<std::string> found;
    if (!MapName(folder, fullPath, hostPath) || !platform::HostFile::ListDirectories(hostPath, found)) {
        return;
    }
    for (const std::string& entry : found) {
        names.Add(folder + Normalised(entry).c_str() + "/");
    }
}
