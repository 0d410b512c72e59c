// The bank formats of our audio engine: what is written is read back, and
// bytes out of bounds or of range are refused with a reason.
#include "platform/audio/SoundBankFile.h"
#include "platform/audio/WaveBankFile.h"
#include "platform/files/ByteWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both cues are valid, and the first one's fields hold unlike values, so a mix-up shows in the
// round trip. The range tests change one thing in this bank and rely on the rest being accepted.
platform::SoundBankFile SampleBank()
{
    platform::SoundBankFile bank;
    bank.wave_banks = {"radio", "radio_im"};
    platform::SoundBankFile::sCue a;
    a.name = "zizor_laugh";
    a.category = 2;
    a.wave_bank = 1;
    a.wave = 3;
    a.volume = 0.5f;
    a.pitch = 1.25f;
    a.distance = 20.0f;
    platform::SoundBankFile::sCue b;
    b.name = "engine";
    b.looping = true;
    platform::SoundBankFile::sControl rpm;
    rpm.variable = "rpm";
    rpm.parameter = platform::SoundBankFile::eParameter::kPitch;
    rpm.x0 = 0.0f;
    rpm.y0 = 0.5f;
    rpm.x1 = 10000.0f;
    rpm.y1 = 2.0f;
    b.controls.push_back(rpm);
    bank.cues = {a, b};
    return bank;
}

} // namespace

