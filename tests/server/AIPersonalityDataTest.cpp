// The AI personalities: the defaults, the file and files that fall short,
// and characters outside the twelve.
#include "server/ai/qcAIPersonalityData.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FiRecordFileForm.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// A row is the character that feels and a column the one it feels about. The table is not
// symmetric: row 9, column 1 is 0 while row 1, column 9 is 2, so swapped indices show up as a
// failure.
const u8 kFeelings[12][12] = {
    {2, 2, 3, 2, 1, 2, 3, 2, 3, 2, 2, 1}, {2, 2, 2, 2, 1, 1, 3, 2, 3, 2, 1, 1},
    {3, 3, 2, 2, 1, 2, 3, 2, 3, 1, 2, 2}, {2, 2, 2, 2, 1, 2, 3, 2, 3, 2, 2, 2},
    {1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 0}, {2, 2, 1, 2, 1, 2, 2, 2, 1, 0, 3, 3},
    {2, 2, 2, 2, 1, 1, 2, 3, 3, 1, 3, 0}, {2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 1, 0},
    {3, 2, 2, 3, 1, 2, 3, 3, 2, 2, 2, 1}, {3, 0, 3, 2, 1, 0, 2, 3, 2, 2, 1, 1},
    {2, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 2},
};

// The data in its file form.
std::string TextOf(const qcAIPersonalityData& data)
{
    // A failed write is only recorded, because a function that returns a value cannot use ASSERT.
    // The length is passed along with the pointer, so the bytes need no terminator.
    FcMemoryOutputFile out;
    EXPECT_TRUE(data.WriteFile(&out));
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

} // namespace

TEST(AIPersonalityData, TheDefaultsHoldTwelveCharacters)
{
    qcAIPersonalityData data;
    data.SetDefaults();
    // The loop indexes the arrays directly, so a wrong count has to end the test before it starts.
    ASSERT_EQ(data.personality.count, 12u);
    ASSERT_EQ(data.feelings.count, 12u);
    for (u32 i = 0; i < 12; ++i) {
        const float risk = i == 0 ? 0.0f : i == 4 ? 1.0f : 0.5f;
        // GetRisk also answers 0.5 for a character it does not know. Reading the stored value as
        // well tells a real 0.5 from that fallback.
        EXPECT_EQ(data.personality[i].risk, risk) << i;
        EXPECT_EQ(data.GetRisk(i), risk) << i;
        ASSERT_EQ(data.feelings[i].count, 12u) << i;
        for (u32 j = 0; j < 12; ++j) {
            EXPECT_EQ(data.GetFeeling(i, j), kFeelings[i][j]) << i << "," << j;
        }
    }
    // Character 11 dislikes everyone but character 5 (liked) and itself.
    for (u32 j = 0; j < 12; ++j) {
        EXPECT_EQ(data.GetFeeling(11, j), j == 5 ? 3 : j == 11 ? 2 : 0) << j;
    }
    FcString reason;
    EXPECT_TRUE(data.IsComplete(reason));
}

TEST(AIPersonalityData, CharactersOutsideTheTwelveAreNeutral)
{
    qcAIPersonalityData data;
    // Empty arrays too answer without reading past them.
    EXPECT_EQ(data.GetRisk(0), qcAIPersonalityData::kNeutralRisk);
    EXPECT_EQ(data.GetFeeling(0, 0), qcAIPersonalityData::kNeutralFeeling);
    data.SetDefaults();
    // 12 is the first index past the table. 0xFFFFFFFF would be -1 in a signed comparison and slip
    // under an upper limit.
    for (u32 c : {12u, 13u, 255u, 0xFFFFFFFFu}) {
        EXPECT_EQ(data.GetRisk(c), 0.5f) << c;
        // The outside index is tried on both sides: first as a missing row, then as a missing
        // column in a row that exists.
        EXPECT_EQ(data.GetFeeling(c, 0), 2) << c;
        EXPECT_EQ(data.GetFeeling(0, c), 2) << c;
    }
}

TEST(AIPersonalityData, AFileReplacesTheDefaultsAndReadsBackTheSame)
{
    // Declared before the volume, so the volume that is mounted on it is destroyed first.
    ScratchFolder folder("personality");
    qcAIPersonalityData written;
    written.SetDefaults();
    written.personality[3].risk = 0.125f;
    // No default feeling is above 3, so a 4 can only have come from the file.
    written.feelings[7][2] = 4;
    // A file may hold more characters than the twelve.
    written.personality.Add({0.75f});
    const std::string text = TextOf(written);
    folder.Write("ai/personality.pai", reinterpret_cast<const u8*>(text.data()), text.size());
    ScopedContentVolume volume(folder.Path());
    // A missing file gives the defaults without a word, so a failed mount would otherwise look
    // like a loader that ignores the file.
    ASSERT_TRUE(volume.Mounted());

    qcAIPersonalityData loaded;
    testing::internal::CaptureStderr();
    loaded.Load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The thirteenth entry is kept in the array even though GetRisk does not hand out its 0.75.
    // Dropping it would also change the bytes when the data is saved again.
    EXPECT_EQ(loaded.personality.count, 13u);
    EXPECT_EQ(loaded.GetRisk(3), 0.125f);
    EXPECT_EQ(loaded.GetFeeling(7, 2), 4);
    EXPECT_EQ(loaded.GetRisk(12), 0.5f);  // beyond the twelve: not read
    // Loaded and saved again: the same bytes.
    EXPECT_EQ(TextOf(loaded), text);
}

