// The generated sound banks: read and written again byte for byte, loaded by
// the sound device with the cues their users ask for; and the soundcheck
// program plays one through the loopback output.
#include "platform/audio/SoundBankFile.h"
#include "platform/kernel/FakeCycleSource.h"
#include "services/movie/FcMovieFile.h"
#include "services/movie/FcRecordingMovieScreen.h"
#include "services/movie/fcMovieDeviceXbox.h"
#include "services/movie/fcMovieXbox.h"
#include "platform/audio/WaveBankFile.h"
#include "tests/services/SoundTestSupport.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string Content()
{
    return std::string(QV_BINARY_DIR) + "/content";
}

// A file that cannot be opened gives an empty vector and no failure here, so it is up to the
// caller to check what it reads.
std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The generated content mounted, with a sound device over the recording
// output.
class GeneratedSoundTest : public SoundTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the mount is added on top of it. TearDown undoes the
        // two in the opposite order.
        SoundTest::SetUp();
        FcString error;
        // If this fails, the test body is skipped but TearDown still runs, so Unmount is then
        // called without a successful mount before it.
        ASSERT_TRUE(m_content.Mount(Content(), error)) << error.GetChars();
    }
    void TearDown() override
    {
        m_content.Unmount();
        SoundTest::TearDown();
    }
    FcHostFolderMount m_content;
};

} // namespace

TEST(GeneratedSoundContentTest, EveryBankIsReadAndWrittenAgainTheSame)
{
    u32 banks = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Content())) {
        const std::string path = entry.path().string();
        const std::string extension = entry.path().extension().string();
        // The content tree holds other things too, such as the movie, so whatever is not a regular
        // file with one of the two bank endings is passed over.
        if (!entry.is_regular_file() || (extension != ".xsb" && extension != ".xwb")) {
            continue;
        }
        const std::vector<std::uint8_t> bytes = ReadBytes(path);
        std::string error;
        if (extension == ".xsb") {
            platform::SoundBankFile bank;
            ASSERT_TRUE(bank.Parse(bytes.data(), bytes.size(), error)) << path << ": " << error;
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full; the
            // path is enough to find the bank.
            EXPECT_TRUE(bank.Write() == bytes) << path;
            ++banks;
        } else if (extension == ".xwb") {
            platform::WaveBankFile header;
            // The parsed header gives only the place and format of each wave. The samples are
            // copied out of the file's bytes below, as Write needs them to build the bank again.
            ASSERT_TRUE(header.ParseHeader(bytes.data(), bytes.size(), bytes.size(), error)) << path << ": " << error;
            std::vector<platform::WaveBankFile::sSource> waves;
            for (const platform::WaveBankFile::sWave& w : header.waves) {
                platform::WaveBankFile::sSource source;
                source.sample_rate = w.sample_rate;
                source.channels = w.channels;
                // Samples are two bytes wide and data_size is in bytes, so 8 bytes of data make 4
                // samples, counted over all channels together.
                source.samples.resize(w.data_size / 2);
                std::memcpy(source.samples.data(), bytes.data() + w.data_offset, w.data_size);
                waves.push_back(source);
            }
            EXPECT_TRUE(platform::WaveBankFile::Write(header.name, waves) == bytes) << path;
            ++banks;
        }
    }
    // Without this count an empty content folder would pass, as the loop would check nothing. It
    // has to be changed whenever a bank is added or removed.
    EXPECT_EQ(banks, 9u);
}

TEST(GeneratedSoundContentTest, TheMovieIsReadAndWrittenAgainTheSame)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(Content() + "/xbox/videos/intro.xmv");
    FcMovieFile movie;
    std::string error;
    ASSERT_TRUE(movie.Parse(bytes.data(), bytes.size(), error)) << error;
    EXPECT_EQ(movie.FrameCount(), 50u);
    std::vector<std::vector<std::uint32_t>> pictures;
    // Four bytes for each pixel, with rows width * 4 bytes apart. The one buffer is used again for
    // every frame, so each picture is copied out before the next is decoded.
    std::vector<std::uint8_t> pixels(movie.width * movie.height * 4);
    for (u32 f = 0; f < movie.FrameCount(); ++f) {
        ASSERT_TRUE(movie.DecodeFrame(bytes.data(), bytes.size(), f, pixels.data(), movie.width * 4)) << f;
        std::vector<std::uint32_t> picture(movie.width * movie.height);
        std::memcpy(picture.data(), pixels.data(), pixels.size());
        pictures.push_back(picture);
    }
    // This holds only if decoding loses nothing: the pictures written are the decoded ones, not
    // the sources that the movie was made from.
    EXPECT_TRUE(FcMovieFile::Write(movie.width, movie.height, movie.rate_millihertz, pictures, movie.audio) == bytes);
}

