#pragma once

#include "tools/qvonline/ServiceCore.h"

namespace qvonline {

// Friends, invitations, titles, mute lists and feedback: calls of a signed-in
// console, each on behalf of the account holder on the port it names.
class SocialHandlers {
public:
    // friends.state
    static constexpr std::int64_t kFriends = 0;
    static constexpr std::int64_t kRequestSent = 1;
    static constexpr std::int64_t kRequestReceived = 2;
    static constexpr std::int64_t kBlocked = 3;
    // invites.state
    static constexpr std::int64_t kInviteSent = 0;
    static constexpr std::int64_t kInviteAccepted = 1;
    static constexpr std::int64_t kInviteDeclined = 2;
    static constexpr std::int64_t kInviteRevoked = 3;
    static constexpr std::size_t kMaxFriends = 100;
    static constexpr std::size_t kMaxMutes = 250;

    explicit SocialHandlers(ServiceCore& core) : m_core(core) {}

    HttpResponse Friends(const HttpRequest& request);
    HttpResponse RequestFriend(const HttpRequest& request);
    HttpResponse AnswerFriend(const HttpRequest& request);
    HttpResponse RemoveFriend(const HttpRequest& request, const std::string& id);
    HttpResponse Invite(const HttpRequest& request, bool revoke);
    HttpResponse AnswerInvite(const HttpRequest& request);
    HttpResponse Title(const HttpRequest& request, const std::string& id);
    HttpResponse Mutes(const HttpRequest& request);
    HttpResponse ChangeMute(const HttpRequest& request, const std::string& id, bool add);
    HttpResponse Feedback(const HttpRequest& request);

    // Tells each friend of the user that the user's presence changed.
    static bool TellFriends(ServiceCore& core, DbConnection& db, std::uint64_t userId);

private:
    ServiceCore& m_core;
};

} // namespace qvonline
