// A search's two probe passes over 25 hosts on the loopback, each host a
// probe answerer of its own on 127.0.0.(60+i): the reachability pass, then
// the timing pass of 8 probes 20 ms apart; ms from the first probe to the
// results.
#include "platform/net/ProbeListeners.h"
#include "platform/net/SessionKeys.h"
#include "platform/online/ProbeService.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;
using namespace platform::online;

namespace {

constexpr int kHosts = 25;
constexpr std::uint16_t kPort = 31801;

struct tcHosts {
    tcHosts()
    {
        for (int i = 0; i < kHosts; ++i) {
            ProbeRequest::sTarget target;
            target.address = 0x7F000000u | static_cast<std::uint32_t>(60 + i);
            target.port = kPort;
            target.session_id[0] = 0xC0;
            // This byte, 1 to 25, is what makes each session id different.
            target.session_id[7] = static_cast<std::uint8_t>(i + 1);
            std::memset(target.key, i + 1, sizeof(target.key));
            SessionKeys::Instance().Register(target.session_id, target.key);
            ProbeListeners::Instance().Listen(target.session_id, ProbeListeners::kStartAnswering);
            responders.push_back(std::make_unique<ProbeResponder>());
            // Start stands on the left of && so that it still runs after an earlier host has
            // failed.
            ready = responders.back()->Start(target.address, kPort) && ready;
            targets.push_back(target);
        }
    }
    std::vector<std::unique_ptr<ProbeResponder>> responders;
    std::vector<ProbeRequest::sTarget> targets;
    bool ready = true;
};

// Sleeping between looks leaves the processor to the responders, at the price of adding roughly
// 200 microseconds to a pass. There is no time limit here: it returns only when nothing is
// pending.
void Wait(ProbeRequest& request)
{
    while (request.Pending() != 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void SearchProbesOf25Hosts(benchmark::State& state)
{
    static tcHosts hosts;
    if (!hosts.ready) {
        state.SkipWithError("the hosts could not listen");
        return;
    }
    int timed = 0;
    for (auto _ : state) {
        ProbeRequest reach(hosts.targets, 0, 0x7F000002);
        // The first pass must finish before the second starts, so their probes never overlap.
        Wait(reach);
        ProbeRequest timing(hosts.targets, 8, 0x7F000002);
        Wait(timing);
        // Reset each time, so the counter shows the last search alone; 25 means every host was
        // timed.
        timed = 0;
        for (int i = 0; i < kHosts; ++i) {
            timed += (timing.ResultOf(i)->flags & kProbeTimed) != 0 ? 1 : 0;
        }
    }
    state.counters["hosts_timed"] = timed;
}
BENCHMARK(SearchProbesOf25Hosts)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
