// The readers of the championship and gallery definition files.
#include "screens/progress/qcProgress.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/files/FilePaths.h"
#include "core/objectfile/FcXmlTokenizer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Tokenizer = FcXmlTokenizer;

// One file's reading: the tokenizer, the file's name for the messages and
// whether an error was met. Each error is named on standard error.
struct sDefinitionReader {
    // Held by reference, as is the file name by pointer: both have to outlive the reader, which
    // lives on the stack of the two Read...Definitions functions.
    Tokenizer& t;
    const char* file;
    // Once set it is not cleared, so a single fault makes the whole file's reading return false
    // even though reading usually goes on after it.
    bool failed = false;
    // Whether the event being read had a "track_list".
    bool track_list_read = false;

    // Notes the fault and returns; the caller picks the fallback and carries on or stops. The line
    // printed is where the tokenizer stands now, which after Text() may already be past the
    // element. Code that needs the element's own line takes it beforehand and prints for itself.
    void Error(const char* what, const char* value)
    {
        std::fprintf(stderr, "%s:%u: %s \"%s\"\n", file, t.GetLine(), what, value != nullptr ? value : "");
        failed = true;
    }

    bool IsOpen() const { return t.GetTokenKind() == Tokenizer::kOpenToken; }
    bool IsOpen(const char* name) const { return IsOpen() && std::strcmp(t.GetTokenName(), name) == 0; }
    bool IsClose() const { return t.GetTokenKind() == Tokenizer::kCloseToken; }
    // Both halves are needed: a literal token is also ordinary text, and the input may be used up
    // while the last end tag is still the current token.
    bool AtEnd() { return t.GetTokenKind() == Tokenizer::kLiteralToken && t.AtInputEnd(); }

    // From an open token: past its attributes (their values kept in order
    // when asked for).
    void PassAttributes(FcString* values = nullptr, u32 room = 0)
    {
        t.NextToken();
        // Counts attributes beyond the room as well, so that surplus ones are passed without being
        // stored. Values go by position, not by name, so the order in the file matters to the
        // callers.
        u32 n = 0;
        while (t.GetTokenKind() == Tokenizer::kAttributeToken) {
            if (n < room) {
                values[n] = t.GetTokenValue();
            }
            ++n;
            t.NextToken();
        }
    }

    // Whatever is left of the current element up to and with its end tag.
    void PassRest()
    {
        // Open elements below the current one. Inside a, with "<b>x</b></a>" to come: <b> makes it
        // 1, x is dropped, </b> brings it back to 0, and </a> met at 0 ends the pass.
        u32 depth = 0;
        while (!AtEnd()) {
            if (IsOpen()) {
                ++depth;
                PassAttributes();
                continue;
            }
            if (IsClose()) {
                // The end tag is consumed before the depth is tested, so on return the tokenizer
                // stands on whatever follows the element.
                t.NextToken();
                if (depth == 0) {
                    return;
                }
                --depth;
                continue;
            }
            t.SkipText();
            // Text still standing after SkipText is read and thrown away, so that the loop moves
            // on to the next tag.
            if (t.GetTokenKind() == Tokenizer::kLiteralToken && !AtEnd()) {
                FcString ignored;
                t.ReadContentString(ignored);
            }
        }
    }

    // From an element's open token: its text (empty without) and the
    // element passed whole.
    FcString Text(FcString* attributes = nullptr, u32 room = 0)
    {
        // Only text straight after the attributes is kept; PassRest drops child elements and what
        // follows them. Since it also takes the end tag, a caller's loop can go straight on to the
        // next sibling.
        PassAttributes(attributes, room);
        FcString text;
        if (t.GetTokenKind() == Tokenizer::kLiteralToken && !AtEnd()) {
            t.ReadContentString(text);
        }
        PassRest();
        return text;
    }

    // For words looked up in lower-case tables such as kTypes, so that "HotLap" in the file
    // matches "hotlap".
    FcString LowerText()
    {
        FcString text = Text();
        text.ToLower();
        return text;
    }
};

// Does not look at where the number ended, so trailing text goes unnoticed here; ReadEvent checks
// and clamps the result itself.
float ToFloat(const FcString& text)
{
    double value = 0.0;
    XmlTextToDouble(text.GetChars(), value);
    return static_cast<float>(value);
}

