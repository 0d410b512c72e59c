/*
 * Plays one host against a client process over a bad network and checks that reliable messages
 * arrive once and in order both ways. The host, the proxy and the checks share one loop on one
 * thread: each turn updates the host, pumps the proxy, works through what the listener heard and
 * then moves the phase on. The first client is killed once its messages are through, the host must
 * report it gone just after the time-out, and a second client must then get the same id. The first
 * failure text ends the loop, and success and failure leave it through the same teardown.
 */
#include "core/string/FcUnicodeString.h"
#include "core/time/FcCycleTimer.h"
#include "platform/net/NetEndpoint.h"
#include "services/network/device/fcNetworkDeviceServerXbox.h"
#include "tools/netsoak/SoakClock.h"
#include "tools/netsoak/SoakProxy.h"
#include "tools/netsoak/SoakRoles.h"
#include "tools/netsoak/SoakStream.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kModule = "FNetworkDeviceXbox";
// Stands for "nobody has joined yet" in firstId and secondId.
constexpr u8 kNoClient = 0xFF;
// How late, in engine milliseconds, a lost client may be reported: a few
// turns of the loop.
constexpr u32 kLateMs = 5000;

// A client console: this program again, in the client role.
class ClientProgram {
public:
    ~ClientProgram() { Kill(); }

    // The child is this executable run anew by fork and execv, so it shares no state with the host
    // and learns what it needs from the arguments. Loss, reorder and seed are not passed, since
    // the proxy in the parent applies them. False means that fork failed; a failing execv shows up
    // later, through Poll.
    bool Start(const SoakOptions& options, u32 messages)
    {
        std::vector<std::string> args = {options.program,
                                         "--role",
                                         "client",
                                         "--subnet",
                                         platform::FormatIpv4(options.subnet).substr(
                                             0, platform::FormatIpv4(options.subnet).rfind('.')),
                                         "--port",
                                         std::to_string(options.port),
                                         "--messages",
                                         std::to_string(messages),
                                         "--time-scale",
                                         std::to_string(options.time_scale),
                                         "--timeout-extra",
                                         std::to_string(options.timeout_extra_ms),
                                         "--deadline",
                                         std::to_string(options.deadline_seconds)};
        // Text still buffered here is written out first, so that it comes before whatever the
        // client prints to the same file or pipe.
        std::fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            std::vector<char*> argv;
            for (std::string& arg : args) {
                argv.push_back(arg.data());
            }
            // execv finds the end of the arguments by this null pointer. The others point into
            // args, which must stay unchanged until the call.
            argv.push_back(nullptr);
            execv(options.program.c_str(), argv.data());
            std::fprintf(stderr, "netsoak: cannot run %s\n", options.program.c_str());
            // Reached only when execv failed. _exit ends the child without running the exit
            // handlers it inherited from the host; Poll then returns 127 and the soak fails with
            // that status.
            _exit(127);
        }
        return m_pid > 0;
    }

    // Ends the client at once, as a console that is switched off.
    void Kill()
    {
        // The guard matters: kill with -1 would signal every process the user may signal. It also
        // makes a second Kill, or the destructor after one, do nothing.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            // Waits for the end, so that no zombie is left and the client's sockets are closed
            // before a successor binds the same address.
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    // The exit status once the client has ended (-1 while it runs, -2 when
    // it did not exit by itself).
    int Poll()
    {
        if (m_pid <= 0) {
            return -2;
        }
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid) {
            return -1;
        }
        // The status can be collected only once. A further Poll gives -2, so the caller has to act
        // on the first answer.
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }

private:
    pid_t m_pid = -1;
};

// The phases run strictly in this order. A join is accepted only in the two client phases, and a
// loss only in AfterKill.
enum class Phase { FirstClient, AfterKill, SecondClient, Ending, Done };

} // namespace

