// The game from power-on to the main menu, headless with a scripted pad
// that follows the GUI's trace: the films skipped with A, the title screen,
// a profile "ACE" typed on the on-screen keyboard and saved, the options
// (music down) and back, then a second run that loads "ACE", and a third
// whose "ACE" is damaged: the load fails with its notice and nothing saves
// over it.
#include "screens/progress/qcProfileWrapper.h"
#include "services/device/TcDeviceHolder.h"
#include "services/storage/FiStorageDevice.h"
#include "platform/settings/PlatformSettings.h"
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"
#include "tests/support/ReferencePicture.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A pad script for port 0 built in order: presses a few updates apart,
// each released at the next update; a wait restarts the count.
class tsPadScript {
public:
    tsPadScript() : text("0 insert 0\n") {}
    // Waits for the trace line; the next press comes after that many
    // updates.
    tsPadScript& Wait(const std::string& line, u32 after)
    {
        text += "wait " + line + "\n";
        n = after;
        return *this;
    }
    tsPadScript& Press(const std::string& down, const std::string& up, u32 count = 1)
    {
        for (u32 i = 0; i < count; ++i, n += 3) {
            text += std::to_string(n) + " state 0 " + down + "\n" + std::to_string(n + 1) + " state 0 " + up + "\n";
        }
        return *this;
    }
    tsPadScript& A(u32 count = 1) { return Press("a=255", "a=0", count); }
    tsPadScript& B() { return Press("b=255", "b=0"); }
    tsPadScript& Up(u32 count = 1) { return Press("buttons=0x1", "buttons=0", count); }
    tsPadScript& Down(u32 count = 1) { return Press("buttons=0x2", "buttons=0", count); }
    tsPadScript& Left(u32 count = 1) { return Press("buttons=0x4", "buttons=0", count); }
    tsPadScript& Right(u32 count = 1) { return Press("buttons=0x8", "buttons=0", count); }

    std::string text;
    u32 n = 0;
};

// The films of the region skipped with A as each starts (past the 0.7 s
// gate), then start on the title screen.
tsPadScript SkipFilmsAndStart(u32 region)
{
    const std::vector<std::string> films = region == 1
                                               ? std::vector<std::string>{"brio", "tinfrog", "us_intro", "esrb"}
                                               : std::vector<std::string>{"brio", "halcyon", "eu_intro"};
    tsPadScript script;
    for (const std::string& film : films) {
        script.Wait("film start videos/" + film, 20).A();
    }
    script.Wait("screen 2", 30).A();
    return script;
}

struct sRun {
    tCommandOutcome outcome;
    std::string trace;  // the "gui" lines without their frames
    std::vector<std::pair<u32, std::string>> lines;  // with them

    // The frame of the first line that begins with the text; 0 when none.
    u32 FrameOf(const std::string& text) const
    {
        for (const auto& [frame, line] : lines) {
            if (line.rfind(text, 0) == 0 && (line.size() == text.size() || line[text.size()] == ' ')) {
                return frame;
            }
        }
        return 0;
    }
};

sRun RunGame(const std::string& dir, u32 region, const std::string& script, u32 frames,
             const std::string& more = "")
{
    std::ofstream(dir + "/pads.txt") << script;
    sRun run;
    run.outcome = RunCommand("timeout 300 env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " +
                             std::string(QV_BINARY_DIR) +
                             "/bin/quintavale --graphics headless --audio recording --pads scripted --pad-script " +
                             dir + "/pads.txt --language english --region " + std::to_string(region) +
                             " --content-dir " + std::string(QV_BINARY_DIR) + "/content --cache-dir " + dir +
                             "/z --save-dir " + dir + "/u --temp-dir " + dir + "/t --fixed-step --trace-gui --frames " +
                             std::to_string(frames) + more + " 2>&1");
    std::istringstream lines(run.outcome.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("gui ", 0) == 0) {
            const size_t space = line.find(' ', 4);
            run.trace += line.substr(space + 1) + "\n";
            run.lines.emplace_back(static_cast<u32>(std::stoul(line.substr(4, space - 4))), line.substr(space + 1));
        }
    }
    return run;
}

