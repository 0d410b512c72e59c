// The generated content as the race set-up screens read it: every blade
// folder has a display record, every championship race's track has its
// folder and a preview film of its own, and the screens' texts are in all
// five languages.
#include "gui/qcDisplayMaps.h"
#include "services/locale/FcLocalisedTextParser.h"
#include "services/movie/FcMovieFile.h"
#include "tests/screens/ProgressTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kContent = std::filesystem::path(QV_BINARY_DIR) / "content";

using RaceContentTest = ProgressTest;

TEST_F(RaceContentTest, EveryBladeFolderHasADisplayRecord)
{
    u32 folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kContent / "blades")) {
        if (entry.is_directory()) {
            ++folders;
            EXPECT_NE(qcDisplayMaps::FindBlade(FcString(entry.path().filename().string().c_str())), nullptr)
                << entry.path().filename();
        }
    }
    EXPECT_EQ(folders, 12u);
}

TEST_F(RaceContentTest, EveryChampionshipTrackHasItsFolderAndPreviewFilm)
{
    std::ifstream in(kContent / "structure/championship.xml", std::ios::binary);
    ASSERT_TRUE(ReadChampionshipText(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    ASSERT_NE(table.event_count, 0u);
    for (u32 e = 0; e < table.event_count; ++e) {
        for (u32 r = 0; r < table.events[e].race_count; ++r) {
            const u32 track = table.events[e].races[r].track_id;
            ASSERT_LT(track, qcProgress::kTrackCount);
            const std::string id = qcProgress::TrackIdTable[track];
            EXPECT_TRUE(std::filesystem::is_directory(kContent / "tracks" / id)) << id;
            EXPECT_TRUE(std::filesystem::is_regular_file(kContent / "xbox/videos" / (id + ".xmv"))) << id;
            EXPECT_NE(qcDisplayMaps::FindTrack(FcString(id.c_str())), nullptr) << id;
        }
    }
}

// A film's first and middle frames, four bytes a pixel; empty when it does
// not read.
std::vector<std::vector<u8>> FilmFrames(const std::string& name)
{
    std::ifstream in(kContent / "xbox/videos" / name, std::ios::binary);
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FcMovieFile film;
    std::string error;
    if (!film.Parse(bytes.data(), bytes.size(), error) || film.FrameCount() < 2) {
        ADD_FAILURE() << name << ": " << error;
        return {};
    }
    std::vector<std::vector<u8>> frames;
    for (const u32 index : {0u, film.FrameCount() / 2}) {
        std::vector<u8> pixels(static_cast<size_t>(film.width) * film.height * 4);
        EXPECT_TRUE(film.DecodeFrame(bytes.data(), bytes.size(), index, pixels.data(), film.width * 4)) << name;
        frames.push_back(pixels);
    }
    return frames;
}

// A chosen track's film plays behind the lobby and the race set-up: each
// track has its own, which moves and is no copy of the intro; tracks of
// different layouts look different (a narrower variant may look like its
// layout at the film's size).
TEST_F(RaceContentTest, EveryTrackPreviewFilmIsTheTracksOwn)
{
    const auto intro = FilmFrames("intro.xmv");
    ASSERT_FALSE(intro.empty());
    std::map<std::vector<u8>, std::string> layouts;
    const struct {
        const char* id;
        bool ownLayout;
    } tracks[] = {{"dud-azu", true}, {"dud-azub", false}, {"raridaza", true}, {"raridazb", false}, {"didazev", true}};
    for (const auto& track : tracks) {
        const auto frames = FilmFrames(std::string(track.id) + ".xmv");
        ASSERT_EQ(frames.size(), 2u) << track.id;
        EXPECT_NE(frames[0], frames[1]) << track.id << " stands still";
        EXPECT_NE(frames[0], intro[0]) << track.id << " is the intro";
        if (track.ownLayout) {
            const auto [at, added] = layouts.emplace(frames[0], track.id);
            EXPECT_TRUE(added) << track.id << " opens as " << at->second << " does";
        }
    }
}

// The texts of one language file by key.
std::map<std::string, std::string> ReadTexts(const char* name)
{
    std::ifstream in(kContent / name, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Collect final : FcLocalisedTextParser::Sink {
        void Entry(const std::string& key, const std::string& text) override { texts[key] = text; }
        std::map<std::string, std::string> texts;
    } collect;
    FcLocalisedTextParser parser(static_cast<u32>(file.size()), collect);
    parser.Feed(reinterpret_cast<const u8*>(file.data()), static_cast<u32>(file.size()));
    return collect.texts;
}

TEST_F(RaceContentTest, TheScreensTextsInFiveLanguages)
{
    std::vector<std::string> keys = {
        "player_title", "player_statistics", "player_character", "character_unknown", "auto_gears",
        "auto_gears_sub", "manual_gears", "manual_gears_sub", "gui_cancel", "gui_continue", "track_title",
        "gui_show_records", "track_hidden_unlock_hint", "quick_lap_select_title", "quick_ai_skill_select_title",
        "lap_select_thirty_sub", "ai_select_quintavale_sub", "event_select_title", "champ_y_options",
        "event_visible_unlock_hint", "event_hidden_unlock_hint", "unlocked_bonus", "unlocked_category",
        "unlocked_character", "unlocked_event", "unlocked_track", "gui_save_failed", "continue_no_save",
        "champ_options", "champ_options_change_blade", "champ_options_change_options", "race_not_started",
        "race_track_not_loaded"};
    qcDisplayMaps::tBladeMap& blades = qcDisplayMaps::BladeMap();
    for (auto it = blades.Begin(); it.node != nullptr; blades.Next(it)) {
        for (const FcString* key : {&it.node->value.player_name_key, &it.node->value.player_slogan_key,
                                    &it.node->value.blade_name_key, &it.node->value.blade_slogan_key}) {
            keys.push_back(key->GetChars());
        }
    }
    qcDisplayMaps::tTrackMap& tracks = qcDisplayMaps::TrackMap();
    for (auto it = tracks.Begin(); it.node != nullptr; tracks.Next(it)) {
        keys.push_back(it.node->value.name_key.GetChars());
        keys.push_back(it.node->value.slogan_key.GetChars());
    }
    const std::map<std::string, std::string> english = ReadTexts("text/english.csv");
    for (const char* name : {"text/french.csv", "text/german.csv", "text/spanish.csv", "text/italian.csv"}) {
        const std::map<std::string, std::string> texts = ReadTexts(name);
        u32 translated = 0;
        for (const std::string& key : keys) {
            const auto found = texts.find(key);
            ASSERT_NE(found, texts.end()) << name << ": " << key;
            EXPECT_FALSE(found->second.empty()) << name << ": " << key;
            translated += english.count(key) != 0 && english.at(key) != found->second ? 1 : 0;
        }
        // Names stay names; the rest is the language's own.
        EXPECT_GT(translated, keys.size() / 2) << name;
    }
}

// Each pilot, blade and track has a line of its own in each language: no
// two share one, and none is a line made for all of them with the name put
// in (taken out, the rest would be shared). Every track is named in words:
// a variant of a road is never its base name with a letter or a number
// added ("Dud-Azub", "Reridaruvavizi2").
TEST_F(RaceContentTest, EveryPilotBladeAndTrackHasANameAndALineOfItsOwn)
{
    struct sItem {
        std::string name_key;
        std::string line_key;
    };
    std::vector<sItem> items;
    qcDisplayMaps::tBladeMap& blades = qcDisplayMaps::BladeMap();
    for (auto it = blades.Begin(); it.node != nullptr; blades.Next(it)) {
        items.push_back({it.node->value.player_name_key.GetChars(), it.node->value.player_slogan_key.GetChars()});
        items.push_back({it.node->value.blade_name_key.GetChars(), it.node->value.blade_slogan_key.GetChars()});
    }
    std::vector<std::string> trackKeys;
    qcDisplayMaps::tTrackMap& tracks = qcDisplayMaps::TrackMap();
    for (auto it = tracks.Begin(); it.node != nullptr; tracks.Next(it)) {
        items.push_back({it.node->value.name_key.GetChars(), it.node->value.slogan_key.GetChars()});
        trackKeys.push_back(it.node->value.name_key.GetChars());
    }
    // The demonstration tracks shipped beside the championship's.
    for (const char* demo : {"oval", "ridgeway", "strip"}) {
        items.push_back({std::string("track_") + demo, std::string("track_") + demo + "_slogan"});
        trackKeys.push_back(std::string("track_") + demo);
    }
    ASSERT_EQ(items.size(), 2u * 12u + 27u + 3u);
    for (const char* language : {"english", "french", "german", "spanish", "italian"}) {
        SCOPED_TRACE(language);
        const std::map<std::string, std::string> texts = ReadTexts((std::string("text/") + language + ".csv").c_str());
        std::map<std::string, std::string> lines;      // line -> key
        std::map<std::string, std::string> templates;  // line without its name -> key
        std::map<std::string, std::string> names;
        for (const sItem& item : items) {
            ASSERT_NE(texts.count(item.name_key), 0u) << item.name_key;
            ASSERT_NE(texts.count(item.line_key), 0u) << item.line_key;
            const std::string& name = texts.at(item.name_key);
            const std::string& line = texts.at(item.line_key);
            EXPECT_FALSE(line.empty()) << item.line_key;
            const auto [sameLine, newLine] = lines.emplace(line, item.line_key);
            EXPECT_TRUE(newLine) << item.line_key << " and " << sameLine->second << " share \"" << line << "\"";
            std::string bare = line;
            const std::string shortName = name.substr(name.find(' ') == std::string::npos ? 0 : name.rfind(' ') + 1);
            for (const std::string& n : {name, shortName}) {
                for (size_t at = bare.find(n); !n.empty() && at != std::string::npos; at = bare.find(n)) {
                    bare.replace(at, n.size(), "%s");
                }
            }
            if (bare != line) {
                const auto [sameTemplate, newTemplate] = templates.emplace(bare, item.line_key);
                EXPECT_TRUE(newTemplate) << item.line_key << " and " << sameTemplate->second
                                         << " are one line with the name put in: \"" << bare << "\"";
            }
            const auto [sameName, newName] = names.emplace(name, item.name_key);
            EXPECT_TRUE(newName) << item.name_key << " and " << sameName->second << " are both \"" << name << "\"";
        }
        // The base names of the roads: the track names of one word.
        std::set<std::string> bases;
        for (const std::string& key : trackKeys) {
            const std::string& name = texts.at(key);
            if (name.find(' ') == std::string::npos) {
                bases.insert(name);
            }
        }
        for (const std::string& key : trackKeys) {
            const std::string& name = texts.at(key);
            EXPECT_EQ(name.find_first_of("0123456789"), std::string::npos) << key << ": \"" << name << "\"";
            std::istringstream words(name);
            std::string word;
            while (words >> word) {
                for (const std::string& base : bases) {
                    const bool suffixed = word.size() == base.size() + 1 && word.compare(0, base.size(), base) == 0;
                    EXPECT_FALSE(suffixed) << key << ": \"" << name << "\" is " << base << " with a letter added";
                }
            }
        }
    }
}

}  // namespace