TEST(GeneratedSoundContentTest, TheMoviePlaysItsFiftyFramesInTwoSeconds)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    // The settings are shared by the whole process, so the old value is noted here and put back at
    // the end for the tests that follow.
    const bool had = settings.Has("content-dir");
    const std::string previous = settings.Get("content-dir", "");
    settings.Set("content-dir", Content());
    platform::FakeCycleSource clock;
    FcRecordingMovieScreen screen;
    SetMovieScreen(&screen);
    TcDeviceHolder<FiMovieDevice> device;
    ASSERT_TRUE(device.Create("FMovieDeviceXbox"));
    EXPECT_TRUE(device->Init());
    // The name leaves out the "xbox" folder and the ".xmv" ending that the file has on disk.
    FiMovie* movie = device->OpenMovie("videos/intro", false);
    ASSERT_NE(movie, nullptr);
    u32 frames = 0;
    // The limit of 1000 makes a movie that never ends fail the count below instead of hanging the
    // test. Update runs before the clock is first moved, which is where the one extra frame comes
    // from: 2 * 60 + 1 = 121.
    while (movie->Update(1.0f / 60.0f) && frames < 1000) {
        movie->Draw();
        clock.AdvanceMs(1000.0 / 60.0);
        ++frames;
    }
    // The cast is unchecked and relies on the device created above being the Xbox one. 50 pictures
    // over two seconds are 25 a second, so a picture stays for about 2.4 updates and must not be
    // decoded again for each of them.
    EXPECT_EQ(static_cast<fcMovieXbox*>(movie)->decoded_frames, 50u);
    EXPECT_EQ(frames, 121u) << "two seconds at 60 frames a second, and the first";
    movie->Destroy();
    // The screen is a local object, so the pointer to it is cleared before it goes, and after the
    // movie that may draw on it.
    SetMovieScreen(nullptr);
    // A setting that was absent is removed rather than set to an empty text, because Has tells the
    // two apart.
    if (had) {
        settings.Set("content-dir", previous);
    } else {
        settings.Unset("content-dir");
    }
}

TEST_F(GeneratedSoundTest, TheBanksLoadWithTheCuesTheirUsersAskFor)
{
    struct sCase {
        const char* bank;
        const char* cue;
    };
    const sCase cases[] = {
        {"audio/music", "prerace_music"},  {"audio/music", "racing_music"},      {"audio/music", "finish_music"},
        {"audio/music", "oval_racing_music"}, {"audio/music", "reridaruvavizi_racing_music"},
        {"audio/gui", "gui_music"},        {"audio/effects", "explosion"},       {"audio/effects", "engine"},
        {"audio/radio", "player_zizor_laugh"}, {"audio/radio", "vavezo_you_so_rubbish"},
    };
    // The banks have to be loaded before their cues are looked up and played below.
    for (const char* bank : {"audio/music", "audio/gui", "audio/effects", "audio/radio"}) {
        ASSERT_TRUE(m_device->LoadBank(bank)) << bank;
    }
    for (const sCase& c : cases) {
        const u32 id = Find(c.bank, c.cue);
        EXPECT_NE(id, kNoSound) << c.bank << " " << c.cue;
        m_device->PlaySound(id);
    }
    // One source for each of the ten cues: none may have failed to start, ended already or taken
    // the place of another.
    EXPECT_EQ(Output().PlayingSources().size(), 10u);
    // A cue that is not in a loaded bank gives kNoSound, which shows that the lookups above can
    // fail.
    EXPECT_EQ(Find("audio/radio", "vavezo_you_annoy_me"), kNoSound);
}

