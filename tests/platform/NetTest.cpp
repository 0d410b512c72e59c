// The network platform layer: addresses and settings, session keys and
// address records, and the two socket backends (real UDP on loopback and the
// in-process network) keeping the same rules.
#include "platform/net/DatagramSocket.h"
#include "platform/net/MemoryNetwork.h"
#include "platform/net/NetAddressRecord.h"
#include "platform/net/NetSettings.h"
#include "platform/net/SessionKeys.h"
#include "platform/settings/PlatformSettings.h"
#include "platform/settings/ProgramOptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::DatagramSocket;
using platform::NetEndpoint;
using platform::NetSettings;
using platform::PlatformSettings;

namespace {

// 127.A.B.n of this process (A and B from the process id), away from other
// test programs that run at the same time.
std::uint32_t Local(std::uint32_t n)
{
    // Both middle octets stay within 1 to 250, so neither can become 0 or 255. Process id 1234
    // gives 1 + 1331 % 250 = 82 and 1 + 4 % 250 = 5, so Local(2) is 127.82.5.2. The last octet is
    // simply or-ed in, so n has to fit in one byte.
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    return (127u << 24) | ((1 + (pid + 97) % 250) << 16) | ((1 + (pid / 250) % 250) << 8) | n;
}

constexpr std::uint16_t kPort = 29200;

// Every setting a test in this fixture changes has to be listed here, or its value would leak into
// the tests that run after it.
const char* const kNetSettings[] = {"network", "net-address", "net-port", "net-discovery-port", "net-discovery",
                                    "net-grace-ms"};

// Settings and environment variables both outlive a single test, so they are cleared on both sides
// of it: before, against values inherited from the shell or an earlier test, and after, for the
// tests that follow.
class NetSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // Static because it touches process-wide state only. EachSettingHasItsForm also calls it
    // between its rows.
    static void Clear()
    {
        for (const char* name : kNetSettings) {
            PlatformSettings::Instance().Unset(name);
            unsetenv(PlatformSettings::EnvironmentName(name).c_str());
        }
    }
};

// Takes one datagram, waiting a moment for a slow machine.
DatagramSocket::Receive Take(DatagramSocket& socket, std::vector<std::uint8_t>& bytes, NetEndpoint& from,
                             std::size_t capacity = 2048)
{
    bytes.assign(capacity, 0);
    std::size_t size = 0;
    DatagramSocket::Receive got = DatagramSocket::Receive::Nothing;
    // Up to 2000 tries with sleeps of at least 500 microseconds give a late datagram about a
    // second to arrive. Skipped ends the wait just as Datagram does, so a caller can tell a
    // dropped datagram from silence.
    for (int i = 0; i < 2000 && got == DatagramSocket::Receive::Nothing; ++i) {
        got = socket.ReceiveFrom(bytes.data(), capacity, size, from);
        if (got == DatagramSocket::Receive::Nothing) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    // Leaves exactly the received bytes, or an empty vector when no datagram was taken, so that
    // callers can compare the whole vector.
    bytes.resize(got == DatagramSocket::Receive::Datagram ? size : 0);
    return got;
}

} // namespace

TEST(NetEndpoint, AddressesAndPortsAreReadWhole)
{
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t address;
        std::uint16_t port;
    };
    // The default port passed below is 9, which is why the first row, without a port of its own,
    // expects 9. The refused rows cover an octet above 255, a missing octet, trailing characters,
    // ports outside 1 to 65535, an octet of four digits and a leading space.
    const Case cases[] = {
        {"127.0.0.2", true, 0x7F000002u, 9},
        {"10.1.2.3:4000", true, 0x0A010203u, 4000},
        {"255.255.255.255:65535", true, 0xFFFFFFFFu, 65535},
        {"127.0.0.256", false, 0, 0},
        {"127.0.0", false, 0, 0},
        {"127.0.0.1.", false, 0, 0},
        {"127.0.0.1:0", false, 0, 0},
        {"127.0.0.1:65536", false, 0, 0},
        {"127.0.0.1:", false, 0, 0},
        {"1234.0.0.1", false, 0, 0},
        {" 127.0.0.1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        NetEndpoint endpoint;
        EXPECT_EQ(platform::ParseNetEndpoint(c.text, 9, endpoint), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(endpoint.address, c.address) << c.text;
            EXPECT_EQ(endpoint.port, c.port) << c.text;
            // The formatted text is complete before parsing begins, so the same endpoint can serve
            // as source and result.
            EXPECT_EQ(platform::ParseNetEndpoint(platform::FormatNetEndpoint(endpoint), 1, endpoint), true);
        }
    }
    EXPECT_TRUE(platform::IsMulticastAddress(0xEF000001u));
    EXPECT_FALSE(platform::IsMulticastAddress(0xF0000001u));
    EXPECT_TRUE(platform::IsLoopbackAddress(0x7F123456u));
}

