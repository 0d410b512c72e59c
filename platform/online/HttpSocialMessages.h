#pragma once

#include "platform/online/OnlineLibrary.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::online {

// The service's answers of the social calls, read without trusting them:
// counts capped at the library's limits, every member checked for its type
// and range. False with why for anything else, and nothing filled.
class HttpSocialReader {
public:
    static bool ReadFriends(std::string_view body, std::vector<FriendRecord>& out, std::string& why);
    static bool ReadMutes(std::string_view body, std::vector<MuteEntry>& out, std::string& why);
    static bool ReadSearch(std::string_view body, std::vector<SearchRecord>& out, std::string& why);
    // A read's rows into the requests' values, by position: each row must
    // name the request's user and board.
    static bool ReadStats(std::string_view body, int rows, StatsRequest* requests, std::string& why);
    // A page: users, and per row the four values of lap, speed, extra, rank.
    static bool ReadBoard(std::string_view body, std::vector<BoardUser>& users, std::vector<StatValue>& values,
                          std::uint32_t& total, std::string& why);
    // A write's answer: the first row's upload name when the service wants
    // an attachment ("" when none).
    static bool ReadWrite(std::string_view body, std::string& upload, std::string& why);
    // A title's name for the title asked about: at most kMaxTitleNameBytes of
    // UTF-8, as 16-bit text (control characters and broken sequences as
    // U+FFFD).
    static bool ReadTitleName(std::string_view body, std::uint32_t titleId, std::u16string& name, std::string& why);
    static constexpr std::size_t kMaxTitleNameBytes = 400;
    // An invitation's answer: how many were sent; -1 when the answer names
    // no count.
    static long long ReadSentCount(std::string_view body);
    // A name made by the service for an attachment: 1 to 40 of [a-z0-9].
    static bool IsAttachmentName(std::string_view name);
};

// The request bodies of the social calls, as JSON text.
class HttpSocialWriter {
public:
    static std::string Search(std::uint32_t procedure, int count, const SearchParameter* parameters);
    static std::string WriteStats(int rows, const StatsRequest* requests, const std::uint32_t* ports);
    static std::string ReadStats(int rows, const StatsRequest* requests);
    static std::string Enumerate(const std::uint64_t* pivot, std::uint32_t firstRank, std::uint32_t count,
                                 std::uint32_t leaderboard);
};

} // namespace platform::online
