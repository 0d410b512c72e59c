#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace qvtest {

struct HttpAnswer {
    long status = 0;
    nlohmann::json body; // null when empty or not JSON
    std::string text;
};

// One HTTP request to the service, from a chosen loopback address (as a
// console bound to 127.0.0.N would send it).
HttpAnswer Call(const std::string& method, const std::string& url, const std::string& body = "",
                const std::string& authorization = "", const std::string& from = "");

} // namespace qvtest
