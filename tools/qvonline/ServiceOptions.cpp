#include "tools/qvonline/ServiceOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qvonline {

namespace {

bool WholeNumber(const char* text, std::int64_t min, std::int64_t max, std::int64_t& out)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

} // namespace

const char* ServiceOptions::Usage()
{
    return "usage: qvonline --database sqlite:FILE|postgresql:CONNINFO [options] [command]\n"
           "  --listen ADDR:PORT          where to answer (127.0.0.1:7180)\n"
           "  --pepper-file FILE          the pass-code pepper (0600, >= 32 bytes; needed to serve)\n"
           "  --tls-cert FILE --tls-key FILE   answer over TLS\n"
           "  --pwhash-cost min|interactive|moderate|default\n"
           "  --poll-interval-ms N        the event poll interval told to consoles (2000)\n"
           "  --min-title-version N       refuse older games with 426 (0)\n"
           "  --max-consoles N            refuse sign-ins beyond N live consoles with 503 (0: no limit)\n"
           "  --session-expiry-s N        drop sessions not refreshed for N seconds (180)\n"
           "  --threads N --max-connections-per-address N --no-rate-limits --update-url URL\n"
           "commands:\n"
           "  migrate                     bring the database's schema up to date\n"
           "  admin user add NAME | user list | user flag NAME none|voice-barred|needs-management\n"
           "  admin message NAME TEXT | admin sessions | admin title TITLE MIN_VERSION | admin backup FILE\n";
}

bool ServiceOptions::Parse(int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            command.assign(argv + i, argv + argc);
            break;
        }
        const bool flag = arg == "--no-rate-limits";
        if (flag) {
            rateLimits = false;
            continue;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        std::int64_t number = 0;
        if (arg == "--listen") {
            const std::string text = value;
            const std::size_t colon = text.rfind(':');
            if (colon == std::string::npos || !WholeNumber(text.c_str() + colon + 1, 0, 65535, number)) {
                error = "--listen needs ADDR:PORT";
                return false;
            }
            listenAddress = text.substr(0, colon);
            listenPort = static_cast<std::uint16_t>(number);
        } else if (arg == "--database") {
            database = value;
        } else if (arg == "--pepper-file") {
            pepperFile = value;
        } else if (arg == "--tls-cert") {
            tlsCertificate = value;
        } else if (arg == "--tls-key") {
            tlsKey = value;
        } else if (arg == "--pwhash-cost") {
            pwhashCost = value;
        } else if (arg == "--update-url") {
            updateUrl = value;
        } else if (arg == "--poll-interval-ms" && WholeNumber(value, 50, 600000, number)) {
            pollIntervalMs = number;
        } else if (arg == "--min-title-version" && WholeNumber(value, 0, 0xffffffffll, number)) {
            minTitleVersion = number;
        } else if (arg == "--max-consoles" && WholeNumber(value, 0, 100000000, number)) {
            maxConsoles = number;
        } else if (arg == "--session-expiry-s" && WholeNumber(value, 1, 86400, number)) {
            sessionExpirySeconds = number;
        } else if (arg == "--threads" && WholeNumber(value, 1, 256, number)) {
            threads = static_cast<unsigned>(number);
        } else if (arg == "--max-connections-per-address" && WholeNumber(value, 1, 100000, number)) {
            maxConnectionsPerAddress = static_cast<unsigned>(number);
        } else {
            error = "unknown option or bad value: " + arg + " " + value;
            return false;
        }
    }
    if (database.empty()) {
        error = "--database is required";
        return false;
    }
    if (tlsCertificate.empty() != tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    return true;
}

} // namespace qvonline
