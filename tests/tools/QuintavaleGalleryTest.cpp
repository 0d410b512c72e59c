// A race's replay saved from the menus and found again in the gallery, from
// power-on, headless with a scripted pad that follows the GUI trace and the
// AI driving: a quick race on the oval (the shortest track a quick race
// offers; the fewest laps it offers), the replay menu's save during its
// replay, the save written by the front end, then the gallery's replays
// list it and play it back until its exit menu leaves it, and back to the
// main menu. Nothing is drawn (the recording graphics backend): the road
// through the menus and the saves is what is looked at.
#include "core/containers/FcList.h"
#include "core/time/FsFileTime.h"
#include "gui/qcGUIStorage.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"
#include "services/storage/FiStorageDevice.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct sSavedReplay {
    std::string name;
    qcGUIStorage::qsReplayHeader header;
    bool header_read = false;
};

// The replay saves of the run's save drive (dir/u) with their headers, as
// the gallery reads them.
std::vector<sSavedReplay> ListSavedReplays(const std::string& dir)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    const bool had = settings.Has("save-dir");
    const std::string before = settings.Get("save-dir", "");
    settings.Set("save-dir", dir + "/u");
    std::vector<sSavedReplay> found;
    TcDeviceHolder<FiStorageDevice> storage;
    if (storage.Create("FStorageDeviceXbox")) {
        storage->Refresh();
        FcList<FcUnicodeString> names;
        storage->ListSaves(FiStorageDevice::kUserVolume, FiStorageDevice::kKindReplay, names);
        for (auto* node = names.head; node != nullptr; node = node->Next()) {
            sSavedReplay replay;
            for (u32 i = 0; i < node->value.GetLength(); ++i) {
                replay.name += static_cast<char>(node->value.GetChars()[i] & 0x7F);
            }
            std::vector<u8> extra(qcGUIStorage::kHeaderCapacity);
            u32 blocks = 0;
            u32 size = 0;
            FsFileTime time{};
            if (storage->LoadSaveInfo(FiStorageDevice::kUserVolume, node->value, FiStorageDevice::kKindReplay, blocks,
                                      time, extra.data(), qcGUIStorage::kHeaderCapacity,
                                      size) == FiStorageDevice::kInfoValid) {
                replay.header_read = qcGUIStorage::ReadReplayHeader(extra.data(), size, replay.header);
            }
            found.push_back(replay);
        }
    }
    storage.Destroy();
    if (had) {
        settings.Set("save-dir", before);
    } else {
        settings.Unset("save-dir");
    }
    return found;
}

}  // namespace

TEST(QuintavaleGallery, AReplaySavedFromTheReplayMenuIsListedAndPlayedInTheGallery)
{
    const std::string dir = ScratchFolder("quintavale-gallery");
    tsPadScript script = SkipFilmsAndStart(1);
    // No room for a profile (room for a replay): on without one.
    script.Wait("box 18 15", 20).A();
    script.n += 30;
    script.Right().A();
    // Quick race: the pilot, its blade and gears, then the first track (the
    // oval), two laps and the AI's skill; A skips the intro.
    script.Wait("screen 1", 30).A();
    QuickRaceToItsReplaySave(script);
    // Back on the race set-up once the save's box has gone: back to the
    // main menu, the gallery's replays, the first one played.
    script.Wait("box 9 11", 0);
    script.Wait("sound 1", 60).B();
    script.Wait("screen 4", 40).B();
    script.Wait("screen 1", 40).Right(4).A();
    script.Wait("screen 19", 40).Right(2).A();
    script.Wait("screen 17", 40).A();
    // A few seconds of it, then its exit menu: exit, yes; back on the
    // replays (the screen stays the current one), back twice.
    script.Wait("race state 11", 80).Start();
    script.Wait("race replay menu", 5).A();
    script.Wait("race confirm", 5).Down().A();
    script.Wait("race state 2", 40).B();
    script.Wait("screen 19", 40).B();
    // The later --graphics wins over the headless one.
    const sGameRun run = RunGame(dir, 1, script.text, 2400,
                                 " --graphics recording --autopilot --trace-states --save-free-blocks 100");
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
    EXPECT_EQ(MissingInOrder(run.trace, {"screen 1", "screen 4", "screen 9", "race state 8", "race state 9",
                                         "race state 10", "race replay menu", "race confirm", "race state 2",
                                         "box 9 11", "screen 1", "screen 19", "screen 17",
                                         "race state 11", "race replay menu", "race confirm", "race state 2",
                                         "screen 19", "screen 1"}),
              "")
        << run.trace;
    // The recording played back: frames were read between the two.
    const size_t played = run.outcome.output.find("client state 11");
    ASSERT_NE(played, std::string::npos) << run.outcome.output;
    EXPECT_NE(run.outcome.output.find("replay frame ", played), std::string::npos);
    // The save drive holds the one replay, of the oval.
    const std::vector<sSavedReplay> saved = ListSavedReplays(dir);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "REPLAY01");
    ASSERT_TRUE(saved[0].header_read);
    EXPECT_EQ(saved[0].header.kind, qcGUIStorage::kHeaderReplay);
    EXPECT_STREQ(saved[0].header.track.GetChars(), "oval");
    EXPECT_GT(saved[0].header.span, 1.0f);
    std::filesystem::remove_all(dir);
}

