#pragma once

#include "tools/qvonline/AccountHandlers.h"
#include "tools/qvonline/ConsoleHandlers.h"
#include "tools/qvonline/ServiceCore.h"
#include "tools/qvonline/SessionHandlers.h"
#include "tools/qvonline/SocialHandlers.h"
#include "tools/qvonline/StatsHandlers.h"
#include "tools/qvonline/SignInHandlers.h"

#include <atomic>

namespace qvonline {

// Sends each request to its handler and logs one line for it: request
// number, route, status and time; never a query, a body or a header.
class ServiceRouter {
public:
    explicit ServiceRouter(ServiceCore& core);
    HttpResponse Handle(const HttpRequest& request);
    void SetLogging(bool on) { m_logging = on; }

private:
    HttpResponse Route(const HttpRequest& request, std::string& route);

    ServiceCore& m_core;
    AccountHandlers m_accounts;
    SignInHandlers m_signIn;
    ConsoleHandlers m_console;
    SessionHandlers m_sessions;
    SocialHandlers m_social;
    StatsHandlers m_stats;
    std::atomic<std::uint64_t> m_counter {0};
    bool m_logging = true;
};

} // namespace qvonline
