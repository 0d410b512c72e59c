#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qvonline {

// A request as the service's handlers see it: whole, its body at most
// HttpRequest::kMaxBody bytes (a longer one never reaches them).
struct HttpRequest {
    static constexpr std::size_t kMaxBody = 65536;
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::string authorization;
    std::string body;
    std::uint32_t clientAddress = 0; // IPv4, host order; 0 when not IPv4
    std::string Query(const std::string& name) const
    {
        auto found = query.find(name);
        return found == query.end() ? std::string() : found->second;
    }
};

struct HttpResponse {
    int status = 200;
    std::string body; // JSON, or empty for 204
    // The route for the log line (a pattern: no ids, never a secret).
    std::string route;
    // A 429's wait in whole seconds (the Retry-After header); 0: none.
    long retry_after_s = 0;
};

} // namespace qvonline
