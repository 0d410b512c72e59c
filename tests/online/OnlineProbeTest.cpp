/*
 * Checks the probes by which a searcher learns whether a hosted session can be reached: the
 * datagram's encoding, the answers of a live responder, and the port a probe goes to. The
 * responder test sends real datagrams between two loopback addresses. It finds its sessions
 * through two process-wide tables, SessionKeys and ProbeListeners, which tcHosted fills and
 * empties again, so a test leaves no session behind for the next one.
 */
#include "platform/net/ProbeListeners.h"
#include "platform/net/SessionKeys.h"
#include "platform/online/ProbeDatagram.h"
#include "platform/online/ProbeService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace platform;
using namespace platform::online;

namespace {

constexpr std::uint32_t kHost = 0x7F000007;  // 127.0.0.7
constexpr std::uint32_t kSearcher = 0x7F000008;
constexpr std::uint16_t kPort = 31701;

// A session this console hosts: its key registered, its probes listened for.
struct tcHosted {
    explicit tcHosted(std::uint8_t last, std::uint32_t flags = ProbeListeners::kStartAnswering)
    {
        // The id reads C0 00 00 00 00 00 00 last and the key is 16 bytes of last, so sessions with
        // different numbers share neither. The key is registered before listening begins, and the
        // destructor undoes the two in reverse order.
        id[0] = 0xC0;
        id[7] = last;
        std::memset(key, last, sizeof(key));
        SessionKeys::Instance().Register(id, key);
        ProbeListeners::Instance().Listen(id, flags);
    }
    ~tcHosted()
    {
        ProbeListeners::Instance().Listen(id, ProbeListeners::kRelease);
        SessionKeys::Instance().Unregister(id);
    }
    ProbeRequest::sTarget Target(bool rightKey = true) const
    {
        ProbeRequest::sTarget t;
        t.address = kHost;
        t.port = kPort;
        std::memcpy(t.session_id, id, 8);
        std::memcpy(t.key, key, 16);
        if (!rightKey) {
            // One flipped bit spoils the key while the session id stays right, so a missing answer
            // can only be due to the key.
            t.key[0] ^= 1;
        }
        return t;
    }
    std::uint8_t id[8] = {};
    std::uint8_t key[16] = {};
};

const ProbeResult* Finish(ProbeRequest& request, int host)
{
    // Waits at least 2 seconds (400 times 5 ms) before giving up, since the cases that expect no
    // answer have to run out by themselves. The result is read even if the request is still
    // pending.
    for (int i = 0; i < 400 && request.Pending() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return request.ResultOf(host);
}

} // namespace

TEST(OnlineProbes, TheDatagramCarriesTheKeysMacAndRefusesAnythingElse)
{
    const std::uint8_t key[16] = {7};
    ProbeDatagram probe;
    probe.sequence = 0x1234;
    probe.nonce[0] = 9;
    probe.session_id[0] = 0xC0;
    // Encode signs with the key it is given. Parse below takes no key and judges the shape alone,
    // so a receiver needs Verify as well before it can rely on the content.
    auto bytes = probe.Encode(key);
    ProbeDatagram read;
    ASSERT_TRUE(ProbeDatagram::Parse(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.sequence, 0x1234);
    EXPECT_EQ(std::memcmp(bytes.data(), "QVQP", 4), 0);
    EXPECT_EQ(bytes[6], 0x34);  // little-endian
    EXPECT_TRUE(ProbeDatagram::Verify(bytes.data(), bytes.size(), key));
    const std::uint8_t other[16] = {8};
    EXPECT_FALSE(ProbeDatagram::Verify(bytes.data(), bytes.size(), other));
    bytes[10] ^= 1;  // any byte signed
    EXPECT_FALSE(ProbeDatagram::Verify(bytes.data(), bytes.size(), key));
    EXPECT_FALSE(ProbeDatagram::Parse(bytes.data(), 31, read));
    bytes[5] = 4;  // no such kind
    EXPECT_FALSE(ProbeDatagram::Parse(bytes.data(), bytes.size(), read));
}

TEST(OnlineProbes, AHostAnswersOnlyProbesWithItsSessionsKey)
{
    ProbeResponder responder;
    ASSERT_TRUE(responder.Start(kHost, kPort));
    // Declared after the responder, the sessions are destroyed before it, so they leave the tables
    // while it still exists.
    tcHosted open(1);
    tcHosted ended(2, ProbeListeners::kStartAnswering);
    ProbeListeners::Instance().Listen(ended.id, ProbeListeners::kStopAnswering);
    tcHosted unknown(3, ProbeListeners::kRelease);  // its key, but not listened for

    const struct {
        const char* what;
        ProbeRequest::sTarget target;
        std::uint32_t probes;
        std::uint32_t flags;
    } cases[] = {
        {"reachable", open.Target(), 0, kProbeReached},
        {"timed", open.Target(), 8, kProbeReached | kProbeTimed},
        {"wrong key: no answer", open.Target(false), 0, 0},
        {"ended", ended.Target(), 0, kProbeRefused},
        {"not listened for", unknown.Target(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeRequest request({c.target}, c.probes, kSearcher);
        const ProbeResult* result = Finish(request, 0);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->flags, c.flags);
        // The request has a single target, so index 1 has no result and gives null.
        EXPECT_EQ(request.ResultOf(1), nullptr);
    }
    // Every answer the size of the probe; none without the key.
    EXPECT_GE(responder.Answered(), 9u);
}

// A record without a port names the data port the consoles share: the
// searcher's own, which a console run with --net-port has moved from the
// default (the host was probed on the default's neighbour, where nothing
// answered, and never listed).
TEST(OnlineProbes, TheProbePortIsTheRecordsDataPortPlusOne)
{
    std::uint8_t record[36] = {4, 0, 127, 0, 0, 9, 0x79, 0x18};
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    ASSERT_TRUE(ProbeTargetOf(record, 31000, address, port));
    EXPECT_EQ(address, 0x7F000009u);
    EXPECT_EQ(port, 0x7919);
    record[6] = record[7] = 0;  // the shared data port
    for (const std::uint16_t shared : {31000, 24000}) {
        ASSERT_TRUE(ProbeTargetOf(record, shared, address, port));
        EXPECT_EQ(port, shared + 1);
    }
    record[0] = 6;
    EXPECT_FALSE(ProbeTargetOf(record, 31000, address, port));
    EXPECT_FALSE(ProbeTargetOf(nullptr, 31000, address, port));
}
