/*
 * Turns the command line into the service's settings, keeping the initial value of each option
 * that is not given. Parse first lets the command line library collect the texts, then converts
 * the numbers, splits the listen address and checks the rules between options, stopping at the
 * first refusal. When it returns false the caller should end with exitStatus, and the settings may
 * be partly filled. The cost word, the database text and the file names are stored without being
 * checked here.
 */
#include "tools/qvonline/ServiceOptions.h"

#include "tools/qvonline/ToolCommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qvonline {

namespace {

// Accepts a decimal number only if it uses up the whole text and lies in the range, both ends
// included. "50ms" stops at the m and is refused, as are an empty text and a number too big for
// long long. out is written only on success.
bool WholeNumber(const char* text, std::int64_t min, std::int64_t max, std::int64_t& out)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

} // namespace

bool ServiceOptions::Parse(int argc, char** argv, int& exitStatus)
{
    qvtools::ToolCommandLine line(
        "qvonline", "usage: qvonline --database sqlite:FILE|postgresql:CONNINFO [option...] [COMMAND...]",
        "Answers consoles over HTTP: accounts, sign-ins, advertised sessions and their events,\n"
        "kept in SQLite or PostgreSQL, until SIGTERM or SIGINT. With a COMMAND it works on the\n"
        "database and ends.");
    // Numeric options are caught as text first, so that an empty string can stand for "not given"
    // and the wording of a bad value can be quoted back.
    std::string listen, poll, minVersion, consoles, expiry, threadCount, perAddress;
    bool noRateLimits = false;
    line.Value("--database", "sqlite:FILE|postgresql:CONNINFO", "the database (required)", database);
    line.Value("--listen", "ADDR:PORT", "where to answer (127.0.0.1:7180; port 0: a free one)", listen);
    line.Value("--pepper-file", "FILE", "the pass codes' pepper: 0600, at least 32 bytes (needed to serve)",
               pepperFile);
    line.Value("--tls-cert", "FILE", "answer over TLS with this certificate (PEM) ...", tlsCertificate);
    line.Value("--tls-key", "FILE", "... and this key (PEM)", tlsKey);
    line.Value("--pwhash-cost", "COST", "min, interactive, moderate or default (2 passes, 16 MiB)", pwhashCost);
    line.Value("--poll-interval-ms", "MS", "the event poll interval told to consoles, 50 to 600000 (2000)", poll);
    line.Value("--min-title-version", "N", "refuse older games with 426 (0)", minVersion);
    line.Value("--max-consoles", "N", "refuse sign-ins beyond N live consoles with 503 (0: no limit)", consoles);
    line.Value("--session-expiry-s", "S", "drop sessions not refreshed for S seconds, 1 to 86400 (180)", expiry);
    line.Value("--threads", "N", "request threads, 1 to 256 (4)", threadCount);
    line.Value("--max-connections-per-address", "N", "connections one address may hold (64)", perAddress);
    line.Value("--update-url", "URL", "where a game older than the minimum finds its update", updateUrl);
    line.Flag("--no-rate-limits", "no per-address or per-console request limits (tests, benchmarks)", noRateLimits);
    line.Epilogue("commands:\n"
                  "  migrate                       bring the database's schema up to date\n"
                  "  admin user add NAME           make an account (prints its recovery code once)\n"
                  "  admin user list\n"
                  "  admin user flag NAME none|voice-barred|needs-management\n"
                  "  admin message NAME TEXT       a message for the account's owner\n"
                  "  admin sessions                the advertised sessions\n"
                  "  admin board LEADERBOARD [COUNT]\n"
                  "                                a board's first rows, best first (COUNT 1 to 1000, 100)\n"
                  "  admin friends NAME            the account's friends, requests and blocks\n"
                  "  admin title TITLE MIN_VERSION the oldest version of a game the service takes\n"
                  "  admin title-name TITLE LANGUAGE NAME\n"
                  "                                a game's name as friends see it (LANGUAGE: en, fr, de,\n"
                  "                                es, it ..., or any for every language without its own)\n"
                  "  admin backup FILE             a copy of an SQLite database\n");
    if (!line.Parse(argc, argv)) {
        // The library has already decided how this ends, so its own status is passed on.
        exitStatus = line.ExitStatus();
        return false;
    }
    // Every refusal below returns with this status. It becomes 0 only once all checks have passed.
    exitStatus = 2;
    // The operands are stored as they come, and an empty list means no command was given.
    command = line.Operands();
    rateLimits = !noRateLimits;
    std::int64_t number = 0;
    // Leaves out alone and succeeds when the option was not given. Otherwise it stores the number
    // or reports the allowed range: "--threads 0" is answered with "--threads wants a whole number
    // from 1 to 256, not '0'".
    auto number_of = [&](const std::string& text, const char* name, std::int64_t min, std::int64_t max,
                         std::int64_t& out) {
        if (text.empty())
            return true;
        if (!WholeNumber(text.c_str(), min, max, number)) {
            line.Refuse(std::string(name) + " wants a whole number from " + std::to_string(min) + " to " +
                        std::to_string(max) + ", not '" + text + "'");
            return false;
        }
        out = number;
        return true;
    };
    // These two members are unsigned, while number_of writes a 64-bit signed value, so they pass
    // through copies. The copies start from the current settings, which therefore survive when the
    // option is missing.
    std::int64_t threadsWanted = threads, perAddressWanted = maxConnectionsPerAddress;
    // The chain ends at the first bad number, so only one is reported per run. The title version
    // may use the full 32 bits, up to 4294967295.
    if (!number_of(poll, "--poll-interval-ms", 50, 600000, pollIntervalMs) ||
        !number_of(minVersion, "--min-title-version", 0, 0xffffffffll, minTitleVersion) ||
        !number_of(consoles, "--max-consoles", 0, 100000000, maxConsoles) ||
        !number_of(expiry, "--session-expiry-s", 1, 86400, sessionExpirySeconds) ||
        !number_of(threadCount, "--threads", 1, 256, threadsWanted) ||
        !number_of(perAddress, "--max-connections-per-address", 1, 100000, perAddressWanted))
        return false;
    // The limits above, 256 and 100000, guarantee that neither cast loses anything.
    threads = static_cast<unsigned>(threadsWanted);
    maxConnectionsPerAddress = static_cast<unsigned>(perAddressWanted);
    if (!listen.empty()) {
        const std::size_t colon = listen.rfind(':');
        std::int64_t port = 0;
        // A text ending in the colon points at the terminator here, reads as an empty number and
        // is refused. Port 0 is allowed and asks for a free one.
        if (colon == std::string::npos || !WholeNumber(listen.c_str() + colon + 1, 0, 65535, port)) {
            line.Refuse("--listen wants ADDR:PORT, not '" + listen + "'");
            return false;
        }
        listenAddress = listen.substr(0, colon);
        listenPort = static_cast<std::uint16_t>(port);
    }
    // Tested with or without a command, since commands work on the database too.
    if (database.empty()) {
        line.Refuse("--database is required");
        return false;
    }
    // The two sides differ only when exactly one of the files was given. Both together mean TLS,
    // and neither means plain HTTP.
    if (tlsCertificate.empty() != tlsKey.empty()) {
        line.Refuse("--tls-cert and --tls-key go together");
        return false;
    }
    exitStatus = 0;
    return true;
}

} // namespace qvonline
