/*
 * Runs both ends of the probe exchange over UDP, each on a thread of its own. ProbeRequest signs
 * probes for each host, round by round, and collects the answers; ProbeResponder finds the
 * session, checks the MAC and echoes the probe with a changed kind. The echoed session id, nonce
 * and sequence let the searcher match an answer to its host and send time. Both threads wait with
 * short deadlines, so that a stop flag followed by a join ends them soon.
 */
#include "platform/online/ProbeService.h"

#include "platform/net/NetSettings.h"
#include "platform/net/ProbeListeners.h"
#include "platform/net/SessionKeys.h"
#include "platform/online/ProbeDatagram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

namespace platform::online {

namespace {

using Clock = std::chrono::steady_clock;

// Answers per source address and second.
constexpr int kAnswersPerSecond = 50;
constexpr int kReachabilityProbes = 3;
constexpr auto kReachabilityGap = std::chrono::milliseconds(250);
constexpr auto kProbeGap = std::chrono::milliseconds(20);
// How long the last round listens. Eight timed probes with answers missing thus take about 7 x 20
// + 250 = 390 ms.
constexpr auto kLastWait = std::chrono::milliseconds(250);

// Takes address and port in host order; port 0 lets the system choose one, as the searcher does.
// The caller owns the descriptor and closes it.
int OpenSocket(std::uint32_t address, std::uint16_t port)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return -1;
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    local.sin_port = htons(port);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Waits for a datagram up to the deadline; its size, or -1 when none came.
long ReceiveUntil(int s, std::uint8_t* buffer, std::size_t capacity, Clock::time_point deadline, sockaddr_in& from)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p = {s, POLLIN, 0};
    // A deadline already past is clamped to 0, because a negative timeout would make poll wait
    // without end.
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) {
        return -1;
    }
    socklen_t length = sizeof(from);
    // MSG_DONTWAIT keeps the thread from blocking if the datagram poll reported is gone by now.
    return ::recvfrom(s, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
}

} // namespace

bool ProbeTargetOf(const std::uint8_t* record, std::uint16_t sharedDataPort, std::uint32_t& address,
                   std::uint16_t& port)
{
    if (record == nullptr || record[0] != 4) {
        return false;
    }
    // Address and port are stored high byte first: port bytes 0B B8 mean 3000, which gives probe
    // port 3001.
    address = std::uint32_t(record[2]) << 24 | std::uint32_t(record[3]) << 16 | std::uint32_t(record[4]) << 8 |
              record[5];
    std::uint16_t data = static_cast<std::uint16_t>(record[6] << 8 | record[7]);
    if (data == 0) {
        data = sharedDataPort;
    }
    // Port 0xFFFF has no successor: adding 1 would wrap to 0. The address may already be written
    // when this answers false; the port is not.
    if (address == 0 || data == 0xFFFF) {
        return false;
    }
    port = static_cast<std::uint16_t>(data + 1);
    return true;
}

