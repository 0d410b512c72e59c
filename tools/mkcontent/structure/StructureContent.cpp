/*
 * Builds two XML documents as text, the championship's events with their unlock rules and the
 * gallery's categories and items, and writes them below a content folder. The championship comes
 * from a table of sEvent rows that EventText turns into elements one at a time; the gallery is
 * appended by two small lambdas in the order they are called. Values go into the XML without
 * escaping, so none may contain markup characters such as an ampersand. Entries refer to each
 * other by id strings that nothing here checks, so renaming one means changing each reference to
 * it.
 */
#include "tools/mkcontent/structure/StructureContent.h"

#include "platform/files/ReplacingFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// An event's lines: the id, kind, texts, races (track, laps, skill) and
// what opens it (empty prerequisite: open from the start).
struct sRace {
    const char* track;
    int laps;
    float skill;
};

// Holds only pointers and a view of the races, and owns none of them. The array behind races lives
// as long as the sEvent it was written in, so a copy that outlives the table in Championship would
// refer to races that are gone.
struct sEvent {
    const char* id;
    const char* type;
    std::initializer_list<sRace> races;
    // Null, not an empty string, marks an event that is open from the start; medal is read only
    // when this is set.
    const char* prerequisite;
    const char* medal;
    // Must not be null, since it is appended unconditionally; an empty string adds nothing.
    const char* extra;  // further elements, written as they stand
};

