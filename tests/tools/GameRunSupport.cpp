/*
 * Drives the game from a script and reads back what it did. The script helpers build on one
 * another, each adding waits and presses to the same text and carrying on from the update count
 * the last one left. RunGame writes that text to dir/pads.txt, runs the line GameCommand makes,
 * and has ReadGameRun split the output into frames and trace text, which FrameOf and
 * MissingInOrder search. The run's folder ties the parts together: SaveProfile and
 * LoadSavedProfile use the dir/u that the command line names as the save folder. LinkedContent and
 * ReplaceContentFile prepare altered content for a run.
 */
#include "tests/tools/GameRunSupport.h"

#include "core/archive/FcMemoryOutputArchive.h"
#include "platform/graphics/PngImage.h"
#include "platform/settings/PlatformSettings.h"
#include "screens/progress/qcProfileWrapper.h"
#include "services/device/TcDeviceHolder.h"
#include "services/storage/FiStorageDevice.h"
#include "tests/support/ReferencePicture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <sstream>

// The count is set, not added to, as update numbers after a wait line start again from it.
// Wait("shown 2", 5).A() writes the wait, then a=255 at 5 and a=0 at 6, and leaves n at 8.
tsPadScript& tsPadScript::Wait(const std::string& line, u32 after)
{
    text += "wait " + line + "\n";
    n = after;
    return *this;
}

// A press takes three updates: down at n, up at n + 1, and one idle, so that repeated presses stay
// apart. Up(3) from n = 50 goes down at 50, 53 and 56 and leaves n at 59.
tsPadScript& tsPadScript::Press(const std::string& down, const std::string& up, u32 count)
{
    const std::string on = " state " + std::to_string(port) + " ";
    for (u32 i = 0; i < count; ++i, n += 3) {
        text += std::to_string(n) + on + down + "\n" + std::to_string(n + 1) + on + up + "\n";
    }
    return *this;
}

tsPadScript SkipFilms(u32 region)
{
    const std::vector<std::string> films = region == 1
                                               ? std::vector<std::string>{"brio", "tinfrog", "us_intro", "esrb"}
                                               : std::vector<std::string>{"brio", "halcyon", "eu_intro"};
    tsPadScript script;
    for (const std::string& film : films) {
        script.Wait("film start videos/" + film, 20).A();
    }
    return script;
}

tsPadScript SkipFilmsAndStart(u32 region)
{
    tsPadScript script = SkipFilms(region);
    // The title takes input once its fade-in is over.
    script.Wait("shown 2", 5).A();
    return script;
}

// There is no wait here, only a longer count, so the caller's last wait must be the one the
// keyboard's opening is timed from. From ToTheMainMenu n arrives as 23, the first press falls at
// 53, and the 21 presses end with n at 116.
void TypeAce(tsPadScript& script)
{
    script.n += 30;
    script.Up(3).Left(6).A().Right(2).A().Right(2).A().Down(3).Right().A();
}

tsPadScript ToTheMainMenu(u32 region, bool newProfile)
{
    tsPadScript script = SkipFilmsAndStart(region);
    script.Wait("screen 18", 20).A();
    if (newProfile) {
        TypeAce(script);
        script.Wait("box 18 4", 10).A();
    } else {
        script.n += 20;
        script.A();
    }
    return script;
}

// Presses between two waits are timed by count alone. After "screen 4" they fall at 40 and 83, and
// after "screen 9" at 40, 53 and 66.
void QuickRaceToItsStart(tsPadScript& script)
{
    script.Wait("screen 4", 40).A();
    script.n += 40;
    script.A();
    script.Wait("screen 9", 40).A();
    script.n += 10;
    script.A();
    script.n += 10;
    script.A();
    script.Wait("race state 6", 20).A();
}

void QuickRaceToItsReplaySave(tsPadScript& script)
{
    QuickRaceToItsStart(script);
    script.Wait("race state 10", 30).Start();
    script.Wait("race replay menu", 5).A();
    script.Wait("race confirm", 5).Down().A();
}

u32 sGameRun::FrameOf(const std::string& text) const
{
    for (const auto& [frame, line] : lines) {
        // The text must end the line or be followed by a space, so "screen 1" does not match
        // "screen 18".
        if (line.rfind(text, 0) == 0 && (line.size() == text.size() || line[text.size()] == ' ')) {
            return frame;
        }
    }
    return 0;
}

// A trace line is "gui", the frame and the text: "gui 120 screen 18" gives frame 120 and "screen
// 18". Other output is skipped, and so is a line with nothing after its frame. The frame must be a
// number, as std::stoul throws on anything else.
sGameRun ReadGameRun(tCommandOutcome outcome)
{
    sGameRun run;
    run.outcome = std::move(outcome);
    std::istringstream lines(run.outcome.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("gui ", 0) != 0) {
            continue;
        }
        const size_t space = line.find(' ', 4);
        if (space == std::string::npos) {
            continue;
        }
        run.trace += line.substr(space + 1) + "\n";
        run.lines.emplace_back(static_cast<u32>(std::stoul(line.substr(4, space - 4))), line.substr(space + 1));
    }
    return run;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string NoRasterUnlessKept(const std::string& arguments)
{
    return arguments.find("--png-every") == std::string::npos ? " --no-raster" : "";
}

