// netsoak: a long run of the system-link devices over real UDP through a bad
// network. A host and a client (a program of its own) talk through a proxy
// that drops and reorders datagrams; each sends the other a stream of
// reliable messages, which must arrive exactly once and in order. Then the
// client is killed outright: the host must report it gone after its
// time-out, and the next client must get its id again.
#include "platform/net/NetEndpoint.h"
#include "platform/settings/ProgramOptions.h"
#include "tools/netsoak/SoakRoles.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kProgram = "netsoak";

const char* const kAbout =
    "Soaks the system-link devices over real UDP. A host (at SUBNET.2) and a client\n"
    "(at SUBNET.3, a program of its own) talk through a proxy (at SUBNET.4 towards\n"
    "the client and SUBNET.5 towards the host) that drops and holds back datagrams.\n"
    "Each sends the other --messages reliable messages, which must arrive exactly\n"
    "once and in order. Then the client is killed (SIGKILL): the host must report\n"
    "it gone after the time-out, and a new client must get the same client id.\n"
    "Exits 0 when every check held, 1 otherwise (the reason on standard error).\n"
    "With --role proxy, only the proxy runs, between a host and clients that other\n"
    "programs run, until SIGINT or SIGTERM; it then prints what it carried.\n";

const char* const kEpilogue =
    "With --time-scale N, the engine clock of every console runs N times as fast as\n"
    "real time, so that resends (after 500 ms) and time-outs pass quickly while\n"
    "the network stays real. --subnet auto takes 127.A.B from the process id, so\n"
    "that soaks and tests running side by side never meet.\n"
    "The proxy alone sits at --proxy-at (default: the host's own address, which the\n"
    "host then leaves to it by listening on --host-port and --host-discovery-port)\n"
    "and carries each --proxy-client's datagrams to the host from that client's\n"
    "second address; discovery is carried whole, data as --loss and --reorder say.\n";

// WholeNumber makes a checker for the range, which is called at once and fills out or why. The
// bounds are 64 bits wide but out is a u32, so hi must stay within 32 bits; the largest passed
// here is 2147483647.
bool TakeNumber(const std::string& value, std::uint64_t lo, std::uint64_t hi, u32& out, std::string& why)
{
    return platform::ProgramOptions::WholeNumber(lo, hi, out)(value, why);
}

bool TakeAddress(const std::string& value, u32& address, std::string& why)
{
    if (!platform::ParseIpv4(value, address) || address == 0) {
        why = "an IPv4 address A.B.C.D is wanted";
        return false;
    }
    return true;
}

// Reads into a u32 first, because TakeNumber fills one, and leaves port untouched on a refusal.
// The upper bound makes the cast lossless and leaves room above it: even 65000 plus the 2 for the
// discovery port still fits in 16 bits.
bool TakePort(const std::string& value, u16& port, std::string& why)
{
    u32 number = 0;
    if (!TakeNumber(value, 1024, 65000, number, why)) {
        return false;
    }
    port = static_cast<u16>(number);
    return true;
}

// Gives the network as a number with 127 in the top byte and the lowest byte 0, which leaves that
// byte free for a console's own number, such as the 2 of the host.
bool TakeSubnet(const std::string& value, u32& subnet, std::string& why)
{
    if (value == "auto") {
        const u32 pid = static_cast<u32>(getpid());
        // Both middle numbers fall in 1 to 250. Process 1234 gives (8638 + 3) % 250 = 141, so 142,
        // and 1234 / 250 = 4, so 5: the network 127.142.5.0. As 7 and 250 share no factor,
        // neighbouring process ids differ in the second number, and ids with the same remainder by
        // 250 differ in the third until they are 62500 apart.
        subnet = (127u << 24) | ((1 + (pid * 7 + 3) % 250) << 16) | ((1 + (pid / 250) % 250) << 8);
        return true;
    }
    u32 address = 0;
    // The added ".0" lets the parser for whole addresses judge the three numbers: "127.0.1" is
    // read as 127.0.1.0. "10.0.0" is a good address too, but it fails the loopback test.
    if (!platform::ParseIpv4(value + ".0", address) || !platform::IsLoopbackAddress(address)) {
        why = "three numbers of a loopback network 127.A.B, or auto, are wanted";
        return false;
    }
    subnet = address;
    return true;
}

} // namespace

