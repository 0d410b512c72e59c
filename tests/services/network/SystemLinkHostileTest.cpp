// Consoles that do not keep the protocol: datagrams of random bytes, cut
// frames, forged client ids and floods at the host and at a client. Nothing
// crashes (the test build runs under the sanitizers), nothing is admitted
// or heard that should not be, and the honest console goes on as before.
#include "tests/services/network/SystemLinkFixture.h"

#include "core/random/FcRandomGenerator.h"
#include "core/string/FcString.h"
#include "platform/net/NetAddressRecord.h"
#include "services/network/device/fcSystemLinkHostXbox.h"
#include "services/network/systemlink/FsSystemLinkProbe.h"
#include "services/network/systemlink/FsSystemLinkSessionReply.h"
#include "services/network/systemlink/SystemLinkProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

using Backend = platform::NetSettings::Backend;
using namespace nettest;

namespace {

using SystemLinkHostile = SystemLinkFixture;

// Addresses of the hostile consoles.
constexpr u32 kFirstAttacker = 20;
constexpr u32 kAttackers = 12;

std::vector<u8> RandomBytes(FcRandomGenerator& random, u32 size)
{
    std::vector<u8> bytes(size);
    for (u8& b : bytes) {
        b = static_cast<u8>(random.NextU32());
    }
    return bytes;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, SystemLinkHostile, ::testing::Values(Backend::Udp, Backend::Memory),
                         BackendParamName);

TEST_P(SystemLinkHostile, TheHostAdmitsAndHearsOnlyWhatItShould)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    fcNetworkDeviceClientXbox* honest = StartClient(3);
    RecordingListener honestHeard;
    ASSERT_TRUE(Join(honest, honestHeard));

    std::vector<std::unique_ptr<RawConsole>> attackers;
    for (u32 i = 0; i < kAttackers; ++i) {
        attackers.push_back(std::make_unique<RawConsole>(backend(), Address(kFirstAttacker + i), true));
        ASSERT_TRUE(attackers.back()->IsOpen());
    }
    FcRandomGenerator random;
    random.Reset(20240611);
    const platform::NetEndpoint hostDiscovery{Address(2), DiscoveryPort()};

    // Random datagrams at both ports, of every length up to past a datagram;
    // random bytes that happen to be a whole request of 83 bytes are rare
    // enough not to matter, and would only be a console joining.
    for (u32 round = 0; round < 40; ++round) {
        for (auto& attacker : attackers) {
            const u32 size = random.NextU32() % 4200;
            std::vector<u8> bytes = RandomBytes(random, size);
            if (size == kSystemLinkConnectRequestBytes && size > 2) {
                bytes[2] = kSystemLinkData;
            }
            attacker->SendData(bytes, Address(2));
            attacker->SendDiscovery(RandomBytes(random, random.NextU32() % 1400), hostDiscovery);
        }
        UpdateAll();
    }
    // Data packets of the right form from consoles that hold no slot.
    for (auto& attacker : attackers) {
        attacker->SendData(DataPacket({0x01, 0x00, 0x00, kTestMessage, 1, 0, 0, 0, 0x00}), Address(2));
    }
    for (int i = 0; i < 5; ++i) {
        UpdateAll();
    }
    EXPECT_EQ(host->GetConnectedClients().count, 1u);
    EXPECT_EQ(hostHeard.Count(kTestMessage), 0u);

    // A flood of requests, also of the wrong length: at most seven consoles
    // of the session, the honest one among them, each address once.
    for (u32 round = 0; round < 20; ++round) {
        for (u32 i = 0; i < kAttackers; ++i) {
            std::vector<u8> request = ConnectRequest(Address(kFirstAttacker + i));
            if (round % 3 == 1) {
                request.resize(request.size() - 1 - random.NextU32() % 40);
            } else if (round % 3 == 2) {
                request.push_back(0);
            }
            attackers[i]->SendData(request, Address(2));
        }
        UpdateAll();
    }
    ASSERT_TRUE(Pump([&] { return host->GetConnectedClients().count == 7; }));
    for (int i = 0; i < 5; ++i) {
        UpdateAll();
    }
    EXPECT_EQ(host->GetConnectedClients().count, 7u);
    std::set<u32> slots;
    for (u8 id : host->GetConnectedClients()) {
        slots.insert(host->GetClientSlot(id));
    }
    EXPECT_EQ(slots.size(), 7u);
    EXPECT_EQ(hostHeard.Count(FiNetworkListener::kConsoleJoined), 7u);

