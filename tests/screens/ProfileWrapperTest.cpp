// The saved profile: a save through the storage device and a load give the
// record back; the data file decoded field by field by a reader of its own.
#include "tests/screens/ProgressTestSupport.h"

#include "core/archive/FcMemoryOutputArchive.h"
#include "platform/saves/SaveContainers.h"
#include "screens/progress/qcProfileWrapper.h"
#include "screens/progress/qcProgressDatabase.h"
#include "screens/progress/qcProgressResources.h"
#include "services/device/TcDeviceHolder.h"
#include "services/storage/FiStorageDevice.h"
#include "tests/services/DiskTestSupport.h"
#include "tests/support/CommandRun.h"

#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

// Little-endian reader over the data file's payload, bounds-checked.
class sBytes {
public:
    // The reader keeps a reference to the bytes, not a copy, so the vector must outlive it. The
    // start offset counts from the front of the whole file, which lets several readers walk one
    // file from different places.
    explicit sBytes(const std::vector<unsigned char>& bytes, size_t at) : m_bytes(bytes), m_at(at) {}
    // Builds the value low byte first with shifts, so the result does not depend on the byte order
    // of the host. The bytes 46 41 52 34 give 0x34524146, for example.
    u32 Word()
    {
        u32 v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<u32>(Byte()) << (8 * i);
        }
        return v;
    }
    float Float()
    {
        const u32 w = Word();
        float f;
        // The four bytes are reinterpreted as a float, not converted as a number. The exact bit
        // pattern from the file is what the tests compare.
        std::memcpy(&f, &w, 4);
        return f;
    }
    u8 Byte()
    {
        // A read past the end records a failure, returns 0 and leaves the position where it is.
        // The test runs on from there, so one wrong count can show up as many later mismatches.
        if (m_at >= m_bytes.size()) {
            ADD_FAILURE() << "read past the end";
            return 0;
        }
        return m_bytes[m_at++];
    }
    // The position is absolute within the file, as the start offset was, so two positions can be
    // subtracted or compared with a size taken from the file.
    size_t At() const { return m_at; }

private:
    const std::vector<unsigned char>& m_bytes;
    size_t m_at;
};

// Each test runs against a fresh drive folder setup from DriveTest, one storage device and the
// shared progress record. Fill, Save and SaveFile are the usual path: set known values, write them
// out, then look at the bytes on disk.
class ProfileWrapperTest : public DriveTest {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use the
        // device without checking it again.
        ASSERT_TRUE(m_device.Create("FStorageDeviceXbox"));
        qcProgress::ClearDefinitions();
        // The record is shared by the whole process. Without the reset a test would start with
        // whatever an earlier one left in it.
        qcProgress::ResetProgressDatabase(record);
    }
    void TearDown() override
    {
        // The device goes first and the base class last, the reverse of the order in SetUp.
        m_device.Destroy();
        qcProgress::ResetProgressDatabase(record);
        // Fill leaves player_index at 1, so it is put back by hand for the tests that follow.
        record.player_index = 0;
        DriveTest::TearDown();
    }

    // Fills the record with values that differ from a reset one.
    void Fill()
    {
        // The active player picks which settings are saved. With player 1 chosen, a save that took
        // slot 0 by mistake would write settings that differ from the ones below.
        record.player_index = 1;
        qsPlayerSettings s = record.player_settings[1];
        s.vibration = false;
        s.widescreen = true;
        s.controller_config = 2;
        s.audio_levels_music = 0.25f;
        s.default_camera = 3;
        s.hud_detail = 1;
        record.player_settings[1] = s;
        record.event_attempted[5] = true;
        // Indices 5 and 127 cover a middle entry and the last one, so a loop that stops one short
        // is caught. The medals and records below use the same idea.
        record.event_attempted[127] = true;
        record.cup_in_progress = true;
        record.current_cup = 7;
        record.cup_track = 2;
        record.cup_medals[7][2] = 3;
        record.cup_medals[127][7] = 4;
        // This is the last cell of the records (27 tracks, 2 kinds, 10 rows) and the next line
        // sets the first. Both values are exact in binary, so they can be compared without a
        // tolerance.
        record.Record(26, 1, 9) = qsRecordEntry{12, 777.5f};
        record.Record(0, 0, 0) = qsRecordEntry{12, 12.5f};
        record.competitors[3][11] = 1;
        record.current_player = 9;
        // The name also decides the save's folder, and SaveFile looks under this same name.
        record.SetProfileName(FcUnicodeString(u"ACE"));
        // BeginProfileSave refuses a record that still has no profile, so Save would fail without
        // this.
        record.no_profile = false;
    }

    // Starts a save and drives it to its end. It returns false both when the save is refused at
    // the start and when it ends in anything but kSaveDone.
    bool Save(qcProfileWrapper& wrapper)
    {
        // Declared outside the polling loop so that it lives until the save has ended, as the
        // caller's wrapper does.
        FcMemoryOutputArchive extra;
        if (!qcProfileWrapper::BeginProfileSave(m_device.Get(), record, wrapper, extra)) {
            return false;
        }
        float progress = 0.0f;
        u32 status = FiStorageDevice::kSaveInProgress;
        // The limit of 100 steps turns a save that never finishes into a test failure instead of a
        // hang. In that case the status is still kSaveInProgress and the result is false.
        for (int i = 0; i < 100 && status == FiStorageDevice::kSaveInProgress; ++i) {
            status = m_device.Get()->ContinueSave(progress);
        }
        return status == FiStorageDevice::kSaveDone;
    }

    // Reads from the folder of the profile ACE, so it fits saves made after Fill with the name
    // unchanged.
    std::vector<unsigned char> SaveFile(const char* file)
    {
        return ReadHostFile("drives/u/" + platform::SaveContainers::FolderName(u"ACE") + "/" + file);
    }

    TcDeviceHolder<FiStorageDevice> m_device;
    // A reference to the shared record: changing it here changes what the code under test sees,
    // and resetting it affects every holder of the reference.
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
};

