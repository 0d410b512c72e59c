/*
 * Turns the service's JSON answers to the social calls into the library's records, and the
 * parameters of those calls into JSON request bodies. A list answer is parsed, its array taken
 * through ArrayOf with a size cap, and its members checked by the small getters. The friend, mute,
 * search and board reads gather their rows in local vectors and hand them over only once the last
 * row has passed. ReadStats pairs rows with requests by position, so it needs the same requests,
 * in the same order, that the writer's ReadStats put into the body. Nothing is kept between calls.
 */
#include "platform/online/HttpSocialMessages.h"

#include "platform/online/AnswerFields.h"
#include "platform/online/HttpMessages.h"

#include <cmath>
#include <cstring>

namespace platform::online {

using namespace answer_fields;

namespace {

// 2^63 - 1, the largest value a signed 64-bit integer holds, so an id that passes this limit keeps
// its value when cast to std::int64_t.
constexpr std::uint64_t kLargestId = (1ULL << 63) - 1;

// The array member of an answer object, at most max elements.
const json* ArrayOf(const json& answer, const char* key, std::size_t max, std::string& why)
{
    if (!answer.is_object()) {
        why = "the answer is no JSON object";
        return nullptr;
    }
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_array() || it->size() > max) {
        why = std::string("\"") + key + "\": a list of at most " + std::to_string(max) + " is wanted";
        return nullptr;
    }
    return &*it;
}

// The limit of 15 leaves the last of the 16 bytes for the terminating zero. The array is cleared
// first, so a shorter name is followed by zeros to the end and no earlier bytes remain.
bool GetName(const json& object, char (&out)[16], std::string& why)
{
    std::string name;
    if (!GetString(object, "name", 15, name, why)) {
        return false;
    }
    std::memset(out, 0, sizeof(out));
    std::memcpy(out, name.data(), name.size());
    return true;
}

bool GetReal(const json& object, const char* key, double max, double& out, std::string& why)
{
    const auto it = object.find(key);
    // The type is tested first because get<double>() throws on a value that is no number. The
    // finite test is needed beside the range test, since both comparisons are false for NaN. Both
    // ends of the range are allowed.
    if (it == object.end() || !it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0.0 ||
        it->get<double>() > max) {
        why = std::string("\"") + key + "\": a number from 0 to " + std::to_string(max) + " is wanted";
        return false;
    }
    out = it->get<double>();
    return true;
}

bool GetHex(const json& object, const char* key, std::uint8_t* bytes, std::size_t size, std::string& why)
{
    std::string text;
    // Two digits make one byte, so 8 bytes want 16 digits. GetString caps the length, FromHex
    // refuses a text that is too short or has a wrong digit, and one message then stands for
    // either failure.
    if (!GetString(object, key, size * 2, text, why) || !FromHex(text, bytes, size)) {
        why = std::string("\"") + key + "\": " + std::to_string(size * 2) + " hexadecimal digits are wanted";
        return false;
    }
    return true;
}

// Only the member that belongs to the type is set; a reader must look at type before it takes real
// or integer.
StatValue Real(std::uint16_t id, double value)
{
    StatValue v;
    v.id = id;
    v.type = kStatReal;
    v.real = value;
    return v;
}

StatValue Integer(std::uint16_t id, std::int64_t value)
{
    StatValue v;
    v.id = id;
    v.type = kStatInteger;
    v.integer = value;
    return v;
}

// UTF-8 as 16-bit text, characters beyond the first plane as surrogate
// pairs; anything that is no character to show becomes U+FFFD.
std::u16string Utf16Of(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        // The sequence's length and the lead byte's bits of the character
        // (length 0: no lead byte).
        static const std::uint8_t kLeadMasks[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        // Plain char may be signed; without the cast a byte such as 0xE2 could turn negative and
        // pass the test for below 0x80.
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        if (lead < 0x80) {
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
        }
        std::uint32_t c = lead & kLeadMasks[length];
        // The length is checked against the end of the text before the loop reads the following
        // bytes, so a sequence cut off at the end is refused, not read past.
        bool ok = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; ok && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values beyond Unicode are refused.
        static const std::uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The smallest value for each length catches overlong forms: C0 80 decodes to 0 in two
        // bytes, below 0x80, and is refused.
        ok = ok && c >= kSmallest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (!ok || c < 0x20 || c == 0x7F) {
            out += u'\uFFFD';
        } else if (c >= 0x10000) {
            // The 20 bits above 0x10000 are split in two halves of ten. U+1F600 leaves 0xF600: the
            // upper half 0x3D gives D83D, the lower half 0x200 gives DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        // After a broken sequence only one byte is skipped, so a good character right behind it is
        // still found: the bytes E2 41 give U+FFFD and then "A". A control character was decoded
        // properly and is skipped by its full length.
        i += ok ? length : 1;
    }
    return out;
}

} // namespace

bool HttpSocialReader::ReadTitleName(std::string_view body, std::uint32_t titleId, std::u16string& name,
                                     std::string& why)
{
    const json answer = Parse(body);
    std::uint64_t title = 0;
    std::string text;
    if (!answer.is_object()) {
        why = "the answer is no JSON object";
        return false;
    }
    if (!GetUnsigned(answer, "title_id", 0xFFFFFFFFu, title, why) ||
        !GetString(answer, "name", kMaxTitleNameBytes, text, why)) {
        return false;
    }
    // The answer must repeat the title that was asked about, so a name meant for another title is
    // never taken. An empty name counts as a failure too.
    if (title != titleId || text.empty()) {
        why = "the name of the title asked about is wanted";
        return false;
    }
    // Each byte of UTF-8 gives at most one 16-bit unit (four bytes make two, a broken byte makes
    // one), so name is never longer than kMaxTitleNameBytes units.
    name = Utf16Of(text);
    return true;
}

// The cap of 40 matters beyond the wording of the name: ReadStats copies a name that passed here
// into a StatValue with no further length check. The letters are compared by range, so the locale
// has no influence.
bool HttpSocialReader::IsAttachmentName(std::string_view name)
{
    if (name.empty() || name.size() > 40) {
        return false;
    }
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// An empty list is a success and empties out. Order and duplicates stay as the service sent them,
// and on failure out keeps its former content.
bool HttpSocialReader::ReadFriends(std::string_view body, std::vector<FriendRecord>& out, std::string& why)
{
    const json answer = Parse(body);
    const json* list = ArrayOf(answer, "friends", kMaxFriendRecords, why);
    if (list == nullptr) {
        return false;
    }
    std::vector<FriendRecord> read;
    for (const json& item : *list) {
        FriendRecord record;
        std::uint64_t id = 0, flags = 0, title = 0;
        if (!item.is_object() || !GetUnsigned(item, "user_id", kLargestId, id, why) || id == 0 ||
            !GetName(item, record.name, why) || !GetUnsigned(item, "flags", 0xFFFFFFFFu, flags, why) ||
            !GetUnsigned(item, "title_id", 0xFFFFFFFFu, title, why) ||
            !GetHex(item, "session_id", record.session_id.data(), record.session_id.size(), why)) {
            // The object test and the zero-id test write no message of their own, so one is
            // supplied here when no getter has left a reason.
            if (why.empty()) {
                why = "a friend needs a non-zero user id";
            }
            return false;
        }
        record.user_id = id;
        record.state = static_cast<std::uint32_t>(flags);
        record.title_id = static_cast<std::uint32_t>(title);
        read.push_back(record);
    }
    out = std::move(read);
    return true;
}

// Works like ReadFriends: the rows go to a local vector first, so a bad row late in the list
// leaves the caller's old mute list in place.
bool HttpSocialReader::ReadMutes(std::string_view body, std::vector<MuteEntry>& out, std::string& why)
{
    const json answer = Parse(body);
    const json* list = ArrayOf(answer, "mutes", kMaxMuteEntries, why);
    if (list == nullptr) {
        return false;
    }
    std::vector<MuteEntry> read;
    for (const json& item : *list) {
        MuteEntry entry;
        std::uint64_t id = 0, flags = 0;
        if (!item.is_object() || !GetUnsigned(item, "user_id", kLargestId, id, why) ||
            !GetUnsigned(item, "user_flags", 0xFFFFFFFFu, flags, why)) {
            return false;
        }
        entry.user_id = id;
        entry.user_flags = static_cast<std::uint32_t>(flags);
        read.push_back(entry);
    }
    out = std::move(read);
    return true;
}

bool HttpSocialReader::ReadSearch(std::string_view body, std::vector<SearchRecord>& out, std::string& why)
{
    const json answer = Parse(body);
    const json* list = ArrayOf(answer, "sessions", kMaxSearchResults, why);
    if (list == nullptr) {
        return false;
    }
    std::vector<SearchRecord> read;
    // The position of a name here is its index in record.slots: public_open fills slots[0],
    // private_filled slots[3]. Reordering the names would move the counts.
    static const char* const kSlots[4] = {"public_open", "private_open", "public_filled", "private_filled"};
    for (const json& item : *list) {
        SearchRecord record;
        // The sizes are in bytes, so the texts wanted are 16, 32 and 72 digits long. The arrays of
        // the record must hold at least these sizes.
        if (!item.is_object() || !GetHex(item, "session_id", record.session_id.data(), 8, why) ||
            !GetHex(item, "session_key", record.key.data(), 16, why) ||
            !GetHex(item, "host_address", record.host_address.data(), 36, why)) {
            if (why.empty()) {
                why = "a session is an object";
            }
            return false;
        }
        // Both top bits of the first byte must be set: 0xC5 passes, while 0x85 leaves 0x80 and is
        // refused.
        if ((record.session_id[0] & 0xC0) != 0xC0) {
            why = "\"session_id\": not an online session's id";
            return false;
        }
        for (int s = 0; s < 4; ++s) {
            std::uint64_t count = 0;
            if (!GetUnsigned(item, kSlots[s], 16, count, why)) {
                return false;
            }
            record.slots[s] = static_cast<std::uint32_t>(count);
        }
        const auto attributes = item.find("attributes");
        if (attributes == item.end() || !attributes->is_object()) {
            why = "\"attributes\": an object is wanted";
            return false;
        }
        std::uint64_t skill = 0;
        std::string name;
        if (!GetUnsigned(*attributes, "skill", 0xFFFFFFFFu, skill, why) ||
            !GetString(*attributes, "name", 60, name, why)) {
            return false;
        }
        const auto track = attributes->find("track");
        if (track == attributes->end() || !track->is_number_integer() || track->get<std::int64_t>() < INT32_MIN ||
            track->get<std::int64_t>() > INT32_MAX) {
            why = "\"track\": a signed 32-bit number is wanted";
            return false;
        }
        record.skill = static_cast<std::int64_t>(skill);
        record.track = track->get<std::int64_t>();
        // The name is shown: only the first 16 characters, Latin-1 and ASCII
        // kept from the UTF-8 text, anything else as '?'.
        std::size_t at = 0;
        // Two counters run here: i walks the bytes of the UTF-8 text, at the characters of the
        // record. They part as soon as a character takes more than one byte.
        for (std::size_t i = 0; i < name.size() && at < 16; ++at) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            if (c < 0x80) {
                record.name[at] = c >= 0x20 ? c : u'?';
                ++i;
            } else {
                // The lead byte alone decides how far to step, so a character of several bytes
                // takes one place: C3 A9 gives a single '?' and moves i by 2. A stray byte steps
                // by 1. A cut-off sequence may carry i past the end, which simply ends the loop.
                std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
                record.name[at] = u'?';
                i += length;
            }
        }
        read.push_back(record);
    }
    out = std::move(read);
    return true;
}

// Works in two passes: the first checks the rows and collects their values in found, the second
// fills the requests. A bad last row therefore leaves the values of the first request untouched.
bool HttpSocialReader::ReadStats(std::string_view body, int rows, StatsRequest* requests, std::string& why)
{
    const json answer = Parse(body);
    const json* list = ArrayOf(answer, "rows", kMaxReadRows, why);
    if (list == nullptr) {
        return false;
    }
    // A negative count must be refused before the cast, which would turn -1 into the largest
    // size_t. With the sizes equal, index r is valid in both the list and the requests.
    if (rows < 0 || list->size() != static_cast<std::size_t>(rows)) {
        why = "\"rows\": one row per request is wanted";
        return false;
    }
    // Checked whole before anything is filled.
    std::vector<std::vector<StatValue>> found(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const json& item = (*list)[static_cast<std::size_t>(r)];
        std::uint64_t user = 0, board = 0;
        // Rows carry no other link to their request than their position, so the user and the board
        // must match; a reordered answer fails here and cannot give one user's results to another.
        if (!item.is_object() || !GetUnsigned(item, "user_id", kLargestId, user, why) ||
            !GetUnsigned(item, "leaderboard", 0xFFFFFFFFu, board, why) || user != requests[r].user_id ||
            board != requests[r].leaderboard) {
            if (why.empty()) {
                why = "a row must name its request's user and board";
            }
            return false;
        }
        const auto present = item.find("found");
        if (present == item.end() || !present->is_boolean()) {
            why = "\"found\": true or false is wanted";
            return false;
        }
        // The user has no entry on this board. found[r] stays empty, and the second pass then
        // resets the request's values; this is no error.
        if (!present->get<bool>()) {
            continue;
        }
        double lap = 0, speed = 0;
        std::uint64_t rank = 0, extra = 0;
        if (!GetReal(item, "lap_time", 12000.0, lap, why) || !GetReal(item, "top_speed", 10000.0, speed, why) ||
            !GetUnsigned(item, "rank", 0xFFFFFFFFu, rank, why) || !GetUnsigned(item, "extra", 0xFFFFFFFFu, extra, why)) {
            return false;
        }
        std::vector<StatValue>& values = found[static_cast<std::size_t>(r)];
        values = {Real(kStatLapTime, lap), Real(kStatTopSpeed, speed), Integer(kStatExtra, extra),
                  Integer(kStatRank, rank)};
        // The attachment is optional, but once named it needs a valid size as well. Without it, a
        // request for the attachment columns gets values with only their id set.
        if (item.contains("attachment")) {
            std::string name;
            std::uint64_t size = 0;
            if (!GetString(item, "attachment", 40, name, why) || !IsAttachmentName(name) ||
                !GetUnsigned(item, "attachment_size", 65536, size, why)) {
                if (why.empty()) {
                    why = "\"attachment\": a name the service made is wanted";
                }
                return false;
            }
            StatValue text;
            text.id = kStatAttachment;
            text.type = kStatText;
            std::memcpy(text.text, name.data(), name.size());
            values.push_back(text);
            values.push_back(Integer(kStatAttachmentSize, static_cast<std::int64_t>(size)));
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (std::uint32_t v = 0; v < requests[r].count; ++v) {
            StatValue& value = requests[r].values[v];
            // The id is what the caller asked for and is wiped by the reset on the next line, so
            // it is saved and put back. The reset removes old content when the row has no value
            // for this id.
            const std::uint16_t id = value.id;
            value = StatValue();
            value.id = id;
            for (const StatValue& known : found[static_cast<std::size_t>(r)]) {
                if (known.id == id) {
                    value = known;
                }
            }
        }
    }
    return true;
}

// The values lie flat, four per user in the order of the users: user n has values[4n] to values[4n
// + 3], so the rank of the third user is values[11]. Total is the service's own count and is not
// compared with the page's length.
bool HttpSocialReader::ReadBoard(std::string_view body, std::vector<BoardUser>& users, std::vector<StatValue>& values,
                                 std::uint32_t& total, std::string& why)
{
    const json answer = Parse(body);
    const json* list = ArrayOf(answer, "rows", kMaxPageRows, why);
    std::uint64_t count = 0;
    if (list == nullptr || !GetUnsigned(answer, "total", 0xFFFFFFFFu, count, why)) {
        return false;
    }
    std::vector<BoardUser> readUsers;
    std::vector<StatValue> readValues;
    for (const json& item : *list) {
        BoardUser user;
        std::uint64_t id = 0, rank = 0;
        double lap = 0, speed = 0;
        if (!item.is_object() || !GetUnsigned(item, "user_id", kLargestId, id, why) ||
            !GetName(item, user.name, why) || !GetUnsigned(item, "rank", 0xFFFFFFFFu, rank, why) ||
            !GetReal(item, "lap_time", 12000.0, lap, why) || !GetReal(item, "top_speed", 10000.0, speed, why)) {
            if (why.empty()) {
                why = "a row is an object";
            }
            return false;
        }
        user.user_id = id;
        readUsers.push_back(user);
        readValues.push_back(Real(kStatLapTime, lap));
        readValues.push_back(Real(kStatTopSpeed, speed));
        // The extra value is not read from a page; a zero holds its place so that each user keeps
        // four values.
        readValues.push_back(Integer(kStatExtra, 0));
        readValues.push_back(Integer(kStatRank, static_cast<std::int64_t>(rank)));
    }
    users = std::move(readUsers);
    values = std::move(readValues);
    total = static_cast<std::uint32_t>(count);
    return true;
}

long long HttpSocialReader::ReadSentCount(std::string_view body)
{
    const json answer = Parse(body);
    if (!answer.is_object()) {
        return -1;
    }
    const auto sent = answer.find("sent");
    // is_number_unsigned refuses negative numbers and fractions, so the result is either a real
    // count or -1. Zero is a valid count and must not be taken for a failure; 1000000 itself still
    // passes.
    if (sent == answer.end() || !sent->is_number_unsigned() || sent->get<std::uint64_t>() > 1000000) {
        return -1;
    }
    return static_cast<long long>(sent->get<std::uint64_t>());
}

bool HttpSocialReader::ReadWrite(std::string_view body, std::string& upload, std::string& why)
{
    const json answer = Parse(body);
    const json* list = ArrayOf(answer, "rows", kMaxWriteRows, why);
    if (list == nullptr) {
        return false;
    }
    upload.clear();
    for (const json& item : *list) {
        if (!item.is_object()) {
            why = "a row is an object";
            return false;
        }
        const auto wanted = item.find("attachment_wanted");
        if (wanted == item.end() || !wanted->is_boolean()) {
            why = "\"attachment_wanted\": true or false is wanted";
            return false;
        }
        // IsAttachmentName refuses an empty name, so a non-empty upload means one was already
        // found. Later rows still have their flag checked, but their upload_id is not read.
        if (wanted->get<bool>() && upload.empty()) {
            std::string name;
            if (!GetString(item, "upload_id", 40, name, why) || !IsAttachmentName(name)) {
                why = "\"upload_id\": a name the service made is wanted";
                upload.clear();
                return false;
            }
            upload = name;
        }
    }
    return true;
}

std::string HttpSocialWriter::Search(std::uint32_t procedure, int count, const SearchParameter* parameters)
{
    json body = {{"procedure", procedure}};
    if (procedure == kLookupProcedure && count >= 1) {
        std::uint8_t id[8];
        const std::uint64_t value = static_cast<std::uint64_t>(parameters[0].value);
        // The lowest byte goes first whatever the machine's byte order: a value of 0xC5 gives the
        // byte C5 followed by seven zero bytes. The first byte written is thus the one ReadSearch
        // tests in an answer's id.
        for (int i = 0; i < 8; ++i) {
            id[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        body["session_id"] = ToHex(id, 8);
    } else {
        static const char* const kNames[3] = {"min_players", "skill", "track"};
        for (int i = 0; i < 3; ++i) {
            // i < count comes first because parameters has only count entries. The three names are
            // sent in any case, with null for a missing or untyped parameter: a count of 2 sends
            // track as null.
            body[kNames[i]] = i < count && parameters[i].type != kNoValue ? json(parameters[i].value) : json(nullptr);
        }
    }
    return body.dump();
}

// ports runs parallel to requests, one entry per row. Only lap time, top speed and rating are
// sent; other ids are skipped, and of two values with the same id the later one stays.
std::string HttpSocialWriter::WriteStats(int rows, const StatsRequest* requests, const std::uint32_t* ports)
{
    // Made an array explicitly: a default json is null, and with no rows the body would carry null
    // in place of an empty list.
    json list = json::array();
    for (int r = 0; r < rows; ++r) {
        json row = {{"port", ports[r]}, {"leaderboard", requests[r].leaderboard}};
        for (std::uint32_t v = 0; v < requests[r].count; ++v) {
            const StatValue& value = requests[r].values[v];
            if (value.id == kStatLapTime) {
                row["lap_time"] = value.real;
            } else if (value.id == kStatTopSpeed) {
                row["top_speed"] = value.real;
            } else if (value.id == kStatRating) {
                row["rating"] = value.integer;
            }
        }
        list.push_back(row);
    }
    return json{{"rows", list}}.dump();
}

std::string HttpSocialWriter::ReadStats(int rows, const StatsRequest* requests)
{
    json list = json::array();
    for (int r = 0; r < rows; ++r) {
        // The order of the rows is the order in which HttpSocialReader::ReadStats expects them
        // back, so the caller must keep the requests unchanged until the answer is read.
        list.push_back({{"user_id", requests[r].user_id}, {"leaderboard", requests[r].leaderboard}});
    }
    return json{{"rows", list}}.dump();
}

std::string HttpSocialWriter::Enumerate(const std::uint64_t* pivot, std::uint32_t firstRank, std::uint32_t count,
                                        std::uint32_t leaderboard)
{
    // Ranks start at 1, so a first rank of 0 is sent as 1. The pivot is copied into the body as a
    // number, or sent as null when there is none.
    json body = {{"leaderboard", leaderboard}, {"count", count}, {"first_rank", firstRank == 0 ? 1 : firstRank}};
    body["pivot"] = pivot != nullptr ? json(*pivot) : json(nullptr);
    return body.dump();
}

} // namespace platform::online