TEST(AIPersonalityData, WithoutAFileTheDefaultsComeSilently)
{
    // The folder is mounted but nothing is written to it. A missing file is an ordinary case and
    // gives no warning, unlike a file that falls short.
    ScratchFolder folder("personality-none");
    ScopedContentVolume volume(folder.Path());
    qcAIPersonalityData data;
    testing::internal::CaptureStderr();
    data.Load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(data.personality.count, 12u);
    // Character 4 differs from the neutral 0.5, so this shows that the defaults were filled in and
    // not merely answered by the fallback.
    EXPECT_EQ(data.GetRisk(4), 1.0f);
}

TEST(AIPersonalityData, AFileThatFallsShortGivesTheDefaultsWithAWarning)
{
    // A case either alters a complete set of defaults before it is written or supplies the raw
    // text. With text set, change may be null because it is not called.
    struct Case {
        const char* what;
        void (*change)(qcAIPersonalityData&);
        const char* text;  // the file's text instead, when set
    } cases[] = {
        {"eleven personalities", [](qcAIPersonalityData& d) { d.personality.count = 11; }, nullptr},
        {"eleven rows", [](qcAIPersonalityData& d) { d.feelings.count = 11; }, nullptr},
        {"a short row", [](qcAIPersonalityData& d) { d.feelings[5].count = 4; }, nullptr},
        {"a risk of 1e30", [](qcAIPersonalityData& d) { d.personality[3].risk = 1e30f; }, nullptr},
        {"a negative risk", [](qcAIPersonalityData& d) { d.personality[7].risk = -0.5f; }, nullptr},
        {"damaged", nullptr, "<feelings type=\"FcArray\"><_ type=\"FtNat32\">x</_>"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder("personality-short");
        std::string text;
        if (c.text != nullptr) {
            text = c.text;
        } else {
            qcAIPersonalityData written;
            written.SetDefaults();
            // Marks the file: character 0 has a default risk of 0, so a 0.9 after loading would
            // mean that part of a refused file was kept.
            written.personality[0].risk = 0.9f;
            c.change(written);
            text = TextOf(written);
        }
        folder.Write("ai/personality.pai", reinterpret_cast<const u8*>(text.data()), text.size());
        ScopedContentVolume volume(folder.Path());
        qcAIPersonalityData data;
        testing::internal::CaptureStderr();
        data.Load();
        const std::string warning = testing::internal::GetCapturedStderr();
        // Only the path is looked for, so the wording of the warning can change without breaking
        // the test.
        EXPECT_NE(warning.find("ai/personality.pai"), std::string::npos) << c.what << ": " << warning;
        EXPECT_EQ(data.personality.count, 12u) << c.what;
        EXPECT_EQ(data.GetRisk(0), 0.0f) << c.what;  // the default, not the file's
        FcString reason;
        EXPECT_TRUE(data.IsComplete(reason)) << c.what;
    }
}

TEST(AIPersonalityData, ThePersonalityFileFormIsRegisteredForTheObjectFileTool)
{
    std::unique_ptr<FiRecordFileForm> form(MakeRecordFileForm("personality"));
    ASSERT_NE(form, nullptr);
    qcAIPersonalityData data;
    data.SetDefaults();
    const std::string text = TextOf(data);
    FcMemoryInputFile in(text.data(), static_cast<u32>(text.size()));
    FcString error;
    ASSERT_TRUE(ReadXmlRecord(&in, "personality.pai", *form, error)) << error.GetChars();
    // An unknown name gives null and not some default form, so a caller has to check the result.
    EXPECT_EQ(MakeRecordFileForm("no such form"), nullptr);
}

TEST(AIPersonalityData, TheGeneratedFileLoadsAndSavesTheSameBytes)
{
    ScopedContentVolume content(GeneratedContentFolder());
    ASSERT_TRUE(content.Mounted());
    qcAIPersonalityData data;
    testing::internal::CaptureStderr();
    data.Load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    FcString reason;
    EXPECT_TRUE(data.IsComplete(reason));
    // Binary mode keeps line ends untranslated, which a comparison byte for byte needs.
    std::ifstream in(GeneratedContentFolder() + "/ai/personality.pai", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Load is silent and complete without a file too, so the checks above would pass with none. An
    // unopened stream yields an empty string, which fails here.
    EXPECT_EQ(TextOf(data), file);
}
