// A replay save through the console storage device on a drive folder of the
// test's own: the name chosen beside the kept replays, the header read back
// from the memory unit.
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/time/FsFileTime.h"
#include "gui/qcGUIStorage.h"
#include "platform/saves/SaveContainers.h"
#include "services/device/TcDeviceHolder.h"
#include "services/storage/fcStorageDeviceXbox.h"
#include "tests/services/DiskTestSupport.h"
#include "tests/support/BinaryTestObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a replay save through a real storage device and reads the result back from disk. The
// fixture creates the device by class name over the test's drive folder, and Keep lays down one
// finished save under a given name. The test then saves with no name, so the storage code has to
// pick one from what the folder holds. BeginReplaySave must come before ContinueSave, and one
// ContinueSave call is expected to report the save as done.
class ReplaySaveOnDisk : public DriveTest {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        ASSERT_TRUE(m_device.Create("FStorageDeviceXbox"));
    }
    void TearDown() override
    {
        m_device.Destroy();
        tbObject::DestroyAll();
        // The override is static, so a value set by one test would carry over into the next;
        // nullopt clears it.
        platform::SaveContainers::SetFreeBytesOverride(std::nullopt);
        DriveTest::TearDown();
    }
    FiStorageDevice& Device() { return *m_device.Get(); }

    // A kept replay under that name; the save's final status.
    u32 Keep(const char* name)
    {
        FcMemoryOutputArchive stream;
        FcUnicodeString used;
        tbPair* pair = tbPair::Create();
        const qcGUIStorage::qsReplayHeader header{2, FcString("kept"), 1.0f, 1, 1};
        EXPECT_TRUE(qcGUIStorage::BeginReplaySave(Device(), FcUnicodeString::FromString(FcString(name)), pair,
                                                  header, stream, used));
        float progress = 0.0f;
        const u32 status = Device().ContinueSave(progress);
        // The pair stays the caller's, so it is destroyed here, once ContinueSave has returned and
        // no longer needs it.
        pair->Destroy();
        return status;
    }

    TcDeviceHolder<FiStorageDevice> m_device;
};

} // namespace

TEST_F(ReplaySaveOnDisk, NewReplayIsNamedBesideTheKeptOnesAndItsHeaderReadsBack)
{
    // Kept out of order and with a gap: 01, 02 and 04 are taken, so the lowest free name is
    // REPLAY03.
    for (const char* kept : {"REPLAY04", "REPLAY01", "REPLAY02"}) {
        ASSERT_EQ(Keep(kept), FiStorageDevice::kSaveDone) << kept;
    }
    FcMemoryOutputArchive stream;
    FcUnicodeString used;
    tbPair* replay = tbPair::Create();
    const qcGUIStorage::qsReplayHeader header{2, FcString("strip"), 93.25f, 3, 4};
    // An empty name asks for one to be chosen; the choice comes back in used, which the read below
    // needs.
    ASSERT_TRUE(qcGUIStorage::BeginReplaySave(Device(), FcUnicodeString(), replay, header, stream, used));
    EXPECT_EQ(used, FcUnicodeString::FromString(FcString("REPLAY03")));
    float progress = 0.0f;
    ASSERT_EQ(Device().ContinueSave(progress), FiStorageDevice::kSaveDone);
    replay->Destroy();

    std::vector<u8> extra(qcGUIStorage::kHeaderCapacity);
    u32 blocks = 0;
    u32 size = 0;
    FsFileTime time{};
    ASSERT_EQ(Device().LoadSaveInfo(FiStorageDevice::kUserVolume, used, FiStorageDevice::kKindReplay, blocks, time,
                                    extra.data(), qcGUIStorage::kHeaderCapacity, size),
              FiStorageDevice::kInfoValid);
    qcGUIStorage::qsReplayHeader read;
    ASSERT_TRUE(qcGUIStorage::ReadReplayHeader(extra.data(), size, read));
    EXPECT_EQ(read.kind, 2u);
    EXPECT_EQ(read.track, FcString("strip"));
    EXPECT_FLOAT_EQ(read.span, 93.25f);
    EXPECT_EQ(read.laps, 3u);
    EXPECT_EQ(read.players, 4u);
    // The next one goes past all four.
    EXPECT_EQ(qcGUIStorage::ChooseReplayName(Device()), FcUnicodeString::FromString(FcString("REPLAY05")));
}
