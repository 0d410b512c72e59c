/*
 * Reads the network settings from the platform settings, checks them and builds one NetSettings
 * out of them. RegisterNetSettings declares each setting with a check of its text, and Read parses
 * the same settings with the same parsers, adding the check that needs more than one value. Read
 * works in order, because the discovery targets take their default port from the discovery port
 * read before them. It stops at the first bad value and explains it in why.
 */
#include "platform/net/NetSettings.h"

#include "platform/settings/PlatformSettings.h"
#include "platform/settings/ProgramOptions.h"

namespace platform {

namespace {

constexpr const char* kBackendSetting = "network";
constexpr const char* kAddressSetting = "net-address";
constexpr const char* kPortSetting = "net-port";
constexpr const char* kDiscoveryPortSetting = "net-discovery-port";
constexpr const char* kDiscoverySetting = "net-discovery";
constexpr const char* kGraceSetting = "net-grace-ms";

std::string Quoted(const char* name, const std::string& value)
{
    return std::string(name) + " '" + value + "'";
}

} // namespace

bool NetSettings::ParseBackend(const std::string& text, Backend& backend)
{
    if (text == "udp") {
        backend = Backend::Udp;
        return true;
    }
    if (text == "memory") {
        backend = Backend::Memory;
        return true;
    }
    return false;
}

// Writes discovery and targets together, and only once the whole text is accepted, so a refused
// text leaves settings as they were.
bool NetSettings::ParseDiscovery(const std::string& text, std::uint16_t discoveryPort, NetSettings& settings)
{
    if (text == "broadcast") {
        settings.discovery = Discovery::Broadcast;
        settings.targets = {NetEndpoint{kNetBroadcastAddress, discoveryPort}};
        return true;
    }
    std::vector<NetEndpoint> targets;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        NetEndpoint target;
        if (!ParseNetEndpoint(std::string_view(text).substr(start, end - start), discoveryPort, target) ||
            target.address == kNetAnyAddress || target.address == kNetBroadcastAddress) {
            return false;
        }
        targets.push_back(target);
        // After the last piece end is the text's size, so start passes it and the loop ends.
        start = end + 1;
    }
    // The first target sets the kind and the rest must match: a group next to a unicast address is
    // refused, and so are two groups.
    const bool group = IsMulticastAddress(targets.front().address);
    for (const NetEndpoint& target : targets) {
        // One group, or unicast targets only.
        if (IsMulticastAddress(target.address) != group || (group && targets.size() > 1)) {
            return false;
        }
    }
    settings.discovery = group ? Discovery::Multicast : Discovery::Unicast;
    settings.targets = std::move(targets);
    return true;
}

bool NetSettings::ParseGrace(const std::string& text, std::uint32_t& milliseconds)
{
    std::uint64_t value = 0;
    if (!ProgramOptions::ParseWholeNumber(text, 0, kMaxGraceMs, value)) {
        return false;
    }
    // kMaxGraceMs is 600000, so a value within the limits fits 32 bits.
    milliseconds = static_cast<std::uint32_t>(value);
    return true;
}

