#pragma once

#include "tools/qvonline/AccountLimit.h"
#include "tools/qvonline/Database.h"
#include "tools/qvonline/HttpExchange.h"
#include "tools/qvonline/RateLimiter.h"
#include "tools/qvonline/Secrets.h"
#include "tools/qvonline/ServiceOptions.h"
#include "tools/qvonline/ServiceRequests.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qvonline {

// A console's sign-in as the service holds it.
struct SignedInUser {
    std::uint8_t port = 0;
    std::uint64_t userId = 0;
    std::uint8_t guest = 0;
};

struct ConsoleRef {
    Bytes tokenHash;
    std::uint32_t titleId = 0;
    std::uint32_t address = 0;
    std::vector<SignedInUser> users; // by port
};

// What every handler shares: the database, the secrets, the settings, the
// rate limits, the replies' form, the console and device checks.
class ServiceCore {
public:
    // The game's result codes the service reports per user.
    static constexpr std::uint32_t kSignedIn = 0;
    static constexpr std::uint32_t kMessageWaiting = 0x001512F0;
    static constexpr std::uint32_t kNeedsManagement = 0x80151200;
    static constexpr std::uint32_t kInvalidUser = 0x80151006;
    // users.flags
    static constexpr std::int64_t kFlagNeedsManagement = 1;
    static constexpr std::int64_t kFlagVoiceBarred = 0x10000;
    // events.kind
    static constexpr int kEventMessage = 1;
    static constexpr int kEventFlags = 2;
    static constexpr int kEventFriends = 3;
    static constexpr int kEventInvite = 4;
    static constexpr int kEventMutes = 5;

    ServiceCore(Database& database, Secrets& secrets, const ServiceOptions& options);

    Database& Db() { return m_database; }
    Secrets& Keys() { return m_secrets; }
    const ServiceOptions& Options() const { return m_options; }
    static std::int64_t Now();

    static HttpResponse Json(int status, const nlohmann::json& body);
    static HttpResponse NoContent();
    static HttpResponse Error(int status, const std::string& word, const std::string& field, const std::string& message,
                              nlohmann::json extra = nlohmann::json::object());
    static HttpResponse BadRequest(const ReadError& error);
    // A 429: its wait in the body (milliseconds) and the Retry-After header.
    static HttpResponse TooMany(const std::string& message, std::int64_t retryAfterMs);
    static HttpResponse DatabaseFailure(DbConnection& db);
    static HttpResponse Unreachable();

    // Rate limits: false with the 429 to send.
    bool LimitSignIn(const HttpRequest& request, HttpResponse& failure);
    bool LimitAccountCreation(const HttpRequest& request, HttpResponse& failure);
    // Per account, whatever the console or the process, and kept with
    // --no-rate-limits too (that option lifts the per-address and
    // per-console limits): 10 friend requests a minute, 10 feedback reports
    // an hour, counted in the database. Outside any transaction of db.
    bool LimitFriendRequest(DbConnection& db, std::uint64_t userId, HttpResponse& failure);
    bool LimitFeedback(DbConnection& db, std::uint64_t userId, HttpResponse& failure);

    // The console of a "Bearer" token: false with the 401/409/429 to send.
    // A live token's expiry slides forward.
    bool Console(const HttpRequest& request, DbConnection& db, ConsoleRef& console, HttpResponse& failure);
    // The account of a device credential: false with the 401 to send.
    bool Device(DbConnection& db, const AccountAuth& account, HttpResponse& failure);

    // Ends a console's sign-in because an account holder moved to another
    // console: its sessions and sign-ins go; its token answers 409 until it
    // expires.
    bool EndConsole(DbConnection& db, const Bytes& tokenHash);
    // Appends an event to a user's stream, numbered from the user's counter
    // in the same transaction (so cursors never skip a late commit).
    bool AddEvent(DbConnection& db, std::uint64_t userId, int kind, const nlohmann::json& data);
    // Removes what has expired; idempotent, any process may run it.
    void Sweep(DbConnection& db);

private:
    // A request taken from the key's bucket: false with the 429 to send.
    static bool Take(RateLimiter& limiter, const std::string& key, const char* refusal, HttpResponse& failure);
    static bool Take(DbConnection& db, const AccountLimit& limit, std::uint64_t userId, const char* refusal,
                     HttpResponse& failure);
    static std::string AddressKey(const HttpRequest& request);

    Database& m_database;
    Secrets& m_secrets;
    const ServiceOptions& m_options;
    RateLimiter m_signInLimit;
    RateLimiter m_creationLimit;
    RateLimiter m_consoleLimit;
};

} // namespace qvonline