// Declared ahead because ReadTrackList, which wraps it, stands before its definition.
void ReadTracks(sDefinitionReader& r, qsChampionshipEvent& e);

// The ranges the game can race: laps the race samples can carry, the AI's
// skill as the set-up screens choose it, the blades of a race.
constexpr s32 kFewestLaps = 1;
constexpr s32 kMostLaps = 30;
// Taken for a missing laps attribute too: that leaves an empty text, which RangedInt refuses and
// reports.
constexpr s32 kDefaultLaps = 3;
// Taken for bad text only. A missing ai_skill attribute is an empty text, which RangedFloat reads
// as 0, and 0 is within the range.
constexpr float kDefaultSkill = 0.5f;
// Serves as the upper limit of racer_count and also as its fallback.
constexpr s32 kMostRacers = 8;

// Tells whether a number filled its whole text, given the place where the conversion stopped: "5 "
// passes, "5x" does not, and a null pointer counts as a failure.
bool OnlySpaceFrom(const char* end)
{
    while (end != nullptr && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')) {
        ++end;
    }
    return end != nullptr && *end == '\0';
}

// An integer field in [least, most]; anything else (no number, out of
// range) is named with the file and line, and the fallback taken.
s32 RangedInt(sDefinitionReader& r, const FcString& text, const char* field, s32 least, s32 most, s32 fallback)
{
    s32 value = 0;
    const char* end = XmlTextToSigned(text.GetChars(), value);
    // With laps from 1 to 30 and fallback 3, "12 " gives 12, while "31", "4x" and an empty text
    // are reported and give 3. Callers cast the result to u32, which holds because the ranges they
    // pass start at 1.
    if (text.IsEmpty() || !OnlySpaceFrom(end) || value < least || value > most) {
        const std::string what = std::string(field) + " is not a whole number from " + std::to_string(least) + " to " +
                                 std::to_string(most) + ", " + std::to_string(fallback) + " taken:";
        r.Error(what.c_str(), text.GetChars());
        return fallback;
    }
    return value;
}

// A real field in [least, most], the same way (not a number is out of range).
float RangedFloat(sDefinitionReader& r, const FcString& text, const char* field, float least, float most,
                  float fallback)
{
    // Empty text reads as 0, as for every number of these files.
    double value = 0.0;
    const char* end = XmlTextToDouble(text.GetChars(), value);
    // The range test is written as a negated "inside" because comparisons with not a number are
    // false: "below least or above most" would let it through.
    if ((!text.IsEmpty() && !OnlySpaceFrom(end)) || !(value >= least && value <= most)) {
        char range[96];
        std::snprintf(range, sizeof range, "%s is not a number from %g to %g, %g taken:", field, least, most, fallback);
        r.Error(range, text.GetChars());
        return fallback;
    }
    return static_cast<float>(value);
}

// The children of an unlock key: "medal" and "prerequisite_id"; strict
// names the medals through the medal table (an unknown one an error).
void ReadUnlockKey(sDefinitionReader& r, qsUnlockRequirement& key, bool strict)
{
    // Strict decides what a key without a known medal means. A strict key reports an unknown name
    // and keeps the medal it came with; a lenient one says nothing and ends up with kMedalNone.
    r.PassAttributes();
    bool medalRead = false;
    // Each branch for an open token passes that element whole, end tag included, so a close token
    // seen here is the key's own.
    while (!r.AtEnd() && !r.IsClose()) {
        if (r.IsOpen("medal")) {
            const FcString text = r.LowerText();
            u32 medal = 0;
            if (qcProgress::MedalIndexByName(text.GetChars(), medal)) {
                key.medal = medal;
                medalRead = true;
            } else if (strict) {
                r.Error("unknown medal", text.GetChars());
            }
        } else if (r.IsOpen("prerequisite_id")) {
            // Lower-cased like the event ids in ReadChampionshipDefinitions, so that the two can
            // be compared as they are.
            key.prerequisite_id = r.LowerText();
        } else if (r.IsOpen()) {
            r.PassAttributes();
            r.PassRest();
        } else {
            r.t.SkipText();
        }
    }
    if (!strict && !medalRead) {
        key.medal = kMedalNone;
    }
    // The loop stopped on the key's end tag without taking it; PassRest consumes it at depth 0.
    r.PassRest();
}

