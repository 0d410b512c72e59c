/*
 * Checks the text exchanged with the online service in both directions, using literal input. The
 * URL parser and the readers that can refuse return a bool, fill output arguments and put the
 * reason for a refusal in why, so good text is checked through the outputs and bad text through
 * the refusal. The request writer is compared with whole expected strings, which makes key order
 * and spacing count. The tests share one constant and no mutable state, but calls inside a test
 * often reuse the same outputs, so their order matters.
 */
#include "platform/online/HttpMessages.h"
#include "platform/online/ServiceUrl.h"

#include <gtest/gtest.h>

using namespace platform::online;

namespace {

// Used where a token, credential or unlock ticket has to be accepted: 64 characters, each a hex
// digit. It is a std::string so that + can join it between raw literals.
const std::string kSecret(64, 'a');

} // namespace

TEST(OnlineHttpMessages, ServiceUrls)
{
    // The plaintext flag is the permission handed to Parse, and base is compared only in rows
    // where ok is true.
    struct sCase {
        const char* text;
        bool plaintext;
        bool ok;
        const char* base;
    };
    const sCase cases[] = {
        {"http://127.0.0.20:7180", false, true, "http://127.0.0.20:7180"},
        {"http://localhost:7180/", false, true, "http://localhost:7180"},
        {"https://games.example.net", false, true, "https://games.example.net:443"},
        {"https://games.example.net:8443/q", false, true, "https://games.example.net:8443/q"},
        // Credentials in plain HTTP leave the machine only when allowed.
        {"http://192.168.1.4:7180", false, false, ""},
        {"http://192.168.1.4:7180", true, true, "http://192.168.1.4:7180"},
        {"http://127.0.0.1.evil.net:80", false, false, ""},
        {"ftp://127.0.0.1", false, false, ""},
        {"http://user:pw@127.0.0.1", false, false, ""},
        {"http://127.0.0.1:0", false, false, ""},
        {"http://127.0.0.1:65536", false, false, ""},
        {"http://:80", false, false, ""},
        {"http://127.0.0.1/a?b", false, false, ""},
        // Loopback is decided on the address the connection reads the host
        // as, and the base carries that address in its plain form, so the
        // library connects to the address checked: a leading zero is octal.
        {"http://0127.0.0.1:7180", false, false, ""},
        {"http://0127.0.0.1:7180", true, true, "http://87.0.0.1:7180"},
        {"http://0x7f.1:7180", false, true, "http://127.0.0.1:7180"},
        {"http://127.1:7180", false, true, "http://127.0.0.1:7180"},
        {"http://2130706433:7180", false, true, "http://127.0.0.1:7180"},
        {"http://017700000001:7180", false, true, "http://127.0.0.1:7180"},
        {"http://127.000.000.042:7180", false, true, "http://127.0.0.34:7180"},
        {"http://[::ffff:127.0.0.1]:7180", false, true, "http://[::ffff:127.0.0.1]:7180"},
        {"http://[0:0:0:0:0:0:0:1]:7180", false, true, "http://[::1]:7180"},
        {"http://[::ffff:87.0.0.1]:7180", false, false, ""},
        {"http://[127.0.0.1]:7180", false, false, ""},
        {"https://0x7f.1:8443", false, true, "https://127.0.0.1:8443"},
        // A trailing dot makes a name, looked up like any other.
        {"http://127.0.0.1.:7180", false, false, ""},
        {"http://127.0.0.1.:7180", true, true, "http://127.0.0.1.:7180"},
        {"http://localhost.:7180", false, false, ""},
        {"http://%31%32%37.0.0.1:7180", false, false, ""},
        {"http://4294967296:7180", false, false, ""},
        {"http://127.0.0.256:7180", false, false, ""},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Both are new for each row, so a reason left by an earlier refusal cannot satisfy the
        // check that why is not empty.
        ServiceUrl url;
        std::string why;
        EXPECT_EQ(ServiceUrl::Parse(c.text, c.plaintext, url, why), c.ok) << why;
        if (c.ok) {
            EXPECT_EQ(url.Base(), c.base);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
    // What the account tool asks of a URL taken with plain HTTP allowed.
    const std::pair<const char*, bool> loopbacks[] = {
        {"http://0x7f.1:7180", true},         {"http://[::ffff:127.0.0.1]:7180", true},
        {"http://[::1]:7180", true},          {"http://localhost:7180", true},
        {"http://0127.0.0.1:7180", false},    {"http://127.0.0.1.:7180", false},
        {"http://[::ffff:87.0.0.1]:7180", false},
    };
    ServiceUrl url;
    std::string why;
    // Plain HTTP is allowed here so that hosts on other machines parse too and can be asked about.
    // A failed parse ends the test, since IsLoopback would then be judging the URL of an earlier
    // row.
    for (const auto& [text, loopback] : loopbacks) {
        ASSERT_TRUE(ServiceUrl::Parse(text, true, url, why)) << text << ": " << why;
        EXPECT_EQ(url.IsLoopback(), loopback) << text;
    }
    // A refusal names the address the host reads as.
    ASSERT_FALSE(ServiceUrl::Parse("http://0127.0.0.1:7180", false, url, why));
    // Octal 0127 is 64 + 16 + 7 = 87. The message has to show both the host as typed and the
    // address it reads as, because the typed form looks like loopback.
    EXPECT_NE(why.find("0127.0.0.1 is the address 87.0.0.1, another machine"), std::string::npos) << why;
    ASSERT_FALSE(ServiceUrl::Parse("http://127.0.0.1.:7180", false, url, why));
    EXPECT_NE(why.find("127.0.0.1. is a name to be looked up"), std::string::npos) << why;
}

TEST(OnlineHttpMessages, StatusToCode)
{
    // The status alone does not settle the code, so each row also gives the body and the kind of
    // call that was answered.
    struct sCase {
        long status;
        const char* body;
        eCall call;
        Code code;
    };
    // Status 401 shows why all three inputs are needed: it becomes kConnectionLost in the console
    // row and kInvalidUser in the sign-in row. A session_error is added to kSessionErrorBase, so 0
    // gives the base itself and 1 the code after it. A body that is not JSON must still yield a
    // code, as the 500 row shows.
    const sCase cases[] = {
        {200, "", eCall::kConsole, kDone},
        {204, "", eCall::kSession, kDone},
        {426, R"({"error":"update_required"})", eCall::kSignIn, kUpdateRequired},
        {503, R"({"error":"busy"})", eCall::kSignIn, kServersTooBusy},
        {429, R"({"error":"rate_limited","retry_after_ms":100})", eCall::kConsole, kServersTooBusy},
        {409, R"({"error":"signed_in_elsewhere"})", eCall::kConsole, kSignedInElsewhere},
        {401, R"({"error":"unauthorized"})", eCall::kConsole, kConnectionLost},
        {401, R"({"error":"invalid_user","users":[]})", eCall::kSignIn, kInvalidUser},
        {404, R"({"error":"not_found","session_error":0})", eCall::kSession, kSessionErrorBase},
        {403, R"({"error":"forbidden","session_error":1})", eCall::kSession, kSessionErrorBase + 1},
        {400, R"({"error":"bad_request","field":"port"})", eCall::kConsole, kFailure},
        {500, "not json", eCall::kConsole, kServersTooBusy},
    };
    for (const sCase& c : cases) {
        // The body is part of the trace because two rows share status 401.
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        EXPECT_EQ(HttpResponseReader::CodeFor(c.status, c.body, c.call), c.code);
    }
}

TEST(OnlineHttpMessages, SignInAnswers)
{
    // Filled once by the good answer and then passed to every bad one, so it must outlive both
    // steps.
    SignInAnswer answer;
    std::string why;
    // The line breaks inside the raw literal reach the parser, where JSON takes them as white
    // space. The second user is on port 2 but at index 1, so a position in users is not a port
    // number.
    const std::string good = R"({"token":")" + kSecret + R"(","expires_in_s":86400,"poll_interval_ms":200,
        "users":[{"port":0,"user_id":123,"name":"Alice","user_flags":65536,"result":0},
                 {"port":2,"user_id":9,"name":"","user_flags":0,"result":2148864006}]})";
    ASSERT_TRUE(HttpResponseReader::ReadSignIn(good, answer, why)) << why;
    EXPECT_EQ(answer.token, kSecret);
    EXPECT_EQ(answer.poll_interval_ms, 200u);
    // Stops the test on a wrong size, because the lines below index both elements.
    ASSERT_EQ(answer.users.size(), 2u);
    EXPECT_EQ(answer.users[0].user_flags, 0x10000u);
    EXPECT_EQ(answer.users[1].port, 2u);
    // 2148864006 is above 2^31, so the result has to be read as an unsigned 32-bit number to
    // match.
    EXPECT_EQ(answer.users[1].result, kInvalidUser);

    // Each refused with a reason, the answer left as it was.
    const char* bad[] = {
        "",
        "[]",
        R"({"token":"xyz","users":[]})",
        R"({"users":[{"port":4,"user_id":1,"name":"A","user_flags":0,"result":0}]})",
        R"({"users":[{"port":0,"user_id":1,"name":"A","user_flags":0,"result":0},
                     {"port":0,"user_id":2,"name":"B","user_flags":0,"result":0}]})",
        R"({"users":[{"port":0,"user_id":-1,"name":"A","user_flags":0,"result":0}]})",
        R"({"users":[{"port":0,"user_id":1,"name":"A name far too long","user_flags":0,"result":0}]})",
        R"({"users":[{"port":0,"user_id":1,"name":"A","user_flags":0,"result":4294967296}]})",
        R"({"users":[1,2,3,4,5]})",
        R"({"users":"none"})",
    };
    for (const char* body : bad) {
        SCOPED_TRACE(body);
        // Without this, the reason from the previous body would let the check on why pass.
        why.clear();
        EXPECT_FALSE(HttpResponseReader::ReadSignIn(body, answer, why));
        EXPECT_FALSE(why.empty());
        // The token from the good answer must survive every refusal, which shows that a refused
        // body does not overwrite it.
        EXPECT_EQ(answer.token, kSecret);
    }
}

