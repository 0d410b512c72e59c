#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvonline {

// The service's command line.
struct ServiceOptions {
    std::string listenAddress = "127.0.0.1";
    std::uint16_t listenPort = 7180;
    std::string database;
    std::string pepperFile;
    std::string tlsCertificate;
    std::string tlsKey;
    std::string pwhashCost = "default";
    std::int64_t pollIntervalMs = 2000;
    std::int64_t minTitleVersion = 0;
    std::int64_t maxConsoles = 0; // 0: no limit
    std::int64_t sessionExpirySeconds = 180;
    std::int64_t tokenLifetimeSeconds = 86400;
    unsigned threads = 4;
    unsigned maxConnectionsPerAddress = 64;
    bool rateLimits = true;
    std::string updateUrl;
    // What follows the options: "admin ..." or "migrate", or nothing.
    std::vector<std::string> command;

    // True when the program is to run; else it ends with exitStatus (the
    // help was printed, or the command line was refused on standard error).
    bool Parse(int argc, char** argv, int& exitStatus);
};

} // namespace qvonline
