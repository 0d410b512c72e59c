#pragma once

#include "core/containers/FcArray.h"
#include "core/containers/FcList.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "services/device/TcDeviceHolder.h"

#include <string>

struct FsFileTime;

// "FStorage": the module of the save storage interface.
FcModule* GetStorageModule();

// Saved games: each save is a container on the user partition, named by a
// display name that the player chose, holding the saved object (a player
// profile or a race replay) and a small block that describes the save for
// the front end's lists. Implementations are made by module name
// (CreateStorageDevice) and released with DestroyDevice.
//
// Every operation that takes a volume id ignores it on this console: saves
// live on the user partition (kUserVolume).
class FiStorageDevice : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiStorageDevice);

public:
    // Save kinds: which data file a save holds. Any other kind is a game save.
    static constexpr u32 kKindGame = 0;
    static constexpr u32 kKindReplay = 1;

    // ContinueSave's answers.
    static constexpr u32 kSaveDone = 0;
    static constexpr u32 kSaveInProgress = 1;
    static constexpr u32 kSaveFailed = 2;

    // LoadSaveInfo's answers: a missing, malformed or damaged save, or a
    // sound one.
    static constexpr u32 kInfoInvalid = 1;
    static constexpr u32 kInfoValid = 2;

    // The console's hard-disk user partition.
    static constexpr u32 kUserVolume = 8;
    // Volume ids of the volume flag tables.
    static constexpr u32 kVolumeCount = 11;
    // The unit of save sizes and free space.
    static constexpr u32 kBlockSize = 16384;

    // Keeps one save request (a later one replaces it); nothing is written
    // until ContinueSave. The object and the extra block stay the caller's
    // and must live until ContinueSave. The icon is not used here.
    virtual bool BeginSave(u32 volume, const FcUnicodeString& name, const FcString& icon, u32 kind,
                           FiObject* object, const u8* extra, u32 extraSize) = 0;
    // Carries the request out; called once a frame until it no longer
    // answers kSaveInProgress.
    virtual u32 ContinueSave(float& progress) = 0;
    // Reads a save: the object it holds (an object already in the pointer is
    // destroyed first) and, when a buffer is given, its extra block (its
    // size in extraSize). True when the object was read.
    virtual bool Load(u32 volume, const FcUnicodeString& name, u32 kind, FiObject*& object, u8* extra,
                      u32 capacity, u32& extraSize) = 0;
    virtual u32 GetProgress(float& progress) = 0;
    virtual bool DeleteSave(u32 volume, const FcUnicodeString& name) = 0;
    // The display names of the saves of a kind (the list is emptied first).
    virtual void ListSaves(u32 volume, u32 kind, FcList<FcUnicodeString>& names) = 0;
    // What the lists show of a save without reading the saved object: its
    // size in 16 KB blocks, the data file's last write and the extra block.
    virtual u32 LoadSaveInfo(u32 volume, const FcUnicodeString& name, u32 kind, u32& blocks, FsFileTime& time,
                             u8* extra, u32 capacity, u32& extraSize) = 0;
    virtual FcArray<u32>& GetVolumes(FcArray<u32>& volumes) = 0;
    virtual bool Refresh() = 0;
    // Both volume flag tables, kVolumeCount bytes each, one after the other.
    virtual bool GetVolumeFlags(u8 (&flags)[2 * kVolumeCount]) = 0;
    virtual bool IsVolumeReady(u32 volume) = 0;
    virtual bool QueryVolume(u32 volume) = 0;
    // Leaves the game for the console's storage manager, asking it to free
    // that many blocks of the user partition.
    virtual void OpenStorageManager(u32 blocksToFree) = 0;
    virtual bool HasFreeSpace(u32 volume, u32 blocks) = 0;
    // Why the last ContinueSave failed, in words naming the save, when the
    // device knows; empty otherwise.
    virtual std::string GetLastSaveError() const { return std::string(); }

protected:
    FiStorageDevice() = default;
    FiStorageDevice(const FiStorageDevice&) = delete;
};

// The storage device of the named module ("FStorageDeviceXbox"), or null;
// released with DestroyDevice and the same name.
inline FiStorageDevice* CreateStorageDevice(const char* moduleName)
{
    return CreateDevice<FiStorageDevice>(moduleName);
}

// The application's storage device: the one the application made at start-up
// and keeps for the rest of the run, null until then (and in programs
// without one). The application sets it and clears it again before the
// device goes.
FiStorageDevice* GetApplicationStorageDevice();
void SetApplicationStorageDevice(FiStorageDevice* device);