TEST(OnlineHttpMessages, SessionAndPassCodeAnswers)
{
    SessionId id;
    SessionKey key;
    std::string why;
    // Two hex digits make one byte, in the order written: the 16 digits of the id fill id[0] to
    // id[7], and the 32 digits of the key fill key[0] to key[15]. Each key byte equals its own
    // index, so a shifted or reversed read would show.
    ASSERT_TRUE(HttpResponseReader::ReadSessionCreated(
        R"({"session_id":"c000000000000001","session_key":"000102030405060708090a0b0c0d0e0f"})", id, key, why));
    EXPECT_EQ(id[0], 0xC0);
    EXPECT_EQ(id[7], 1);
    EXPECT_EQ(key[15], 15);
    // A system-link id (top bits clear) is no online session's.
    EXPECT_FALSE(HttpResponseReader::ReadSessionCreated(
        R"({"session_id":"0000000000000001","session_key":"000102030405060708090a0b0c0d0e0f"})", id, key, why));
    EXPECT_FALSE(HttpResponseReader::ReadSessionCreated(R"({"session_id":"c0000000000000","session_key":""})", id,
                                                        key, why));
    // The lifetime without a refresh, when the answer gives one.
    std::uint32_t expires = 0;
    // The pointer to the lifetime is an optional last argument, left out by the calls above. When
    // it is given, a negative lifetime refuses the whole answer.
    ASSERT_TRUE(HttpResponseReader::ReadSessionCreated(
        R"({"session_id":"c000000000000001","session_key":"000102030405060708090a0b0c0d0e0f","expires_in_s":180})", id,
        key, why, &expires));
    EXPECT_EQ(expires, 180u);
    EXPECT_FALSE(HttpResponseReader::ReadSessionCreated(
        R"({"session_id":"c000000000000001","session_key":"000102030405060708090a0b0c0d0e0f","expires_in_s":-1})", id,
        key, why, &expires));

    // Starts at a value that none of the answers below produce, so the first comparison proves
    // that the reader wrote it. The calls that follow share answer, wait and ticket.
    ePassCodeAnswer answer = ePassCodeAnswer::kPending;
    std::uint32_t wait = 0;
    std::string ticket;
    ASSERT_TRUE(HttpResponseReader::ReadPassCode(R"({"result":"match","unlock_ticket":")" + kSecret + R"("})", answer,
                                                 wait, ticket, why));
    EXPECT_EQ(answer, ePassCodeAnswer::kMatch);
    EXPECT_EQ(ticket, kSecret);
    ASSERT_TRUE(HttpResponseReader::ReadPassCode(R"({"result":"locked","retry_after_s":60})", answer, wait, ticket, why));
    EXPECT_EQ(answer, ePassCodeAnswer::kLocked);
    EXPECT_EQ(wait, 60u);
    ASSERT_TRUE(HttpResponseReader::ReadPassCode(R"({"result":"wrong","tries_left":3})", answer, wait, ticket, why));
    EXPECT_EQ(answer, ePassCodeAnswer::kWrong);
    EXPECT_FALSE(HttpResponseReader::ReadPassCode(R"({"result":"match","unlock_ticket":"12"})", answer, wait, ticket,
                                                  why));
    // The ticket from the first match must be gone by now, so a caller cannot pick up an old one
    // after a refused match.
    EXPECT_TRUE(ticket.empty());
    EXPECT_FALSE(HttpResponseReader::ReadPassCode(R"({"result":"maybe"})", answer, wait, ticket, why));
}

