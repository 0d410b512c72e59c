/*
 * Runs qcRaceReplay::LoadFromStorage against a scripted device, one table row for each outcome.
 * The test puts a replay into the device, sets how long it stays busy and how it ends, then lets
 * the load take the object and poll. It compares the result, the number of frame pumps and, on
 * failure, the start of the reason text.
 */
#include "client/replay/qcRaceReplay.h"
#include "core/containers/FcList.h"
#include "core/string/FcUnicodeString.h"
#include "server/race/qcServerPlayer.h"
#include "services/storage/FiStorageDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A save device that hands out a prepared object and stays busy for a given
// number of polls, then answers with the given state.
class ScriptedStorage : public FiStorageDevice {
public:
    FiObject* Clone() const override { return nullptr; }
    bool BeginSave(u32, const FcUnicodeString&, const FcString&, u32, FiObject*, const u8*, u32) override
    {
        return false;
    }
    u32 ContinueSave(float&) override { return kSaveFailed; }
    bool Load(u32, const FcUnicodeString&, u32 kind, FiObject*& object, u8*, u32, u32& extraSize) override
    {
        extraSize = 0;
        object = held;
        // The object leaves the device even when the answer is false, so a second call would hand
        // out null.
        held = nullptr;
        return loads && kind == kKindReplay;
    }
    u32 GetProgress(float& progress) override
    {
        ++polls;
        // Each busy answer uses up one of busyPolls, so the final state first shows on poll
        // busyPolls + 1.
        if (busyPolls > 0) {
            --busyPolls;
            return 1;
        }
        return finalState;
    }
    bool DeleteSave(u32, const FcUnicodeString&) override { return false; }
    void ListSaves(u32, u32, FcList<FcUnicodeString>&) override {}
    u32 LoadSaveInfo(u32, const FcUnicodeString&, u32, u32&, FsFileTime&, u8*, u32, u32&) override
    {
        return kInfoInvalid;
    }
    FcArray<u32>& GetVolumes(FcArray<u32>& volumes) override { return volumes; }
    bool Refresh() override { return true; }
    bool GetVolumeFlags(u8 (&)[2 * kVolumeCount]) override { return false; }
    bool IsVolumeReady(u32) override { return true; }
    bool QueryVolume(u32) override { return true; }
    void OpenStorageManager(u32) override {}
    bool HasFreeSpace(u32, u32) override { return true; }

    FiObject* held = nullptr;
    bool loads = true;
    u32 busyPolls = 0;
    u32 finalState = 0;
    u32 polls = 0;
};

}  // namespace

TEST(ReplayStorage, LoadingPollsTheDeviceWithTheFramePumpAndTimesOut)
{
    struct Case {
        const char* what;
        bool device;
        bool loads;
        u32 busy;
        u32 finalState;
        u8 pid;  // of the one recorded player
        bool loaded;
        u32 pumps;
    };
    // The pump runs once for each busy answer: three busy polls give 3 pumps, while 50 stop at the
    // limit of 10 passed to the load. Final state 0 lets the load succeed; 2 fails it after the 2
    // pumps already made.
    const Case cases[] = {
        {"ready at once", true, true, 0, 0, 1, true, 0},
        {"busy for three polls", true, true, 3, 0, 1, true, 3},
        {"busy past the time-out", true, true, 50, 0, 1, false, 10},
        {"device reports a failure", true, true, 2, 2, 1, false, 2},
        {"load refused", true, false, 0, 0, 1, false, 0},
        {"recorded player index beyond the slots", true, true, 0, 0, 12, false, 0},
        {"no device", false, true, 0, 0, 1, false, 0},
    };
    const FcUnicodeString name(u"Best race");
    for (const Case& c : cases) {
        ScriptedStorage storage;
        qcRaceReplay* saved = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
        qcServerPlayer* player = static_cast<qcServerPlayer*>(qcServerPlayer::Create());
        player->pid = c.pid;
        saved->players.Add(player);
        // A save of an older form with fewer elimination times.
        saved->elimination_times.count = 3;
        storage.held = saved;
        storage.loads = c.loads;
        storage.busyPolls = c.busy;
        storage.finalState = c.finalState;
        u32 pumps = 0;
        FcString reason;
        // The lambda captures nothing, so the counter reaches it through the void pointer.
        qcRaceReplay* loaded = qcRaceReplay::LoadFromStorage(
            c.device ? &storage : nullptr, name, [](void* n) { ++*static_cast<u32*>(n); }, &pumps, 10, reason);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loaded != nullptr, c.loaded);
        EXPECT_EQ(pumps, c.pumps);
        if (loaded != nullptr) {
            // The load brings the saved count of 3 back up to 8.
            EXPECT_EQ(loaded->elimination_times.count, 8u);
            loaded->Destroy();
        } else {
            // rfind from position 0 can match only at the start, so this checks the prefix and
            // leaves the rest of the reason open.
            EXPECT_EQ(std::string(reason.GetChars()).rfind("save \"Best race\" (replay.dat): ", 0), 0u)
                << reason.GetChars();
        }
        // Load clears held, so an object still here was never handed over, as in the row without a
        // device, and the test must destroy it.
        if (storage.held != nullptr) {
            storage.held->Destroy();
        }
    }
}