// Each option's callback checks its text and stores the result straight into options, or returns
// false with the reason in why. The callbacks hold references to options, client and proxy, so
// these must live until Parse has run. One role is then run with the filled options, and its
// result becomes the exit status unless standard output fails.
int main(int argc, char** argv)
{
    SoakOptions options;
    bool client = false;
    bool proxy = false;
    platform::ProgramOptions parser(kProgram, "usage: netsoak [option...]", kAbout);
    parser.AddValue("role", "ROLE", "soak (the default), client (a console the soak starts) or proxy\n(the proxy alone)",
                    [&](const std::string& value, std::string& why) {
                        if (value != "soak" && value != "client" && value != "proxy") {
                            why = "soak, client or proxy is wanted";
                            return false;
                        }
                        // Both flags are set from every accepted value, so they can't both be
                        // true, and a second call replaces the first choice instead of adding to
                        // it. "soak" clears both.
                        client = value == "client";
                        proxy = value == "proxy";
                        return true;
                    });
    parser.AddValue("proxy-host", "ADDRESS", "the proxy alone: the host's address",
                    [&](const std::string& value, std::string& why) {
                        return TakeAddress(value, options.proxy_host, why);
                    });
    parser.AddValue("proxy-at", "ADDRESS", "the proxy alone: the address the clients take for the host\n"
                    "(default: the host's)",
                    [&](const std::string& value, std::string& why) {
                        return TakeAddress(value, options.proxy_at, why);
                    });
    parser.AddValue("proxy-client", "ADDRESS=ADDRESS", "the proxy alone: a client, and the address the host\n"
                    "sees it at (up to 8)",
                    [&](const std::string& value, std::string& why) {
                        const std::size_t equals = value.find('=');
                        u32 address = 0;
                        u32 hostSide = 0;
                        // The test for a missing '=' must come first, since the substr calls rely
                        // on a real position. A reason left by TakeAddress is replaced, so that
                        // the message speaks of the pair, not of one address.
                        if (equals == std::string::npos || !TakeAddress(value.substr(0, equals), address, why) ||
                            !TakeAddress(value.substr(equals + 1), hostSide, why)) {
                            why = "CLIENT=HOST-SIDE, two IPv4 addresses, is wanted";
                            return false;
                        }
                        // Tested before the pair is added, so a ninth client is refused and the
                        // list stays at 8. A malformed ninth is reported for its form instead.
                        if (options.proxy_clients.size() == 8) {
                            why = "at most 8 clients";
                            return false;
                        }
                        options.proxy_clients.emplace_back(address, hostSide);
                        return true;
                    });
    parser.AddFlag("data-only", "the proxy alone: drop and hold back only the connections' data frames, not\n"
                   "the requests, acceptances and refusals that open and close them", options.data_only);
    parser.AddValue("host-port", "PORT", "the proxy alone: the host's data port, 1024 to 65000 (default:\n--port)",
                    [&](const std::string& value, std::string& why) {
                        return TakePort(value, options.host_port, why);
                    });
    parser.AddValue("discovery-port", "PORT", "the proxy alone: the clients' discovery port, 1024 to 65000\n"
                    "(default: none carried)",
                    [&](const std::string& value, std::string& why) {
                        return TakePort(value, options.discovery_port, why);
                    });
    parser.AddValue("host-discovery-port", "PORT", "the proxy alone: the host's discovery port, 1024 to 65000\n"
                    "(default: --discovery-port)",
                    [&](const std::string& value, std::string& why) {
                        return TakePort(value, options.host_discovery_port, why);
                    });
    // The default in a help text is only words here: without the option its callback doesn't run,
    // and the member keeps what SoakOptions gave it. A changed default must be changed in both
    // places.
    parser.AddValue("messages", "N", "reliable messages each way, 1 to 1000000 (default 1000)",
                    [&](const std::string& value, std::string& why) {
                        return TakeNumber(value, 1, 1000000, options.messages, why);
                    });
    parser.AddValue("loss", "PERCENT", "datagrams the proxy drops, 0 to 50 (default 20)",
                    [&](const std::string& value, std::string& why) {
                        return TakeNumber(value, 0, 50, options.loss, why);
                    });
    parser.AddValue("reorder", "PERCENT", "datagrams the proxy holds back behind the next, 0 to 50\n(default 10)",
                    [&](const std::string& value, std::string& why) {
                        return TakeNumber(value, 0, 50, options.reorder, why);
                    });
    // The lower bound of 1 keeps the engine clock from standing still or running slower than real
    // time. At 10, the 500 ms before a resend pass in 50 real milliseconds.
    parser.AddValue("time-scale", "N", "engine time runs N times real time, 1 to 100 (default 1)",
                    [&](const std::string& value, std::string& why) {
                        return TakeNumber(value, 1, 100, options.time_scale, why);
                    });
    // Counted on the engine clock, so --time-scale shortens the real wait: 10000 at a scale of 10
    // is one real second.
    parser.AddValue("timeout-extra", "MS", "the devices' time-out in engine milliseconds, 2000 to\n600000 (default 10000)",
                    [&](const std::string& value, std::string& why) {
                        return TakeNumber(value, 2000, 600000, options.timeout_extra_ms, why);
                    });
    parser.AddValue("subnet", "A.B.C", "the loopback network of the consoles, 127.A.B, or auto\n(default 127.0.0)",
                    [&](const std::string& value, std::string& why) {
                        return TakeSubnet(value, options.subnet, why);
                    });
    // With the default of 31000, discovery uses 31002.
    parser.AddValue("port", "PORT", "the data port of every console, 1024 to 65000 (default 31000;\nthe discovery port is the next but one)",
                    [&](const std::string& value, std::string& why) {
                        return TakePort(value, options.port, why);
                    });
    parser.AddValue("seed", "N", "seed of the proxy's choices, 0 to 2147483647 (default 1)",
                    [&](const std::string& value, std::string& why) {
                        return TakeNumber(value, 0, 2147483647u, options.seed, why);
                    });
    // Unlike the time-out this is real time, so a higher --time-scale doesn't bring it nearer. The
    // upper bound is one day.
    parser.AddValue("deadline", "SECONDS", "real time after which the soak fails, 1 to 86400\n(default 600)",
                    [&](const std::string& value, std::string& why) {
                        return TakeNumber(value, 1, 86400, options.deadline_seconds, why);
                    });
    parser.SetEpilogue(kEpilogue);
    // The callbacks run inside Parse, so options is complete only after this line. Operands are
    // looked at only when parsing went well, and either failure ends the program before a role
    // starts.
    if (!parser.Parse(argc, argv) || !parser.TakeNoOperands()) {
        return parser.ExitStatus();
    }
    // Linux's link to the running program, kept as the path when readlink fails.
    options.program = "/proc/self/exe";
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    // readlink returns -1 on failure and writes no terminating zero, so the string is built from
    // the length and not from path alone.
    if (length > 0) {
        options.program.assign(path, static_cast<size_t>(length));
    }
    const int status = proxy ? RunProxy(options) : client ? RunClient(options) : RunSoak(options);
    // A failure here gives 1 even when the role returned 0, so a run whose output was lost doesn't
    // count as passed.
    if (!platform::FinishStandardOutput(kProgram)) {
        return 1;
    }
    return status;
}
