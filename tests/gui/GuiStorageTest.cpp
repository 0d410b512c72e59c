// The GUI's storage checks over a scripted storage device: replay names,
// save headers, the profile listing and the texts of the notices.
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/containers/FcList.h"
#include "core/time/FsFileTime.h"
#include "gui/qcGUIStorage.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/storage/FiStorageDevice.h"
#include "tests/gui/ScriptedStorage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

// Calls the storage helpers directly, without a GUI, over a scripted device whose listing, free
// blocks and save headers are set by each test. Tables of cases cover the choice of a replay name,
// the count of missing blocks and the splicing of values into texts. The later tests follow header
// bytes through reading, listing and refusal. Texts go through the global string registry, so a
// test sets the keys it needs before it formats them.
TEST(GuiStorage, NewReplayTakesTheLowestFreeName)
{
    // The lowest unused number wins, not the one after the highest: 01, 02 and 04 give 03. Names
    // are compared without regard to case, other names such as MYRACE take no number, and after 09
    // the number moves on to 10.
    const struct {
        std::vector<const char*> listed;
        const char* chosen;
    } cases[] = {
        {{"REPLAY01", "REPLAY02", "REPLAY04"}, "REPLAY03"},
        {{}, "REPLAY01"},
        {{"REPLAY02"}, "REPLAY01"},
        {{"Replay01", "replay02"}, "REPLAY03"},
        {{"REPLAY01", "REPLAY02", "REPLAY03", "REPLAY04", "REPLAY05", "REPLAY06", "REPLAY07", "REPLAY08", "REPLAY09"},
         "REPLAY10"},
        // A listing out of order must not hand out a kept name.
        {{"REPLAY02", "REPLAY01", "MYRACE"}, "REPLAY03"},
    };
    for (const auto& c : cases) {
        tcScriptedStorage storage;
        storage.listed = c.listed;
        EXPECT_EQ(qcGUIStorage::ChooseReplayName(storage), Wide(c.chosen)) << c.chosen;
    }
}

TEST(GuiStorage, BlocksShortForANewProfile)
{
    // The result is 260 minus the free blocks and never below zero: 259 free is 1 short, while 260
    // and 1000 are 0 short.
    const struct {
        u32 free;
        u32 short_by;
    } cases[] = {{100, 160}, {260, 0}, {1000, 0}, {259, 1}, {0, 260}, {1, 259}, {10, 250}, {258, 2}, {129, 131}};
    for (const auto& c : cases) {
        tcScriptedStorage storage;
        storage.free_blocks = c.free;
        EXPECT_EQ(qcGUIStorage::GetBlocksShort(storage), c.short_by) << c.free;
        // The check runs every frame of a fade-in, and each question may
        // reach the host's file system: a few questions, not one per block.
        EXPECT_LE(storage.space_queries, 10u) << c.free;
    }
}

TEST(GuiStorage, WarningAndTitleTextsSpliceTheirValue)
{
    FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    // The run of zeros is replaced as a whole, so three markers take one number: 000 becomes 160,
    // not 160160160.
    registry.Set(FcString("xbox_no_free_blocks"), FcString("Free 000 more blocks."));
    EXPECT_EQ(qcGUIStorage::FormatSpaceWarning(160), FcString("Free 160 more blocks."));
    // Here the markers are a pair, and everything from the opening to the closing one is replaced,
    // the word between them included.
    registry.Set(FcString("gui_saving"), FcString("Saving <item>..."));
    registry.Set(FcString("your_replay"), FcString("your replay"));
    EXPECT_EQ(qcGUIStorage::FormatSavingTitle(), FcString("Saving your replay..."));
    // Without its markers a text carries the value once, after it.
    const struct {
        const char* text;
        const char* spliced;
    } cases[] = {{"Saving", "Saving 7"}, {"a0b", "a7b"}, {"", " 7"}};
    for (const auto& c : cases) {
        EXPECT_EQ(qcGUIStorage::SpliceMarkers(FcString(c.text), '0', '0', FcString("7")), FcString(c.spliced));
    }
    registry.Set(FcString("online_guest"), FcString("Guest "));
    EXPECT_EQ(qcGUIStorage::FormatOnlineName(FcString("Rider"), 2), FcString("Rider (Guest 2)"));
    EXPECT_EQ(qcGUIStorage::FormatOnlineName(FcString("Rider"), 0), FcString("Rider"));
}