TEST_F(ProfileWrapperTest, ANewWrapperHoldsItsDefaults)
{
    qcProfileWrapper wrapper;
    EXPECT_FALSE(wrapper.widescreen);
    EXPECT_EQ(wrapper.audio_levels_speech, 1.0f);
    EXPECT_EQ(wrapper.event_attempted.count, 128u);
    EXPECT_EQ(wrapper.cup_medals.count, 128u);
    // The last rows are checked as well as the outer counts, which shows that the nested arrays
    // are sized too. A medal row has 12 entries although the record uses eight races.
    EXPECT_EQ(wrapper.cup_medals[127].count, 12u);
    EXPECT_EQ(wrapper.records.count, 27u);
    EXPECT_EQ(wrapper.records[26].count, 2u);
    EXPECT_EQ(wrapper.achievers[26][1].count, 10u);
    EXPECT_EQ(wrapper.competitors[127].count, 12u);
}

TEST_F(ProfileWrapperTest, SaveThenLoadReproducesTheRecord)
{
    Fill();
    qcProfileWrapper wrapper;
    ASSERT_TRUE(Save(wrapper));
    // The marker as the extra information.
    const std::vector<unsigned char> extra = SaveFile("extra_info.dat");
    ASSERT_EQ(extra.size(), 24u + 4u + 4u);  // header, length, the Nat32
    // Offset 28 is the 24-byte header plus the 4-byte length, so this is the low byte of the
    // marker.
    EXPECT_EQ(extra[28], 1);

    // This has to be a copy taken before the reset. A reference would be wiped together with the
    // record, and the comparisons below would then compare the record with itself.
    const qsProgressDatabase saved = record;
    qcProgress::ResetProgressDatabase(record);
    ASSERT_TRUE(qcProfileWrapper::LoadProfile(m_device.Get(), FcUnicodeString(u"ACE"), record));
    EXPECT_FALSE(record.no_profile);
    EXPECT_TRUE(record.profile_name == FcUnicodeString(u"ACE"));
    // The file holds one set of settings, and a load gives it to all four players. That is why
    // each slot is compared with slot 1, the player active at the save.
    for (u32 p = 0; p < 4; ++p) {
        const qsPlayerSettings& a = record.player_settings[p];
        const qsPlayerSettings& b = saved.player_settings[1];
        EXPECT_EQ(a.vibration, b.vibration) << p;
        EXPECT_EQ(a.camera_shake, b.camera_shake) << p;
        // A new wrapper has widescreen off, so a true value here must have come from the file.
        EXPECT_TRUE(a.widescreen) << p;
        EXPECT_EQ(a.controller_config, b.controller_config) << p;
        EXPECT_EQ(a.audio_levels_effects, b.audio_levels_effects) << p;
        EXPECT_EQ(a.audio_levels_music, b.audio_levels_music) << p;
        EXPECT_EQ(a.audio_levels_speech, b.audio_levels_speech) << p;
        EXPECT_EQ(a.default_camera, b.default_camera) << p;
        EXPECT_EQ(a.hud_detail, b.hud_detail) << p;
    }
    EXPECT_EQ(record.cup_in_progress, saved.cup_in_progress);
    EXPECT_EQ(record.current_cup, saved.current_cup);
    EXPECT_EQ(record.cup_track, saved.cup_track);
    EXPECT_EQ(record.current_player, saved.current_player);
    for (u32 e = 0; e < 128; ++e) {
        EXPECT_EQ(record.event_attempted[e], saved.event_attempted[e]) << e;
        // Eight races are compared, the width of the record's table; the four further entries of
        // the saved row have no place in it.
        for (u32 r = 0; r < 8; ++r) {
            EXPECT_EQ(record.cup_medals[e][r], saved.cup_medals[e][r]) << e;
        }
        for (u32 c = 0; c < 12; ++c) {
            EXPECT_EQ(record.competitors[e][c], saved.competitors[e][c]) << e;
        }
    }
    for (u32 t = 0; t < 27; ++t) {
        for (u32 k = 0; k < 2; ++k) {
            for (u32 r = 0; r < 10; ++r) {
                EXPECT_EQ(record.Record(t, k, r).value, saved.Record(t, k, r).value) << t << k << r;
                EXPECT_EQ(record.Record(t, k, r).character, saved.Record(t, k, r).character) << t << k << r;
            }
        }
    }
}

