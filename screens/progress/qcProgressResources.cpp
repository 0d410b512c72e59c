#include "screens/progress/qcProgressResources.h"

#include "client/app/qcClientApp.h"
#include "client/app/qsClientLaunchOptions.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/time/FsFileTime.h"
#include "gui/FrontEndTrackTable.h"
#include "gui/qcGUIStorage.h"
#include "screens/progress/qcProfileWrapper.h"
#include "screens/progress/qcProgress.h"
#include "screens/progress/qcProgressDatabase.h"
#include "services/storage/FiStorageDevice.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Save names as a terminal shows them: the low byte of each character.
std::string Narrow(const FcUnicodeString& name)
{
    std::string text;
    for (u32 i = 0; i < name.GetLength(); ++i) {
        text.push_back(static_cast<char>(name.GetChars()[i] & 0xFF));
    }
    return text;
}

const bool kLoaderSet = [] {
    qcClientApp::SetFrontEndLoader(&qcProgressResources::Load);
    qcClientApp::SetFrontEndEntered([] { qcProgressResources::SaveChangedProfile(); });
    qcClientApp::SetFrontEndRelease(&qcProgressResources::Release);
    return true;
}();

// Tracks of the content that are another track's road under a working
// name, with that track's index.
constexpr std::pair<const char*, u32> kSameRoads[] = {{"oval", 0}, {"ridgeway", 3}};

// Polls of a running save before it counts as stuck.
constexpr u32 kSavePolls = 1000;

bool s_loaded = false;

}  // namespace

void qcProgressResources::Load()
{
    if (s_loaded) {
        return;
    }
    s_loaded = true;
    // Whatever was read before a fault stays; the game runs on.
    const bool championship = qcProgress::LoadChampionshipDefinitions(FcString(kChampionshipFile));
    const bool gallery = qcProgress::LoadGalleryDefinitions(FcString(kGalleryFile));
    // An index names the same track in the client, the HUD and the records.
    for (u32 t = 0; t < qcProgress::kTrackCount; ++t) {
        FrontEndTrackTable::Get().Set(FcString(qcProgress::TrackIdTable[t]), t);
    }
    // The generated oval and ridgeway are the roads of Dud-Azu and Raridaza
    // under their working names: their laps race for the same tables.
    for (const auto& [name, track] : kSameRoads) {
        FrontEndTrackTable::Get().SetSameRoad(FcString(name), track);
    }
    FcUnicodeString profile;
    const bool profileLoaded =
        LoadLatestProfile(qcClientApp::GetStorageDevice(), qcProgress::GetProgressDatabase(), profile);
    qcProgressDatabase::Install();
    if (qsClientLaunchOptions::Get().trace_stages) {
        Report(championship, gallery);
        if (profileLoaded) {
            std::printf("resources: profile \"%s\" loaded\n", Narrow(profile).c_str());
        } else {
            std::printf("resources: no saved profile, a new one\n");
        }
        std::fflush(stdout);
    }
}

void qcProgressResources::Release()
{
    if (!s_loaded) {
        return;
    }
    s_loaded = false;
    qcProgressDatabase::Uninstall();
    qcProgressDatabase::Instance().TakeRecordsChanged();
    FrontEndTrackTable::Get().Clear();
    qcProgress::ClearDefinitions();
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    record.lap_times.count = 0;
    qcProgress::ResetProgressDatabase(record);
}

bool qcProgressResources::LoadLatestProfile(FiStorageDevice* storage, qsProgressDatabase& record,
                                            FcUnicodeString& loadedName)
{
    qcProgress::ResetProgressDatabase(record);
    FcArray<FcUnicodeString> names;
    FcUnicodeString damaged;
    qcGUIStorage::ListSavedProfiles(storage, names, damaged);
    // Newest first; a save that cannot be read gives way to the next and is
    // left as it is (the profile screen offers to delete it).
    std::vector<std::pair<FsFileTime, const FcUnicodeString*>> saves;
    for (const FcUnicodeString& name : names) {
        u32 blocks = 0;
        u32 extraSize = 0;
        FsFileTime time;
        storage->LoadSaveInfo(qcProfileWrapper::kVolume, name, FiStorageDevice::kKindGame, blocks, time, nullptr, 0,
                              extraSize);
        saves.emplace_back(time, &name);
    }
    std::stable_sort(saves.begin(), saves.end(),
                     [](const auto& a, const auto& b) { return IsEarlierTime(b.first, a.first); });
    for (const auto& save : saves) {
        if (qcProfileWrapper::LoadProfile(storage, *save.second, record)) {
            loadedName = *save.second;
            return true;
        }
        std::fprintf(stderr, "profile \"%s\" could not be read; an older one or a new profile is used\n",
                     Narrow(*save.second).c_str());
    }
    return false;
}

bool qcProgressResources::SaveChangedProfile()
{
    if (!qcProgressDatabase::Instance().TakeRecordsChanged()) {
        return true;
    }
    return SaveProfile(qcClientApp::GetStorageDevice(), qcProgress::GetProgressDatabase());
}

bool qcProgressResources::SaveProfile(FiStorageDevice* storage, const qsProgressDatabase& record)
{
    if (storage == nullptr || record.no_profile) {
        return true;
    }
    qcProfileWrapper wrapper;
    FcMemoryOutputArchive extra;
    u32 status = FiStorageDevice::kSaveFailed;
    if (qcProfileWrapper::BeginProfileSave(storage, record, wrapper, extra)) {
        float progress = 0.0f;
        for (u32 polls = 0; polls < kSavePolls; ++polls) {
            status = storage->ContinueSave(progress);
            if (status != FiStorageDevice::kSaveInProgress) {
                break;
            }
        }
    }
    if (status != FiStorageDevice::kSaveDone) {
        std::fprintf(stderr, "quintavale: the profile \"%s\" could not be saved\n", Narrow(record.profile_name).c_str());
        return false;
    }
    return true;
}

void qcProgressResources::Report(bool championshipRead, bool galleryRead)
{
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    const qsGalleryTable& gallery = qcProgress::GetGalleryTable();
    std::printf("resources: %s: %u events, %u pilots%s\n", kChampionshipFile, table.event_count,
                table.character_count, championshipRead ? "" : " (with faults)");
    std::printf("resources: %s: %u items, %u categories%s\n", kGalleryFile, gallery.item_count,
                gallery.category_count, galleryRead ? "" : " (with faults)");
    std::fflush(stdout);
}
