// A save's header record as read back from the memory unit: whatever the
// bytes, the replay header read either fails or gives its five fields, and
// the save-kind answer of the profile listing stays within the kinds.
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/containers/FcList.h"
#include "core/time/FsFileTime.h"
#include "gui/qcGUIStorage.h"
#include "services/storage/FiStorageDevice.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Answers every save's info with the fuzzed bytes, whatever size they claim.
class tcBytesStorage : public FiStorageDevice {
public:
    FiObject* Clone() const override { return nullptr; }
    bool BeginSave(u32, const FcUnicodeString&, const FcString&, u32, FiObject*, const u8*, u32) override
    {
        return false;
    }
    u32 ContinueSave(float&) override { return kSaveFailed; }
    bool Load(u32, const FcUnicodeString&, u32, FiObject*&, u8*, u32, u32&) override { return false; }
    u32 GetProgress(float&) override { return kSaveDone; }
    bool DeleteSave(u32, const FcUnicodeString&) override { return false; }
    void ListSaves(u32, u32, FcList<FcUnicodeString>& names) override
    {
        names.Clear();
        names.Insert(FcUnicodeString::FromString(FcString("SAVE")));
    }
    u32 LoadSaveInfo(u32, const FcUnicodeString&, u32, u32&, FsFileTime&, u8* extra, u32 capacity,
                     u32& extraSize) override
    {
        const u32 n = size < capacity ? size : capacity;
        if (n != 0) {
            std::memcpy(extra, data, n);
        }
        // A device that reports more than it wrote.
        extraSize = claimed;
        return kInfoValid;
    }
    FcArray<u32>& GetVolumes(FcArray<u32>& volumes) override { return volumes; }
    bool Refresh() override { return true; }
    bool GetVolumeFlags(u8 (&)[2 * kVolumeCount]) override { return false; }
    bool IsVolumeReady(u32) override { return true; }
    bool QueryVolume(u32) override { return true; }
    void OpenStorageManager(u32) override {}
    bool HasFreeSpace(u32, u32) override { return true; }

    const u8* data = nullptr;
    u32 size = 0;
    u32 claimed = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const u32 n = size > 0x100000 ? 0x100000 : static_cast<u32>(size);
    qcGUIStorage::qsReplayHeader header;
    if (qcGUIStorage::ReadReplayHeader(data, n, header)) {
        FcMemoryOutputArchive out;
        qcGUIStorage::WriteReplayHeader(out, header.track, header.span, header.laps, header.players);
        if (out.Size() > n) {
            std::abort();
        }
    }
    tcBytesStorage storage;
    storage.data = data;
    storage.size = n;
    storage.claimed = n >= 4 ? (static_cast<u32>(data[0]) | static_cast<u32>(data[1]) << 8) * 7 : n;
    FcArray<FcUnicodeString> names;
    FcUnicodeString damaged;
    qcGUIStorage::ListSavedProfiles(&storage, names, damaged);
    if (names.count > 1) {
        std::abort();
    }
    return 0;
}
