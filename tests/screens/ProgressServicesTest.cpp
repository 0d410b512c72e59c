// The progress module's small services: the track folders of every volume,
// the language of the text files and the online id of a controller port.
#include "platform/settings/PlatformSettings.h"
#include "screens/progress/qcProgress.h"
#include "server/race/qiClientOnlineManager.h"
#include "tests/services/DiskTestSupport.h"

#include <string>
#include <utility>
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

// The signed-in players and whether the sign-in was the silent one.
class tcSignedInPlayers : public qiClientOnlineManager {
public:
    FiObject* Clone() const override { return nullptr; }
    void Update(float) override {}
    bool IsLoggedOn() const override { return players.count != 0; }
    bool UpdateSession(u32, u32, u32, u32, u32, u32) override { return false; }
    bool IsSilentlySignedIn() const override { return silent; }
    const FcArray<qsOnlinePlayerInfo>* GetLoggedOnPlayers() const override { return &players; }

    bool silent = false;
    FcArray<qsOnlinePlayerInfo> players;
};

// No service: 0. A silent sign-in: the first player's id whatever the
// port. Otherwise the last player on the port; 0 when none is.
TEST(ProgressOnlineUserId, TheIdOfAPortsPlayer)
{
    EXPECT_EQ(qcProgress::GetOnlineUserIdForPort(0), 0u);
    tcSignedInPlayers online;
    SetClientOnlineManager(&online);
    const struct {
        bool silent;
        std::vector<std::pair<u32, u64>> players;  // port, id
        u32 port;
        u64 id;
    } cases[] = {
        {false, {}, 0, 0},
        {true, {}, 0, 0},
        {false, {{1, 11}, {2, 22}}, 2, 22},
        {false, {{1, 11}, {2, 22}}, 3, 0},
        {false, {{1, 11}, {1, 12}}, 1, 12},  // a guest after its account: the last
        {true, {{1, 11}, {2, 22}}, 2, 11},
        {true, {{1, 11}}, 3, 11},
    };
    for (const auto& c : cases) {
        online.silent = c.silent;
        online.players.count = 0;
        for (const auto& [port, id] : c.players) {
            qsOnlinePlayerInfo player;
            player.port = port;
            player.user_id = id;
            online.players.Add(player);
        }
        EXPECT_EQ(qcProgress::GetOnlineUserIdForPort(c.port), c.id) << c.silent << " port " << c.port;
    }
    SetClientOnlineManager(nullptr);
}

}  // namespace
