/*
 * Hands literal JSON answers to the HttpSocialReader parsers and checks which ones they accept. No
 * server is involved: each call gets a body string, an output to fill and a string for the reason
 * of a refusal. An answer counts as a whole, so one bad field or one entry too many makes the call
 * return false.
 */
#include "platform/online/HttpSocialMessages.h"

#include <gtest/gtest.h>

using namespace platform::online;

TEST(OnlineHttpSocialMessages, AnswersBeyondTheLimitsOrOfTheWrongShapeFillNothing)
{
    const struct {
        const char* body;
        bool ok;
    } friends[] = {
        {R"({"friends":[{"user_id":5,"name":"Eve","flags":3,"session_id":"c000000000000001","title_id":9}]})", true},
        {R"({"friends":[{"user_id":0,"name":"Eve","flags":3,"session_id":"c000000000000001","title_id":9}]})", false},
        {R"({"friends":[{"user_id":5,"name":"SixteenLettersXX","flags":3,"session_id":"c000000000000001",
            "title_id":9}]})", false},
        {R"({"friends":[{"user_id":5,"name":"Eve","flags":3,"session_id":"c0","title_id":9}]})", false},
        {R"({"friends":{}})", false},
        {"not json", false},
    };
    for (const auto& f : friends) {
        SCOPED_TRACE(f.body);
        // Starting with two records tells the outcomes apart: an accepted answer replaces them
        // with the one friend parsed, a refused one leaves the size at 2.
        std::vector<FriendRecord> out(2);
        std::string why;
        EXPECT_EQ(HttpSocialReader::ReadFriends(f.body, out, why), f.ok);
        EXPECT_EQ(out.size(), f.ok ? 1u : 2u);
        EXPECT_EQ(why.empty(), f.ok);
    }
    std::string many = R"({"friends":[)";
    for (int i = 0; i < 101; ++i) {
        // The first entry gets no comma, so the 101 entries form valid JSON and a syntax error
        // cannot be what refuses them.
        many += std::string(i ? "," : "") +
                R"({"user_id":5,"name":"E","flags":0,"session_id":"0000000000000000","title_id":0})";
    }
    many += "]}";
    std::vector<FriendRecord> out;
    std::string why;
    EXPECT_FALSE(HttpSocialReader::ReadFriends(many, out, why));

    // A stats row that names another user, or an attachment name the
    // service could not have made, refuses the whole answer.
    StatValue values[6];
    // Slot 5 alone is given an id here; the attachment name of an accepted row lands in its text.
    values[5].id = kStatAttachment;
    StatsRequest request;
    request.user_id = 11;
    request.leaderboard = 3;
    request.count = 6;
    request.values = values;
    const std::string good = R"({"rows":[{"user_id":11,"leaderboard":3,"found":true,"lap_time":61.5,"top_speed":2,)"
                             R"("rank":1,"extra":1,"attachment":"ab12","attachment_size":4}]})";
    EXPECT_TRUE(HttpSocialReader::ReadStats(good, 1, &request, why));
    EXPECT_STREQ(values[5].text, "ab12");
    // Against the request for user 11 these fail in turn on a row for user 12, on an attachment
    // name with path characters, and on an answer with no row at all.
    for (const char* bad : {R"({"rows":[{"user_id":12,"leaderboard":3,"found":false}]})",
                            R"({"rows":[{"user_id":11,"leaderboard":3,"found":true,"lap_time":1,"top_speed":2,)"
                            R"("rank":1,"extra":1,"attachment":"../x","attachment_size":4}]})",
                            R"({"rows":[]})"}) {
        EXPECT_FALSE(HttpSocialReader::ReadStats(bad, 1, &request, why)) << bad;
    }
    std::string upload;
    EXPECT_FALSE(HttpSocialReader::ReadWrite(R"({"rows":[{"attachment_wanted":true,"upload_id":"A/B"}]})", upload,
                                             why));
    EXPECT_TRUE(upload.empty());
}