// save.dat decoded with nothing of the engine: the signed container's
// 24-byte header, the object file's header, the one record and its fields
// in the saved order.
TEST_F(ProfileWrapperTest, TheDataFileHoldsTheFieldsInOrder)
{
    Fill();
    qcProfileWrapper wrapper;
    ASSERT_TRUE(Save(wrapper));
    const std::vector<unsigned char> file = SaveFile("save.dat");
    // Stops the test early when the file is too short to hold the headers, before any field is
    // decoded.
    ASSERT_GT(file.size(), 24u + 60u);
    sBytes container(file, 0);
    // The length in the container leaves out its own 24-byte header.
    EXPECT_EQ(container.Word(), file.size() - 24);  // payload length
    sBytes object(file, 24);
    EXPECT_EQ(object.Word(), 0x34524146u);  // "FAR4"
    // Skips the container header and the 28 bytes of the object file's header, so reading starts
    // at offset 52.
    sBytes body(file, 24 + 28);
    EXPECT_EQ(body.Word(), 1u);  // one object
    EXPECT_EQ(body.Word(), 1u);  // a new record
    // Taken before the size word is read, because the size counts that word too. The last check of
    // the test depends on it.
    const size_t recordStart = body.At();
    const u32 recordSize = body.Word();
    // This word and the next two are read just to move past them; their values are not part of the
    // check.
    body.Word();  // objects after it
    body.Word();  // class index
    body.Word();  // name index
    EXPECT_EQ(body.Byte(), 0u);  // saved with its fields
    EXPECT_EQ(body.Byte(), 0u);  // vibration
    EXPECT_EQ(body.Byte(), 1u);  // camera_shake
    EXPECT_EQ(body.Byte(), 1u);  // widescreen
    EXPECT_EQ(body.Word(), 2u);  // controller_config
    // Three audio levels follow. Fill changed the middle one, music, to 0.25; the other two still
    // have their reset values.
    EXPECT_FLOAT_EQ(body.Float(), 0.9f);
    EXPECT_FLOAT_EQ(body.Float(), 0.25f);
    EXPECT_FLOAT_EQ(body.Float(), 1.0f);
    EXPECT_EQ(body.Word(), 3u);  // default_camera
    EXPECT_EQ(body.Word(), 1u);  // hud_detail
    // The counts are fatal checks because each later read depends on them: a different count would
    // shift every field after it.
    ASSERT_EQ(body.Word(), 128u);  // event_attempted
    for (u32 e = 0; e < 128; ++e) {
        EXPECT_EQ(body.Byte(), e == 5 || e == 127 ? 1u : 0u) << e;
    }
    EXPECT_EQ(body.Byte(), 1u);  // cup_in_progress
    EXPECT_EQ(body.Word(), 7u);  // current_cup
    EXPECT_EQ(body.Word(), 2u);  // cup_track
    ASSERT_EQ(body.Word(), 128u);  // cup_medals
    for (u32 e = 0; e < 128; ++e) {
        ASSERT_EQ(body.Word(), 12u);
        for (u32 r = 0; r < 12; ++r) {
            // All 12 stored entries are checked, so entries 8 to 11 must be zero even in the rows
            // of events 7 and 127.
            const u32 expected = (e == 7 && r == 2) ? 3 : (e == 127 && r == 7) ? 4 : 0;
            EXPECT_EQ(body.Word(), expected) << e << " " << r;
        }
    }
    // The record keeps a value and a character together in each cell, while the file stores two
    // tables of the same shape one after the other. The first pass reads floats, the second whole
    // words.
    for (int table = 0; table < 2; ++table) {  // records, then achievers
        ASSERT_EQ(body.Word(), 27u);
        for (u32 t = 0; t < 27; ++t) {
            ASSERT_EQ(body.Word(), 2u);
            for (u32 k = 0; k < 2; ++k) {
                ASSERT_EQ(body.Word(), 10u);
                for (u32 r = 0; r < 10; ++r) {
                    const qsRecordEntry& entry = record.Record(t, k, r);
                    if (table == 0) {
                        EXPECT_EQ(body.Float(), entry.value);
                    } else {
                        EXPECT_EQ(body.Word(), entry.character);
                    }
                }
            }
        }
    }
    ASSERT_EQ(body.Word(), 128u);  // competitors
    for (u32 e = 0; e < 128; ++e) {
        ASSERT_EQ(body.Word(), 12u);
        for (u32 c = 0; c < 12; ++c) {
            EXPECT_EQ(body.Byte(), e == 3 && c == 11 ? 1u : 0u);
        }
    }
    EXPECT_EQ(body.Word(), 9u);  // current_player
    // Ending exactly at the size the record gives proves that no field was missed and nothing
    // extra follows.
    EXPECT_EQ(body.At(), recordStart + recordSize);
}

