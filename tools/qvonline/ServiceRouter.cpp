#include "tools/qvonline/ServiceRouter.h"

#include "tools/qvonline/Migrations.h"

#include <chrono>
#include <cstdio>

namespace qvonline {

ServiceRouter::ServiceRouter(ServiceCore& core)
    : m_core(core), m_accounts(core), m_signIn(core), m_console(core), m_sessions(core)
{
}

HttpResponse ServiceRouter::Handle(const HttpRequest& request)
{
    const auto start = std::chrono::steady_clock::now();
    std::string route;
    HttpResponse response = Route(request, route);
    response.route = route;
    if (m_logging) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "qvonline: #%llu %s %d %.1fms\n", static_cast<unsigned long long>(++m_counter),
                     route.c_str(), response.status, ms);
    }
    return response;
}

HttpResponse ServiceRouter::Route(const HttpRequest& request, std::string& route)
{
    const std::string& m = request.method;
    const std::string& p = request.path;
    static const std::string sessions = "/v1/sessions/";
    if (p.rfind(sessions, 0) == 0 && p != "/v1/sessions/search") {
        const std::string id = p.substr(sessions.size());
        route = m + " /v1/sessions/{id}";
        if (m == "PATCH")
            return m_sessions.Change(request, id);
        if (m == "DELETE")
            return m_sessions.Delete(request, id);
        return ServiceCore::Error(405, "method_not_allowed", "method", "use PATCH or DELETE on a session");
    }
    route = m + " " + p;
    if (p == "/v1/health" && m == "GET")
        return ServiceCore::Json(200, {{"service", "qvonline"},
                                       {"version", "1.0"},
                                       {"schema", Migrations::Latest()},
                                       {"poll_interval_ms", m_core.Options().pollIntervalMs}});
    if (m == "POST") {
        if (p == "/v1/accounts")
            return m_accounts.Create(request);
        if (p == "/v1/accounts/link")
            return m_accounts.Link(request);
        if (p == "/v1/accounts/passcode")
            return m_accounts.SetPassCode(request);
        if (p == "/v1/invites/accept-outside")
            return m_accounts.AcceptInvite(request);
        if (p == "/v1/signin")
            return m_signIn.SignIn(request);
        if (p == "/v1/signin/silent")
            return m_signIn.Silent(request);
        if (p == "/v1/signin/change")
            return m_signIn.Change(request);
        if (p == "/v1/signout")
            return m_signIn.SignOut(request);
        if (p == "/v1/passcode/check")
            return m_signIn.CheckPassCode(request);
        if (p == "/v1/sessions")
            return m_sessions.Create(request);
        if (p == "/v1/sessions/search")
            return m_sessions.Search(request);
    } else if (m == "GET") {
        if (p == "/v1/accounts/messages")
            return m_accounts.Messages(request);
        if (p == "/v1/events")
            return m_console.Events(request);
    } else if (m == "PUT") {
        if (p == "/v1/presence")
            return m_console.Presence(request);
    }
    // Unknown paths are logged as such, not as sent.
    route = m + " (unknown)";
    return ServiceCore::Error(404, "not_found", "path", "no such call");
}

} // namespace qvonline