int RunSoak(const SoakOptions& options)
{
    // Made before the device and destroyed after it, so that the host runs on the scaled clock for
    // its whole life.
    SoakClock clock(options.time_scale);
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "netsoak: %s\n", why.c_str());
        return 1;
    };

    UseConsoleSettings(options, 2);
    auto* host = static_cast<fcNetworkDeviceServerXbox*>(CreateNetworkDeviceServer(kModule));
    soak::Listener listener;
    if (host == nullptr || !host->Init() || !host->Host(FcUnicodeString(u"soak"), &listener, true, 8)) {
        // The reason is copied out before the device that holds it is destroyed.
        const std::string why = host != nullptr ? host->GetStartError() : "no device";
        if (host != nullptr) {
            host->Shutdown();
            DestroyDevice(host, kModule);
        }
        return fail("the host does not start: " + why);
    }
    host->SetJoinable(true);
    host->SetTimeoutExtra(options.timeout_extra_ms);

    SoakProxy proxy;
    SoakProxy::sSettings proxySettings;
    proxySettings.host = options.subnet | 2;
    proxySettings.clients = {{options.subnet | 3, options.subnet | 5}};
    proxySettings.client_side = options.subnet | 4;
    proxySettings.port = options.port;
    proxySettings.loss = options.loss;
    proxySettings.reorder = options.reorder;
    proxySettings.seed = options.seed;
    std::string why;
    // The proxy's addresses are bound before the client starts, so its first datagram already
    // finds a receiver.
    if (!proxy.Open(proxySettings, why)) {
        host->Shutdown();
        DestroyDevice(host, kModule);
        return fail(why);
    }

    std::printf("netsoak: host %s, client %s, proxy %s and %s, data port %u\n",
                platform::FormatIpv4(proxySettings.host).c_str(),
                platform::FormatIpv4(proxySettings.clients[0].address).c_str(),
                platform::FormatIpv4(proxySettings.client_side).c_str(),
                platform::FormatIpv4(proxySettings.clients[0].host_side).c_str(), unsigned(options.port));
    std::printf("netsoak: the proxy drops %u%% of datagrams and holds back %u%%; engine time runs %ux; "
                "time-out %u ms\n",
                options.loss, options.reorder, options.time_scale, options.timeout_extra_ms);

    ClientProgram client;
    if (!client.Start(options, options.messages)) {
        host->Shutdown();
        DestroyDevice(host, kModule);
        return fail("cannot start the client");
    }

    Phase phase = Phase::FirstClient;
    u8 firstId = kNoClient;
    u8 secondId = kNoClient;
    // Messages due each way from the current client. It changes before the second client starts,
    // because joining, finishing and completeness all use it.
    u32 expected = options.messages;
    soak::Stream stream;
    bool clientDone = false;
    u32 killedAt = 0;
    u32 goneAfter = 0;
    double firstSeconds = 0.0;
    std::string failure;
    FcNetworkMessage message;
    auto last = std::chrono::steady_clock::now();

    while (phase != Phase::Done && failure.empty()) {
        if (clock.RealSeconds() > options.deadline_seconds) {
            failure = "no end after " + std::to_string(options.deadline_seconds) + " s";
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        // Real time is stretched by the same factor as the clock: at scale 10, a turn of 1 ms is
        // 0.01 s to the host.
        host->Update(std::chrono::duration<float>(now - last).count() * options.time_scale);
        last = now;
        proxy.Pump();

        for (const soak::Listener::sHeard& heard : listener.Take()) {
            if (heard.id == FiNetworkListener::kConsoleJoined) {
                if (phase == Phase::FirstClient && firstId == kNoClient) {
                    firstId = heard.client;
                } else if (phase == Phase::SecondClient && secondId == kNoClient) {
                    secondId = heard.client;
                    // Getting the id again shows that the host has freed the place of the client
                    // that timed out.
                    if (secondId != firstId) {
                        failure = "the second client got id " + std::to_string(secondId) + ", not " +
                                  std::to_string(firstId) + " again";
                    }
                } else {
                    // Also catches a client that joins twice within one phase, as after a lost
                    // connection.
                    failure = "an unexpected console joined as " + std::to_string(heard.client);
                }
                stream.Restart();
                clientDone = false;
                // The whole batch is queued at the join, numbered from 1, so the host's resending
                // has to bring it through the losses.
                for (u32 n = 1; n <= expected; ++n) {
                    soak::Write(message, soak::kData, n);
                    host->SendReliableToClient(heard.client, message);
                }
            } else if (heard.id == FiNetworkListener::kConsoleLeft) {
                if (phase != Phase::AfterKill || heard.client != firstId) {
                    failure = "client " + std::to_string(heard.client) + " was lost";
                    break;
                }
                // Counted from the last frame that reached the host before
                // the kill: the time-out runs from there.
                goneAfter = GetEngineTimeMs() - killedAt;
                std::printf("the killed client (id %u) was reported gone %.2f s of engine time after its last "
                            "frame (the time-out is %.1f s)\n",
                            unsigned(heard.client), goneAfter / 1000.0, options.timeout_extra_ms / 1000.0);
                // With a time-out of 10000 ms, 10001 to 15000 pass. An earlier report means the
                // host gave up too soon, a later one that it hardly noticed.
                if (goneAfter <= options.timeout_extra_ms || goneAfter > options.timeout_extra_ms + kLateMs) {
                    failure = "the killed client was not reported gone just after the time-out";
                    break;
                }
                expected = options.second_messages;
                phase = Phase::SecondClient;
                if (!client.Start(options, expected)) {
                    failure = "cannot start the second client";
                }
            } else if (heard.id == soak::kData) {
                stream.Take(heard.value);
                if (stream.IsBroken()) {
                    failure = "client to host: " + stream.GetFault();
                }
            } else if (heard.id == soak::kDone) {
                // The client reports how many messages it received, which is how the host to
                // client way is checked from here.
                if (heard.value != expected) {
                    failure = "the client received " + std::to_string(heard.value) + " of " + std::to_string(expected);
                }
                clientDone = true;
            }
        }
        // Checked before the phase moves, so that a failing turn prints no success and starts
        // nothing new.
        if (!failure.empty()) {
            break;
        }

        // Needs both ways: the client's own report for what the host sent, and the stream's count
        // for what the client sent.
        const bool complete = clientDone && stream.GetReceived() == expected;
        if (phase == Phase::FirstClient && complete) {
            firstSeconds = clock.RealSeconds();
            std::printf("client to host: %u reliable messages, each once and in order\n", expected);
            std::printf("host to client: %u reliable messages, each once and in order\n", expected);
            std::printf("in %.1f s (%.1f s of engine time)\n", firstSeconds, firstSeconds * options.time_scale);
            client.Kill();
            // Frames the proxy still holds go on within a few milliseconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The pause is longer than the proxy's 5 ms limit, so this pump hands over the last
            // held frame and the update lets the host read it. Were it to arrive after killedAt is
            // taken, the measured time would come out too long.
            proxy.Pump();
            host->Update(0.0f);
            killedAt = host->GetClientLastReceiveTime(firstId);
            phase = Phase::AfterKill;
        } else if (phase == Phase::SecondClient && complete) {
            std::printf("a new client got id %u again; %u messages each way, each once and in order\n",
                        unsigned(secondId), expected);
            // Sent reliably, because the proxy may drop it and the client would then never leave.
            soak::Write(message, soak::kQuit, 0);
            host->SendReliableToClient(secondId, message);
            phase = Phase::Ending;
        } else if (phase == Phase::Ending) {
            const int status = client.Poll();
            if (status == 0) {
                phase = Phase::Done;
            } else if (status != -1) {
                failure = "the second client ended with status " + std::to_string(status);
            }
        }
        // In these phases any exit is a failure, even with status 0. AfterKill is left out because
        // Poll gives -2 once the client was killed.
        if (phase == Phase::FirstClient || phase == Phase::SecondClient) {
            const int status = client.Poll();
            if (status != -1) {
                failure = "the client ended early with status " + std::to_string(status);
            }
        }
        // Unreliable traffic runs beside the reliable stream on every turn; nothing on this side
        // checks whether it arrives.
        for (u8 id : host->GetConnectedClients()) {
            soak::Write(message, soak::kTick, 0);
            host->SendToClient(id, message, false, false);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // Does nothing after a pass, as Poll has already collected the client; after a failure it
    // keeps the client from outliving the soak.
    client.Kill();
    host->Shutdown();
    DestroyDevice(host, kModule);

    // Both clients used the same address and so the same link, which makes these totals cover the
    // two together. A datagram held back counts as carried too once it goes on.
    const SoakProxy::sCounts& up = proxy.ToHost();
    const SoakProxy::sCounts& down = proxy.ToClient();
    std::printf("proxy, client to host: %llu carried, %llu dropped, %llu held back\n",
                (unsigned long long)up.carried, (unsigned long long)up.dropped, (unsigned long long)up.reordered);
    std::printf("proxy, host to client: %llu carried, %llu dropped, %llu held back\n",
                (unsigned long long)down.carried, (unsigned long long)down.dropped,
                (unsigned long long)down.reordered);
    std::printf("real time %.1f s\n", clock.RealSeconds());
    if (!failure.empty()) {
        return fail(failure);
    }
    std::printf("netsoak: passed\n");
    return 0;
}