TEST_F(NetSettingsTest, DefaultsAreTheConsolesPortsMovedUpAndBroadcast)
{
    NetSettings s;
    std::string why;
    ASSERT_TRUE(NetSettings::Read(s, why)) << why;
    EXPECT_EQ(s.backend, NetSettings::Backend::Udp);
    EXPECT_EQ(s.bind_address, platform::kNetAnyAddress);
    EXPECT_EQ(s.data_port, 1000 + NetSettings::kPortOffset);
    EXPECT_EQ(s.discovery_port, 1002 + NetSettings::kPortOffset);
    EXPECT_EQ(s.discovery, NetSettings::Discovery::Broadcast);
    // Broadcast discovery has one target, and that target uses the discovery port, not the data
    // port.
    EXPECT_EQ(s.targets, (std::vector<NetEndpoint>{{platform::kNetBroadcastAddress, s.discovery_port}}));
    EXPECT_EQ(s.grace_ms, 0u);
}

TEST_F(NetSettingsTest, AnOptionBeatsTheEnvironment)
{
    setenv("QV_NET_ADDRESS", "127.0.0.7", 1);
    setenv("QV_NET_DISCOVERY_PORT", "4002", 1);
    setenv("QV_NET_DISCOVERY", "127.0.0.2,127.0.0.3:5000", 1);
    PlatformSettings::Instance().Set("net-address", "127.0.0.3");
    NetSettings s;
    std::string why;
    ASSERT_TRUE(NetSettings::Read(s, why)) << why;
    EXPECT_EQ(s.bind_address, 0x7F000003u);
    EXPECT_EQ(s.discovery, NetSettings::Discovery::Unicast);
    // The first target names no port and takes 4002 from the discovery port setting; the second
    // keeps its own 5000.
    EXPECT_EQ(s.targets, (std::vector<NetEndpoint>{{0x7F000002u, 4002}, {0x7F000003u, 5000}}));
}

TEST_F(NetSettingsTest, EachSettingHasItsForm)
{
    struct Case {
        const char* name;
        const char* value;
        bool ok;
    };
    // Each row sets one value and leaves the others at their defaults. That is why net-port 31002
    // is refused: it equals the default discovery port. A multicast group has to stand alone in
    // net-discovery, while unicast addresses may form a list, and the grace time includes both its
    // ends, 0 and 600000.
    const Case cases[] = {
        {"network", "memory", true},
        {"network", "tcp", false},
        {"net-address", "0.0.0.0", true},
        {"net-address", "239.1.2.3", false},
        {"net-address", "255.255.255.255", false},
        {"net-address", "localhost", false},
        {"net-port", "31000", true},
        {"net-port", "0", false},
        {"net-port", "31002", false}, // the discovery port's
        {"net-discovery-port", "70000", false},
        {"net-discovery", "broadcast", true},
        {"net-discovery", "239.1.2.3:4000", true},
        {"net-discovery", "239.1.2.3,239.1.2.4", false},
        {"net-discovery", "239.1.2.3,127.0.0.2", false},
        {"net-discovery", "127.0.0.2,", false},
        {"net-discovery", "0.0.0.0", false},
        {"net-discovery", "255.255.255.255", false},
        {"net-grace-ms", "0", true},
        {"net-grace-ms", "600000", true},
        {"net-grace-ms", "600001", false},
        {"net-grace-ms", "-1", false},
        {"net-grace-ms", "2e3", false},
        {"net-grace-ms", "", false},
    };
    for (const Case& c : cases) {
        // Without this, a refused value from one row would still be set and make the next row fail
        // too.
        Clear();
        PlatformSettings::Instance().Set(c.name, c.value);
        NetSettings s;
        std::string why;
        EXPECT_EQ(NetSettings::Read(s, why), c.ok) << c.name << " " << c.value;
        if (!c.ok) {
            // The message has to name both the setting and the refused value, so that a user can
            // find what to correct.
            EXPECT_NE(why.find(c.name), std::string::npos) << why;
            EXPECT_NE(why.find(c.value), std::string::npos) << why;
        }
    }
    Clear();
    PlatformSettings::Instance().Set("net-discovery", "239.9.9.9");
    NetSettings s;
    std::string why;
    ASSERT_TRUE(NetSettings::Read(s, why));
    EXPECT_EQ(s.discovery, NetSettings::Discovery::Multicast);
    // A group given without a port gets the default discovery port; 0xEF090909 is 239.9.9.9.
    EXPECT_EQ(s.targets, (std::vector<NetEndpoint>{{0xEF090909u, NetSettings::kDefaultDiscoveryPort}}));
}

