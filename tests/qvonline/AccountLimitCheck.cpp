#include "tests/qvonline/AccountLimitCheck.h"

#include "tests/qvonline/ServiceAccounts.h"
#include "tests/qvonline/ServiceHttp.h"
#include "tests/qvonline/ServiceProcess.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvtest {

namespace {

// Sends `tries` requests, each to the next service in turn: how many were
// let through (answered anything but 429). Requests about nobody are
// answered 404 and count all the same.
int LetThrough(const std::vector<const ServiceProcess*>& services, const std::string& token, const std::string& path,
               const nlohmann::json& body, int tries)
{
    int through = 0;
    for (int i = 0; i < tries; ++i) {
        const ServiceProcess& service = *services[static_cast<std::size_t>(i) % services.size()];
        const HttpAnswer answer = Call("POST", service.Url() + path, body.dump(), Bearer(token));
        EXPECT_TRUE(answer.status == 404 || answer.status == 429) << path << ": " << answer.text;
        through += answer.status != 429;
    }
    return through;
}

} // namespace

void CheckAccountLimitsAcrossServices(const std::string& database, const std::string& folder)
{
    ServiceProcess first, second;
    ASSERT_TRUE(first.Start("127.0.0.22", database, folder)) << first.Log();
    ASSERT_TRUE(second.Start("127.0.0.23", database, folder)) << second.Log();
    const TestAccount kim = CreateAccount(first.Url(), "LimitedKim");
    ASSERT_NE(kim.userId, 0u) << first.Log();
    const std::string token = SignIn(second.Url(), kim, "127.0.0.5");
    ASSERT_FALSE(token.empty()) << second.Log();
    const nlohmann::json request = {{"port", 0}, {"user_id", 0x7FFF0000}};
    const nlohmann::json report = {{"port", 0}, {"user_id", 0x7FFF0000}, {"code", 1}};

    // Ten of each over both processes together, not ten through each.
    EXPECT_EQ(LetThrough({&first, &second}, token, "/v1/friends/request", request, 14), 10);
    EXPECT_EQ(LetThrough({&first, &second}, token, "/v1/feedback", report, 14), 10);
    EXPECT_EQ(first.Stop(), 0);
    EXPECT_EQ(second.Stop(), 0);

    // A restart gives nothing back: feedback returns one report in six
    // minutes, a friend request one in six seconds (the restart may last
    // that long, not a minute).
    ServiceProcess again;
    ASSERT_TRUE(again.Start("127.0.0.22", database, folder)) << again.Log();
    EXPECT_EQ(LetThrough({&again}, token, "/v1/feedback", report, 3), 0);
    EXPECT_LT(LetThrough({&again}, token, "/v1/friends/request", request, 10), 10);
    EXPECT_EQ(again.Stop(), 0);
}

} // namespace qvtest
