#pragma once

#include <cstdint>
#include <string>

namespace platform::online {

// The online service's base URL, taken apart: "http://HOST[:PORT][/PATH]"
// or "https://…".
struct ServiceUrl {
    bool tls = false;
    std::string host;
    std::uint16_t port = 0;
    // Without a trailing '/' ("" for the root).
    std::string path;

    // False with why for anything else. Plain HTTP goes only to this
    // machine (127.0.0.0/8, ::1, localhost) unless allowPlaintext: the
    // sign-in sends credentials.
    static bool Parse(const std::string& text, bool allowPlaintext, ServiceUrl& out, std::string& why);
    bool IsLoopback() const;
    // The base again, with the port ("http://127.0.0.20:8080").
    std::string Base() const;
};

} // namespace platform::online
