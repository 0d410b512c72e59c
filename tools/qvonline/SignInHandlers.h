#pragma once

#include "tools/qvonline/ServiceCore.h"

namespace qvonline {

// Sign-in, its change, the silent sign-in, sign-out and the pass-code check.
class SignInHandlers {
public:
    explicit SignInHandlers(ServiceCore& core) : m_core(core) {}

    HttpResponse SignIn(const HttpRequest& request);
    HttpResponse Silent(const HttpRequest& request);
    HttpResponse Change(const HttpRequest& request);
    HttpResponse SignOut(const HttpRequest& request);
    HttpResponse CheckPassCode(const HttpRequest& request);

private:
    enum class Kind { Full, Silent, Change };
    struct PortResult {
        std::uint8_t port = 0;
        std::uint64_t userId = 0;
        std::string name;
        std::uint32_t userFlags = 0;
        std::uint32_t result = ServiceCore::kInvalidUser;
        std::uint8_t guest = 0;
        bool hasPassCode = false;
        bool SignedIn() const { return result == ServiceCore::kSignedIn || result == ServiceCore::kMessageWaiting; }
    };

    // Sign-in and silent sign-in: checks, then a new console token.
    HttpResponse Start(const HttpRequest& request, const SignInRequest& sign, Kind kind);
    HttpResponse StartOnce(const HttpRequest& request, const SignInRequest& sign, Kind kind, DbConnection& db,
                           bool& conflict);
    // Each port's result, inside the caller's transaction (tickets are spent
    // there). `already` holds the account holders signed in on this console.
    bool Evaluate(DbConnection& db, const SignInRequest& sign, Kind kind, const std::vector<std::uint64_t>& already,
                  std::vector<PortResult>& results, HttpResponse& failure);
    // Writes the console's sign-ins, moving account holders from any other
    // console.
    bool Record(DbConnection& db, const Bytes& tokenHash, const std::vector<PortResult>& results);
    bool TitleAllows(DbConnection& db, const SignInRequest& sign, HttpResponse& failure);
    static nlohmann::json UsersJson(const std::vector<PortResult>& results);

    ServiceCore& m_core;
};

} // namespace qvonline
