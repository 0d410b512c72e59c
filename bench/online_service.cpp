// The online service on the loopback: one sign-in's round trip, and
// qvonline under 200 and 1,000 consoles that each poll their events once a
// second (requests answered per second, p50 and p99 latency from the moment
// each poll was due).
#include "tests/qvonline/ServiceAccounts.h"
#include "tests/qvonline/ServiceHttp.h"
#include "tests/qvonline/ServiceProcess.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace qvtest;
using Clock = std::chrono::steady_clock;

namespace {

// Returning the full size tells libcurl that the data was taken; a smaller number would abort the
// transfer. Without a callback libcurl would write the bodies to standard output.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

// One service for every benchmark of the run.
ServiceProcess& Service()
{
    // Statics are destroyed in reverse order, so the service goes before the folder that holds its
    // database.
    static TempFolder folder("qvonline-bench");
    static ServiceProcess service;
    static bool started = service.Start("127.0.0.20", "sqlite:" + (folder / "bench.sqlite"), folder.Path(),
                                        {"--max-connections-per-address", "64"});
    if (!started)
        std::fprintf(stderr, "qvonline did not start: %s\n", service.Log().c_str());
    return service;
}

void SignInRoundTrip(benchmark::State& state)
{
    const std::string url = Service().Url();
    // Made once: the benchmark runs this function more than once.
    static const TestAccount account = CreateAccount(url, "BenchSignIn");
    const std::string body = SignInBody({PortEntry(0, account)}).dump();
    // One handle serves all the iterations, so libcurl can keep the connection open and later
    // sign-ins need not pay for a new one.
    CURL* curl = curl_easy_init();
    const std::string target = url + "/v1/signin";
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    // libcurl keeps only the pointer to the post data, so body has to live until the last request
    // is done.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl, CURLOPT_INTERFACE, "127.0.0.2");
    long status = 0;
    for (auto _ : state) {
        // A transfer that gets no answer leaves a status of 0, so the check below catches that as
        // well as a refusal.
        curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200)
            state.SkipWithError("the sign-in failed");
    }
    curl_easy_cleanup(curl);
}
BENCHMARK(SignInRoundTrip)->Unit(benchmark::kMicrosecond);

// A console: its own address (127.0.N.M), its own keep-alive connection, a
// poll due once a second.
struct Console {
    CURL* curl = nullptr;
    std::string address, authorization, target;
    curl_slist* headers = nullptr;
    // When the next poll should start, whether or not it can. Latency runs from here, so time
    // spent waiting for a turn is counted.
    Clock::time_point due;
    // True while the handle is inside a multi handle; it can't be added again until it has been
    // removed.
    bool busy = false;
};

struct PollFigures {
    std::vector<double> latencies; // ms, from the moment each poll was due
    long failures = 0;
};

// Drives a share of the consoles from one thread with its own multi handle,
// so that the client side keeps up with the polls it must make.
void PollLoop(std::vector<Console*> consoles, Clock::time_point warm, Clock::time_point end, PollFigures& figures)
{
    CURLM* multi = curl_multi_init();
    // Idle consoles are not in the multi handle, so libcurl's default limit, based on the handles
    // added, could close their connections between polls. This leaves room for all of them.
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(consoles.size() + 16));
    std::size_t nextIndex = 0; // the consoles are due in turn
    while (Clock::now() < end) {
        const Clock::time_point now = Clock::now();
        for (std::size_t n = 0; n < consoles.size(); ++n) {
            Console& c = *consoles[nextIndex];
            // The share is in order of due time from nextIndex on, so the first console not yet
            // due ends the search. A console still busy also holds back those behind it, and their
            // latency shows the delay.
            if (c.busy || c.due > now)
                break;
            curl_multi_add_handle(multi, c.curl);
            c.busy = true;
            nextIndex = (nextIndex + 1) % consoles.size();
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Console* c = nullptr;
            // Gives back the Console pointer that ConsolesPolling stored with CURLOPT_PRIVATE.
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&c));
            long status = 0;
            curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            const Clock::time_point done = Clock::now();
            // Judged by due time, not finish time. Every console's first poll is due within the
            // second before warm, so the polls that open connections are left out.
            if (c->due >= warm) {
                if (status == 200)
                    figures.latencies.push_back(std::chrono::duration<double, std::milli>(done - c->due).count());
                else
                    ++figures.failures;
            }
            // Removing the handle invalidates message, so only c is used after this.
            curl_multi_remove_handle(multi, message->easy_handle);
            c->busy = false;
            // Counted from the old due time rather than from now, so a slow answer doesn't shift
            // the schedule or lower the load.
            c->due += std::chrono::seconds(1);
        }
        const Clock::time_point next = consoles[nextIndex]->busy ? now + std::chrono::milliseconds(2)
                                                                 : consoles[nextIndex]->due;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        // An overdue poll gives a negative wait, which becomes 0, and 5 ms is the longest sleep.
        // Socket activity ends it sooner.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::clamp<long long>(wait, 0, 5)), nullptr);
    }
    // Polls still in flight at the end count neither as latencies nor as failures. The easy
    // handles stay alive, as ConsolesPolling owns them.
    for (Console* c : consoles)
        if (c->busy) {
            curl_multi_remove_handle(multi, c->curl);
            c->busy = false;
        }
    curl_multi_cleanup(multi);
}