TEST(GuiStorage, SaveHeadersAndTheProfileListing)
{
    tcScriptedStorage storage;
    storage.listed = {"ALICE", "REPLAYED", "BROKEN", "INVALID", "SHORT", "HUGE"};
    storage.infos["ALICE"] = tcScriptedStorage::Header(1);
    storage.infos["REPLAYED"] = tcScriptedStorage::Header(2);
    // The cases differ in how they fail: BROKEN has an answer of 7, INVALID the device's own
    // invalid answer, SHORT reports 3 bytes, and HUGE one byte more than the buffer holds. Only
    // INVALID reads as 0; the other three read as 3.
    storage.infos["BROKEN"].answer = 7;
    storage.infos["INVALID"].answer = FiStorageDevice::kInfoInvalid;
    storage.infos["SHORT"] = tcScriptedStorage::Header(1);
    storage.infos["SHORT"].reported_size = 3;
    storage.infos["HUGE"] = tcScriptedStorage::Header(1);
    storage.infos["HUGE"].reported_size = qcGUIStorage::kHeaderCapacity + 1;
    const struct {
        const char* name;
        int header;
    } headers[] = {{"ALICE", 1}, {"REPLAYED", 2}, {"BROKEN", 3}, {"INVALID", 0}, {"SHORT", 3}, {"HUGE", 3}};
    for (const auto& h : headers) {
        EXPECT_EQ(qcGUIStorage::ReadSaveHeader(&storage, Wide(h.name)), h.header) << h.name;
    }
    EXPECT_EQ(qcGUIStorage::ReadSaveHeader(nullptr, Wide("ALICE")), 3);

    FcArray<FcUnicodeString> names;
    // The listing must replace what the array held, so this entry may not show up among the five
    // names.
    names.Add(Wide("stale"));
    FcUnicodeString damaged;
    EXPECT_FALSE(qcGUIStorage::ListSavedProfiles(&storage, names, damaged));
    const char* expected[] = {"ALICE", "BROKEN", "INVALID", "SHORT", "HUGE"};
    ASSERT_EQ(names.count, 5u);
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(names[i], Wide(expected[i])) << i;
    }
    // BROKEN, SHORT and HUGE all read as 3, and the last of them is the one reported. REPLAYED is
    // missing from the names because its header is 2, a replay's.
    EXPECT_EQ(damaged, Wide("HUGE"));

    // No device: true, nothing touched.
    EXPECT_TRUE(qcGUIStorage::ListSavedProfiles(nullptr, names, damaged));
    EXPECT_EQ(names.count, 5u);
}

TEST(GuiStorage, ReplayHeaderReadsBackAndRefusesShortBytes)
{
    FcMemoryOutputArchive out;
    // No kind is passed in; the 2 read back below is put there by the writer itself.
    qcGUIStorage::WriteReplayHeader(out, FcString("strip"), 93.5f, 3, 2);
    qcGUIStorage::qsReplayHeader header;
    ASSERT_TRUE(qcGUIStorage::ReadReplayHeader(out.Data(), out.Size(), header));
    EXPECT_EQ(header.kind, 2u);
    EXPECT_EQ(header.track, FcString("strip"));
    EXPECT_FLOAT_EQ(header.span, 93.5f);
    EXPECT_EQ(header.laps, 3u);
    EXPECT_EQ(header.players, 2u);
    // One missing byte is enough for a refusal, so a cut header can't pass as a complete one.
    EXPECT_FALSE(qcGUIStorage::ReadReplayHeader(out.Data(), out.Size() - 1, header));
}
