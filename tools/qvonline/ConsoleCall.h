#pragma once

#include "tools/qvonline/ServiceCore.h"

#include <optional>

namespace qvonline {

// What every call of a signed-in console starts with: a connection from the
// pool and the console of the request's token, or the answer to send when
// either is missing.
class ConsoleCall {
public:
    ConsoleCall(ServiceCore& core, const HttpRequest& request);

    bool Ok() const { return m_ok; }
    const HttpResponse& Failure() const { return m_failure; }
    DbConnection& Db() { return **m_db; }
    const ConsoleRef& Console() const { return m_console; }
    // The account holder signed in on the port: false, with the 404 as the
    // failure, when there is none.
    bool Holder(std::uint64_t port, std::uint64_t& userId);

private:
    std::optional<Database::Lease> m_db;
    ConsoleRef m_console;
    HttpResponse m_failure;
    bool m_ok = false;
};

} // namespace qvonline
