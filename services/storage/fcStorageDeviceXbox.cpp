/*
 * Keeps each save in its own container obtained from platform::SaveContainers and moves the signed
 * files in it through m_volume. BeginSave only records a request and ContinueSave carries it out,
 * so they must run in that order. Names are settled by StoredSaveName before a container is
 * opened, and VolumeFolder turns the container's console path into the folder the volume
 * understands. A failed load leaves a category and a text in m_loadFault and m_loadError, a failed
 * save a text in m_saveError; each stays until the next load or save starts.
 */
#include "services/storage/fcStorageDeviceXbox.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/files/FiFileVolume.h"
#include "core/files/FiInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/time/FsFileTime.h"
#include "platform/files/DiskCalls.h"
#include "platform/saves/DashboardLaunch.h"
#include "platform/saves/SaveContainers.h"
#include "services/network/NetworkBytes.h"
#include "services/storage/fcSignedSaveFile.h"

#include <cstring>
#include <vector>

namespace {

// Saves live on the user partition whatever volume id a caller names.
constexpr const char* kSaveRoot = "u:\\";
// What the container paths start with, dropped to name files on the volume.
constexpr u32 kRootLength = 3;

// Units are copied one for one, with no change of case or encoding, because containers are looked
// up by their exact name.
std::u16string ToU16(const FcUnicodeString& name)
{
    std::u16string text(name.GetLength(), u'\0');
    for (u32 i = 0; i < name.GetLength(); ++i) {
        text[i] = static_cast<char16_t>(name.GetChars()[i]);
    }
    return text;
}

// Fills a buffer made at its final length and hands it over through Adopt. When the buffer cannot
// be made the result is an empty string, not an error.
FcUnicodeString FromU16(const std::u16string& text)
{
    FcUnicodeStringRep* rep = FcUnicodeStringRep::Create(static_cast<u32>(text.size()));
    if (rep == nullptr) {
        return FcUnicodeString();
    }
    for (size_t i = 0; i < text.size(); ++i) {
        rep->characters[i] = static_cast<u16>(text[i]);
    }
    return FcUnicodeString::Adopt(rep);
}

// A container's console path ("u:\...\") as a folder of the save volume.
FcString VolumeFolder(const std::string& consolePath)
{
    // "u:\1a2b3c4d\" becomes "1a2b3c4d\". A path shorter than the root makes substr throw, so pass
    // only paths that a successful container call gave.
    return FcString(consolePath.substr(kRootLength).c_str());
}

// The listed name of a container whose name file is lost.
std::u16string DamagedName(const std::string& consolePath)
{
    std::u16string name = fcStorageDeviceXbox::kDamagedNamePrefix;
    // For "u:\1a2b3c4d5e6f\" the eight characters after the root give "? 1A2B3C4D"; the size test
    // ends the loop early on a shorter path.
    for (u32 i = 0; i < 8 && kRootLength + i < consolePath.size(); ++i) {
        const char c = consolePath[kRootLength + i];
        name.push_back(static_cast<char16_t>(c >= 'a' && c <= 'f' ? c - 32 : c));
    }
    return name;
}

// A save's name for messages: printable ASCII, '?' for anything else.
std::string Printable(const FcUnicodeString& save)
{
    std::string name;
    for (u32 i = 0; i < save.GetLength(); ++i) {
        const u16 unit = save.GetChars()[i];
        name += unit >= 32 && unit < 127 ? static_cast<char>(unit) : '?';
    }
    return name;
}


} // namespace

FC_DEFINE_MODULE(GetStorageDeviceModule, "FStorageDeviceXbox")

FC_DEFINE_CLASS(fcStorageDeviceXbox, FiStorageDevice, GetStorageDeviceModule)
{
}