std::string Number(float value)
{
    char text[32];
    // This format drops trailing zeros and rounds to six significant digits, so the float 0.55f
    // becomes "0.55" and not a longer decimal.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The id also yields the text keys: "cup_1" gives "event_cup_1" and "event_cup_1_flavour", so a
// new event needs both texts.
std::string EventText(const sEvent& e)
{
    std::string out = std::string("  <event id=\"") + e.id + "\">\n";
    out += std::string("    <type>") + e.type + "</type>\n";
    out += std::string("    <name>event_") + e.id + "</name>\n";
    out += std::string("    <flavour_text>event_") + e.id + "_flavour</flavour_text>\n";
    out += "    <racer_count>8</racer_count>\n";
    out += "    <track_list>\n";
    for (const sRace& r : e.races) {
        out += "      <track laps=\"" + std::to_string(r.laps) + "\" ai_skill=\"" + Number(r.skill) + "\">" +
               r.track + "</track>\n";
    }
    out += "    </track_list>\n";
    // Without a prerequisite the whole unlock_key element is left out rather than written empty.
    if (e.prerequisite != nullptr) {
        out += std::string("    <unlock_key><medal>") + e.medal + "</medal><prerequisite_id>" + e.prerequisite +
               "</prerequisite_id></unlock_key>\n";
    }
    out += e.extra;
    out += "  </event>\n";
    return out;
}

std::string Championship()
{
    const std::string gold = Number(kFirstHotLapGold);
    // Has to stay alive and unchanged until the loop below has run, because the first event keeps
    // a pointer into its characters. Silver is 3 and bronze 6 above the gold time.
    const std::string hotLap = "    <hot_lap_gold>" + gold + "</hot_lap_gold>\n    <hot_lap_silver>" +
                               Number(kFirstHotLapGold + 3.0f) + "</hot_lap_silver>\n    <hot_lap_bronze>" +
                               Number(kFirstHotLapGold + 6.0f) + "</hot_lap_bronze>\n";
    // Each prerequisite names an event further up the table. The path to the end is hot_lap_1,
    // circuit_1, challenge_1, cup_1 with gold, circuit_2 with gold, cup_2 with silver, then final.
    const sEvent events[] = {
        {"hot_lap_1", "hotlap", {{"dud-azu", 1, 0.5f}}, nullptr, "", hotLap.c_str()},
        {"circuit_1", "circuitrace", {{"raridaza", 3, 0.4f}}, "hot_lap_1", "bronze",
         "    <zizor>1.2</zizor>\n    <sun>0.8</sun>\n    <vavezo>1.1</vavezo>\n"},
        {"challenge_1", "challengerace", {{"dud-azub", 3, 0.6f}}, "circuit_1", "bronze",
         "    <challenge_opponent>sun</challenge_opponent>\n"},
        {"cup_1", "cup", {{"dud-azu", 3, 0.5f}, {"raridaza", 3, 0.5f}, {"dud-azub", 3, 0.55f}}, "challenge_1",
         "gold", ""},
        // Five events in a row behind the cup, one for each medal.
        {"hardcore_1", "hardcore", {{"raridazb", 3, 0.6f}}, "cup_1", "bronze", ""},
        {"eliminator_1", "eliminator", {{"raridaza", 5, 0.6f}}, "cup_1", "silver", ""},
        {"circuit_2", "circuitrace", {{"raridazb", 4, 0.7f}}, "cup_1", "gold",
         "    <dodov>1.3</dodov>\n    <rivu>0.7</rivu>\n"},
        {"hot_lap_2", "hotlap", {{"raridaza", 1, 0.7f}}, "cup_1", "perfect",
         "    <hot_lap_gold>95</hot_lap_gold>\n    <hot_lap_silver>100</hot_lap_silver>\n"
         "    <hot_lap_bronze>110</hot_lap_bronze>\n"},
        {"cup_2", "cup", {{"dud-azub", 3, 0.8f}, {"raridazb", 3, 0.8f}, {"dud-azu", 3, 0.8f}}, "circuit_2",
         "silver", ""},
        {"final", "circuitrace", {{"didazev", 5, 0.9f}}, "cup_2", "gold", ""},
    };
    std::string out = "<?xml version=\"1.0\"?>\n<championship>\n";
    for (const sEvent& e : events) {
        out += EventText(e);
    }
    // Two pilots wait behind events.
    out += "  <character><name>rivu</name><unlock_key><medal>gold</medal><prerequisite_id>cup_1</prerequisite_id>"
           "</unlock_key></character>\n";
    out += "  <character><name>vavezo</name><unlock_key><medal>bronze</medal><prerequisite_id>final"
           "</prerequisite_id></unlock_key></character>\n";
    out += "</championship>\n";
    return out;
}

std::string Gallery()
{
    std::string out = "<?xml version=\"1.0\"?>\n<gallery>\n";
    // Names are text keys; pictures are found under gallery/thumbnails/ and
    // gallery/images/ by the lower-cased paths.
    auto category = [&](const char* name, const char* parent, const char* prerequisite, const char* medal) {
        // Here name is the category's own id: its children repeat it as parent_id and its items as
        // category_id.
        out += std::string("  <category>\n    <type>category</type>\n    <name>") + name + "</name>\n";
        if (parent != nullptr) {
            out += std::string("    <parent_id>") + parent + "</parent_id>\n";
        }
        // Skips the eight characters of "gallery_", so "gallery_tracks" gives "cat_tracks.fab",
        // while the short "0" is kept whole as "cat_0.fab". The prefix itself is not checked: a
        // longer name without it would lose its first eight characters too.
        out += std::string("    <thumb>cat_") + (std::strlen(name) > 8 ? name + 8 : name) + ".fab</thumb>\n";
        out += std::string("    <flavour_text>") + name + "_flavour</flavour_text>\n";
        if (prerequisite != nullptr) {
            out += std::string("    <unlock_key><medal>") + medal + "</medal><prerequisite_id>" + prerequisite +
                   "</prerequisite_id></unlock_key>\n";
        }
        out += "  </category>\n";
    };
    auto bonus = [&](const char* type, const char* name, const char* file, const char* thumb, const char* categoryId) {
        out += std::string("  <bonus>\n    <type>") + type + "</type>\n    <name>" + name + "</name>\n";
        out += std::string("    <flavour_text>") + name + "_flavour</flavour_text>\n";
        out += std::string("    <filename>") + file + "</filename>\n";
        out += std::string("    <thumb>") + thumb + "</thumb>\n";
        out += std::string("    <category_id>") + categoryId + "</category_id>\n";
        out += "  </bonus>\n";
    };
    // The root, the only category without a parent; the others name "0" as theirs, and items may
    // sit directly in it, as the emblem does.
    category("0", nullptr, nullptr, nullptr);
    category("gallery_tracks", "0", nullptr, nullptr);
    category("gallery_blades", "0", "hot_lap_1", "bronze");
    category("gallery_art", "0", nullptr, nullptr);
    category("gallery_films", "0", "hot_lap_1", "bronze");
    // The doubled backslash is one in the XML, "Tracks\Dud-Azu.FAB". The thumbnail is the same
    // path in lower case with an underscore as separator, and both are typed by hand.
    bonus("image", "gallery_track_dud-azu", "Tracks\\Dud-Azu.FAB", "tracks_dud-azu.fab", "gallery_tracks");
    bonus("image", "gallery_track_raridaza", "Tracks\\Raridaza.FAB", "tracks_raridaza.fab", "gallery_tracks");
    bonus("image", "gallery_track_didazev", "Tracks\\Didazev.FAB", "tracks_didazev.fab", "gallery_tracks");
    bonus("image", "gallery_blade_1", "Blades\\Blade_1.FAB", "blades_blade_1.fab", "gallery_blades");
    bonus("image", "gallery_blade_2", "Blades\\Blade_2.FAB", "blades_blade_2.fab", "gallery_blades");
    bonus("image", "gallery_poster", "Art\\Poster.FAB", "art_poster.fab", "gallery_art");
    bonus("image", "gallery_emblem", "Art\\Emblem.FAB", "art_emblem.fab", "0");
    // A film name with two dots: the part before the last one is the film.
    bonus("movie", "gallery_film_reel", "reel.final.xmv", "film_reel.fab", "gallery_films");
    bonus("movie", "gallery_film_laps", "laps.xmv", "film_laps.fab", "0");
    // The films' folder holds strips of their frames.
    bonus("image", "gallery_strip_reel", "Films\\Reel.FAB", "films_reel.fab", "gallery_films");
    bonus("image", "gallery_strip_laps", "Films\\Laps.FAB", "films_laps.fab", "gallery_films");
    out += "</gallery>\n";
    return out;
}

bool WriteText(const std::string& dir, const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    std::error_code ignored;
    // An error here is not examined on its own: if the folder is really missing, the write below
    // fails and reports it.
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (!platform::ReplaceFileContents(path.string(), text.data(), text.size())) {
        std::fprintf(stderr, "mkcontent: %s: cannot be written\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteStructureContent(const std::string& dir)
{
    bool ok = WriteText(dir, "structure/championship.xml", Championship());
    // The gallery is written even when the championship failed, and the result is true only if
    // both succeeded.
    ok = WriteText(dir, "structure/gallery.xml", Gallery()) && ok;
    return ok;
}