void ReadTrackList(sDefinitionReader& r, qsChampionshipEvent& e)
{
    // Taken before reading, since the tokenizer is past the list by the time the message below is
    // printed; that is why Error() is not used there.
    const u32 line = r.t.GetLine();
    // An event may hold several lists that add to the same races, so the test is whether this list
    // added any, not whether the count is 0.
    const u32 before = e.race_count;
    // Set even for an empty list, so that ReadChampionshipDefinitions does not report the same
    // event a second time as having no list.
    r.track_list_read = true;
    ReadTracks(r, e);
    // A list without a track gives the event nothing to race.
    if (e.race_count == before) {
        std::fprintf(stderr, "%s:%u: track_list without a track \"%s\"\n", r.file, line, e.id.GetChars());
        r.failed = true;
    }
}

void ReadTracks(sDefinitionReader& r, qsChampionshipEvent& e)
{
    r.PassAttributes();
    while (!r.AtEnd() && !r.IsClose()) {
        if (r.IsOpen("track")) {
            // By position: laps has to be the first attribute and ai_skill the second.
            FcString attributes[2];
            FcString name = r.Text(attributes, 2);
            // Tested after Text() has passed the element, otherwise the loop would meet the same
            // track again. Tracks beyond kMaxRaces are dropped without a message.
            if (e.race_count >= qsChampionshipEvent::kMaxRaces) {
                continue;
            }
            // The slot is claimed before the values are checked, so a faulty track still counts as
            // a race, with the fallback laps and skill or track 0.
            qsChampionshipRace& race = e.races[e.race_count++];
            race.laps = static_cast<u32>(RangedInt(r, attributes[0], "laps", kFewestLaps, kMostLaps, kDefaultLaps));
            race.ai_skill = RangedFloat(r, attributes[1], "ai_skill", 0.0f, 1.0f, kDefaultSkill);
            name.ToLower();
            u32 track = 0;
            if (!qcProgress::TrackIndexByName(name.GetChars(), track)) {
                r.Error("unknown track", name.GetChars());
                track = 0;
            }
            race.track_id = track;
        } else if (r.IsOpen()) {
            r.PassAttributes();
            r.PassRest();
        } else {
            r.t.SkipText();
        }
    }
    r.PassRest();
}

// A hot lap's target time: a number of seconds, 0 or more. Not a number,
// an endless or a negative time would give the medal to every lap or to
// none: it is named, and the event keeps no target for that medal (0).
float TargetTime(sDefinitionReader& r, const FcString& text, const char* field)
{
    double value = 0.0;
    const char* end = XmlTextToDouble(text.GetChars(), value);
    // An empty text stays 0 and means no target without any error. The FLT_MAX test comes before
    // the cast because converting a double beyond float's range is undefined.
    if ((!text.IsEmpty() && !OnlySpaceFrom(end)) || !std::isfinite(value) || value < 0.0 ||
        value > static_cast<double>(FLT_MAX)) {
        r.Error((std::string(field) + " is not a time in seconds (0 or more), no target taken:").c_str(),
                text.GetChars());
        return 0.0f;
    }
    return static_cast<float>(value);
}