fcStorageDeviceXbox::fcStorageDeviceXbox()
{
    m_volume = CreateFileVolume("FDiskDeviceXbox");
    if (m_volume != nullptr) {
        m_volume->Initialise(FiFileVolume::kLocationUser);
        m_volume->SetWritable(true);
        // The flags are raised only when the volume exists, and IsVolumeReady needs both, so a
        // device without its volume reports no volume as ready.
        m_volumeFlagsA[kUserVolume] = 1;
        m_volumeFlagsB[kUserVolume] = 1;
    }
}

// The device owns its volume, so a pointer taken from GetSaveVolume must not outlive it. The
// object of a pending save is only borrowed and is not released here.
fcStorageDeviceXbox::~fcStorageDeviceXbox()
{
    if (m_volume != nullptr) {
        m_volume->Destroy();
    }
}

const char* fcStorageDeviceXbox::DataFileName(u32 kind)
{
    return kind == kKindReplay ? kReplayFile : kGameFile;
}

bool fcStorageDeviceXbox::UpperCaseSaveName(FcUnicodeString& name)
{
    if (name.IsEmpty()) {
        return true;
    }
    // The loop below writes in place, so the buffer must first be detached from other strings
    // sharing it; otherwise the caller's own name would change too.
    if (!name.Unshare()) {
        return false;
    }
    u16* c = name.GetRep()->characters;
    for (u32 i = 0; i < name.GetLength(); ++i) {
        // 'a' (97) becomes 'A' (65) and 233 becomes 201. New containers are named by this same
        // mapping, so a different one would no longer find them.
        if ((c[i] >= 97 && c[i] <= 122) || (c[i] >= 224 && c[i] <= 255)) {
            c[i] = static_cast<u16>(c[i] - 32);
        }
    }
    return true;
}

bool fcStorageDeviceXbox::StoredSaveName(FcUnicodeString& name)
{
    FcString folder;
    // The folder is thrown away: this open only tests whether the exact spelling exists. "Abc"
    // stays "Abc" if a container has that name and otherwise becomes "ABC", whether or not "ABC"
    // exists.
    if (!name.IsEmpty() && OpenContainer(name, folder)) {
        return true;
    }
    return UpperCaseSaveName(name);
}

bool fcStorageDeviceXbox::OpenContainer(const FcUnicodeString& name, FcString& folder, std::string* consolePath)
{
    std::string path;
    // kOpenExisting keeps a mere lookup from creating a container. On failure folder and
    // consolePath are left untouched; on success m_volume is known to be non-null, which callers
    // rely on when they dereference it.
    if (m_volume == nullptr ||
        platform::SaveContainers::Open(kSaveRoot, ToU16(name), platform::SaveContainers::kOpenExisting, path) !=
            platform::kDiskErrorNone) {
        return false;
    }
    folder = VolumeFolder(path);
    if (consolePath != nullptr) {
        *consolePath = path;
    }
    return true;
}

bool fcStorageDeviceXbox::BeginSave(u32 volume, const FcUnicodeString& name, const FcString& icon, u32 kind,
                                    FiObject* object, const u8* extra, u32 extraSize)
{
    // The object and the extra block are kept as plain pointers, so both must stay alive until
    // ContinueSave returns. Nothing is checked yet: a null one is refused later in WriteSaveFiles.
    // A second call replaces the pending request.
    m_saveName = name;
    m_saveKind = kind;
    m_saveObject = object;
    m_saveExtra = extra;
    m_saveExtraSize = extraSize;
    return true;
}

