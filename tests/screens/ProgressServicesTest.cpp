// The progress module's small services: the track folders of every volume
// and the language of the text files.
#include "platform/settings/PlatformSettings.h"
#include "screens/progress/qcProgress.h"
#include "tests/services/DiskTestSupport.h"

#include <string>
#include <vector>

namespace {

using ProgressServicesTest = DriveTest;

// Two volumes of the content drive (the second in front): a folder on both
// is listed once; the drive's names are lower case, so "Strip" and "strip"
// are one folder.
TEST_F(ProgressServicesTest, TrackFoldersOfEveryVolumeOnce)
{
    for (const char* folder : {"drives/d/tracks/oval", "drives/d/tracks/strip", "drives/d/extra/tracks/oval",
                               "drives/d/extra/tracks/Strip", "drives/d/extra/tracks/newtrack"}) {
        std::filesystem::create_directories(Path(folder));
    }
    ASSERT_NE(Mount(0, ""), nullptr);
    ASSERT_NE(Mount(0, "extra/"), nullptr);
    FcArray<FcString> names;
    qcProgress::ListTrackFolders(names);
    std::vector<std::string> listed;
    for (const FcString& name : names) {
        listed.push_back(name.GetChars());
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"newtrack", "oval", "strip"}));
}

TEST_F(ProgressServicesTest, LanguageNameByRegionAndLanguage)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    const bool hadRegion = settings.Has("region");
    const std::string region = settings.Get("region", "");
    const bool hadLanguage = settings.Has("language");
    const std::string language = settings.Get("language", "");
    const struct {
        const char* region;
        const char* language;
        const char* name;
    } cases[] = {
        {"1", "german", "english"}, {"1", "french", "english"},  {"2", "german", "german"},
        {"2", "italian", "italian"}, {"4", "french", "french"},  {"4", "spanish", "spanish"},
        {"4", "english", "english"}, {"4", "7", "english"},      {"2", "2", "english"},
    };
    for (const auto& c : cases) {
        settings.Set("region", c.region);
        settings.Set("language", c.language);
        EXPECT_STREQ(qcProgress::GetLanguageName(), c.name) << c.region << " " << c.language;
    }
    hadRegion ? settings.Set("region", region) : settings.Unset("region");
    hadLanguage ? settings.Set("language", language) : settings.Unset("language");
}

}  // namespace
