#pragma once

#include "tools/qvonline/ServiceCore.h"

namespace qvonline {

// Advertised game sessions: create, change (which refreshes), delete, search.
// A session is changed only by the console that hosts it, and vanishes when
// its host stops refreshing it.
class SessionHandlers {
public:
    // Offsets from 0x80155100 that the error bodies carry.
    static constexpr int kSessionNotFound = 0;
    static constexpr int kNotTheHost = 1;
    static constexpr int kNoAccountHolder = 2;

    explicit SessionHandlers(ServiceCore& core) : m_core(core) {}

    HttpResponse Create(const HttpRequest& request);
    HttpResponse Change(const HttpRequest& request, const std::string& id);
    HttpResponse Delete(const HttpRequest& request, const std::string& id);
    HttpResponse Search(const HttpRequest& request);

    // The 36-byte host address record: form 4, the IPv4 address, the data port.
    static Bytes HostAddress(std::uint32_t address, std::uint16_t dataPort);

private:
    // The session the path names, checked to be this console's; false with
    // the reply to send.
    bool OwnSession(DbConnection& db, const ConsoleRef& console, const std::string& id, Bytes& sessionId, DbRow& row,
                    HttpResponse& failure);
    nlohmann::json Record(const DbRow& row);

    ServiceCore& m_core;
};

} // namespace qvonline