TEST(SoundBankFileTest, WhatIsWrittenIsReadBackAndWrittenAgainTheSame)
{
    const std::vector<std::uint8_t> bytes = SampleBank().Write();
    platform::SoundBankFile read;
    std::string error;
    ASSERT_TRUE(read.Parse(bytes.data(), bytes.size(), error)) << error;
    ASSERT_EQ(read.cues.size(), 2u);
    EXPECT_EQ(read.wave_banks[1], "radio_im");
    EXPECT_EQ(read.cues[0].name, "zizor_laugh");
    EXPECT_EQ(read.cues[0].category, 2);
    EXPECT_EQ(read.cues[0].wave_bank, 1);
    EXPECT_EQ(read.cues[0].wave, 3u);
    EXPECT_EQ(read.cues[0].volume, 0.5f);
    EXPECT_EQ(read.cues[0].pitch, 1.25f);
    EXPECT_EQ(read.cues[0].distance, 20.0f);
    EXPECT_FALSE(read.cues[0].looping);
    EXPECT_TRUE(read.cues[1].looping);
    ASSERT_EQ(read.cues[1].controls.size(), 1u);
    EXPECT_EQ(read.cues[1].controls[0].variable, "rpm");
    // The control is a straight line from (0, 0.5) to (10000, 2): at 5000 it gives 0.5 + 1.5 * 0.5
    // = 1.25. Outside the two points it holds the nearer end's value.
    EXPECT_FLOAT_EQ(read.cues[1].controls[0].Evaluate(5000.0f), 1.25f);
    EXPECT_FLOAT_EQ(read.cues[1].controls[0].Evaluate(-1.0f), 0.5f);
    EXPECT_FLOAT_EQ(read.cues[1].controls[0].Evaluate(1e9f), 2.0f);
    // Writing the parsed bank again also covers the fields that the checks above don't name.
    EXPECT_EQ(read.Write(), bytes);
    std::uint32_t index = 0;
    EXPECT_TRUE(read.FindCue("engine", index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(read.FindCue("Engine", index));
}

// Cuts the file at each length from 0 to one byte short of the whole. Parse must notice the
// missing bytes wherever they fall, give a reason, and leave no cues behind from the part it had
// read.
TEST(SoundBankFileTest, EveryCutIsRefused)
{
    const std::vector<std::uint8_t> bytes = SampleBank().Write();
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        platform::SoundBankFile read;
        std::string error;
        EXPECT_FALSE(read.Parse(bytes.data(), size, error)) << size;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(read.cues.empty());
    }
}

// Write puts the bad value into the bytes without complaint; Parse is what must refuse it, with a
// message that holds the case's text.
TEST(SoundBankFileTest, ValuesOutOfRangeAreRefused)
{
    struct sCase {
        const char* what;
        void (*change)(platform::SoundBankFile&);
        const char* error;
    };
    // The sample names two wave banks, so index 2 is the first past the end and a third name is
    // one too many. NaN has its own case because it is neither below nor above a limit, so a range
    // check made of those two comparisons would let it pass.
    const sCase cases[] = {
        {"no wave bank", [](platform::SoundBankFile& b) { b.wave_banks.clear(); }, "0 wave banks"},
        {"three wave banks", [](platform::SoundBankFile& b) { b.wave_banks.push_back("c"); }, "3 wave banks"},
        {"a bank not named", [](platform::SoundBankFile& b) { b.cues[0].wave_bank = 2; }, "is not named"},
        {"no pitch", [](platform::SoundBankFile& b) { b.cues[0].pitch = 0.0f; }, "out of range"},
        {"a loud cue", [](platform::SoundBankFile& b) { b.cues[0].volume = 17.0f; }, "out of range"},
        {"no distance", [](platform::SoundBankFile& b) { b.cues[0].distance = -1.0f; }, "out of range"},
        {"not a number", [](platform::SoundBankFile& b) { b.cues[0].volume = std::nanf(""); }, "out of range"},
        {"an empty name", [](platform::SoundBankFile& b) { b.cues[1].name.clear(); }, "empty name"},
        {"five controls", [](platform::SoundBankFile& b) { b.cues[1].controls.resize(5, b.cues[1].controls[0]); },
         "controls"},
    };
    for (const sCase& c : cases) {
        // A fresh bank for each case keeps one change from hiding the next.
        platform::SoundBankFile bank = SampleBank();
        c.change(bank);
        const std::vector<std::uint8_t> bytes = bank.Write();
        platform::SoundBankFile read;
        std::string error;
        EXPECT_FALSE(read.Parse(bytes.data(), bytes.size(), error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    std::vector<std::uint8_t> longer = SampleBank().Write();
    longer.push_back(0);
    platform::SoundBankFile read;
    std::string error;
    EXPECT_FALSE(read.Parse(longer.data(), longer.size(), error));
    EXPECT_EQ(error, "1 bytes after the last cue");
}

TEST(WaveBankFileTest, TheHeaderDescribesEachWaveWithinTheFile)
{
    std::vector<platform::WaveBankFile::sSource> waves(2);
    waves[0].samples = {1, -2, 3};
    waves[1].channels = 2;
    waves[1].sample_rate = 44100;
    waves[1].samples = {5, 6, 7, 8};
    const std::vector<std::uint8_t> bytes = platform::WaveBankFile::Write("effects_im", waves);
    platform::WaveBankFile read;
    std::string error;
    // The second argument counts the bytes at hand; the third is the size of the whole file,
    // against which the sample ranges are checked.
    ASSERT_TRUE(read.ParseHeader(bytes.data(), bytes.size(), bytes.size(), error)) << error;
    EXPECT_EQ(read.name, "effects_im");
    ASSERT_EQ(read.waves.size(), 2u);
    EXPECT_EQ(read.waves[0].Frames(), 3u);
    EXPECT_EQ(read.waves[1].Frames(), 2u);
    EXPECT_EQ(read.waves[1].channels, 2);
    EXPECT_EQ(read.waves[1].sample_rate, 44100u);
    // Three 16-bit samples take 6 bytes, and the second wave follows them without a gap.
    EXPECT_EQ(read.waves[1].data_offset, read.waves[0].data_offset + 6);
    EXPECT_EQ(read.waves[1].data_offset + read.waves[1].data_size, bytes.size());
    std::int16_t second = 0;
    std::memcpy(&second, bytes.data() + read.waves[0].data_offset + 2, 2);
    EXPECT_EQ(second, -2);
    std::size_t rest = 0;
    EXPECT_TRUE(platform::WaveBankFile::HeaderSizeFromPrefix(bytes.data(), rest));
    // After the fixed start come the 10 letters of the name and the 4-byte wave count, so rest is
    // 14.
    EXPECT_EQ(rest, std::string("effects_im").size() + 4);

    // Samples beyond the end of the file.
    EXPECT_FALSE(read.ParseHeader(bytes.data(), bytes.size(), bytes.size() - 1, error));
    EXPECT_NE(error.find("outside the file"), std::string::npos) << error;
}

TEST(WaveBankFileTest, BadHeadersAreRefused)
{
    // The fields up to the count take 4 + 4 + 1 + 1 + 4 = 14 bytes and the one wave's description
    // 16 more, so samples start at 30. Eight zero bytes of samples follow, and the file ends at
    // 38.
    auto header = [](std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, std::uint32_t offset,
                     std::uint32_t size, std::uint32_t count) {
        platform::ByteWriter out;
        out.Text("QWBK");
        out.U32(1);
        out.U8(1);
        out.Text("w");
        out.U32(count);
        out.U32(rate);
        out.U16(channels);
        out.U16(bits);
        out.U32(offset);
        out.U32(size);
        for (int i = 0; i < 8; ++i) {
            out.U8(0);
        }
        return out.Take();
    };
    struct sCase {
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    // The first row fits: 30 + 8 = 38. Offset 29 reaches into the header, and size 10 ends at 40.
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so a plain 32-bit sum would look small enough.
    // Six bytes are one and a half stereo frames of 4. With count 2 the second description would
    // end at 30 + 16 = 46.
    const sCase cases[] = {
        {header(22050, 1, 16, 30, 8, 1), ""},
        {header(999, 1, 16, 30, 8, 1), "sample rate"},
        {header(22050, 3, 16, 30, 8, 1), "channels"},
        {header(22050, 1, 8, 30, 8, 1), "bits"},
        {header(22050, 2, 16, 30, 6, 1), "whole frames"},
        {header(22050, 1, 16, 29, 8, 1), "outside the file"},
        {header(22050, 1, 16, 30, 10, 1), "outside the file"},
        {header(22050, 1, 16, 0xFFFFFFF0u, 0x20, 1), "outside the file"},
        {header(22050, 1, 16, 30, 8, 70000), "beyond the data"},
        {header(22050, 1, 16, 30, 8, 2), "beyond the data"},
        {{'Q', 'W', 'B', 'X'}, "not a wave bank"},
    };
    for (const sCase& c : cases) {
        platform::WaveBankFile read;
        std::string error;
        const bool ok = read.ParseHeader(c.bytes.data(), c.bytes.size(), c.bytes.size(), error);
        // A row with an empty text is expected to parse. Finding an empty text succeeds in any
        // message, so for such a row only this check decides.
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.error << ": " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.error << ": " << error;
    }
}