TEST(OnlineHttpMessages, EventsAndAccounts)
{
    std::uint32_t interval = 0;
    // Indexed by port number, not by position in the answer: the single entry below is for port 1
    // and lands in last[1].
    std::uint32_t last[kPorts] = {};
    std::uint32_t messages = 0;
    std::string why;
    // The second event has an unfamiliar kind and no data, yet the answer is still accepted.
    // last[1] becomes 7 although an event numbered 8 is also present.
    ASSERT_TRUE(HttpResponseReader::ReadEvents(
        R"({"poll_interval_ms":200,"ports":[{"port":1,"user_id":5,"last":7,
            "events":[{"seq":7,"kind":"message","created_at":1,"data":{"id":3}},{"seq":8,"kind":"future"}]}]})",
        interval, last, messages, why))
        << why;
    EXPECT_EQ(interval, 200u);
    EXPECT_EQ(last[1], 7u);
    EXPECT_EQ(messages, 2u);
    // A port number selects an element of last, so one at or beyond kPorts would fall outside the
    // array.
    EXPECT_FALSE(HttpResponseReader::ReadEvents(R"({"ports":[{"port":7,"last":1,"events":[]}]})", interval, last,
                                                messages, why));

    LocalAccounts accounts;
    const std::string file = R"({"format":"quintavale-online-accounts","version":1,"auto_sign_in":"Alice",
        "accounts":[{"name":"Alice","user_id":123,"service":"http://127.0.0.20:7180","credential":")" +
                             kSecret + R"(","requires_pass_code":true,"user_flags":0}],
        "accepted_invite":{"user_id":123,"user_flags":0,"from_id":456,"from_name":"Bob",
                           "session_id":"c000000000000002","title_id":1234}})";
    ASSERT_TRUE(HttpResponseReader::ReadAccounts(file, accounts, why)) << why;
    ASSERT_EQ(accounts.accounts.size(), 1u);
    EXPECT_TRUE(accounts.accounts[0].requires_pass_code);
    EXPECT_EQ(accounts.auto_sign_in, "Alice");
    // Checked before the invite is read, since the flag tells whether the file held one.
    ASSERT_TRUE(accounts.has_invite);
    EXPECT_EQ(accounts.invite.inviter.user_id, 456u);
    EXPECT_STREQ(accounts.invite.inviter.name, "Bob");
    EXPECT_FALSE(HttpResponseReader::ReadAccounts(R"({"format":"other","accounts":[]})", accounts, why));
    // The format is the right one here, so the refusal has to come from the rest of the file,
    // whose credential is only two characters long.
    EXPECT_FALSE(HttpResponseReader::ReadAccounts(
        R"({"format":"quintavale-online-accounts","accounts":[{"name":"A","user_id":1,"credential":"00"}]})", accounts,
        why));
}