    // Admitted attackers: each learns its id from message 2, then sends
    // frames naming every id, cut frames of every length, and events that
    // only a device may give. Each speaks only as itself.
    std::vector<u8> idOf(kAttackers, 0xFF);
    ASSERT_TRUE(Pump([&] {
        for (u32 i = 0; i < kAttackers; ++i) {
            for (const Datagram& d : attackers[i]->ReceiveData(clock.Now())) {
                const std::vector<u8> frame = FrameOf(d);
                if (frame.size() == 6 && frame[0] == 0xFF && frame[3] == kSystemLinkAccepted) {
                    idOf[i] = frame[4];
                }
            }
        }
        return std::count_if(idOf.begin(), idOf.end(), [](u8 id) { return id != 0xFF; }) == 6;
    }));
    const size_t heardBefore = hostHeard.heard.size();
    for (u32 i = 0; i < kAttackers; ++i) {
        for (u32 claimed = 0; claimed < 256; claimed += 3) {
            attackers[i]->SendData(DataPacket({static_cast<u8>(claimed), 0x00, 0x00, kTestMessage, static_cast<u8>(i),
                                               0, 0, 0, 0x00}),
                                   Address(2));
        }
        if (idOf[i] != 0xFF) {
            const std::vector<u8> frame = {idOf[i], 0xFF, 0x01, 0x01, kTestMessage, static_cast<u8>(i), 0, 0, 0,
                                           FiNetworkListener::kConsoleLeft, 1, 0x00};
            for (size_t cut = 0; cut <= frame.size(); ++cut) {
                attackers[i]->SendData(DataPacket(std::vector<u8>(frame.begin(), frame.begin() + cut)), Address(2));
            }
        }
        UpdateAll();
    }
    for (int i = 0; i < 5; ++i) {
        UpdateAll();
    }
    for (size_t k = heardBefore; k < hostHeard.heard.size(); ++k) {
        const Heard& h = hostHeard.heard[k];
        ASSERT_EQ(h.id, kTestMessage) << "only test messages: no console may give the device's events";
        ASSERT_LT(h.value, kAttackers);
        EXPECT_EQ(h.client, idOf[h.value]) << "attacker " << h.value << " spoke as client " << int(h.client);
    }
    EXPECT_GT(hostHeard.heard.size(), heardBefore);

    // A flood of whole frames from one admitted attacker: what does not fit
    // the queue is lost, nothing else happens.
    u32 flooder = 0;
    while (flooder < kAttackers && idOf[flooder] == 0xFF) {
        ++flooder;
    }
    ASSERT_LT(flooder, kAttackers);
    std::vector<u8> big(3990, 0);
    big[0] = idOf[flooder];
    big[3] = kSystemLinkKeepalive;
    for (int i = 0; i < 400; ++i) {
        attackers[flooder]->SendData(DataPacket(big), Address(2));
    }
    UpdateAll();

    // The honest console is still served both ways.
    FcNetworkMessage message;
    WriteTestMessage(message, 4242);
    honest->SendReliable(message);
    WriteTestMessage(message, 77);
    host->SendReliableToClient(honest->GetClientId(), message);
    ASSERT_TRUE(PumpWithTime([&] {
        return !hostHeard.heard.empty() && hostHeard.heard.back().value == 4242 && honestHeard.Count(kTestMessage) == 1;
    }));
    EXPECT_EQ(hostHeard.heard.back().client, honest->GetClientId());
    EXPECT_TRUE(honest->IsConnected());
}