bool fcStorageDeviceXbox::WriteSaveFiles(const FcString& folder)
{
    // A save without an object or without its extra block would never
    // list or load as sound: refused as a whole.
    if (m_saveObject == nullptr || m_saveExtra == nullptr) {
        return false;
    }
    // The object is serialised into memory first because the signed writer takes its payload as
    // one block with a known size.
    FcMemoryOutputFile memory;
    if (!WriteBinaryObject(&memory, m_saveObject, FiObject::GetStaticClass()) ||
        !fcSignedSaveFile::Write(*m_volume, folder + DataFileName(m_saveKind), memory.GetData(), memory.GetSize())) {
        return false;
    }
    // The buffer is used again for the extra file; without the reset the object's bytes would
    // stand in front of the block.
    memory.Reset();
    u8 size[4];
    // The payload is a four-byte little-endian length followed by the block itself: 300 bytes are
    // stored as 2C 01 00 00 and then the data, 304 bytes in all.
    StoreLittleEndian<u32>(size, m_saveExtraSize);
    return memory.Write(size, 4) && memory.Write(m_saveExtra, m_saveExtraSize) &&
           fcSignedSaveFile::Write(*m_volume, folder + kExtraFile, memory.GetData(), memory.GetSize());
}

u32 fcStorageDeviceXbox::SaveFault(const std::string& what)
{
    m_saveError = "the save \"" + Printable(m_saveName) + "\" could not be written: " + what;
    // The borrowed block is dropped, so calling ContinueSave again without a new BeginSave is
    // refused by WriteSaveFiles instead of reading a buffer the caller may have freed.
    m_saveExtra = nullptr;
    m_saveExtraSize = 0;
    return kSaveFailed;
}

// Does the whole save in one call: settle the name, open or create the container, fill the staging
// folder, then commit or roll back.
u32 fcStorageDeviceXbox::ContinueSave(float& progress)
{
    m_saveError.clear();
    if (m_volume == nullptr) {
        return SaveFault("there is no save drive");
    }
    // Changes m_saveName itself. Taking over the spelling of an existing container makes the save
    // update that one instead of creating an upper-case twin beside it.
    if (!StoredSaveName(m_saveName)) {
        return SaveFault("out of memory");
    }
    const std::u16string name = ToU16(m_saveName);
    std::string path;
    bool created = false;
    std::string why;
    // kOpenAlways creates the container when it is missing, and created remembers that for the
    // clean-up after a failure.
    if (platform::SaveContainers::Open(kSaveRoot, name, platform::SaveContainers::kOpenAlways, path, &created, &why) !=
        platform::kDiskErrorNone) {
        progress = 1.0f;
        return SaveFault(why);
    }
    bool saved = false;
    std::string staging;
    // If the update cannot begin, saved stays false and why already holds the platform's reason;
    // there is then no staging to abandon.
    if (platform::SaveContainers::BeginUpdate(path, staging, &why) == platform::kDiskErrorNone) {
        if (!WriteSaveFiles(VolumeFolder(staging))) {
            why = "its files could not be written";
        } else {
            saved = platform::SaveContainers::CommitUpdate(path, &why) == platform::kDiskErrorNone;
        }
        // Reached both when writing and when committing failed; either way the staged files are
        // given up.
        if (!saved) {
            platform::SaveContainers::AbandonUpdate(path);
        }
    }
    // An empty container left behind would appear in the lists of both kinds, since ListSaves
    // shows those with neither data file. One that existed before is kept, with the previous save
    // in it.
    if (!saved && created) {
        platform::SaveContainers::Delete(kSaveRoot, name);
    }
    progress = 1.0f;
    if (!saved) {
        return SaveFault(why);
    }
    m_saveExtra = nullptr;
    m_saveExtraSize = 0;
    return kSaveDone;
}

bool fcStorageDeviceXbox::FindDamagedContainer(const FcUnicodeString& name, std::string& path)
{
    const std::u16string wanted = ToU16(name);
    // rfind with position 0 is a test for the prefix at the start. Ordinary names leave here
    // without the cost of listing the containers.
    if (wanted.rfind(kDamagedNamePrefix, 0) != 0) {
        return false;
    }
    std::vector<platform::SaveContainers::Entry> containers;
    platform::SaveContainers::List(kSaveRoot, containers);
    for (const platform::SaveContainers::Entry& container : containers) {
        if (container.name_damaged && DamagedName(container.path) == wanted) {
            path = container.path;
            return true;
        }
    }
    return false;
}

