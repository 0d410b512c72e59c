#pragma once

#include "services/storage/FiStorageDevice.h"

#include <string>

class FiFileVolume;

// "FStorageDeviceXbox": the module of the console's save storage.
FcModule* GetStorageDeviceModule();

// The console's save storage. Each save is a save container of the platform
// (platform/saves) holding the signed data file ("save.dat" or "replay.dat")
// and the signed "extra_info.dat"; the files are read and written through
// the device's own disk volume on "u:/". A save name reaches the container
// that holds exactly that name, as the lists show it (another program may
// have written one in lower case beside the game's own); failing that it is
// upper-cased ('a' to 'z' and 224 to 255 lose 32), so any mix of cases finds
// the game's own save.
//
// A save changes all at once: its files are written into the container's
// staging folder and put in place by the platform only when both are whole,
// so a failed save (a full disk, a stop at any byte) leaves the previous
// save as it was. Only a container that the failed save itself made is
// deleted. Reading checks every file's shape and signature: a damaged save
// neither loads nor lists as sound.
class fcStorageDeviceXbox : public FiStorageDevice {
    FC_DECLARE_CLASS(fcStorageDeviceXbox);

public:
    static constexpr const char* kGameFile = "save.dat";
    static constexpr const char* kReplayFile = "replay.dat";
    static constexpr const char* kExtraFile = "extra_info.dat";
    // The size of the dashboard's launch data, and the launch reason that
    // opens its storage manager.
    static constexpr u32 kLaunchDataSize = 3072;
    static constexpr u32 kLaunchStorageManager = 2;

    fcStorageDeviceXbox();
    ~fcStorageDeviceXbox() override;

    bool BeginSave(u32 volume, const FcUnicodeString& name, const FcString& icon, u32 kind, FiObject* object,
                   const u8* extra, u32 extraSize) override;
    u32 ContinueSave(float& progress) override;
    bool Load(u32 volume, const FcUnicodeString& name, u32 kind, FiObject*& object, u8* extra, u32 capacity,
              u32& extraSize) override;
    u32 GetProgress(float& progress) override;
    bool DeleteSave(u32 volume, const FcUnicodeString& name) override;
    void ListSaves(u32 volume, u32 kind, FcList<FcUnicodeString>& names) override;
    u32 LoadSaveInfo(u32 volume, const FcUnicodeString& name, u32 kind, u32& blocks, FsFileTime& time, u8* extra,
                     u32 capacity, u32& extraSize) override;
    FcArray<u32>& GetVolumes(FcArray<u32>& volumes) override;
    bool Refresh() override { return false; }
    bool GetVolumeFlags(u8 (&flags)[2 * kVolumeCount]) override;
    bool IsVolumeReady(u32 volume) override;
    bool QueryVolume(u32 volume) override { return false; }
    void OpenStorageManager(u32 blocksToFree) override;
    bool HasFreeSpace(u32 volume, u32 blocks) override;
    std::string GetLastSaveError() const override { return m_saveError; }

    // What the lists show for a container whose name file is lost: this
    // prefix and the first digits of its folder's name. No save can be made
    // under it ('?' is not taken in save names).
    static constexpr const char16_t* kDamagedNamePrefix = u"? ";

    // What the last Load or LoadSaveInfo found when it failed: no such save
    // (or no file of the kind in it), or a save that is there but damaged.
    enum class eLoadFault { kNone, kAbsent, kDamaged };
    eLoadFault GetLastLoadFault() const { return m_loadFault; }
    // The fault in words, naming the save and the file at fault.
    const std::string& GetLastLoadError() const { return m_loadError; }

    // The save volume (null when it could not be made).
    FiFileVolume* GetSaveVolume() const { return m_volume; }

    // The data file of a kind: "replay.dat" for kKindReplay, else "save.dat".
    static const char* DataFileName(u32 kind);
    // A save name as the device uses it: its own copy of the characters,
    // upper-cased. False when memory runs out.
    static bool UpperCaseSaveName(FcUnicodeString& name);

private:
    // The name of the container a name means: the name as it stands when a
    // container holds exactly it, else upper-cased. False when memory runs
    // out.
    bool StoredSaveName(FcUnicodeString& name);
    // Opens the container of an upper-cased name that exists; its path
    // relative to the save volume (ending with '\') in folder.
    bool OpenContainer(const FcUnicodeString& name, FcString& folder, std::string* consolePath = nullptr);
    // Writes the request's two files into the staging folder; true when
    // both were written whole.
    bool WriteSaveFiles(const FcString& folder);
    // Records why a read of the save failed; false, for the caller's return.
    bool Fault(eLoadFault fault, const FcUnicodeString& save, const std::string& what);
    // Why the signed file of the save's folder does not read: absent, or
    // damaged; false.
    bool FileFault(const FcUnicodeString& save, const FcString& folder, const char* file);
    // The listed name of a container whose name file is lost, if the name is
    // one; its console path in path.
    static bool FindDamagedContainer(const FcUnicodeString& name, std::string& path);
    // Why no container of the name opens: a damaged one listed under it, or
    // none; false.
    bool ContainerFault(const FcUnicodeString& save);
    // Records why the save failed; kSaveFailed.
    u32 SaveFault(const std::string& what);

    u8 m_volumeFlagsA[kVolumeCount] = {};
    u8 m_volumeFlagsB[kVolumeCount] = {};
    FiFileVolume* m_volume = nullptr;

    // The pending request of BeginSave.
    FcUnicodeString m_saveName;
    u32 m_saveKind = kKindGame;
    FiObject* m_saveObject = nullptr;
    const u8* m_saveExtra = nullptr;
    u32 m_saveExtraSize = 0;

    eLoadFault m_loadFault = eLoadFault::kNone;
    std::string m_loadError;
    std::string m_saveError;
};
