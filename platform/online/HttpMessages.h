#pragma once

#include "platform/online/OnlineLibrary.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::online {

// The console's account list file: names, ids and device credentials, never
// a pass code.
struct LocalAccount {
    std::string name;
    std::uint64_t user_id = 0;
    std::string credential;  // 64 hex digits
    bool requires_pass_code = false;
    std::uint32_t user_flags = 0;
};
struct LocalAccounts {
    std::vector<LocalAccount> accounts;
    // Empty: automatic sign-in off.
    std::string auto_sign_in;
    bool has_invite = false;
    InviteRecord invite;
};

// One port of a sign-in's answer.
struct SignedInUser {
    std::uint32_t port = 0;
    std::uint64_t user_id = 0;
    std::string name;
    std::uint32_t user_flags = 0;
    Code result = 0;
};
struct SignInAnswer {
    std::string token;  // empty: nobody signed in (per-user results say why)
    std::uint32_t poll_interval_ms = 2000;
    std::vector<SignedInUser> users;
};

// Which request an answer belongs to: the same status means different
// codes at sign-in and afterwards.
enum class eCall { kSignIn, kConsole, kSession };

// The request bodies the backend sends, as JSON text.
class HttpRequestWriter {
public:
    struct sPort {
        std::uint32_t port;
        const LocalAccount* account;
        std::uint32_t guest;
        std::string unlock_ticket;
    };
    static std::string SignIn(std::uint32_t titleId, std::uint32_t titleVersion, const std::uint32_t* services,
                              int count, const std::vector<sPort>& ports);
    static std::string Change(const std::vector<sPort>& ports);
    static std::string Silent(std::uint32_t titleId, std::uint32_t titleVersion, const std::uint32_t* services,
                              int count, const LocalAccount& account);
    static std::string PassCodeCheck(const LocalAccount& account, const std::uint8_t (&presses)[4]);
    static std::string Presence(std::uint32_t port, std::uint32_t flags, const SessionId& session);
    static std::string Session(const SessionSlots& slots, int count, const SessionAttribute* attributes);
};

// The service's answers, read without trusting them: every member checked
// for its type and range. False with why for anything else.
class HttpResponseReader {
public:
    static bool ReadSignIn(std::string_view body, SignInAnswer& out, std::string& why);
    // `expiresSeconds`, when given, takes the session's lifetime without a
    // refresh (left as it was when the answer has none).
    static bool ReadSessionCreated(std::string_view body, SessionId& id, SessionKey& key, std::string& why,
                                   std::uint32_t* expiresSeconds = nullptr);
    static bool ReadPassCode(std::string_view body, ePassCodeAnswer& answer, std::uint32_t& waitSeconds,
                             std::string& ticket, std::string& why);
    // The events' poll interval; messages waiting by port (bit per port).
    static bool ReadEvents(std::string_view body, std::uint32_t& pollIntervalMs, std::uint32_t (&last)[kPorts],
                           std::uint32_t& messagePorts, std::string& why);
    // The same, with the ports whose friend list (friends, requests,
    // presence, invitations) or mute list changed (bit per port).
    static bool ReadEvents(std::string_view body, std::uint32_t& pollIntervalMs, std::uint32_t (&last)[kPorts],
                           std::uint32_t& messagePorts, std::uint32_t& friendPorts, std::uint32_t& mutePorts,
                           std::string& why);
    static bool ReadAccounts(std::string_view text, LocalAccounts& out, std::string& why);
    // A 429's wait ("retry_after_ms"); -1 when the answer names none.
    static long long ReadRetryAfterMs(std::string_view body);
    // The update's address in a 426 answer: an http(s) URL of printable
    // characters, else empty.
    static std::string ReadUpdateUrl(std::string_view body);
    // The game's code for an HTTP status and its error body.
    static Code CodeFor(long status, std::string_view body, eCall call);
};

// Hexadecimal text of bytes, and back (false for a wrong length or digit).
std::string ToHex(const std::uint8_t* bytes, std::size_t size);
bool FromHex(std::string_view text, std::uint8_t* bytes, std::size_t size);

} // namespace platform::online