TEST_F(NetSettingsTest, ProgramsRefuseABadValueNamingIt)
{
    platform::ProgramOptions options("prog", "usage: prog", "Does things.");
    options.AcceptPlatformSettings();
    EXPECT_NE(options.Help().find("--net-discovery"), std::string::npos);
    // Capturing has to start before Parse, which is what reports the refusal on stderr.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(options.Parse({"--net-port", "99999"}));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(options.ExitStatus(), 2);
    EXPECT_NE(err.find("--net-port '99999'"), std::string::npos) << err;

    platform::ProgramOptions good("prog", "usage: prog", "Does things.");
    good.AcceptPlatformSettings();
    // Accepted options land in the PlatformSettings singleton rather than in this object, so the
    // fixture's TearDown is what removes them.
    ASSERT_TRUE(good.Parse({"--net-address", "127.0.0.5", "--net-discovery", "127.0.0.2"}));
    EXPECT_EQ(PlatformSettings::Instance().Get("net-address", ""), "127.0.0.5");
}

TEST(SessionKeys, SystemLinkKeysAreRandomAndKeepTheTopBitsClear)
{
    std::uint8_t first[8];
    std::uint8_t key[16];
    ASSERT_TRUE(platform::SessionKeys::Create(first, key));
    bool differs = false;
    for (int i = 0; i < 64; ++i) {
        std::uint8_t id[8];
        ASSERT_TRUE(platform::SessionKeys::Create(id, key));
        // The mask 0xC0 covers the top two bits of the first byte, so a system link id starts with
        // a value from 0x00 to 0x3F. The 0x40 used further down is the smallest first byte outside
        // that range.
        EXPECT_EQ(id[0] & 0xC0, 0);
        EXPECT_TRUE(platform::SessionKeys::IsSystemLinkKeyId(id));
        differs = differs || std::memcmp(id, first, 8) != 0;
    }
    EXPECT_TRUE(differs);
    const std::uint8_t online[8] = {0x40};
    EXPECT_FALSE(platform::SessionKeys::IsSystemLinkKeyId(online));
}

TEST(SessionKeys, RegistrationsAreCountedAndAKeyIdHasOneKey)
{
    platform::SessionKeys& keys = platform::SessionKeys::Instance();
    // The key table is a singleton that other tests use too, so counts are compared with this
    // starting value and not with zero.
    const std::size_t before = keys.GetCount();
    std::uint8_t id[8];
    std::uint8_t key[16];
    std::uint8_t other[16];
    ASSERT_TRUE(platform::SessionKeys::Create(id, key));
    std::memcpy(other, key, sizeof(other));
    // One flipped bit makes a different key for the same id, which Register must refuse instead of
    // replacing the first key.
    other[0] ^= 1;
    // Registering the same pair twice adds one entry held two times: the count rises by one, the
    // first Unregister leaves the id registered and the second removes it. A third has nothing to
    // remove and must not disturb the count.
    ASSERT_TRUE(keys.Register(id, key));
    EXPECT_TRUE(keys.Register(id, key));
    EXPECT_FALSE(keys.Register(id, other));
    EXPECT_EQ(keys.GetCount(), before + 1);
    keys.Unregister(id);
    EXPECT_TRUE(keys.IsRegistered(id));
    keys.Unregister(id);
    EXPECT_FALSE(keys.IsRegistered(id));
    keys.Unregister(id);
    EXPECT_EQ(keys.GetCount(), before);

    // The table is bounded.
    std::vector<std::vector<std::uint8_t>> ids;
    // Fills whatever room is left, with a fresh id each time, since repeating an id would not
    // raise the count and the loop would not end.
    while (keys.GetCount() < platform::SessionKeys::kCapacity) {
        ids.emplace_back(8);
        platform::SessionKeys::Create(ids.back().data(), key);
        ASSERT_TRUE(keys.Register(ids.back().data(), key));
    }
    ASSERT_TRUE(platform::SessionKeys::Create(id, key));
    EXPECT_FALSE(keys.Register(id, key));
    // Gives the room back; a table left full would make later registrations in this process fail.
    // The refused id was not added, so it needs no Unregister.
    for (const auto& each : ids) {
        keys.Unregister(each.data());
    }
    EXPECT_EQ(keys.GetCount(), before);
}