// The elements of one event, up to the first token that is none of them.
void ReadEvent(sDefinitionReader& r, qsChampionshipEvent& e)
{
    // The position of a word is the number stored in e.type ("hotlap" gives 2), so the order is
    // part of the data's meaning, and the loop bound and the guard below have to follow the
    // length.
    static const char* const kTypes[] = {"circuitrace", "challengerace", "hotlap", "cup", "hardcore", "eliminator"};
    // Each known element is passed whole, so the loop goes from sibling to sibling and stops at
    // the event's end tag, which the caller's loop consumes.
    while (r.IsOpen()) {
        const char* name = r.t.GetTokenName();
        u32 character = 0;
        if (std::strcmp(name, "type") == 0) {
            const FcString text = r.LowerText();
            bool known = false;
            for (u32 i = 0; i < 6; ++i) {
                if (text == kTypes[i]) {
                    e.type = i;
                    known = true;
                }
            }
            // The event keeps the type it had (a circuit race unless named
            // before), and the file says which word it did not know.
            if (!known) {
                const std::string what = std::string("unknown event type (circuitrace, challengerace, hotlap, cup, "
                                                     "hardcore or eliminator), ") +
                                         kTypes[e.type < 6 ? e.type : 0] + " kept:";
                r.Error(what.c_str(), text.GetChars());
            }
        } else if (std::strcmp(name, "name") == 0) {
            e.name = r.Text();
        } else if (std::strcmp(name, "flavour_text") == 0) {
            e.flavour_text = r.Text();
        } else if (std::strcmp(name, "racer_count") == 0) {
            e.racers = static_cast<u32>(RangedInt(r, r.Text(), "racer_count", 1, kMostRacers, kMostRacers));
        } else if (std::strcmp(name, "hot_lap_gold") == 0) {
            e.gold_time = TargetTime(r, r.Text(), "hot_lap_gold");
        } else if (std::strcmp(name, "hot_lap_silver") == 0) {
            e.silver_time = TargetTime(r, r.Text(), "hot_lap_silver");
        } else if (std::strcmp(name, "hot_lap_bronze") == 0) {
            e.bronze_time = TargetTime(r, r.Text(), "hot_lap_bronze");
        } else if (std::strcmp(name, "challenge_opponent") == 0) {
            const FcString text = r.Text();
            if (!qcProgress::CharacterIndexByName(text.GetChars(), e.challenge_opponent)) {
                r.Error("unknown opponent", text.GetChars());
                // Set again after a failed lookup, so that the event does not depend on what the
                // lookup left in the field.
                e.challenge_opponent = qcProgress::kNoCharacter;
            }
        } else if (std::strcmp(name, "track_list") == 0) {
            ReadTrackList(r, e);
        } else if (std::strcmp(name, "unlock_key") == 0) {
            ReadUnlockKey(r, e.unlock, true);
        } else if (qcProgress::CharacterIndexByName(name, character)) {
            // Copied before Text() moves the tokenizer on, because the message below still needs
            // the element's name.
            const std::string field = name;
            const FcString text = r.Text();
            // The file gives a factor around 1 and the event stores the difference: "1.25" becomes
            // 0.25, "2.5" becomes 1.5 and is clamped to 1, and an empty text reads as 0 and
            // becomes -1.
            float offset = ToFloat(text) - 1.0f;
            // Clamping keeps a number in range; not a number is refused.
            if (!std::isfinite(offset)) {
                r.Error((field + " is not a number, 1 taken:").c_str(), text.GetChars());
                offset = 0.0f;
            }
            e.ai_skill_offsets[character] = std::clamp(offset, -1.0f, 1.0f);
        } else {
            // The unknown element is left as the current token. The caller stores the event as
            // read so far, then meets the element in its own loop and, unless it is an event or
            // character, reports it and stops.
            return;
        }
    }
}

void ReadCharacter(sDefinitionReader& r, qsChampionshipTable& table)
{
    u32 character = qcProgress::kNoCharacter;
    while (r.IsOpen()) {
        if (r.IsOpen("name")) {
            const FcString text = r.LowerText();
            if (!qcProgress::CharacterIndexByName(text.GetChars(), character)) {
                r.Error("unknown character", text.GetChars());
            }
        } else if (r.IsOpen("unlock_key")) {
            // Keeps the index within the table while no name has been read, so name has to come
            // before unlock_key. The key is still passed whole, and reading goes on after it.
            if (character >= qsChampionshipTable::kCharacters) {
                r.Error("unlock key before a character's name", "unlock_key");
                r.PassAttributes();
                r.PassRest();
            } else {
                // Written straight into the table at the character's own index, so the order of
                // characters in the file does not matter.
                ReadUnlockKey(r, table.characters[character], true);
            }
        } else {
            return;
        }
    }
}