// The gallery's credits with a credits file missing, empty or holding bytes
// that are no text: each is said, and the screen leaves by itself as it does
// after the last line (a blank one used to stay for ever).
TEST(QuintavaleGallery, CreditsMissingEmptyOrDamagedAreSaidAndTheScreenStillEnds)
{
    struct sCase {
        const char* label;
        std::string bytes;  // "-" removes the file
        const char* said;
    };
    const std::vector<sCase> cases = {
        {"missing", "-", "credits_english.txt: missing, going on without it"},
        {"empty", "", "credits_english.txt: empty, going on without it"},
        {"junk", std::string("*Credits\n\x01\x02\xFFgarbage\nmore\n"),
         "credits_english.txt: damaged, going on without it (3 bytes that are no text, the first on line 2"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string dir = ScratchFolder(std::string("quintavale-credits-") + c.label);
        const std::string disc = LinkedContent(dir);
        ReplaceContentFile(disc, "text/credits_english.txt", c.bytes);
        tsPadScript script = SkipFilmsAndStart(1);
        // No room for a profile: on without one; the gallery, its credits
        // (the last entry: left wraps to it).
        script.Wait("box 18 15", 20).A();
        script.n += 30;
        script.Right().A();
        script.Wait("screen 1", 30).Right(4).A();
        script.Wait("screen 19", 40).Left().A();
        const sGameRun run = RunGame(dir, 1, script.text, 1300, " --save-free-blocks 100 --content-dir " + disc);
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
        EXPECT_NE(run.outcome.output.find(c.said), std::string::npos) << run.outcome.output;
        // Entered, then left by itself: the gallery again.
        EXPECT_EQ(MissingInOrder(run.trace, {"screen 19", "screen 26", "screen 19"}), "") << run.trace;
        std::filesystem::remove_all(dir);
    }
}

// With the unlock code every folder of the gallery's pictures opens: the
// films' folder holds its pictures (strips of the films' frames), and the
// emblem keeps its own shape, round on its tile and large in the viewer.
// From a saved profile of the code's name: the gallery, its pictures, the
// fourth folder (the films'), its first picture in the viewer; back to the
// top, along to the emblem, and it in the viewer.
TEST(QuintavaleGallery, TheFilmsFolderHoldsPicturesAndTheEmblemKeepsItsShape)
{
    const std::string dir = ScratchFolder("quintavale-gallery-pictures");
    ASSERT_TRUE(SaveProfile(dir, u"LANTERNS", 1.0f));
    tsPadScript script = ToTheMainMenu(1, false);
    script.Wait("shown 1", 10).Right(4).A();
    script.Wait("shown 19", 10).A();
    script.Wait("shown 21", 10);
    for (int i = 0; i < 3; ++i) {
        script.Right().Pause(10);
    }
    // Each picture is of a frame ten updates before the next press.
    script.A();
    const u32 filmsFolder = script.n + 30;
    script.Pause(40).A();
    const u32 strip = script.n + 20;
    script.Pause(30).B();
    script.Pause(10).B();
    script.Pause(10).Right();
    const u32 emblemTile = script.n + 30;
    script.Pause(40).A();
    const u32 emblem = script.n + 20;
    std::filesystem::create_directories(dir + "/frames");
    const sGameRun run =
        RunGame(dir, 1, script.text, 650, " --draw-before-kept 1 --png-every 5 " + dir + "/frames");
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
    ASSERT_EQ(MissingInOrder(run.trace, {"screen 1", "screen 19", "shown 21"}), "") << run.trace;
    const u32 shown = run.FrameOf("shown 21");
    CompareRunPicture(dir + "/frames", shown + filmsFolder, "gallery_films_folder.png", 5);
    CompareRunPicture(dir + "/frames", shown + strip, "gallery_film_strip_viewer.png", 5);
    CompareRunPicture(dir + "/frames", shown + emblemTile, "gallery_emblem_tile.png", 5);
    CompareRunPicture(dir + "/frames", shown + emblem, "gallery_emblem_viewer.png", 5);
    std::filesystem::remove_all(dir);
}