bool fcStorageDeviceXbox::Fault(eLoadFault fault, const FcUnicodeString& save, const std::string& what)
{
    m_loadFault = fault;
    m_loadError = "the save \"" + Printable(save) + "\" " + what;
    return false;
}

bool fcStorageDeviceXbox::ContainerFault(const FcUnicodeString& save)
{
    std::string path;
    // Asked before reporting absence, because a damaged container is listed under a made-up name
    // that no Open can find; choosing "? 1A2B3C4D" from a list ends up here.
    if (FindDamagedContainer(save, path)) {
        return Fault(eLoadFault::kDamaged, save,
                     std::string("is damaged: the name file ") + platform::SaveContainers::kDisplayNameFile + " of " +
                         path + " is missing or cannot be read; its files are kept as they are");
    }
    return Fault(eLoadFault::kAbsent, save, "does not exist");
}

bool fcStorageDeviceXbox::FileFault(const FcUnicodeString& save, const FcString& folder, const char* file)
{
    // A failed signed read does not say whether the file is missing or bad. Opening it plainly
    // settles that: if this works, the contents are at fault.
    FiInputFile* opened = m_volume != nullptr ? m_volume->OpenRead(folder + file) : nullptr;
    if (opened == nullptr) {
        return Fault(eLoadFault::kAbsent, save, std::string("has no ") + file);
    }
    delete opened;
    return Fault(eLoadFault::kDamaged, save,
                 std::string("is damaged: ") + file + " is cut short, malformed or does not match its signature");
}

bool fcStorageDeviceXbox::Load(u32 volume, const FcUnicodeString& name, u32 kind, FiObject*& object, u8* extra,
                               u32 capacity, u32& extraSize)
{
    m_loadFault = eLoadFault::kNone;
    m_loadError.clear();
    FcUnicodeString saveName = name;
    // The caller's old object goes before anything is looked up, so it is lost even if the load
    // then fails; object is null whenever false is returned.
    if (object != nullptr) {
        object->Destroy();
        object = nullptr;
    }
    FcString folder;
    if (!StoredSaveName(saveName)) {
        return Fault(eLoadFault::kAbsent, name, "cannot be looked for (out of memory)");
    }
    if (!OpenContainer(saveName, folder)) {
        return ContainerFault(saveName);
    }
    const FcString dataName = folder + DataFileName(kind);
    fcSignedSaveFile::Header header;
    FcArray<u8> payload;
    // The extra file is read before the data file, so extra and extraSize may already be filled
    // when the data file turns out to be bad.
    if (extra != nullptr) {
        FiInputFile* file = fcSignedSaveFile::Open(*m_volume, folder + kExtraFile, header);
        if (file == nullptr) {
            return FileFault(saveName, folder, kExtraFile);
        }
        const bool verified = fcSignedSaveFile::ReadVerified(*file, header, payload);
        // The block is unpacked only after the signature matched. Two separate results let a bad
        // file and a block that exceeds capacity be reported differently.
        const bool read = verified && fcSignedSaveFile::ReadExtraBlock(payload, extra, capacity, extraSize);
        // Closed before the results are judged, since FileFault opens the same file again.
        delete file;
        if (!verified) {
            return FileFault(saveName, folder, kExtraFile);
        }
        if (!read) {
            return Fault(eLoadFault::kDamaged, saveName,
                         std::string("cannot be read: the block of ") + kExtraFile + " is larger than the room for it");
        }
    } else if (!fcSignedSaveFile::VerifyFile(*m_volume, dataName)) {
        return FileFault(saveName, folder, DataFileName(kind));
    }
    FiInputFile* file = fcSignedSaveFile::Open(*m_volume, dataName, header);
    if (file == nullptr) {
        return FileFault(saveName, folder, DataFileName(kind));
    }
    const bool verified = fcSignedSaveFile::ReadVerified(*file, header, payload);
    if (verified) {
        // The object is built from the verified bytes in memory, not from the file, so nothing is
        // parsed before the signature has matched. payload must outlive the reader, which works on
        // its items.
        FcMemoryInputFile memory(payload.items, payload.count);
        object = ReadBinaryObject(&memory, FiObject::GetStaticClass());
    }
    delete file;
    if (!verified) {
        return FileFault(saveName, folder, DataFileName(kind));
    }
    // A matching signature only proves the bytes are as written; they may still hold no readable
    // object, which counts as damage.
    if (object == nullptr) {
        return Fault(eLoadFault::kDamaged, saveName,
                     std::string("is damaged: ") + DataFileName(kind) + " holds no object tree that can be read");
    }
    return true;
}