TEST_F(ProfileWrapperTest, MedalEntriesPastTheRacesAreIgnored)
{
    Fill();
    qcProfileWrapper wrapper;
    wrapper.CaptureFromDatabase(record);
    // After a capture the four entries past the races are zero. They are then set to 4 to stand
    // for a file that carries something there.
    for (u32 r = 8; r < 12; ++r) {
        EXPECT_EQ(wrapper.cup_medals[7][r], 0u);
        wrapper.cup_medals[7][r] = 4;
    }
    qcProgress::ResetProgressDatabase(record);
    wrapper.ApplyToDatabase(record);
    EXPECT_EQ(record.cup_medals[7][2], 3u);
    // If all 12 entries were copied into a row of eight, entry 8 of event 7 would land on entry 0
    // of event 8 and leave a 4 there.
    EXPECT_EQ(record.cup_medals[8][0], 0u);  // the next event untouched
}

// Wrappers made otherwise than by this system: the copies stop at the
// tables' sizes, short arrays leave the rest, and values that pick from a
// table stay inside it.
TEST_F(ProfileWrapperTest, ApplyKeepsToTheTables)
{
    qcProfileWrapper wrapper;
    wrapper.event_attempted.Resize(200);
    wrapper.event_attempted[150] = true;
    wrapper.cup_medals.Resize(3);
    wrapper.cup_medals[0].Resize(20);
    // A medal above the highest rank is lowered to 4, as checked below, not dropped.
    wrapper.cup_medals[0][0] = 9;
    wrapper.records.Resize(30);
    wrapper.achievers[0][0][0] = 40;
    // Values out of range are handled in two ways: controller_config 7, default_camera 9 and
    // current_player 300 fall back to 0, while hud_detail 99 is lowered to its top value 3.
    wrapper.controller_config = 7;
    wrapper.default_camera = 9;
    wrapper.hud_detail = 99;
    wrapper.current_player = 300;
    // An event index past the 128 events makes the whole cup state unusable, so applying it ends
    // the cup and sets current_cup to 0xFFFFFFFF, even though cup_in_progress was true.
    wrapper.current_cup = 500;
    wrapper.cup_track = 1;
    wrapper.cup_in_progress = true;
    // Set before the wrapper is applied: its medal table has three rows, so row 5 must keep this
    // 2.
    record.cup_medals[5][0] = 2;
    wrapper.ApplyToDatabase(record);
    EXPECT_EQ(record.cup_medals[0][0], 4u);
    EXPECT_EQ(record.cup_medals[5][0], 2u);  // past the short array
    EXPECT_EQ(record.Record(0, 0, 0).character, 12u);
    EXPECT_EQ(record.player_settings[2].controller_config, 0u);
    EXPECT_EQ(record.player_settings[2].default_camera, 0u);
    EXPECT_EQ(record.player_settings[2].hud_detail, 3u);
    EXPECT_EQ(record.current_player, 0u);
    EXPECT_FALSE(record.cup_in_progress);
    EXPECT_EQ(record.current_cup, 0xFFFFFFFFu);
}

