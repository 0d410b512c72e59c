#pragma once

#include "platform/online/ServiceUrl.h"

#include <nlohmann/json.hpp>

#include <string>

namespace qvaccount {

// The account calls of the online service over libcurl: one request at a
// time, JSON both ways. Plain HTTP goes only to the loopback unless allowed.
class ServiceClient {
public:
    // caFile: the certificates to trust instead of the system's ("": the system's).
    ServiceClient(std::string service, bool allowPlaintext, std::string caFile = "");
    // False with a reason when the address may not be used.
    bool Usable(std::string& error) const;

    struct Answer {
        long status = 0;          // 0: no answer (error says why)
        nlohmann::json body;      // null when empty or not JSON
        std::string error;
    };
    Answer Post(const std::string& path, const nlohmann::json& body) const;
    Answer Get(const std::string& path, const std::string& authorization) const;

    // The service's own message for a failed answer.
    static std::string Describe(const Answer& answer);

private:
    Answer Send(const std::string& method, const std::string& path, const std::string& body,
                const std::string& authorization) const;

    std::string m_service;
    bool m_allowPlaintext;
    std::string m_caFile;
    // Taken apart once: requests go to its Base(), the address checked.
    platform::online::ServiceUrl m_url;
    std::string m_why; // "" when m_url holds the address
};

} // namespace qvaccount
