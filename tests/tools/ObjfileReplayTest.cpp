// The object-file tool on saved recordings: a sound one dumps, and every
// damaged one is refused with the file and a reason rather than dumped half.
#include "client/replay/qcRaceReplay.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Builds a small recording in memory, saves it to bytes and damages one field per case, then hands
// the same bytes to the command-line tool and to the loader itself. SavedBytes gives the sound
// bytes and PutNat32 overwrites a number in a copy of them, so the length stays right and only
// that one value is wrong. Both readers must refuse the copy and open their message with the
// file's name.
std::string SavedBytes(qcRaceReplay& replay)
{
    FcArray<u8> bytes;
    EXPECT_TRUE(replay.Save(bytes));
    return std::string(reinterpret_cast<const char*>(bytes.items), bytes.count);
}

// Writes the value low byte first over four existing bytes: 499 is 0x1F3 and becomes F3 01 00 00.
// The string is not grown, so at + 3 must lie inside it.
void PutNat32(std::string& bytes, size_t at, u32 value)
{
    for (u32 i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

} // namespace

TEST(ObjfileReplay, DamagedRecordingsAreRefusedWithAReason)
{
    const char* tmp = std::getenv("QV_TEST_TMP");
    const std::filesystem::path root =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("objfile-replay-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);

    qcRaceReplay* replay = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
    qsReplayPlayerPlace places[8];
    places[0] = {true, 0, 1};
    for (u32 i = 0; i < 9; ++i) {
        qsServerKeyframe frame;
        frame.blade_count = 1;
        frame.server_time = 1.0f + 0.4f * i;
        replay->data.Add(frame, places);
    }
    const std::string good = SavedBytes(*replay);
    replay->Destroy();

    // The ring's stored count and write index end the data field, just
    // before the eight elimination times (and the count before them).
    const size_t tail = good.size();
    // The length 4 is given because the pattern holds zero bytes; without it the text would end
    // after the first two. The damaged offsets below all count from this match.
    const size_t groups = good.find(std::string("\xF4\x01\x00\x00", 4));  // 500 groups
    ASSERT_NE(groups, std::string::npos);
    struct Case {
        const char* what;
        size_t at;
        u32 value;
    };
    const size_t afterGroups = groups + 4 + 500 * 1294;
    const Case cases[] = {
        {"group count", groups, 499},
        {"frames in a group", groups + 4 + 5, 9},
        {"stored count", afterGroups, 3001},
        {"write index", afterGroups + 4, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.at + 4, tail);
        std::string bytes = good;
        // This count is a single byte; a four-byte write would also overwrite the three bytes
        // after it.
        if (std::string(c.what) == "frames in a group") {
            bytes[c.at] = static_cast<char>(c.value);
        } else {
            PutNat32(bytes, c.at, c.value);
        }
        const std::string path = (root / "replay.dat").string();
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // the tool opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        const tCommandOutcome dump =
            RunCommand(std::string(QV_BINARY_DIR) + "/bin/objfile dump " + path + " 2>&1");
        ASSERT_TRUE(dump.started);
        EXPECT_NE(dump.status, 0) << dump.output;
        EXPECT_EQ(dump.output.rfind("objfile: " + path + ": ", 0), 0u) << dump.output;
        FcString reason;
        qcRaceReplay* loaded = qcRaceReplay::Load(reinterpret_cast<const u8*>(bytes.data()),
                                                  static_cast<u32>(bytes.size()), "replay.dat", reason);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(std::string(reason.GetChars()).rfind("replay.dat: ", 0), 0u) << reason.GetChars();
        // The expectations above do not stop the test, so a recording that did load is still
        // released here.
        if (loaded != nullptr) {
            loaded->Destroy();
        }
    }
    std::filesystem::remove_all(root);
}