u32 fcStorageDeviceXbox::GetProgress(float& progress)
{
    // ContinueSave finishes its work before returning, so no partial progress ever exists to
    // report.
    progress = 1.0f;
    return 0;
}

bool fcStorageDeviceXbox::DeleteSave(u32 volume, const FcUnicodeString& name)
{
    if (m_volume == nullptr) {
        return false;
    }
    // A container whose name is lost goes by the folder its entry shows.
    std::string path;
    if (FindDamagedContainer(name, path)) {
        return platform::SaveContainers::DeleteFolder(path) == platform::kDiskErrorNone;
    }
    FcUnicodeString saveName = name;
    // Uses the same name rule as saving and loading: with both "Abc" and "ABC" present, deleting
    // "Abc" leaves "ABC" alone.
    return StoredSaveName(saveName) &&
           platform::SaveContainers::Delete(kSaveRoot, ToU16(saveName)) == platform::kDiskErrorNone;
}

void fcStorageDeviceXbox::ListSaves(u32 volume, u32 kind, FcList<FcUnicodeString>& names)
{
    // Cleared before anything can fail, so a caller never sees names from an earlier listing.
    names.Clear();
    std::vector<platform::SaveContainers::Entry> containers;
    if (m_volume == nullptr || !platform::SaveContainers::List(kSaveRoot, containers)) {
        return;
    }
    const char* wanted = DataFileName(kind);
    const char* other = kind == kKindReplay ? kGameFile : kReplayFile;
    platform::DiskCalls& calls = platform::GetDiskCalls();
    // A file counts as present when it opens for reading; its signature is not checked here, which
    // LoadSaveInfo does. Container paths end with a backslash, so the file name is simply
    // appended.
    auto opens = [&calls](const std::string& path) {
        platform::DiskFile* file = calls.Open(path, platform::DiskOpenMode::Read);
        if (file != nullptr) {
            calls.Close(file);
        }
        return file != nullptr;
    };
    for (const platform::SaveContainers::Entry& container : containers) {
        // One whose name is lost shows in both, told as damaged when chosen.
        if (container.name_damaged) {
            names.Insert(FromU16(DamagedName(container.path)));
            continue;
        }
        // A container with neither data file shows in the lists of both kinds.
        if (opens(container.path + wanted) || !opens(container.path + other)) {
            names.Insert(FromU16(container.display_name));
        }
    }
}

