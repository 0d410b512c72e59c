/*
 * Maps an HTTP request's method and path to one handler call and returns that handler's reply,
 * timing it on the way. Handle wraps Route: Route picks the handler and fills in a route label,
 * then Handle copies the label into the response and writes the log line. Matching goes from
 * session paths, through the other paths that end in an id or name, to exact paths, and ends in a
 * 404. The handlers all work on the one ServiceCore given to the constructor.
 */
#include "tools/qvonline/ServiceRouter.h"

#include "tools/qvonline/Migrations.h"

#include <chrono>
#include <cstdio>

namespace qvonline {

// The core is held by reference, here and in the handlers, so it must outlive the router.
ServiceRouter::ServiceRouter(ServiceCore& core)
    : m_core(core), m_accounts(core), m_signIn(core), m_console(core), m_sessions(core), m_social(core),
      m_stats(core)
{
}

HttpResponse ServiceRouter::Handle(const HttpRequest& request)
{
    const auto start = std::chrono::steady_clock::now();
    std::string route;
    // Route sets the label before it calls a handler, so refused and failed requests are logged
    // under it too.
    HttpResponse response = Route(request, route);
    response.route = route;
    // The number is taken only when a line is written, so it counts logged requests and starts at
    // 1; the atomic increment gives concurrent requests different numbers.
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
    // rfind with position 0 is a prefix test. The search path shares the prefix and would
    // otherwise be taken for a session with the id "search", so it is left to the POST list below.
    // The id is cut out unchecked; OwnSession checks its form.
    if (p.rfind(sessions, 0) == 0 && p != "/v1/sessions/search") {
        const std::string id = p.substr(sessions.size());
        route = m + " /v1/sessions/{id}";
        if (m == "PATCH")
            return m_sessions.Change(request, id);
        if (m == "DELETE")
            return m_sessions.Delete(request, id);
        return ServiceCore::Error(405, "method_not_allowed", "method", "use PATCH or DELETE on a session");
    }
    // Calls on one named thing: the route logs the pattern, never the name.
    static const struct {
        const char* prefix;
        const char* pattern;
    } kNamed[] = {{"/v1/friends/", "/v1/friends/{id}"},
                  {"/v1/mutes/", "/v1/mutes/{id}"},
                  {"/v1/titles/", "/v1/titles/{id}"},
                  {"/v1/attachments/", "/v1/attachments/{name}"}};
    for (const auto& named : kNamed) {
        const std::string prefix = named.prefix;
        // Friend request and answer are fixed calls under the /v1/friends/ prefix; without this
        // test a POST to them would end in the 405 below.
        if (p.rfind(prefix, 0) != 0 || p == "/v1/friends/request" || p == "/v1/friends/answer")
            continue;
        const std::string id = p.substr(prefix.size());
        route = m + " " + named.pattern;
        if (prefix == "/v1/friends/" && m == "DELETE")
            return m_social.RemoveFriend(request, id);
        if (prefix == "/v1/mutes/" && (m == "PUT" || m == "DELETE"))
            return m_social.ChangeMute(request, id, m == "PUT");
        if (prefix == "/v1/titles/" && m == "GET")
            return m_social.Title(request, id);
        if (prefix == "/v1/attachments/" && m == "PUT")
            return m_stats.Upload(request, id);
        if (prefix == "/v1/attachments/" && m == "GET")
            return m_stats.Download(request, id);
        // The prefix matched but the method did not, so the answer is 405; a wrong method on an
        // exact path below gets 404 instead.
        return ServiceCore::Error(405, "method_not_allowed", "method", "not a method of this call");
    }
    // From here the path is compared whole, so it can serve as the label; it is replaced at the
    // end if no call matches.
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
        if (p == "/v1/friends/request")
            return m_social.RequestFriend(request);
        if (p == "/v1/friends/answer")
            return m_social.AnswerFriend(request);
        // One method serves both calls; the flag is true for a revoke.
        if (p == "/v1/invites")
            return m_social.Invite(request, false);
        if (p == "/v1/invites/revoke")
            return m_social.Invite(request, true);
        if (p == "/v1/invites/answer")
            return m_social.AnswerInvite(request);
        if (p == "/v1/feedback")
            return m_social.Feedback(request);
        if (p == "/v1/stats/write")
            return m_stats.Write(request);
        if (p == "/v1/stats/read")
            return m_stats.Read(request);
        if (p == "/v1/stats/enumerate")
            return m_stats.Enumerate(request);
        if (p == "/v1/stats/user-request")
            return m_stats.UserRequest(request);
    } else if (m == "GET") {
        if (p == "/v1/accounts/messages")
            return m_accounts.Messages(request);
        if (p == "/v1/events")
            return m_console.Events(request);
        if (p == "/v1/friends")
            return m_social.Friends(request);
        if (p == "/v1/mutes")
            return m_social.Mutes(request);
    } else if (m == "PUT") {
        if (p == "/v1/presence")
            return m_console.Presence(request);
    }
    // Unknown paths are logged as such, not as sent.
    route = m + " (unknown)";
    return ServiceCore::Error(404, "not_found", "path", "no such call");
}

} // namespace qvonline