TEST(SoundcheckToolTest, ACuePlaysThroughTheLoopbackOutput)
{
    const std::string program = std::string(QV_BINARY_DIR) + "/bin/soundcheck --content-dir " + Content();
    // Standard error is joined to the output, so a message is found whichever of the two the
    // program writes it to. No bank or cue is named, which leaves the program to its defaults.
    const tCommandOutcome played = RunCommand(program + " --audio loopback --seconds 0.5 2>&1");
    ASSERT_EQ(played.status, 0) << played.output;
    std::smatch level;
    ASSERT_TRUE(std::regex_search(played.output, level, std::regex("level ([0-9.]+)"))) << played.output;
    // The exit status alone would not show silence; the printed level has to be above 0.01.
    EXPECT_GT(std::stod(level[1]), 0.01) << played.output;

    const tCommandOutcome effects =
        RunCommand(program + " --audio loopback --bank audio/effects --cue explosion --seconds 0.2 2>&1");
    EXPECT_EQ(effects.status, 0) << effects.output;

    struct sCase {
        const char* arguments;
        int status;
        const char* says;
    };
    // Arguments that cannot be accepted end with 2, a sound that cannot be played with 1, and help
    // with 0. The quotes in 'a b' are for the shell, which passes the blank on as part of one
    // argument.
    const sCase cases[] = {
        {"--help", 0, "usage: soundcheck"},
        {"--seconds 0", 2, "--seconds"},
        {"--cue 'a b'", 2, "--cue"},
        {"--audio loopback --cue nothing", 1, "no cue \"nothing\""},
        {"--audio none", 1, "no sound output"},
        {"--audio loopback extra", 2, "unexpected argument 'extra'"},
    };
    for (const sCase& c : cases) {
        const tCommandOutcome outcome = RunCommand(program + " " + c.arguments + " 2>&1");
        EXPECT_EQ(outcome.status, c.status) << c.arguments << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.arguments << ": " << outcome.output;
    }
}

// A bank whose files are there but damaged is told as damaged, with the file
// and the fault; a bank that is not there is told as missing.
TEST(SoundcheckToolTest, ADamagedBankIsToldFromAMissingOne)
{
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("soundcheck-damaged-" + std::to_string(::getpid()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "audio");
    // No file of the radio bank is copied, which makes it the missing one in the cases below.
    for (const char* name : {"gui.xsb", "gui_im.xwb", "effects.xsb", "effects.xwb", "effects_im.xwb"}) {
        std::filesystem::copy_file(Content() + "/audio/" + name, scratch / "audio" / name);
    }
    // The cues cut short; the in-memory waves of the effects made zeros,
    // and its streamed ones emptied.
    std::filesystem::resize_file(scratch / "audio" / "gui.xsb", 10);
    {
        // The size is read first because opening the file for writing empties it. Each stream is a
        // temporary, closed at the end of its statement, so the bytes are on file before the
        // program starts.
        const auto size = std::filesystem::file_size(scratch / "audio" / "effects_im.xwb");
        std::ofstream(scratch / "audio" / "effects_im.xwb", std::ios::binary) << std::string(size, '\0');
        std::ofstream(scratch / "audio" / "effects.xwb", std::ios::binary);
    }
    const std::string program =
        std::string(QV_BINARY_DIR) + "/bin/soundcheck --audio loopback --seconds 0.1 --content-dir " + scratch.string();
    // Both wave files of the effects are damaged, and the message looked for names the streamed
    // one. The status is 1 in all three cases, so only the text tells damaged from missing.
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"--bank audio/gui", "audio/gui.xsb: damaged: "},
        {"--bank audio/effects --cue explosion", "audio/effects.xwb: damaged: "},
        {"--bank audio/radio", "audio/radio: no such bank"},
    };
    for (const auto& c : cases) {
        const tCommandOutcome outcome = RunCommand(program + " " + c.arguments + " 2>&1");
        EXPECT_EQ(outcome.status, 1) << c.arguments << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.arguments << ": " << outcome.output;
    }
    std::filesystem::remove_all(scratch);
}
