/*
 * Takes a service URL apart and decides whether plain HTTP may be used for its host. Parse cuts
 * off the scheme first, then splits the rest at the first '/' into authority and path, takes the
 * port from the authority and passes what remains to ReadNumericHost. A numeric address replaces
 * the text it was written as, and the loopback test and Base both work from that plain form.
 * IsLoopback makes no look-up, so any name but "localhost" counts as another machine.
 */
#include "platform/online/ServiceUrl.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform::online {

namespace {

// A numeric host read by the resolver's own numeric parse, which is what
// the connection goes through (no look-up is made): its plain form in
// `plain` and whether it is this machine's. False for a name. Brackets hold
// an IPv6 address and nothing else, as in a URL.
bool ReadNumericHost(const std::string& host, std::string& plain, bool& loopback)
{
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    const std::string text = bracketed ? host.substr(1, host.size() - 2) : host;
    addrinfo hints {};
    hints.ai_flags = AI_NUMERICHOST;
    // The brackets fix the family asked for, so the parse fails for an IPv6 address without them
    // and for an IPv4 address inside them.
    hints.ai_family = bracketed ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Leaves plain and loopback unwritten on this path, so callers must give loopback a value
    // first.
    if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    char buffer[INET6_ADDRSTRLEN] = {};
    bool numeric = false;
    if (found->ai_family == AF_INET) {
        const in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        loopback = ntohl(address.s_addr) >> 24 == 127;
        numeric = inet_ntop(AF_INET, &address, buffer, sizeof buffer) != nullptr;
        plain = buffer;
    } else if (found->ai_family == AF_INET6 && reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_scope_id == 0) {
        // A zone ("[::1%25lo]") is left to the library as a name would be.
        const in6_addr address = reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr;
        loopback = IN6_IS_ADDR_LOOPBACK(&address) || (IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127);
        numeric = inet_ntop(AF_INET6, &address, buffer, sizeof buffer) != nullptr;
        plain = std::string("[") + buffer + "]";
    }
    freeaddrinfo(found);
    return numeric;
}

} // namespace

bool ServiceUrl::IsLoopback() const
{
    if (host == "localhost") {
        return true;
    }
    std::string plain;
    bool loopback = false;
    return ReadNumericHost(host, plain, loopback) && loopback;
}

bool ServiceUrl::Parse(const std::string& text, bool allowPlaintext, ServiceUrl& out, std::string& why)
{
    ServiceUrl url;
    std::string rest;
    if (text.rfind("http://", 0) == 0) {
        rest = text.substr(7);
    } else if (text.rfind("https://", 0) == 0) {
        url.tls = true;
        rest = text.substr(8);
    } else {
        why = "an http:// or https:// URL is wanted";
        return false;
    }
    const std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    url.path = slash == std::string::npos ? "" : rest.substr(slash);
    // Trailing slashes go one by one, so "/api//" becomes "/api" and "/" becomes "".
    while (!url.path.empty() && url.path.back() == '/') {
        url.path.pop_back();
    }
    for (char c : url.path) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == '?' || c == '#' || c == '%' || c >= 0x7F) {
            why = "a URL path without blanks, queries or escapes is wanted";
            return false;
        }
    }
    if (authority.find('@') != std::string::npos) {
        why = "a URL without user or password is wanted";
        return false;
    }
    // A colon begins a port only when it stands after the closing bracket. In "[::1]:8080" the
    // bracket is at 4 and the last colon at 5, so the port is 8080; in "[::1]" the last colon is
    // at 2, part of the address, and the scheme's default port is used.
    const std::size_t close = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        const std::string digits = authority.substr(colon + 1);
        unsigned long port = 0;
        // The order matters: stoul runs only on one to five digits, so it cannot throw and gives
        // at most 99999, which the range test then cuts to 65535.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
            (port = std::stoul(digits)) == 0 || port > 65535) {
            why = "a port from 1 to 65535 is wanted";
            return false;
        }
        url.port = static_cast<std::uint16_t>(port);
        authority = authority.substr(0, colon);
    } else {
        url.port = url.tls ? 443 : 80;
    }
    if (authority.empty() || authority.size() > 253 ||
        authority.find_first_of(" \t/\\?#") != std::string::npos) {
        why = "a host name or address is wanted";
        return false;
    }
    // The URL handed on carries the address in its plain form: the library
    // then connects to the very address checked here.
    bool loopback = false;
    const bool numeric = ReadNumericHost(authority, url.host, loopback);
    // A name goes on as written, over whatever the numeric read may have left in url.host.
    if (!numeric) {
        url.host = authority;
    }
    if (!url.tls && !allowPlaintext && !url.IsLoopback()) {
        why = "plain HTTP only to this machine (127.0.0.1, localhost), and " + authority +
              (!numeric                 ? " is a name to be looked up"
               : authority == url.host ? " is another machine"
                                       : " is the address " + url.host + ", another machine") +
              ": use https://, or --online-allow-plaintext on a trusted network";
        return false;
    }
    // Written only here, so a refused URL leaves the caller's out as it was.
    out = url;
    return true;
}

std::string ServiceUrl::Base() const
{
    return std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(port) + path;
}

} // namespace platform::online
