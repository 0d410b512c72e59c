/*
 * Turns the replay saves on the user volume into a list for the gallery screens. ListReplaySaves
 * walks the device's names and calls ReadReplayInfo for each, keeping unreadable saves in the list
 * with readable set to false.
 */
#include "screens/gallery/qsReplayInfo.h"

#include "core/containers/FcList.h"
#include "core/string/FcUnicodeString.h"
#include "gui/qcGUIStorage.h"
#include "screens/gallery/GallerySupport.h"
#include "services/storage/FiStorageDevice.h"

bool ReadReplayInfo(FiStorageDevice* storage, const FcString& name, qsReplayInfo& info)
{
    if (storage == nullptr) {
        return false;
    }
    FcString shortName = name;
    // The lookup name is limited to 200 characters; names from ListReplaySaves are already cut to
    // 100.
    if (shortName.GetLength() > 200) {
        shortName = shortName.Left(200);
    }
    u8 record[qsReplayInfo::kRecordCapacity] = {};
    u32 blocks = 0;
    u32 size = 0;
    FsFileTime time{};
    const u32 answer =
        storage->LoadSaveInfo(FiStorageDevice::kUserVolume, FcUnicodeString::FromString(shortName),
                              FiStorageDevice::kKindReplay, blocks, time, record, sizeof(record), size);
    // A device may report the whole record's size while it copied nothing.
    if (answer != FiStorageDevice::kInfoValid || size > sizeof(record)) {
        return false;
    }
    qcGUIStorage::qsReplayHeader header;
    // The marker is tested only after the header was read successfully, since header holds nothing
    // useful before that.
    if (!qcGUIStorage::ReadReplayHeader(record, size, header) || header.kind != qsReplayInfo::kReplayMarker) {
        return false;
    }
    // info is written only once every check has passed, so a failed read leaves the caller's
    // values untouched.
    info.track = header.track;
    info.duration = header.span;
    info.first_number = header.laps;
    info.second_number = header.players;
    info.time = time;
    return true;
}

std::vector<qsListedReplay> ListReplaySaves(FiStorageDevice* storage)
{
    std::vector<qsListedReplay> out;
    if (storage == nullptr) {
        return out;
    }
    FcList<FcUnicodeString> saves;
    storage->ListSaves(FiStorageDevice::kUserVolume, FiStorageDevice::kKindReplay, saves);
    for (auto* node = saves.head; node != nullptr; node = node->Next()) {
        qsListedReplay listed;
        listed.name = GallerySupport::Narrow(node->value, qsListedReplay::kNameLimit);
        // The lookup uses the narrowed name, the same text the screens show and hand back for this
        // save.
        listed.readable = ReadReplayInfo(storage, listed.name, listed.info);
        out.push_back(listed);
    }
    saves.Clear();
    return out;
}