// The consoles' polls spread evenly over each second.
void ConsolesPolling(benchmark::State& state)
{
    const int consoles = static_cast<int>(state.range(0));
    const std::string url = Service().Url();
    // Sized once and never grown, because libcurl and the shares hold pointers to the elements.
    std::vector<Console> all(static_cast<std::size_t>(consoles));
    for (int i = 0; i < consoles; ++i) {
        Console& c = all[static_cast<std::size_t>(i)];
        c.address = "127.0." + std::to_string(1 + i / 200) + "." + std::to_string(1 + i % 200);
        // The console count is in the name because both runs use the same service: Bench200_0 and
        // Bench1000_0 don't collide.
        const TestAccount account = CreateAccount(url, "Bench" + std::to_string(consoles) + "_" + std::to_string(i));
        const std::string token = SignIn(url, account, c.address);
        if (token.empty()) {
            state.SkipWithError("a console could not sign in");
            return;
        }
        c.authorization = "Authorization: Bearer " + token;
        c.target = url + "/v1/events?after=0";
        c.curl = curl_easy_init();
        // libcurl doesn't copy the header list, so it is freed only after the handle at the end.
        c.headers = curl_slist_append(nullptr, c.authorization.c_str());
        curl_easy_setopt(c.curl, CURLOPT_URL, c.target.c_str());
        curl_easy_setopt(c.curl, CURLOPT_HTTPHEADER, c.headers);
        curl_easy_setopt(c.curl, CURLOPT_INTERFACE, c.address.c_str());
        curl_easy_setopt(c.curl, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(c.curl, CURLOPT_PRIVATE, &c);
    }
    constexpr int kConsolesPerThread = 250;
    // Rounds up: 200 consoles need 449 / 250 = 1 thread, 1,000 need 1,249 / 250 = 4.
    const int threads = (consoles + kConsolesPerThread - 1) / kConsolesPerThread;
    for (auto _ : state) {
        // The 200 ms ahead give the threads time to start before the first poll is due.
        const Clock::time_point start = Clock::now() + std::chrono::milliseconds(200);
        const Clock::time_point warm = start + std::chrono::seconds(1);
        const Clock::time_point end = start + std::chrono::seconds(8);
        std::vector<std::vector<Console*>> shares(static_cast<std::size_t>(threads));
        for (int i = 0; i < consoles; ++i) {
            all[static_cast<std::size_t>(i)].due = start + std::chrono::microseconds(1000000LL * i / consoles);
            // Dealing the consoles out in turn keeps each share in order of due time, which
            // PollLoop relies on. With 1,000 consoles a thread has one due every 4 ms.
            shares[static_cast<std::size_t>(i % threads)].push_back(&all[static_cast<std::size_t>(i)]);
        }
        // One element per thread, sized before any starts, so they write without a lock; the
        // results are read only after the joins.
        std::vector<PollFigures> figures(static_cast<std::size_t>(threads));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(PollLoop, shares[static_cast<std::size_t>(t)], warm, end,
                                 std::ref(figures[static_cast<std::size_t>(t)]));
        for (auto& worker : workers)
            worker.join();
        std::vector<double> latencies;
        long failures = 0;
        for (const auto& f : figures) {
            latencies.insert(latencies.end(), f.latencies.begin(), f.latencies.end());
            failures += f.failures;
        }
        std::sort(latencies.begin(), latencies.end());
        // Seven seconds: the eight of the run less the warm-up. Only answers with status 200 go
        // into the rate.
        const double measured = std::chrono::duration<double>(end - warm).count();
        state.counters["consoles"] = consoles;
        state.counters["requests_per_s"] = static_cast<double>(latencies.size()) / measured;
        state.counters["failed"] = static_cast<double>(failures);
        if (!latencies.empty()) {
            state.counters["p50_ms"] = latencies[latencies.size() / 2];
            // With 1,400 latencies this reads index 1,386, and p50 reads 700. The index stays
            // below the size for any list that isn't empty.
            state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
        }
    }
    for (auto& c : all) {
        curl_easy_cleanup(c.curl);
        curl_slist_free_all(c.headers);
    }
}
BENCHMARK(ConsolesPolling)->Arg(200)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
