#pragma once

#include <cstdint>
#include <string>

namespace platform::online {

// The online service's base URL, taken apart: "http://HOST[:PORT][/PATH]"
// or "https://…".
struct ServiceUrl {
    bool tls = false;
    // The host the connection will use. A numeric address is read as the
    // resolver reads it (octal and hex parts, shortened forms: "0127.0.0.1"
    // is 87.0.0.1, "0x7f.1" is 127.0.0.1) and kept in its one plain form, so
    // that the address checked is the address connected to; a name stays as
    // written.
    std::string host;
    std::uint16_t port = 0;
    // Without a trailing '/' ("" for the root).
    std::string path;

    // False with why for anything else. Plain HTTP goes only to this
    // machine (127.0.0.0/8, ::1, ::ffff:127.0.0.0/104, localhost) unless
    // allowPlaintext: the sign-in sends credentials.
    static bool Parse(const std::string& text, bool allowPlaintext, ServiceUrl& out, std::string& why);
    // Decided on the address the host reads as, never on its text: a name
    // other than "localhost" (even "127.0.0.1.") is looked up, so it is not.
    bool IsLoopback() const;
    // The base again, with the port ("http://127.0.0.20:8080").
    std::string Base() const;
};

} // namespace platform::online