// A file whose counts pass its tables is refused before anything is sized
// for them; one with short arrays loads and leaves the rest.
TEST_F(ProfileWrapperTest, OversizedArraysInAFileAreRefused)
{
    Fill();
    struct sCase {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers. Each refused
        // case goes just one past a single limit.
        void (*change)(qcProfileWrapper&);
        bool loads;
    } cases[] = {
        {"129 events attempted", [](qcProfileWrapper& w) { w.event_attempted.Resize(129); }, false},
        {"13 medal entries", [](qcProfileWrapper& w) { w.cup_medals[4].Resize(13); }, false},
        {"28 tracks", [](qcProfileWrapper& w) { w.records.Resize(28); }, false},
        {"11 rows", [](qcProfileWrapper& w) { w.achievers[3][1].Resize(11); }, false},
        {"short arrays", [](qcProfileWrapper& w) { w.records.Resize(2); w.competitors.Resize(0); }, true},
    };
    for (const sCase& c : cases) {
        // A new wrapper for each case keeps the resized array of one case out of the next.
        qcProfileWrapper wrapper;
        wrapper.CaptureFromDatabase(record);
        c.change(wrapper);
        const u8 marker[4] = {1, 0, 0, 0};
        // The device is called directly, since BeginProfileSave fills the wrapper from the record
        // itself and would leave no chance to change it before it is written.
        ASSERT_TRUE(m_device.Get()->BeginSave(8, FcUnicodeString(u"ACE"), FcString("icon/championship.ico"), 0,
                                              &wrapper, marker, 4));
        float progress = 0.0f;
        ASSERT_EQ(m_device.Get()->ContinueSave(progress), FiStorageDevice::kSaveDone) << c.what;
        qcProgress::ResetProgressDatabase(record);
        // A mark that no loaded file may overwrite. A refused file must leave the record alone,
        // and the file with two tracks has nothing for track 25.
        record.Record(25, 0, 0).value = 5.0f;
        EXPECT_EQ(qcProfileWrapper::LoadProfile(m_device.Get(), FcUnicodeString(u"ACE"), record), c.loads) << c.what;
        EXPECT_EQ(record.Record(25, 0, 0).value, 5.0f) << c.what;  // never past a short array
        // The reset above emptied the record, so it is filled again for the next case to capture.
        Fill();
    }
}