TEST(OnlineHttpMessages, RequestsCarryNoPassCodeBeyondTheCheck)
{
    LocalAccount alice{"Alice", 123, kSecret, true, 0};
    const std::uint32_t services[] = {6, 8, 7};
    // Each entry gives a port, an account, a guest number and a ticket. Both point to the same
    // account, so its credential and user id are written twice and told apart by port and guest.
    const std::string signIn =
        HttpRequestWriter::SignIn(1234, 1, services, 3, {{0, &alice, 0, std::string(64, 'b')}, {1, &alice, 2, ""}});
    // Keys come out in alphabetical order at each level, while services keeps the order given, 6,
    // 8, 7. Only port 0 carries an unlock_ticket, and the account's name is not sent.
    EXPECT_EQ(signIn, R"({"ports":[{"credential":")" + kSecret +
                          R"(","guest":0,"port":0,"unlock_ticket":")" + std::string(64, 'b') +
                          R"(","user_id":123},{"credential":")" + kSecret +
                          R"(","guest":2,"port":1,"user_id":123}],"services":[6,8,7],"title_id":1234,"title_version":1})");
    const std::uint8_t presses[4] = {1, 1, 6, 5};
    // The presses go out as plain numbers in the order pressed, repeats included. The sign-in
    // request above contains none, even for the same account.
    EXPECT_EQ(HttpRequestWriter::PassCodeCheck(alice, presses),
              R"({"credential":")" + kSecret + R"(","presses":[1,1,6,5],"user_id":123})");

    SessionAttribute attributes[4];
    // UTF-16 text of five code units, which is the length set below. The accented letter U+00E9
    // becomes the two bytes C3 A9 in UTF-8, so the name is six bytes long in the request.
    const char16_t name[] = u"H\u00E9los";
    attributes[0].id = 1;
    attributes[0].integer = 2;
    attributes[1].id = 2;
    attributes[1].integer = -1;
    // The kTextAttribute bit in the id marks a value held in text and length instead of integer.
    attributes[2].id = kTextAttribute | 3;
    attributes[2].text = name;
    attributes[2].length = 5;
    attributes[3].id = 4;
    attributes[3].integer = 3;
    SessionSlots slots{0, 0, 3, 5};
    // Ids 1, 2 and 4 come out as skill, track and players, sorted by name and not by id, and -1
    // keeps its sign. The expected text is not a raw literal because it needs the \x escapes; \xA9
    // ends where it should only because the next letter, l, is not a hex digit.
    EXPECT_EQ(HttpRequestWriter::Session(slots, 4, attributes),
              "{\"attributes\":{\"name\":\"H\xC3\xA9los\",\"players\":3,\"skill\":2,\"track\":-1},\"data_port\":0,"
              "\"private_filled\":3,\"private_open\":5,\"public_filled\":0,\"public_open\":0}");
}

// The update's address of a 426 answer is shown to the player: an http(s)
// address of printable characters only.
TEST(OnlineHttpMessages, UpdateUrlOfAnUpdateRequiredAnswer)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"error":"update_required","update_url":"https://example.org/update"})", "https://example.org/update"},
        {R"({"error":"update_required","update_url":"http://127.0.0.20/u?v=2"})", "http://127.0.0.20/u?v=2"},
        {R"({"error":"update_required"})", ""},
        {R"({"error":"update_required","update_url":"file:///etc/passwd"})", ""},
        {R"({"error":"update_required","update_url":"https://a/\u001b[2J"})", ""},
        {R"({"error":"update_required","update_url":"https://a/ b"})", ""},
        {R"({"error":"update_required","update_url":7})", ""},
        {R"(not json)", ""},
    };
    for (const auto& [body, url] : cases) {
        // The reader gives no separate reason for a refusal, so the body is printed to identify
        // the failing row.
        EXPECT_EQ(HttpResponseReader::ReadUpdateUrl(body), url) << body;
    }
}
