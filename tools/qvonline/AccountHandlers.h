#pragma once

#include "tools/qvonline/ServiceCore.h"

namespace qvonline {

// The account pages' calls (qvaccount): create, link, pass code, messages,
// an invitation accepted outside the game.
class AccountHandlers {
public:
    explicit AccountHandlers(ServiceCore& core) : m_core(core) {}

    HttpResponse Create(const HttpRequest& request);
    HttpResponse Link(const HttpRequest& request);
    HttpResponse SetPassCode(const HttpRequest& request);
    HttpResponse Messages(const HttpRequest& request);
    HttpResponse AcceptInvite(const HttpRequest& request);

    // Makes an account: its id, a device credential and a recovery code
    // (returned once, stored as digests). False with the reply to send.
    static bool MakeAccount(ServiceCore& core, DbConnection& db, const std::string& name, std::uint64_t& userId,
                            Bytes& credential, Bytes& recoveryCode, HttpResponse& failure);
    static std::string NameKey(const std::string& name);

private:
    ServiceCore& m_core;
};

} // namespace qvonline
