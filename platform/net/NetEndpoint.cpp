/*
 * Converts IPv4 addresses, ports and endpoints between text and host-order numbers, and classifies
 * addresses by their leading bits. The parsers build on one decimal reader that refuses signs,
 * spaces and empty text, and each writes its output only after the whole text has passed, so a
 * failed parse leaves the caller's value alone.
 */
#include "platform/net/NetEndpoint.h"

namespace platform {

namespace {

// A decimal number of 1 to digits digits, at most max.
bool ParseDecimal(std::string_view text, std::size_t digits, std::uint32_t max, std::uint32_t& value)
{
    if (text.empty() || text.size() > digits) {
        return false;
    }
    // The callers allow at most five digits, so v peaks at 99999 and cannot wrap before the test
    // against max.
    std::uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (v > max) {
        return false;
    }
    value = v;
    return true;
}

} // namespace

bool IsMulticastAddress(std::uint32_t address)
{
    // Top bits 1110 mean a first byte from 224 to 239.
    return (address >> 28) == 0xE;
}

bool IsLoopbackAddress(std::uint32_t address)
{
    return (address >> 24) == 127;
}

bool ParseIpv4(std::string_view text, std::uint32_t& address)
{
    std::uint32_t result = 0;
    for (int part = 0; part < 4; ++part) {
        // The fourth part takes all that is left, so in 1.2.3.4.5 it is 4.5, which ParseDecimal
        // refuses for its dot.
        const std::size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) {
            return false;
        }
        std::uint32_t byte = 0;
        if (!ParseDecimal(text.substr(0, dot), 3, 255, byte)) {
            return false;
        }
        result = (result << 8) | byte;
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    address = result;
    return true;
}

std::string FormatIpv4(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool ParsePort(std::string_view text, std::uint16_t& port)
{
    std::uint32_t value = 0;
    if (!ParseDecimal(text, 5, 65535, value) || value == 0) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

bool ParseNetEndpoint(std::string_view text, std::uint16_t defaultPort, NetEndpoint& endpoint)
{
    const std::size_t colon = text.find(':');
    NetEndpoint result;
    result.port = defaultPort;
    // Without a colon the position is npos, and substr then takes the whole text.
    if (!ParseIpv4(text.substr(0, colon), result.address)) {
        return false;
    }
    if (colon != std::string_view::npos && !ParsePort(text.substr(colon + 1), result.port)) {
        return false;
    }
    endpoint = result;
    return true;
}

std::string FormatNetEndpoint(const NetEndpoint& endpoint)
{
    return FormatIpv4(endpoint.address) + ":" + std::to_string(endpoint.port);
}

} // namespace platform