u32 fcStorageDeviceXbox::LoadSaveInfo(u32 volume, const FcUnicodeString& name, u32 kind, u32& blocks,
                                      FsFileTime& time, u8* extra, u32 capacity, u32& extraSize)
{
    m_loadFault = eLoadFault::kNone;
    m_loadError.clear();
    FcUnicodeString saveName = name;
    FcString folder;
    std::string path;
    if (!StoredSaveName(saveName) || !OpenContainer(saveName, folder, &path)) {
        ContainerFault(saveName);
        return kInfoInvalid;
    }
    // GetBlocks needs the full console path, while the volume calls below take the folder relative
    // to the drive. Size and time are asked for before the signature checks, so a damaged save can
    // still show them.
    platform::SaveContainers::GetBlocks(path, blocks);
    const FcString dataName = folder + DataFileName(kind);
    m_volume->GetFileTime(dataName, time);
    // The data file's signature is checked too, so that a damaged save is
    // not offered for loading.
    if (!fcSignedSaveFile::VerifyFile(*m_volume, dataName)) {
        FileFault(saveName, folder, DataFileName(kind));
        return kInfoInvalid;
    }
    const FcString extraName = folder + kExtraFile;
    // Without a buffer the extra file is only verified, and extraSize is left as it was.
    if (extra == nullptr) {
        if (!fcSignedSaveFile::VerifyFile(*m_volume, extraName)) {
            FileFault(saveName, folder, kExtraFile);
            return kInfoInvalid;
        }
        return kInfoValid;
    }
    fcSignedSaveFile::Header header;
    FiInputFile* file = fcSignedSaveFile::Open(*m_volume, extraName, header);
    if (file == nullptr) {
        FileFault(saveName, folder, kExtraFile);
        return kInfoInvalid;
    }
    FcArray<u8> payload;
    const bool verified = fcSignedSaveFile::ReadVerified(*file, header, payload);
    const bool read = verified && fcSignedSaveFile::ReadExtraBlock(payload, extra, capacity, extraSize);
    delete file;
    if (!verified) {
        FileFault(saveName, folder, kExtraFile);
    } else if (!read) {
        Fault(eLoadFault::kDamaged, saveName,
              std::string("cannot be read: the block of ") + kExtraFile + " is larger than the room for it");
    }
    // read implies verified, so it alone decides the result.
    return read ? kInfoValid : kInfoInvalid;
}

FcArray<u32>& fcStorageDeviceXbox::GetVolumes(FcArray<u32>& volumes)
{
    // Earlier contents are dropped first; if no room can be had, the caller gets an empty list,
    // not a stale one.
    volumes.count = 0;
    if (volumes.SetCapacity(1)) {
        volumes.Add(kUserVolume);
    }
    return volumes;
}

bool fcStorageDeviceXbox::GetVolumeFlags(u8 (&flags)[2 * kVolumeCount])
{
    // The first kVolumeCount bytes are set A and the next are set B, so the user volume appears at
    // kUserVolume and again at kVolumeCount + kUserVolume. The array is filled even though the
    // result is false.
    std::memcpy(flags, m_volumeFlagsA, kVolumeCount);
    std::memcpy(flags + kVolumeCount, m_volumeFlagsB, kVolumeCount);
    return false;
}

bool fcStorageDeviceXbox::IsVolumeReady(u32 volume)
{
    // The range test comes first because it guards both array reads.
    return volume < kVolumeCount && m_volumeFlagsA[volume] != 0 && m_volumeFlagsB[volume] != 0;
}

void fcStorageDeviceXbox::OpenStorageManager(u32 blocksToFree)
{
    // Reason, context, then two parameters: the drive letter and the blocks.
    u8 data[kLaunchDataSize] = {};
    // Four little-endian words at offsets 0, 4, 8 and 12: 2, 0, 117 for 'u', and the blocks
    // wanted. The rest of the 3072 bytes stays zero.
    StoreLittleEndian<u32>(data, kLaunchStorageManager);
    StoreLittleEndian<u32>(data + 4, 0);
    StoreLittleEndian<u32>(data + 8, 'u');
    StoreLittleEndian<u32>(data + 12, blocksToFree);
    platform::LaunchDashboard(data, sizeof data);
}

bool fcStorageDeviceXbox::HasFreeSpace(u32 volume, u32 blocks)
{
    u64 bytes = 0;
    if (!platform::SaveContainers::GetFreeBytes(kSaveRoot, bytes)) {
        // Unknown: the save may go ahead, since a failed one loses nothing.
        return true;
    }
    // A block is 16384 bytes and only whole ones count: 100000 free bytes give 6, enough for a
    // request of 6 but not of 7.
    return (bytes >> 14) >= blocks;
}