// The paths go in unquoted, so dir must hold no spaces or shell characters. The extra arguments
// come last and are also searched for --png-every, which decides whether pixels are drawn.
std::string GameCommand(const std::string& dir, u32 region, u32 frames, const std::string& more)
{
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) +
           "/bin/quintavale --graphics headless --audio recording --pads scripted --pad-script " + dir +
           "/pads.txt --language english --region " + std::to_string(region) + " --content-dir " +
           std::string(QV_BINARY_DIR) + "/content --cache-dir " + dir + "/z --save-dir " + dir + "/u --temp-dir " +
           dir + "/t --fixed-step --trace-gui" + NoRasterUnlessKept(more) + " --frames " + std::to_string(frames) + more;
}

sGameRun RunGame(const std::string& dir, u32 region, const std::string& script, u32 frames, const std::string& more)
{
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before the game starts.
    std::ofstream(dir + "/pads.txt") << script;
    return ReadGameRun(RunCommand("timeout 600 " + GameCommand(dir, region, frames, more) + " 2>&1"));
}

std::string MissingInOrder(const std::string& trace, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = trace.find(line, at);
        // A hit inside a line, or one that is only the start of a longer word, is passed over. For
        // "screen 1" in "screen 18\nscreen 1\n", the hit at 0 is followed by '8', so the search
        // goes on and accepts the one at 10.
        while (found != std::string::npos &&
               ((found != 0 && trace[found - 1] != '\n') ||
                (trace[found + line.size()] != '\n' && trace[found + line.size()] != ' '))) {
            found = trace.find(line, found + 1);
        }
        if (found == std::string::npos) {
            return line;
        }
        // The next search starts behind this match, so the same text listed twice needs two lines
        // in the trace.
        at = found + line.size();
    }
    return "";
}

// The save folder is a setting shared by the whole process, so it is changed only for the life of
// the storage device and then put back. It is unset again if it was not set before, as an empty
// value would not be the same state.
bool LoadSavedProfile(const std::string& dir, const char16_t* name, qcProfileWrapper*& profile)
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
        loaded = storage->Load(qcProfileWrapper::kVolume, FcUnicodeString(name), FiStorageDevice::kKindGame, object,
                               nullptr, 0, extraSize);
    }
    // An object of another type gives null here and is destroyed at once, since the caller only
    // ever receives a profile.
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

bool SaveProfile(const std::string& dir, const char16_t* name, float music)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    const bool had = settings.Has("save-dir");
    const std::string before = settings.Get("save-dir", "");
    settings.Set("save-dir", dir + "/u");
    TcDeviceHolder<FiStorageDevice> storage;
    qcProfileWrapper* profile = qcProfileWrapper::Create();
    bool saved = false;
    if (profile != nullptr && storage.Create("FStorageDeviceXbox")) {
        profile->audio_levels_music = music;
        FcMemoryOutputArchive extra;
        extra.Nat32(qcProfileWrapper::kProfileMarker);
        float progress = 0.0f;
        // ContinueSave is asked only when BeginSave succeeded, and only once: any answer but
        // kSaveDone counts as a failed save.
        saved = storage->BeginSave(qcProfileWrapper::kVolume, FcUnicodeString(name), FcString("icon/championship.ico"),
                                   FiStorageDevice::kKindGame, profile, extra.Data(), extra.Size()) &&
                storage->ContinueSave(progress) == FiStorageDevice::kSaveDone;
    }
    // The device goes before the profile it was given to save. The profile is destroyed outside
    // the branch above because it exists even when the device could not be created.
    storage.Destroy();
    if (profile != nullptr) {
        profile->Destroy();
    }
    if (had) {
        settings.Set("save-dir", before);
    } else {
        settings.Unset("save-dir");
    }
    return saved;
}

std::string LinkedContent(const std::string& dir)
{
    namespace fs = std::filesystem;
    const fs::path content = std::string(QV_BINARY_DIR) + "/content";
    const fs::path disc = fs::path(dir) / "disc";
    fs::create_directories(disc);
    // The iterator gives a folder before what is in it, so the target folder exists by the time
    // its files are linked.
    for (const auto& entry : fs::recursive_directory_iterator(content)) {
        const fs::path target = disc / fs::relative(entry.path(), content);
        if (entry.is_directory()) {
            fs::create_directories(target);
        } else if (entry.is_regular_file()) {
            std::error_code error;
            fs::create_hard_link(entry.path(), target, error);
            // A hard link cannot cross file systems, so such a file is copied instead.
            if (error) {
                fs::copy_file(entry.path(), target);
            }
        }
    }
    return disc.string();
}

void ReplaceContentFile(const std::string& disc, const std::string& name, const std::string& bytes)
{
    const std::string path = disc + "/" + name;
    // Removing the name first breaks the link. Opening the file for writing would empty the data
    // it shares with the generated content, and so change it for other runs. A name that does not
    // exist yet is no error, so this can also add a file.
    std::filesystem::remove(path);
    if (bytes != "-") {
        std::ofstream(path, std::ios::binary) << bytes;
    }
}

void CompareRunPicture(const std::string& folder, u32 frame, const char* name, u32 every)
{
    // Rounds frame + 1 up to a multiple of every, which must not be 0. With every = 60, frames 100
    // and 119 both give 120, and frame 120 gives 180.
    const u32 written = (frame + 1 + every - 1) / every * every;
    char file[32];
    std::snprintf(file, sizeof file, "/frame_%06u.png", written);
    platform::PngImage drawn;
    std::string error;
    ASSERT_TRUE(drawn.ReadFile(folder + file, error)) << error;
    EXPECT_EQ(::CompareWithReference(drawn, std::string(QV_SOURCE_DIR) + "/tests/tools/reference/" + name), "")
        << folder + file;
}