// objfile reads a save's data file: its object tree when the container is
// sound, a clear refusal when its length or signature is not.
TEST_F(ProfileWrapperTest, ObjfileDumpsASavesDataFile)
{
    Fill();
    qcProfileWrapper wrapper;
    ASSERT_TRUE(Save(wrapper));
    const std::string file = Path("drives/u/" + platform::SaveContainers::FolderName(u"ACE") + "/save.dat");
    const std::string objfile = std::string(QV_BINARY_DIR) + "/bin/objfile dump ";
    // Error output is merged into the captured text, so a failure message shows up in the same
    // string as the dump.
    const tCommandOutcome dump = RunCommand(objfile + file + " 2>&1");
    EXPECT_EQ(dump.status, 0) << dump.output;
    for (const char* part : {"qcProfileWrapper", "widescreen", "current_player", "achievers", "777.5"}) {
        EXPECT_NE(dump.output.find(part), std::string::npos) << part << "\n" << dump.output.substr(0, 2000);
    }
    std::vector<unsigned char> bytes = ReadHostFile("drives/u/" + platform::SaveContainers::FolderName(u"ACE") +
                                                    "/save.dat");
    const struct {
        const char* what;
        size_t at;
        int cut;
        const char* says;
    } cases[] = {{"a payload byte", 100, 0, "signature"}, {"cut short", 0, 1, "length"}};
    for (const auto& c : cases) {
        // Each case damages its own copy, so the faults do not add up.
        std::vector<unsigned char> damaged = bytes;
        if (c.cut != 0) {
            damaged.pop_back();
        } else {
            // Flipping one bit is sure to change the byte. Offset 100 is past the container
            // header, so the length still matches and the signature check has to find the fault.
            damaged[c.at] ^= 0x40;
        }
        WriteHostFile("damaged/save.dat", damaged);
        const tCommandOutcome refused = RunCommand(objfile + Path("damaged/save.dat") + " 2>&1");
        EXPECT_NE(refused.status, 0) << c.what;
        EXPECT_NE(refused.output.find(c.says), std::string::npos) << c.what << ": " << refused.output;
    }
}

TEST_F(ProfileWrapperTest, NoSaveWithoutAProfileOrStorage)
{
    qcProfileWrapper wrapper;
    FcMemoryOutputArchive extra;
    // The record is fresh from SetUp and has no profile, so the refusal comes from the record
    // while the device is present. The next call clears that flag and takes the device away, so
    // each cause is tested alone.
    EXPECT_FALSE(qcProfileWrapper::BeginProfileSave(m_device.Get(), record, wrapper, extra));  // no_profile
    record.no_profile = false;
    EXPECT_FALSE(qcProfileWrapper::BeginProfileSave(nullptr, record, wrapper, extra));
    EXPECT_FALSE(qcProfileWrapper::LoadProfile(m_device.Get(), FcUnicodeString(u"NOBODY"), record));
}

}  // namespace