bool NetSettings::Read(NetSettings& settings, std::string& why)
{
    const PlatformSettings& s = PlatformSettings::Instance();
    // Filled apart from settings, which change only when every value has passed.
    NetSettings result;
    const std::string backend = s.Get(kBackendSetting, "udp");
    if (!ParseBackend(backend, result.backend)) {
        why = Quoted(kBackendSetting, backend) + ": udp or memory is wanted";
        return false;
    }
    const std::string address = s.Get(kAddressSetting, "0.0.0.0");
    if (!ParseIpv4(address, result.bind_address) || IsMulticastAddress(result.bind_address) ||
        result.bind_address == kNetBroadcastAddress) {
        why = Quoted(kAddressSetting, address) + ": an IPv4 address of this machine (A.B.C.D) is wanted";
        return false;
    }
    const std::string port = s.Get(kPortSetting, std::to_string(kDefaultDataPort));
    if (!ParsePort(port, result.data_port)) {
        why = Quoted(kPortSetting, port) + ": a port from 1 to 65535 is wanted";
        return false;
    }
    const std::string discoveryPort = s.Get(kDiscoveryPortSetting, std::to_string(kDefaultDiscoveryPort));
    if (!ParsePort(discoveryPort, result.discovery_port)) {
        why = Quoted(kDiscoveryPortSetting, discoveryPort) + ": a port from 1 to 65535 is wanted";
        return false;
    }
    // Checked on the values in force, defaults included: net-port 31002 alone already clashes with
    // the default discovery port.
    if (result.discovery_port == result.data_port) {
        why = Quoted(kDiscoveryPortSetting, discoveryPort) + ": the discovery port must differ from " +
              Quoted(kPortSetting, port);
        return false;
    }
    const std::string discovery = s.Get(kDiscoverySetting, "broadcast");
    if (!ParseDiscovery(discovery, result.discovery_port, result)) {
        why = Quoted(kDiscoverySetting, discovery) +
              ": broadcast, one multicast group A.B.C.D[:PORT] or unicast targets A.B.C.D[:PORT],... is wanted";
        return false;
    }
    const std::string grace = s.Get(kGraceSetting, "0");
    if (!ParseGrace(grace, result.grace_ms)) {
        why = Quoted(kGraceSetting, grace) + ": milliseconds from 0 to " + std::to_string(kMaxGraceMs) + " are wanted";
        return false;
    }
    settings = std::move(result);
    return true;
}

void RegisterNetSettings()
{
    PlatformSettings& s = PlatformSettings::Instance();
    s.Register(kBackendSetting, "network backend: udp (real sockets) or memory (in-process, for tests)", "NAME",
               [](const std::string& value, std::string& why) {
                   NetSettings::Backend backend;
                   // why is set before the parse, so it holds this text even when the check
                   // succeeds; the other checks do the same.
                   why = "udp or memory is wanted";
                   return NetSettings::ParseBackend(value, backend);
               });
    s.Register(kAddressSetting, "address this console binds (default 0.0.0.0, every address)", "ADDRESS",
               [](const std::string& value, std::string& why) {
                   std::uint32_t address = 0;
                   why = "an IPv4 address A.B.C.D is wanted";
                   return ParseIpv4(value, address) && !IsMulticastAddress(address) &&
                          address != kNetBroadcastAddress;
               });
    // Shared by both port settings. It sees one value at a time, so the rule that the two ports
    // differ is left to Read.
    const auto port = [](const std::string& value, std::string& why) {
        std::uint16_t p = 0;
        why = "a port from 1 to 65535 is wanted";
        return ParsePort(value, p);
    };
    s.Register(kPortSetting, "data port of every console (default " + std::to_string(NetSettings::kDefaultDataPort) +
                                 ")",
               "PORT", port);
    s.Register(kDiscoveryPortSetting,
               "discovery port of every console (default " + std::to_string(NetSettings::kDefaultDiscoveryPort) + ")",
               "PORT", port);
    s.Register(kDiscoverySetting,
               "where session probes go: broadcast (default), a multicast group A.B.C.D[:PORT] or unicast "
               "targets A.B.C.D[:PORT],...",
               "TARGETS", [](const std::string& value, std::string& why) {
                   NetSettings settings;
                   why = "broadcast, one multicast group or unicast targets A.B.C.D[:PORT],... is wanted";
                   // The default port only fills in targets that are thrown away here; whether the
                   // text is accepted does not depend on it.
                   return NetSettings::ParseDiscovery(value, NetSettings::kDefaultDiscoveryPort, settings);
               });
    s.Register(kGraceSetting,
               "milliseconds added to every link's time-out for a silent peer (default 0), for a slow or loaded "
               "machine",
               "MS", [](const std::string& value, std::string& why) {
                   std::uint32_t grace = 0;
                   why = "milliseconds from 0 to " + std::to_string(NetSettings::kMaxGraceMs) + " are wanted";
                   return NetSettings::ParseGrace(value, grace);
               });
}

} // namespace platform
