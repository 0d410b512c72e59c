/*
 * Borrows a pool connection and resolves the request's console in the constructor, so a caller
 * tests Ok() first and otherwise sends Failure().
 */
#include "tools/qvonline/ConsoleCall.h"

namespace qvonline {

ConsoleCall::ConsoleCall(ServiceCore& core, const HttpRequest& request)
{
    m_db.emplace(core.Db().Borrow());
    if (!*m_db) {
        m_failure = ServiceCore::Unreachable();
        return;
    }
    m_ok = core.Console(request, **m_db, m_console, m_failure);
}

bool ConsoleCall::Holder(std::uint64_t port, std::uint64_t& userId)
{
    // Guests are passed over, so a port with only a guest gets the 404.
    for (const SignedInUser& user : m_console.users) {
        if (user.port == port && user.guest == 0) {
            userId = user.userId;
            return true;
        }
    }
    m_failure = ServiceCore::Error(404, "not_found", "port", "no account holder is signed in on that port");
    return false;
}

} // namespace qvonline
