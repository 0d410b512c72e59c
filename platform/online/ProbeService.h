#pragma once

#include "platform/online/SocialRecords.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::online {

// The host's side of the quality-of-service probes: a thread on the
// console's address at the data port + 1 that answers each probe of a
// session this console listens for (ProbeListeners) whose MAC is right
// under the session's registered key; after "stop answering" it answers
// "ended". Anything else gets no answer, and each source is held to a few
// answers a second.
class ProbeResponder {
public:
    // address and port in host order; false when the port cannot be bound.
    bool Start(std::uint32_t address, std::uint16_t port);
    void Stop();
    ~ProbeResponder() { Stop(); }
    std::uint32_t Answered() const { return m_answered.load(); }

private:
    void Run();

    int m_socket = -1;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<std::uint32_t> m_answered{0};
};

// The searcher's side: probes the hosts of a search result from a thread of
// its own. With 0 probes it checks reachability (up to 3 probes 250 ms
// apart, flag 2 on the first right answer, 4 for "ended"); with more it
// sends them 20 ms apart and takes the median round trip (flag 1).
class ProbeRequest {
public:
    struct sTarget {
        std::uint32_t address = 0;  // host order
        std::uint16_t port = 0;     // the host's probe port
        std::uint8_t session_id[8] = {};
        std::uint8_t key[16] = {};
    };

    ProbeRequest(std::vector<sTarget> targets, std::uint32_t probes, std::uint32_t bindAddress);
    ~ProbeRequest();
    // Hosts still pending (all of them until the thread ends).
    int Pending() const { return m_done.load() ? 0 : static_cast<int>(m_targets.size()); }
    // The result of host i once no host is pending; null beyond the hosts.
    const ProbeResult* ResultOf(int host) const;

private:
    void Run();

    std::vector<sTarget> m_targets;
    std::vector<ProbeResult> m_results;
    std::uint32_t m_probes = 0;
    std::uint32_t m_bindAddress = 0;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The probe port of a host address record (form 4): its data port + 1, where
// 0 stands for the data port the consoles of this game share (the searcher's
// own, where its system link will look for the host too); false for any
// other record.
bool ProbeTargetOf(const std::uint8_t* record, std::uint16_t sharedDataPort, std::uint32_t& address,
                   std::uint16_t& port);

} // namespace platform::online