TEST_P(SystemLinkHostile, AClientHearsOnlyItsHost)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    fcNetworkDeviceClientXbox* client = StartClient(3);
    RecordingListener heard;
    ASSERT_TRUE(client->StartSearch(FcString()));
    ASSERT_TRUE(Pump([&] { return client->GetSessionCount() == 1; }));

    RawConsole attacker(backend(), Address(30), true);
    FcRandomGenerator random;
    random.Reset(7);
    // Forged replies: the host's reply with another address, random ones,
    // and replies of every length, at the client's discovery port.
    const platform::NetEndpoint clientDiscovery{Address(3), DiscoveryPort()};
    FsSystemLinkSessionReply forged;
    forged.key_id[0] = 0x11;
    const auto record = platform::NetAddressRecord::Of(Address(2));
    std::memcpy(forged.host_address, record.data(), sizeof(forged.host_address));
    FcNetworkMessage packet;
    forged.Write(packet);
    attacker.SendDiscovery(std::vector<u8>(packet.GetData(), packet.GetData() + packet.GetSize()), clientDiscovery);
    for (int i = 0; i < 200; ++i) {
        attacker.SendDiscovery(RandomBytes(random, random.NextU32() % 1400), clientDiscovery);
        client->Update(kFrame);
    }
    EXPECT_EQ(client->GetSessionCount(), 1u);

    ASSERT_TRUE(client->ConnectToSession(0, &heard));
    ASSERT_TRUE(Pump([&] { return client->IsAccepted(); }));
    // Frames from a console that is not the host, also in the host's form.
    for (int i = 0; i < 300; ++i) {
        const u32 size = random.NextU32() % 4100;
        attacker.SendData(RandomBytes(random, size), Address(3));
        attacker.SendData(DataPacket({0x00, 0x00, kTestMessage, 9, 0, 0, 0, 0x00}), Address(3));
        client->Update(kFrame);
    }
    for (int i = 0; i < 5; ++i) {
        UpdateAll();
    }
    EXPECT_EQ(heard.Count(kTestMessage), 0u);
    EXPECT_TRUE(client->IsConnected());
}

// A flood at the discovery port: the host reads it off in a few turns and an
// honest search is answered at once; a console that probes without pause is
// answered a few times a second, not once per probe.
TEST_P(SystemLinkHostile, ADiscoveryFloodKeepsNoSearchWaitingAndBuysNoReplies)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    RawConsole flooder(backend(), Address(kFirstAttacker), true);
    ASSERT_TRUE(flooder.IsOpen());
    const platform::NetEndpoint hostDiscovery{Address(2), DiscoveryPort()};
    FcRandomGenerator random;
    random.Reset(600);
    FsSystemLinkProbe probe;
    FcNetworkMessage packet;
    probe.Write(packet);
    const std::vector<u8> probeBytes(packet.GetData(), packet.GetData() + packet.GetSize());
    for (u32 i = 0; i < 600; ++i) {
        flooder.SendDiscovery(RandomBytes(random, 1 + random.NextU32() % 24), hostDiscovery);
        if (i % 6 == 0) {
            flooder.SendDiscovery(probeBytes, hostDiscovery);
        }
    }

    fcNetworkDeviceClientXbox* honest = StartClient(3);
    ASSERT_TRUE(honest->StartSearch(FcString()));
    u32 turns = 0;
    while (turns < 8 && honest->GetSessionCount() == 0) {
        UpdateAll();
        turns += 1;
    }
    EXPECT_EQ(honest->GetSessionCount(), 1u) << "not found in " << turns << " turns of the host";

    const size_t answered = flooder.ReceiveDiscovery(clock.Now()).size();
    EXPECT_GE(answered, 1u);
    EXPECT_LE(answered, fcSystemLinkHostXbox::kRepliesPerSenderPerSecond);

    // A second later the budget is there again, and again bounded.
    clock.Advance(fcSystemLinkHostXbox::kReplyWindowMs);
    for (u32 i = 0; i < 50; ++i) {
        flooder.SendDiscovery(probeBytes, hostDiscovery);
    }
    std::vector<Datagram> later;
    ASSERT_TRUE(PumpReceiving(flooder, later, 1, true));
    for (int i = 0; i < 4; ++i) {
        UpdateAll();
    }
    for (Datagram& d : flooder.ReceiveDiscovery(clock.Now())) {
        later.push_back(d);
    }
    EXPECT_EQ(later.size(), fcSystemLinkHostXbox::kRepliesPerSenderPerSecond);
}