namespace {

// At start-up the newest profile save is loaded; a damaged one gives way to
// the next, and without any (or without storage) the record is a new one.
TEST_F(ProfileWrapperTest, StartUpLoadsTheNewestProfile)
{
    namespace fs = std::filesystem;
    qcProfileWrapper wrapper;
    for (const char16_t* name : {u"OLD", u"NEW"}) {
        Fill();
        record.SetProfileName(FcUnicodeString(name));
        // The first row tells the two saves apart after a load: 11 for OLD and 10 for NEW.
        record.Record(0, 0, 0).value = name[0] == u'O' ? 11.0f : 10.0f;
        ASSERT_TRUE(Save(wrapper));
    }
    const fs::path old = Path("drives/u/" + platform::SaveContainers::FolderName(u"OLD") + "/save.dat");
    // The two saves are written moments apart, and their file times could be equal. Moving the
    // older one back by two days makes the order certain.
    fs::last_write_time(old, fs::last_write_time(old) - std::chrono::hours(48));

    FcUnicodeString loaded;
    ASSERT_TRUE(qcProgressResources::LoadLatestProfile(m_device.Get(), record, loaded));
    EXPECT_TRUE(loaded == FcUnicodeString(u"NEW"));
    EXPECT_EQ(record.Record(0, 0, 0).value, 10.0f);
    EXPECT_FALSE(record.no_profile);
    // Slot 3 was not the active player at the save, so the 1 shows that the loaded settings reach
    // every slot.
    EXPECT_EQ(record.player_settings[3].hud_detail, 1u);

    // The newest one damaged: the older one is taken, the damaged one kept.
    const std::string newer = "drives/u/" + platform::SaveContainers::FolderName(u"NEW") + "/save.dat";
    std::vector<unsigned char> bytes = ReadHostFile(newer);
    bytes[100] ^= 0x40;
    WriteHostFile(newer, bytes);
    ASSERT_TRUE(qcProgressResources::LoadLatestProfile(m_device.Get(), record, loaded));
    // The same variable still held NEW from the call before, so this also shows that the name is
    // replaced.
    EXPECT_TRUE(loaded == FcUnicodeString(u"OLD"));
    EXPECT_EQ(record.Record(0, 0, 0).value, 11.0f);
    EXPECT_TRUE(fs::exists(Path(newer)));

    // No storage: a new profile, its default tables and settings.
    EXPECT_FALSE(qcProgressResources::LoadLatestProfile(nullptr, record, loaded));
    // The record held the OLD profile until now. A failed load must replace it with a new profile,
    // not leave the earlier one in place.
    EXPECT_TRUE(record.no_profile);
    EXPECT_FLOAT_EQ(record.Record(0, 0, 0).value, 22.2f);
    EXPECT_EQ(record.player_settings[0].hud_detail, 2u);
}

// The game program loads it too, and says so with --trace-stages.
TEST_F(ProfileWrapperTest, TheGameStartsWithTheSavedProfile)
{
    Fill();
    qcProfileWrapper wrapper;
    ASSERT_TRUE(Save(wrapper));
    // The display variables are removed and recording back ends chosen, so the run needs no screen
    // or sound device. The frame limit makes the program end by itself.
    const std::string run = "env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) +
                            "/bin/quintavale --graphics recording --audio recording --pads none --language english "
                            "--content-dir " + QV_BINARY_DIR + "/content --cache-dir " + Path("drives/z") +
                            " --temp-dir " + Path("t") + " --no-race --frames 2 --fixed-step --trace-stages";
    const tCommandOutcome withProfile = RunCommand(run + " --save-dir " + Path("drives/u") + " 2>&1");
    EXPECT_EQ(withProfile.status, 0) << withProfile.output;
    EXPECT_NE(withProfile.output.find("resources: profile \"ACE\" loaded\n"), std::string::npos)
        << withProfile.output;
    const tCommandOutcome without = RunCommand(run + " --save-dir " + Path("empty") + " 2>&1");
    EXPECT_EQ(without.status, 0) << without.output;
    EXPECT_NE(without.output.find("resources: no saved profile, a new one\n"), std::string::npos) << without.output;
}

// A race that enters a record marks the profile for saving once; the save
// then holds the new record, and a new profile (no name yet) is not saved.
TEST_F(ProfileWrapperTest, ARaceRecordIsSavedWithTheProfile)
{
    Fill();
    qcProgressDatabase& database = qcProgressDatabase::Instance();
    // Clears a mark that may be left from before, because taking the flag also resets it.
    database.TakeRecordsChanged();
    database.InsertTrackRecords(2, 100.0f, 0.0f);  // slower than every row: no record
    EXPECT_FALSE(database.TakeRecordsChanged());
    database.InsertTrackRecords(2, 30.0f, 0.0f);
    EXPECT_TRUE(database.TakeRecordsChanged());
    // The second call returns false because the first one took the mark, so one record leads to
    // one save.
    EXPECT_FALSE(database.TakeRecordsChanged());
    ASSERT_TRUE(qcProgressResources::SaveProfile(m_device.Get(), record));
    qcProgress::ResetProgressDatabase(record);
    ASSERT_TRUE(qcProfileWrapper::LoadProfile(m_device.Get(), FcUnicodeString(u"ACE"), record));
    EXPECT_EQ(record.Record(2, 0, 0).value, 30.0f);
    EXPECT_EQ(record.Record(2, 0, 0).character, qsProgressDatabase::kPlayer);

    qcProgress::ResetProgressDatabase(record);
    record.SetProfileName(FcUnicodeString(u"NEWBIE"));
    // The reset record has no profile, and giving it a name does not change that. The call still
    // reports success because there was nothing to save, so the list of saves below is what proves
    // that none was written.
    EXPECT_TRUE(qcProgressResources::SaveProfile(m_device.Get(), record));
    FcList<FcUnicodeString> names;
    m_device.Get()->ListSaves(qcProfileWrapper::kVolume, FiStorageDevice::kKindGame, names);
    for (auto* node = names.head; node != nullptr; node = node->Next()) {
        EXPECT_FALSE(node->value == FcUnicodeString(u"NEWBIE"));
    }
}

}  // namespace