// Positions the tokenizer inside the root element; false (with the error
// named) when the first element is another.
bool OpenRoot(sDefinitionReader& r, const char* root)
{
    while (!r.IsOpen() && !r.AtEnd()) {
        r.t.SkipText();
        // Steps over a token that is neither an opening nor text, such as a stray end tag, which
        // would otherwise hold the loop in place.
        if (!r.IsOpen() && !r.AtEnd() && r.t.GetTokenKind() != Tokenizer::kLiteralToken) {
            r.t.NextToken();
        }
    }
    if (!r.IsOpen(root)) {
        // With Error's quoted value the message reads: the root element is gallery, not
        // "championship".
        const FcString found = r.IsOpen() ? FcString(r.t.GetTokenName()) : FcString("(none)");
        r.Error((FcString("the root element is ") + found + ", not").GetChars(), root);
        return false;
    }
    r.PassAttributes();
    return true;
}

}  // namespace

// True only when the root's end tag was reached and no fault was noted. Entries are appended to
// the shared table as they are read and stay there on false, so a second reading without
// ClearDefinitions adds to the first.
bool qcProgress::ReadChampionshipDefinitions(FiInputFile& file, const char* name)
{
    Tokenizer t(&file);
    sDefinitionReader r{t, name};
    if (!OpenRoot(r, "championship")) {
        return false;
    }
    qsChampionshipTable& table = GetChampionshipTable();
    for (;;) {
        if (r.IsOpen("event")) {
            FcString id;
            // The id is taken from the first attribute, whatever that attribute is called.
            r.PassAttributes(&id, 1);
            if (id.IsEmpty()) {
                r.Error("event without an id", "");
            }
            id.ToLower();
            qsChampionshipEvent e;
            e.id = id;
            const u32 line = r.t.GetLine();
            // The reader is shared by the whole file, so the flag has to start afresh for each
            // event.
            r.track_list_read = false;
            ReadEvent(r, e);
            // Without a track list the event has nothing to race (an empty
            // list was named where it stands).
            if (!r.track_list_read) {
                std::fprintf(stderr, "%s:%u: event without a track_list \"%s\"\n", r.file, line, e.id.GetChars());
                r.failed = true;
            }
            // An event beyond the table's room is still read and checked, then dropped without a
            // message. One with faults is stored with its fallbacks.
            if (table.event_count < qsChampionshipTable::kEvents) {
                table.events[table.event_count++] = e;
            }
        } else if (r.IsOpen("character")) {
            r.PassAttributes();
            // Counts the elements met, including those whose name is unknown; it is not an index
            // into the characters.
            ++table.character_count;
            ReadCharacter(r, table);
        } else if (r.IsOpen()) {
            r.Error("unknown element", r.t.GetTokenName());
            return false;
        } else if (r.IsClose()) {
            // End tags of events and characters arrive here too, since their readers stop in front
            // of them; only the root's ends the reading. The name is compared before NextToken
            // moves on.
            const bool root = std::strcmp(r.t.GetTokenName(), "championship") == 0;
            r.t.NextToken();
            if (root) {
                return !r.failed;
            }
        } else {
            r.Error(r.AtEnd() ? "the file ends before" : "text where an element belongs",
                    r.AtEnd() ? "</championship>" : "");
            return false;
        }
    }
}