bool ProbeResponder::Start(std::uint32_t address, std::uint16_t port)
{
    // A second Start first ends the running thread and frees its socket, since assigning to a
    // joinable std::thread would terminate the program.
    Stop();
    m_socket = OpenSocket(address, port);
    if (m_socket < 0) {
        return false;
    }
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void ProbeResponder::Stop()
{
    // The thread sees the flag after its current wait of at most 50 ms. The socket is closed only
    // after the join, as Run still uses it until then. Calling this twice, or before Start, does
    // nothing harmful.
    m_running = false;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

void ProbeResponder::Run()
{
    std::map<std::uint32_t, std::pair<Clock::time_point, int>> budget;
    while (m_running) {
        // Twice the datagram size, so an oversized datagram still shows a size other than 32 and
        // Parse turns it down.
        std::uint8_t buffer[64];
        sockaddr_in from = {};
        const long size = ReceiveUntil(m_socket, buffer, sizeof(buffer), Clock::now() + std::chrono::milliseconds(50),
                                       from);
        ProbeDatagram probe;
        if (size < 0 || !ProbeDatagram::Parse(buffer, static_cast<std::size_t>(size), probe) ||
            probe.kind != ProbeDatagram::kProbe) {
            continue;
        }
        const ProbeListeners::eState state = ProbeListeners::Instance().GetState(probe.session_id.data());
        std::uint8_t key[16];
        if (state == ProbeListeners::eState::kNone || !SessionKeys::Instance().KeyOf(probe.session_id.data(), key) ||
            !ProbeDatagram::Verify(buffer, static_cast<std::size_t>(size), key)) {
            continue;  // not ours, or not from a holder of the key
        }
        // Only probes with a right MAC reach the budget. The window opens at a source's first
        // probe and restarts once more than a second has passed; the 51st probe within it gets no
        // answer.
        auto& [since, spent] = budget[from.sin_addr.s_addr];
        const Clock::time_point now = Clock::now();
        if (now - since > std::chrono::seconds(1)) {
            since = now;
            spent = 0;
        }
        if (++spent > kAnswersPerSecond) {
            continue;
        }
        // Bounds the memory for sources by forgetting all counts. The references since and spent
        // end here too, so nothing below may use them.
        if (budget.size() > 1024) {
            budget.clear();
        }
        // Copying the probe returns its sequence, nonce and session id unchanged, which the
        // searcher needs to match the answer.
        ProbeDatagram answer = probe;
        answer.kind = state == ProbeListeners::eState::kAnswering ? ProbeDatagram::kAnswer : ProbeDatagram::kEnded;
        const auto bytes = answer.Encode(key);
        sodium_memzero(key, sizeof(key));
        ::sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof(from));
        ++m_answered;
    }
}

ProbeRequest::ProbeRequest(std::vector<sTarget> targets, std::uint32_t probes, std::uint32_t bindAddress)
    : m_targets(std::move(targets)), m_results(m_targets.size()), m_probes(probes), m_bindAddress(bindAddress)
{
    // Started in the body, when all members that Run reads are built.
    m_thread = std::thread([this] { Run(); });
}

ProbeRequest::~ProbeRequest()
{
    // Run leaves after its current wait, at most 250 ms. The keys are wiped only after the join,
    // because the thread signs and verifies with them.
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    for (sTarget& target : m_targets) {
        sodium_memzero(target.key, sizeof(target.key));
    }
}

const ProbeResult* ProbeRequest::ResultOf(int host) const
{
    // Run fills the results without a lock, so m_done is what keeps callers away until the last
    // write.
    if (!m_done.load() || host < 0 || host >= static_cast<int>(m_results.size())) {
        return nullptr;
    }
    return &m_results[static_cast<std::size_t>(host)];
}

void ProbeRequest::Run()
{
    const int s = OpenSocket(m_bindAddress, 0);
    const std::size_t hosts = m_targets.size();
    const int rounds = m_probes == 0 ? kReachabilityProbes : static_cast<int>(m_probes);
    const auto gap = m_probes == 0 ? kReachabilityGap : kProbeGap;
    std::vector<std::vector<Clock::time_point>> sent(hosts, std::vector<Clock::time_point>(rounds));
    std::vector<std::vector<double>> times(hosts);
    std::vector<std::array<std::uint8_t, 8>> nonces(hosts);
    for (auto& nonce : nonces) {
        randombytes_buf(nonce.data(), nonce.size());
    }
    // Done early when each host has settled: by any right answer in a reachability check, by
    // enough timings or a refusal otherwise.
    const auto finished = [&] {
        for (std::size_t h = 0; h < hosts; ++h) {
            const bool answered = (m_results[h].flags & (kProbeReached | kProbeRefused)) != 0;
            if (m_probes == 0 ? !answered : times[h].size() < m_probes && (m_results[h].flags & kProbeRefused) == 0) {
                return false;
            }
        }
        return true;
    };
    // Without a socket no round runs; the results keep their initial flags and the request still
    // finishes.
    for (int round = 0; s >= 0 && round < rounds && !m_stop && !finished(); ++round) {
        for (std::size_t h = 0; h < hosts; ++h) {
            if (m_probes == 0 && (m_results[h].flags & (kProbeReached | kProbeRefused)) != 0) {
                continue;
            }
            ProbeDatagram probe;
            probe.sequence = static_cast<std::uint16_t>(round);
            probe.nonce = nonces[h];
            std::memcpy(probe.session_id.data(), m_targets[h].session_id, 8);
            const auto bytes = probe.Encode(m_targets[h].key);
            sockaddr_in to = {};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(m_targets[h].address);
            to.sin_port = htons(m_targets[h].port);
            sent[h][static_cast<std::size_t>(round)] = Clock::now();
            ::sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        }
        // Answers until the next round (the last round waits a little longer).
        const auto deadline = Clock::now() + (round + 1 < rounds ? gap : kLastWait);
        while (!m_stop && !finished()) {
            std::uint8_t buffer[64];
            sockaddr_in from = {};
            const long size = ReceiveUntil(s, buffer, sizeof(buffer), deadline, from);
            if (size < 0) {
                break;
            }
            ProbeDatagram answer;
            // The sequence indexes the send times below, so it must be less than the number of
            // rounds.
            if (!ProbeDatagram::Parse(buffer, static_cast<std::size_t>(size), answer) || answer.sequence >= rounds) {
                continue;
            }
            for (std::size_t h = 0; h < hosts; ++h) {
                if (std::memcmp(answer.session_id.data(), m_targets[h].session_id, 8) != 0 ||
                    answer.nonce != nonces[h] || !ProbeDatagram::Verify(buffer, ProbeDatagram::kSize, m_targets[h].key)) {
                    continue;
                }
                if (answer.kind == ProbeDatagram::kEnded) {
                    m_results[h].flags |= kProbeRefused;
                } else if (answer.kind == ProbeDatagram::kAnswer) {
                    m_results[h].flags |= kProbeReached;
                    // Measured from the send time of the round the answer names, so a late answer
                    // to round 0 that arrives in round 2 is still timed correctly.
                    const auto rtt = Clock::now() - sent[h][answer.sequence];
                    times[h].push_back(std::chrono::duration<double, std::milli>(rtt).count());
                }
            }
        }
    }
    for (std::size_t h = 0; h < hosts; ++h) {
        if (m_probes != 0 && !times[h].empty()) {
            std::sort(times[h].begin(), times[h].end());
            // With an even count this is the upper middle value: 10, 20, 30, 40 gives 30. The cap
            // keeps the conversion to 16 bits in range.
            const double median = times[h][times[h].size() / 2];
            m_results[h].round_trip_ms = static_cast<std::uint16_t>(std::min(median, 65535.0));
            m_results[h].flags |= kProbeTimed;
        }
    }
    if (s >= 0) {
        ::close(s);
    }
    // Set last: it publishes the results to Pending and ResultOf.
    m_done = true;
}

} // namespace platform::online
