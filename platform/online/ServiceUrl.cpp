#include "platform/online/ServiceUrl.h"

#include <cstdio>

namespace platform::online {

bool ServiceUrl::IsLoopback() const
{
    if (host == "localhost" || host == "[::1]") {
        return true;
    }
    unsigned a = 0, b = 0, c = 0, d = 0;
    char end = 0;
    return std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &end) == 4 && a == 127 && b <= 255 &&
           c <= 255 && d <= 255;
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
    const std::size_t close = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        const std::string digits = authority.substr(colon + 1);
        unsigned long port = 0;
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
    url.host = authority;
    if (!url.tls && !allowPlaintext && !url.IsLoopback()) {
        why = "plain HTTP only to this machine (127.0.0.1, localhost): use https://, or "
              "--online-allow-plaintext on a trusted network";
        return false;
    }
    out = url;
    return true;
}

std::string ServiceUrl::Base() const
{
    return std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(port) + path;
}

} // namespace platform::online
