// The service's answers of the social calls reach the http backend from the
// network: events, friends, mutes, search results, statistics, pages and
// the names of other games.
// Whatever the bytes, each reader either fills its records within the
// library's limits or refuses with a reason and fills nothing. The first
// byte picks the reader; the rest is the answer.
#include "platform/online/HttpMessages.h"
#include "platform/online/HttpSocialMessages.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    using namespace platform::online;
    if (size == 0) {
        return 0;
    }
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string why;
    // Remainder 6 has no case of its own and falls to the default, which reads the answer to a
    // write.
    switch (data[0] % 8) {
    case 0: {
        std::uint32_t interval = 2000;
        std::uint32_t last[kPorts] = {};
        std::uint32_t messages = 0;
        if (!HttpResponseReader::ReadEvents(body, interval, last, messages, why)) {
            Check(!why.empty());
        }
        // Stands outside the branch because the message count has to stay in range after a refusal
        // too.
        Check(messages < 16);
        break;
    }
    case 1: {
        // Starts with one record so that a refusal can be seen to leave the caller's list at its
        // old size, neither cleared nor partly filled.
        std::vector<FriendRecord> friends(1);
        if (HttpSocialReader::ReadFriends(body, friends, why)) {
            Check(friends.size() <= static_cast<std::size_t>(kMaxFriendRecords));
            for (const FriendRecord& f : friends) {
                // A zero at index 15 leaves room for at most 15 characters before the terminator.
                Check(f.user_id != 0 && f.name[15] == 0);
            }
        } else {
            Check(!why.empty() && friends.size() == 1);
        }
        break;
    }
    case 2: {
        std::vector<MuteEntry> mutes;
        if (HttpSocialReader::ReadMutes(body, mutes, why)) {
            Check(mutes.size() <= static_cast<std::size_t>(kMaxMuteEntries));
        } else {
            Check(!why.empty() && mutes.empty());
        }
        break;
    }
    case 3: {
        std::vector<SearchRecord> sessions;
        if (HttpSocialReader::ReadSearch(body, sessions, why)) {
            Check(sessions.size() <= static_cast<std::size_t>(kMaxSearchResults));
            for (const SearchRecord& s : sessions) {
                // The id's first byte carries both top bits, as for a created session, and the
                // zero at index 16 ends a name of up to 16 characters.
                Check((s.session_id[0] & 0xC0) == 0xC0 && s.name[16] == 0);
                for (std::uint32_t slots : s.slots) {
                    Check(slots <= 16);
                }
            }
        } else {
            Check(!why.empty() && sessions.empty());
        }
        break;
    }
    case 4: {
        // The requests only point into these rows, so the storage is declared beside them and
        // lasts through the read and the checks. Each request gets its own row.
        StatValue values[2][kStatsPerRead];
        StatsRequest requests[2];
        for (int r = 0; r < 2; ++r) {
            // Users 11 and 12 ask for the same leaderboard, so the two requests differ only in
            // user and in where their values go.
            requests[r].user_id = 11 + static_cast<std::uint64_t>(r);
            requests[r].leaderboard = 3;
            requests[r].count = kStatsPerRead;
            requests[r].values = values[r];
            // Six initialisers compile only if kStatsPerRead is at least six, which also keeps
            // row[5] below inside its row. That index belongs to the last id, 0xFFFA.
            const std::uint16_t ids[kStatsPerRead] = {0, 1, 0xFFFC, 0xFFFF, 0xFFFB, 0xFFFA};
            for (int v = 0; v < kStatsPerRead; ++v) {
                values[r][v].id = ids[v];
            }
        }
        if (HttpSocialReader::ReadStats(body, 2, requests, why)) {
            for (auto& row : values) {
                // A value of type 0 passes without a look at its text; with another type the text
                // must be a well-formed attachment name.
                Check(row[5].type == 0 || HttpSocialReader::IsAttachmentName(row[5].text));
            }
        } else {
            Check(!why.empty());
        }
        break;
    }
    case 5: {
        std::vector<BoardUser> users;
        std::vector<StatValue> values;
        std::uint32_t total = 0;
        if (HttpSocialReader::ReadBoard(body, users, values, total, why)) {
            Check(users.size() <= static_cast<std::size_t>(kMaxPageRows));
            // The values form one flat list with a fixed number for each user, so three users need
            // exactly 3 * kStatsPerPageRow. A shorter list would leave the last rows without their
            // values.
            Check(values.size() == users.size() * kStatsPerPageRow);
        } else {
            Check(!why.empty() && users.empty());
        }
        break;
    }
    case 7: {
        // Starts with text because an empty string could not show whether a refusal had left the
        // caller's name alone or cleared it.
        std::u16string name = u"kept";
        if (HttpSocialReader::ReadTitleName(body, 4660, name, why)) {
            Check(!name.empty() && name.size() <= HttpSocialReader::kMaxTitleNameBytes);
            for (char16_t c : name) {
                // Control characters below 0x20 and the delete character 0x7F may not appear in an
                // accepted name.
                Check(c >= 0x20 && c != 0x7F);
            }
        } else {
            Check(!why.empty() && name == u"kept");
        }
        break;
    }
    default: {
        std::string upload;
        if (HttpSocialReader::ReadWrite(body, upload, why)) {
            // A write can succeed without naming an upload, so an empty string is valid here;
            // after a refusal it is the only value allowed.
            Check(upload.empty() || HttpSocialReader::IsAttachmentName(upload));
        } else {
            Check(!why.empty() && upload.empty());
        }
        break;
    }
    }
    return 0;
}