TEST(NetAddressRecord, ARecordNamesOneConsoleAndResolvesForARegisteredSession)
{
    const auto record = platform::NetAddressRecord::Of(0x7F000005u);
    EXPECT_EQ(record.size(), 36u);
    std::uint32_t address = 0;
    ASSERT_TRUE(platform::NetAddressRecord::AddressOf(record.data(), address));
    EXPECT_EQ(address, 0x7F000005u);
    // Each round flips one bit in a fresh copy, so a damaged byte is tested on its own. The last
    // index, 35, is the final byte of the 36-byte record.
    for (std::size_t byte : {0u, 1u, 6u, 35u}) {
        auto bad = record;
        bad[byte] ^= 0x10;
        EXPECT_FALSE(platform::NetAddressRecord::AddressOf(bad.data(), address)) << byte;
    }
    for (std::uint32_t none : {0u, 0xFFFFFFFFu, 0xE0000001u}) {
        EXPECT_FALSE(platform::NetAddressRecord::AddressOf(platform::NetAddressRecord::Of(none).data(), address));
    }
    std::uint8_t id[8];
    std::uint8_t key[16];
    ASSERT_TRUE(platform::SessionKeys::Create(id, key));
    // The record itself is valid here; Resolve fails only because the session id isn't registered
    // yet, and the same call succeeds after Register.
    EXPECT_FALSE(platform::NetAddressRecord::Resolve(record.data(), id, address));
    ASSERT_TRUE(platform::SessionKeys::Instance().Register(id, key));
    EXPECT_TRUE(platform::NetAddressRecord::Resolve(record.data(), id, address));
    platform::SessionKeys::Instance().Unregister(id);

    // With a specific bind address set, the machine's own record has to carry exactly that
    // address.
    NetSettings settings;
    settings.bind_address = 0x7F000009u;
    platform::NetAddressRecord::Bytes own{};
    ASSERT_TRUE(platform::NetAddressRecord::QueryOwn(settings, own));
    EXPECT_EQ(own, platform::NetAddressRecord::Of(0x7F000009u));
}

// Runs each TEST_P once per backend, so real UDP and the in-process network have to meet the same
// expectations.
class DatagramSockets : public ::testing::TestWithParam<NetSettings::Backend> {
protected:
    // Returns null both when the backend can't open a socket and when the bind is refused, so a
    // test can also use it to expect a refusal.
    std::unique_ptr<DatagramSocket> Bound(std::uint32_t address, std::uint16_t port, bool shared = false)
    {
        auto socket = platform::OpenDatagramSocket(GetParam());
        if (socket == nullptr || !socket->Bind(NetEndpoint{address, port}, shared)) {
            return nullptr;
        }
        return socket;
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, DatagramSockets,
                         ::testing::Values(NetSettings::Backend::Udp, NetSettings::Backend::Memory),
                         [](const auto& info) {
                             // Becomes the suffix of the test name, so a failure shows which
                             // backend broke the rule.
                             return std::string(info.param == NetSettings::Backend::Udp ? "udp" : "memory");
                         });

TEST_P(DatagramSockets, DatagramsGoWholeFromAddressToAddress)
{
    auto a = Bound(Local(2), kPort);
    auto b = Bound(Local(3), kPort);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->LocalEndpoint(), (NetEndpoint{Local(2), kPort}));
    // Taken already.
    EXPECT_EQ(Bound(Local(2), kPort), nullptr);