// Lines that begin with each text (whole words), each after the one before;
// the first text missing, or empty.
std::string MissingInOrder(const std::string& trace, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = trace.find(line, at);
        while (found != std::string::npos &&
               ((found != 0 && trace[found - 1] != '\n') ||
                (trace[found + line.size()] != '\n' && trace[found + line.size()] != ' '))) {
            found = trace.find(line, found + 1);
        }
        if (found == std::string::npos) {
            return line;
        }
        at = found + line.size();
    }
    return "";
}

// The picture of the frame against the one kept under the name.
constexpr u32 kPictureEvery = 10;
void ComparePicture(const std::string& folder, u32 frame, const char* name)
{
    // Every tenth frame is written: the first written at or after it.
    const u32 written = (frame + 1 + kPictureEvery - 1) / kPictureEvery * kPictureEvery;
    char file[32];
    std::snprintf(file, sizeof file, "/frame_%06u.png", written);
    platform::PngImage drawn;
    std::string error;
    ASSERT_TRUE(drawn.ReadFile(folder + file, error)) << error;
    EXPECT_EQ(::CompareWithReference(drawn, std::string(QV_SOURCE_DIR) + "/tests/tools/reference/" + name), "");
}

// The profile "ACE" as the storage device reads it from the run's saves.
bool LoadAce(const std::string& dir, qcProfileWrapper*& profile)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    const bool had = settings.Has("save-dir");
    const std::string before = settings.Get("save-dir", "");
    settings.Set("save-dir", dir + "/u");
    TcDeviceHolder<FiStorageDevice> storage;
    bool loaded = false;
    FiObject* object = nullptr;
    if (storage.Create("FStorageDeviceXbox")) {
        u32 extraSize = 0;
        storage->Refresh();
        loaded = storage->Load(qcProfileWrapper::kVolume, FcUnicodeString(u"ACE"), FiStorageDevice::kKindGame, object,
                               nullptr, 0, extraSize);
    }
    profile = dynamic_cast<qcProfileWrapper*>(object);
    if (profile == nullptr && object != nullptr) {
        object->Destroy();
    }
    storage.Destroy();
    if (had) {
        settings.Set("save-dir", before);
    } else {
        settings.Unset("save-dir");
    }
    return loaded && profile != nullptr;
}

} // namespace