namespace {

// Works like ReadEvent, but an unknown type word is passed over without an error and the item
// keeps the type it had.
void ReadGalleryItem(sDefinitionReader& r, qsGalleryItem& item)
{
    while (r.IsOpen()) {
        const char* name = r.t.GetTokenName();
        if (std::strcmp(name, "type") == 0) {
            const FcString text = r.LowerText();
            if (text == "image") {
                item.type = qsGalleryItem::kImage;
            } else if (text == "movie") {
                item.type = qsGalleryItem::kMovie;
            }
        } else if (std::strcmp(name, "name") == 0) {
            item.name = r.Text();
        } else if (std::strcmp(name, "flavour_text") == 0) {
            item.flavour_text = r.Text();
        } else if (std::strcmp(name, "category_id") == 0) {
            item.category_id = r.Text();
        } else if (std::strcmp(name, "thumb") == 0) {
            item.thumb = qcProgress::NormalisedPath(r.Text());
        } else if (std::strcmp(name, "filename") == 0) {
            item.filename = qcProgress::NormalisedPath(r.Text());
            if (item.thumb.IsEmpty()) {
                item.thumb = item.filename;
            }
        } else if (std::strcmp(name, "unlock_key") == 0) {
            ReadUnlockKey(r, item.unlock, false);
        } else {
            return;
        }
    }
}

void ReadGalleryCategory(sDefinitionReader& r, qsGalleryCategory& category)
{
    while (r.IsOpen()) {
        const char* name = r.t.GetTokenName();
        if (std::strcmp(name, "type") == 0) {
            // Read only to get past the element; without this branch it would count as unknown and
            // end the category.
            r.Text();
        } else if (std::strcmp(name, "name") == 0) {
            category.name = r.Text();
        } else if (std::strcmp(name, "parent_id") == 0) {
            category.parent_id = r.Text();
        } else if (std::strcmp(name, "thumb") == 0) {
            category.thumb = r.Text();
        } else if (std::strcmp(name, "flavour_text") == 0) {
            category.flavour_text = r.Text();
        } else if (std::strcmp(name, "unlock_key") == 0) {
            ReadUnlockKey(r, category.unlock, false);
        } else {
            return;
        }
    }
}

}  // namespace

FcString qcProgress::NormalisedPath(FcString path)
{
    // NormalisePath edits the characters in place, so the string needs a buffer of its own first;
    // otherwise other strings sharing it would change too. If Unshare fails, the path is returned
    // as it came.
    if (path.Unshare() && !path.IsEmpty()) {
        NormalisePath(const_cast<char*>(path.GetChars()));
    }
    return path;
}

bool qcProgress::ReadGalleryDefinitions(FiInputFile& file, const char* name)
{
    Tokenizer t(&file);
    sDefinitionReader r{t, name};
    if (!OpenRoot(r, "gallery")) {
        return false;
    }
    qsGalleryTable& gallery = GetGalleryTable();
    for (;;) {
        if (r.IsOpen("bonus")) {
            r.PassAttributes();
            qsGalleryItem item;
            ReadGalleryItem(r, item);
            // Items beyond the room are read, so that the tokenizer moves on, but not kept;
            // categories below are treated the same way.
            if (gallery.item_count < qsGalleryTable::kItems) {
                gallery.items[gallery.item_count++] = item;
            }
        } else if (r.IsOpen("category")) {
            r.PassAttributes();
            qsGalleryCategory category;
            ReadGalleryCategory(r, category);
            if (gallery.category_count < qsGalleryTable::kCategories) {
                gallery.categories[gallery.category_count++] = category;
            }
        } else if (r.IsOpen()) {
            r.Error("unknown element", r.t.GetTokenName());
            return false;
        } else if (r.IsClose()) {
            // As with the championship, the end tags of items and categories also come through
            // here, and only the root's decides the result.
            const bool root = std::strcmp(r.t.GetTokenName(), "gallery") == 0;
            r.t.NextToken();
            if (root) {
                return !r.failed;
            }
        } else {
            r.Error(r.AtEnd() ? "the file ends before" : "text where an element belongs",
                    r.AtEnd() ? "</gallery>" : "");
            return false;
        }
    }
}

namespace {

template <typename Read>
bool LoadDefinitions(const FcString& fileName, Read read)
{
    // Owned here, so the file is released on each way out, after the reader and its tokenizer are
    // done with it.
    std::unique_ptr<FiInputFile> file(FcFileVolumeList::Instance().OpenRead(fileName));
    if (file == nullptr) {
        std::fprintf(stderr, "%s: no such file on any volume\n", fileName.GetChars());
        return false;
    }
    return read(*file, fileName.GetChars());
}

}  // namespace

// False means a missing file or a fault somewhere in it, not an empty table:
// qcProgressResources::Load goes on with what was read and uses the result for its report.
bool qcProgress::LoadChampionshipDefinitions(const FcString& fileName)
{
    return LoadDefinitions(fileName, &ReadChampionshipDefinitions);
}

bool qcProgress::LoadGalleryDefinitions(const FcString& fileName)
{
    return LoadDefinitions(fileName, &ReadGalleryDefinitions);
}