    // 3000 bytes exceed the 1024 offered to Take below. The oversized datagram goes first to show
    // that skipping also removes it from the queue: the next Take gets the small one intact.
    const std::vector<std::uint8_t> big(3000, 0xAB);
    const std::vector<std::uint8_t> small = {1, 2, 3};
    ASSERT_TRUE(a->SendTo(big.data(), big.size(), NetEndpoint{Local(3), kPort}));
    ASSERT_TRUE(a->SendTo(small.data(), small.size(), NetEndpoint{Local(3), kPort}));
    std::vector<std::uint8_t> got;
    NetEndpoint from;
    // A datagram longer than the buffer is dropped whole, never cut short.
    EXPECT_EQ(Take(*b, got, from, 1024), DatagramSocket::Receive::Skipped);
    ASSERT_EQ(Take(*b, got, from, 1024), DatagramSocket::Receive::Datagram);
    EXPECT_EQ(got, small);
    EXPECT_EQ(from, (NetEndpoint{Local(2), kPort}));
    std::size_t size = 0;
    EXPECT_EQ(b->ReceiveFrom(got.data(), 8, size, from), DatagramSocket::Receive::Nothing);
}

TEST_P(DatagramSockets, ASharedPortHearsMulticastsOfItsGroup)
{
    // Keeps the two middle octets of Local, so concurrent test processes tend to get different
    // groups. For process id 1234 this is 239.82.5.7.
    const std::uint32_t group = (239u << 24) | (Local(0) & 0x00FFFF00u) | 7u;
    // Both sockets bind the same group and port, which works because each asks for sharing; the
    // exclusive second bind in the test above is refused.
    auto a = Bound(group, kPort + 2, true);
    auto b = Bound(group, kPort + 2, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The second argument is the member's own address. The datagram sent by a is later expected to
    // come from Local(2), the address it joined with, although a is bound to the group.
    ASSERT_TRUE(a->JoinGroup(group, Local(2)));
    ASSERT_TRUE(b->JoinGroup(group, Local(3)));
    const std::vector<std::uint8_t> hello = {'h', 'i'};
    ASSERT_TRUE(a->SendTo(hello.data(), hello.size(), NetEndpoint{group, kPort + 2}));
    // The sender is in this list too: a member hears its own multicast.
    for (DatagramSocket* s : {a.get(), b.get()}) {
        std::vector<std::uint8_t> got;
        NetEndpoint from;
        ASSERT_EQ(Take(*s, got, from), DatagramSocket::Receive::Datagram);
        EXPECT_EQ(got, hello);
        // Sent from the member's own address.
        EXPECT_EQ(from.address, Local(2));
    }
}

TEST(MemoryNetwork, BroadcastsReachEveryAddressAndAddressZeroIsThisMachine)
{
    auto& network = platform::MemoryNetwork::Instance();
    auto any1 = network.Open();
    auto any2 = network.Open();
    auto sender = network.Open();
    ASSERT_TRUE(any1->Bind(NetEndpoint{0, 29300}, true));
    ASSERT_TRUE(any2->Bind(NetEndpoint{0, 29300}, true));
    // An exclusive bind is refused even on a specific address while sockets bound to address zero
    // hold the same port.
    ASSERT_FALSE(network.Open()->Bind(NetEndpoint{Local(4), 29300}, false));
    ASSERT_TRUE(sender->Bind(NetEndpoint{Local(4), 29301}, false));
    const std::uint8_t byte = 9;
    // Broadcasting has to be enabled on the socket first; until then the send reports failure.
    EXPECT_FALSE(sender->SendTo(&byte, 1, NetEndpoint{platform::kNetBroadcastAddress, 29300}));
    ASSERT_TRUE(sender->EnableBroadcast());
    ASSERT_TRUE(sender->SendTo(&byte, 1, NetEndpoint{platform::kNetBroadcastAddress, 29300}));
    for (auto* s : {any1.get(), any2.get()}) {
        std::vector<std::uint8_t> got;
        NetEndpoint from;
        ASSERT_EQ(Take(*s, got, from), DatagramSocket::Receive::Datagram);
        EXPECT_EQ(from, (NetEndpoint{Local(4), 29301}));
    }
    // The counter belongs to the shared network object and may already be above zero, so only its
    // growth is checked.
    const std::uint64_t zero = network.GetSendsToAddressZero();
    sender->SendTo(&byte, 1, NetEndpoint{0, 29300});
    EXPECT_EQ(network.GetSendsToAddressZero(), zero + 1);
    std::vector<std::uint8_t> got;
    NetEndpoint from;
    // The loop above already took the broadcast from any1, so what arrives now is the datagram
    // sent to address zero.
    EXPECT_EQ(Take(*any1, got, from), DatagramSocket::Receive::Datagram);
}
