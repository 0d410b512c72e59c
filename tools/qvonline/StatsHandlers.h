#pragma once

#include "tools/qvonline/ServiceCore.h"

namespace qvonline {

// Leaderboards: each (board, user) keeps the best of what it was sent; rank
// 1 is the highest rating, ties to the earlier write. A write that sets a
// new best asks for the row's attachment, which goes up under a name the
// service makes.
class StatsHandlers {
public:
    static constexpr std::size_t kMaxWriteRows = 4;
    static constexpr std::size_t kMaxReadRows = 100;
    static constexpr std::size_t kMaxPageRows = 100;
    static constexpr std::size_t kMaxAttachment = 65536;

    explicit StatsHandlers(ServiceCore& core) : m_core(core) {}

    HttpResponse Write(const HttpRequest& request);
    HttpResponse Read(const HttpRequest& request);
    HttpResponse Enumerate(const HttpRequest& request);
    HttpResponse UserRequest(const HttpRequest& request);
    HttpResponse Upload(const HttpRequest& request, const std::string& name);
    HttpResponse Download(const HttpRequest& request, const std::string& name);

    // A name the service made: 1 to 40 of [a-z0-9].
    static bool IsAttachmentName(const std::string& name);

private:
    ServiceCore& m_core;
};

} // namespace qvonline