TEST(QuintavaleBoot, CreateAProfileChangeTheMusicThenLoadItAndRefuseItDamaged)
{
    const std::string dir = ScratchFolder("quintavale-boot-road");

    // First run (North America): create "ACE", the options, back.
    tsPadScript script = SkipFilmsAndStart(1);
    // "create_profile" opens the keyboard, which fades in for a second;
    // from "done" (bottom right) up to G, left to A; A, C, E; then done.
    script.Wait("screen 18", 20).A();
    script.n += 30;
    script.Up(3).Left(6).A().Right(2).A().Right(2).A().Down(3).Right().A();
    script.Wait("box 18 4", 10).A();        // the auto-save notice
    script.Wait("screen 1", 30).Left().A();  // left wraps to "options"
    // The audio levels edited: music down two steps, confirmed; leaving
    // saves the profile.
    script.Wait("screen 25", 30).Right().A().Down().Left(2).A().B();
    fs::create_directories(dir + "/frames1");
    const sRun first = RunGame(dir, 1, script.text, 900, " --png-every 10 " + dir + "/frames1");
    ASSERT_EQ(first.outcome.status, 0) << first.outcome.output;
    EXPECT_EQ(MissingInOrder(first.trace, {"screen 3", "film start videos/us_legal", "film end videos/us_legal",
                                           "film start videos/brio", "film end videos/brio", "screen 2",
                                           "screen 18", "box 18 4 Autosave", "screen 1", "screen 25", "screen 1"}),
              "")
        << first.trace;
    // The road's pictures (the frame after the traced one is the one drawn
    // then): the title screen over its film, the keyboard over the tape, the
    // main menu, the options with the sliders.
    ComparePicture(dir + "/frames1", first.FrameOf("film start videos/loop") + 1, "boot_title.png");
    ComparePicture(dir + "/frames1", first.FrameOf("screen 18") + 48, "boot_keyboard.png");
    ComparePicture(dir + "/frames1", first.FrameOf("screen 1") + 25, "boot_main_menu.png");
    ComparePicture(dir + "/frames1", first.FrameOf("screen 25") + 40, "boot_options_sliders.png");
    fs::remove_all(dir + "/frames1");
    qcProfileWrapper* ace = nullptr;
    ASSERT_TRUE(LoadAce(dir, ace)) << first.trace;
    EXPECT_NEAR(ace->audio_levels_music, 0.6f, 1e-4f);
    EXPECT_NEAR(ace->audio_levels_effects, 0.9f, 1e-4f);
    ace->Destroy();

    // The list shows the save's time: a fixed one, for its picture.
    for (const auto& entry : fs::recursive_directory_iterator(dir + "/u")) {
        if (entry.is_regular_file() && entry.path().filename() == "save.dat") {
            const std::chrono::sys_seconds written =
                std::chrono::sys_days{std::chrono::year{2004} / 3 / 7} + std::chrono::hours{9} + std::chrono::minutes{5};
            const auto fixed = std::chrono::file_clock::from_sys(written);
            fs::last_write_time(entry.path(), fixed);
        }
    }
    // Second run (rest of the world): "load_game", "ACE", the main menu.
    script = SkipFilmsAndStart(4);
    script.Wait("screen 18", 20).A();
    script.n += 20;
    script.A();
    fs::create_directories(dir + "/frames2");
    const sRun second = RunGame(dir, 4, script.text, 400, " --png-every 10 " + dir + "/frames2");
    ASSERT_EQ(second.outcome.status, 0) << second.outcome.output;
    EXPECT_EQ(MissingInOrder(second.trace, {"film start videos/eu_legal", "screen 2", "screen 18", "screen 1"}), "")
        << second.trace;
    EXPECT_EQ(second.trace.find("box 18 14"), std::string::npos) << second.trace;
    ComparePicture(dir + "/frames2", second.FrameOf("screen 18") + 32, "boot_profile_list.png");
    fs::remove_all(dir + "/frames2");

    // Third run: the save's data damaged and the drive nearly full (100
    // blocks free). The space warning is taken with A (the top menu then
    // offers to go on without saving); the load fails with its notice;
    // going on without a profile and leaving the options saves nothing, so
    // the damaged save stays as it was.
    std::vector<fs::path> dataFiles;
    for (const auto& entry : fs::recursive_directory_iterator(dir + "/u")) {
        if (entry.is_regular_file() && entry.path().filename() == "save.dat") {
            dataFiles.push_back(entry.path());
        }
    }
    ASSERT_EQ(dataFiles.size(), 1u) << "the profile's data file";
    {
        std::fstream data(dataFiles[0], std::ios::in | std::ios::out | std::ios::binary);
        data.seekp(8);
        data.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    }
    const auto damagedTime = fs::last_write_time(dataFiles[0]);
    const uintmax_t damagedSize = fs::file_size(dataFiles[0]);
    script = SkipFilmsAndStart(1);
    script.Wait("box 18 15", 20).A();
    script.n += 30;
    script.A();                               // "load_game": the list
    script.n += 10;
    script.A();                               // "ACE"
    script.Wait("box 18 14", 10).A();         // the load-failed notice
    script.n += 10;
    script.B();                               // the top menu
    script.n += 10;
    script.Right(2).A();                      // "continue_no_save"
    script.Wait("screen 1", 30).Left().A();   // the options
    script.Wait("screen 25", 30).B();         // leaving: no profile, no save
    const sRun third = RunGame(dir, 1, script.text, 700, " --save-free-blocks 100");
    ASSERT_EQ(third.outcome.status, 0) << third.outcome.output;
    EXPECT_EQ(MissingInOrder(third.trace, {"screen 18", "box 18 15", "box 18 14 Load failed", "screen 1", "screen 25",
                                           "screen 1"}),
              "")
        << third.trace;
    EXPECT_EQ(fs::last_write_time(dataFiles[0]), damagedTime);
    EXPECT_EQ(fs::file_size(dataFiles[0]), damagedSize);
}
