#pragma once

#include "tools/qvonline/ServiceCore.h"

namespace qvonline {

// A signed-in console's own calls: the event poll and presence.
class ConsoleHandlers {
public:
    explicit ConsoleHandlers(ServiceCore& core) : m_core(core) {}

    HttpResponse Events(const HttpRequest& request);
    HttpResponse Presence(const HttpRequest& request);

private:
    ServiceCore& m_core;
};

} // namespace qvonline
