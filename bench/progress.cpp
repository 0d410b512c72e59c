// The front end's progress: reading the generated championship and gallery
// definitions through the disc volume, saving a profile through the storage
// device and loading it back, and the unlocks of a result over a table of
// 128 events.
#include "bench/support/ChainedChampionship.h"
#include "bench/support/ContentDiscVolume.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "core/files/FcMemoryInputFile.h"
#include "platform/settings/PlatformSettings.h"
#include "screens/progress/qcProfileWrapper.h"
#include "screens/progress/qcProgress.h"
#include "services/device/TcDeviceHolder.h"
#include "services/storage/FiStorageDevice.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Times loading definitions, saving and loading a profile, and collecting unlocks. All four
// benchmarks work on state that qcProgress shares across the program, the definition tables and
// the single progress database, so each one clears or refills what it uses before timing. The save
// and load benchmarks go through SaveFolder, which supplies a storage device over a temporary
// folder, and SaveProfile, which runs a save to its end.
void BM_LoadDefinitions(benchmark::State& state)
{
    ContentDiscVolume disc;
    for (auto _ : state) {
        // Clearing inside the loop makes each pass load into emptied tables; its cost is part of
        // the figure.
        qcProgress::ClearDefinitions();
        const bool ok = qcProgress::LoadChampionshipDefinitions(FcString("structure/championship.xml")) &&
                        qcProgress::LoadGalleryDefinitions(FcString("structure/gallery.xml"));
        if (!ok) {
            state.SkipWithError("the generated definitions did not load");
            return;
        }
    }
    state.counters["events"] = qcProgress::GetChampionshipTable().event_count;
    qcProgress::ClearDefinitions();
}
BENCHMARK(BM_LoadDefinitions)->Unit(benchmark::kMillisecond);

// The save folder of the benchmark's own, removed afterwards.
class SaveFolder {
public:
    // The process id in the name keeps two benchmark runs at the same time out of each other's
    // folder.
    SaveFolder() : m_path(std::filesystem::temp_directory_path() / ("qv-bench-saves-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(m_path);
        // The setting is put in place before the device is created, so that the device can find
        // this folder from the start.
        platform::PlatformSettings::Instance().Set("save-dir", m_path.string());
        m_device.Create("FStorageDeviceXbox");
    }
    ~SaveFolder()
    {
        // The device is closed before its folder is deleted. The error code overload keeps a
        // failed removal from throwing out of the destructor.
        m_device.Destroy();
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    FiStorageDevice* Device() { return m_device.Get(); }

private:
    std::filesystem::path m_path;
    TcDeviceHolder<FiStorageDevice> m_device;
};

// Starts a save and polls the device without sleeping until the status is no longer in progress.
// The wrapper and the extra archive live in this frame, so they outlast the whole save. Returns
// false if the save cannot begin or ends in any status other than done.
bool SaveProfile(FiStorageDevice* device, qsProgressDatabase& record)
{
    qcProfileWrapper wrapper;
    FcMemoryOutputArchive extra;
    if (!qcProfileWrapper::BeginProfileSave(device, record, wrapper, extra)) {
        return false;
    }
    float progress = 0.0f;
    u32 status = FiStorageDevice::kSaveInProgress;
    while (status == FiStorageDevice::kSaveInProgress) {
        status = device->ContinueSave(progress);
    }
    return status == FiStorageDevice::kSaveDone;
}

// A new profile named "BENCH".
qsProgressDatabase& BenchProfile()
{
    // This is a reference to the shared database, not a copy, so the reset discards whatever an
    // earlier benchmark left there.
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    qcProgress::ResetProgressDatabase(record);
    record.SetProfileName(FcUnicodeString(u"BENCH"));
    record.no_profile = false;
    return record;
}

void BM_SaveProfile(benchmark::State& state)
{
    SaveFolder saves;
    qsProgressDatabase& record = BenchProfile();
    for (auto _ : state) {
        if (saves.Device() == nullptr || !SaveProfile(saves.Device(), record)) {
            state.SkipWithError("the profile was not saved");
            return;
        }
    }
}
BENCHMARK(BM_SaveProfile)->Unit(benchmark::kMillisecond);

void BM_LoadProfile(benchmark::State& state)
{
    SaveFolder saves;
    qsProgressDatabase& record = BenchProfile();
    // One untimed save puts the profile on the device for the loop to read; the name loaded below
    // must match the one BenchProfile sets.
    if (saves.Device() == nullptr || !SaveProfile(saves.Device(), record)) {
        state.SkipWithError("the profile was not saved");
        return;
    }
    for (auto _ : state) {
        if (!qcProfileWrapper::LoadProfile(saves.Device(), FcUnicodeString(u"BENCH"), record)) {
            state.SkipWithError("the profile was not loaded");
            return;
        }
    }
}
BENCHMARK(BM_LoadProfile)->Unit(benchmark::kMillisecond);

// 128 events of a chain, each opened by gold in the one before, and the
// unlocks of a gold in the first: every event, pilot and gallery entry is
// looked at.
void BM_CollectUnlocks128(benchmark::State& state)
{
    const char* tracks[2] = {"dud-azub", "raridazb"};
    ReadChainedChampionship(128, "cup", tracks, "gold");
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    qcProgress::ResetProgressDatabase(record);
    // The record stands at track index 1 of event 0 with a gold already stored for index 0, and
    // the result passed in the loop is another gold.
    record.current_cup = 0;
    record.cup_track = 1;
    record.cup_medals[0][0] = kMedalGold;
    qsUnlockList list;
    for (auto _ : state) {
        // Emptied on each pass so that entries do not pile up, and the counter after the loop
        // shows the unlocks of one pass.
        list.Clear();
        qcProgress::CollectUnlocks(record, 0, qsEventResult{kMedalGold, 0.0f, 0.0f}, list);
        benchmark::DoNotOptimize(list.events.count);
    }
    state.counters["unlocked"] = list.events.count;
    qcProgress::ClearDefinitions();
}
BENCHMARK(BM_CollectUnlocks128)->Unit(benchmark::kMicrosecond);

}  // namespace
