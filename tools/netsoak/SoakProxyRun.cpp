/*
 * Runs the proxy by itself between programs started elsewhere. The options are turned into proxy
 * settings, the sockets are opened, and a loop pumps until a signal sets the stop flag or the
 * deadline passes. The counts for each client are printed in either case, and only a stop by
 * signal returns 0.
 */
#include "platform/net/NetEndpoint.h"
#include "tools/netsoak/SoakProxy.h"
#include "tools/netsoak/SoakRoles.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// Shared between the signal handler and the loop; volatile makes the loop read it afresh each
// turn.
volatile std::sig_atomic_t s_stop = 0;

// Only sets the flag, because printing is not allowed in a signal handler. The loop sees it and
// RunProxy prints the counts.
void Stop(int)
{
    s_stop = 1;
}

void PrintCounts(const char* way, std::uint32_t client, const SoakProxy::sCounts& counts)
{
    std::printf("netsoak proxy: %s %s: %llu carried, %llu dropped (%llu not data frames), %llu held back\n", way,
                platform::FormatIpv4(client).c_str(), static_cast<unsigned long long>(counts.carried),
                static_cast<unsigned long long>(counts.dropped), static_cast<unsigned long long>(counts.dropped_control),
                static_cast<unsigned long long>(counts.reordered));
}

} // namespace

int RunProxy(const SoakOptions& options)
{
    if (options.proxy_host == 0 || options.proxy_clients.empty()) {
        std::fprintf(stderr, "netsoak: the proxy wants --proxy-host and at least one --proxy-client\n");
        return 1;
    }
    SoakProxy::sSettings settings;
    settings.host = options.proxy_host;
    // When the proxy takes the host's own address, only differing ports keep the two apart.
    settings.client_side = options.proxy_at != 0 ? options.proxy_at : options.proxy_host;
    for (const auto& [client, hostSide] : options.proxy_clients) {
        settings.clients.push_back({client, hostSide});
    }
    settings.port = options.port;
    settings.host_port = options.host_port;
    settings.discovery_port = options.discovery_port;
    settings.host_discovery_port = options.host_discovery_port;
    settings.loss = options.loss;
    settings.reorder = options.reorder;
    settings.seed = options.seed;
    settings.data_only = options.data_only;
    SoakProxy proxy;
    std::string why;
    if (!proxy.Open(settings, why)) {
        std::fprintf(stderr, "netsoak: %s\n", why.c_str());
        return 1;
    }
    // Installed before the ready line, so that a program which reads that line may send a signal
    // at once and still get the counts.
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    // Programs that wait for the proxy read this line.
    std::printf("netsoak proxy: ready at %s, drops %u%% and holds back %u%% (seed %u)\n",
                platform::FormatIpv4(settings.client_side).c_str(), options.loss, options.reorder, options.seed);
    // Output to a pipe is buffered, and a waiting program would not see the line without this.
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    bool late = false;
    while (s_stop == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(options.deadline_seconds)) {
            late = true;
            break;
        }
        proxy.Pump();
        // Well below the proxy's 5 ms hold limit, so held datagrams go on soon after it.
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    // Open made one link per client in this order, so the index fits both.
    for (std::size_t i = 0; i < settings.clients.size(); ++i) {
        PrintCounts("to the host from", settings.clients[i].address, proxy.ToHost(i));
        PrintCounts("from the host to", settings.clients[i].address, proxy.ToClient(i));
    }
    if (late) {
        std::fprintf(stderr, "netsoak: the proxy was not stopped within %u s\n", options.deadline_seconds);
        return 1;
    }
    return 0;
}
