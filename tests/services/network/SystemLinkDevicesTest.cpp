// The system-link devices and transports over real UDP on loopback and over
// the in-process network: discovery, joining, the reliability scheme, the
// timers, the host's slots and what the devices hand their listeners.
#include "tests/services/network/SystemLinkFixture.h"

#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "platform/net/MemoryNetwork.h"
#include "platform/net/NetAddressRecord.h"
#include "platform/net/NetEndpoint.h"
#include "platform/net/SessionKeys.h"
#include "platform/settings/PlatformSettings.h"
#include "services/network/FcNetworkSessionInfo.h"
#include "services/network/FiNetworkDeviceClient.h"
#include "services/network/FiNetworkDeviceServer.h"
#include "services/network/FsFoundSession.h"
#include "services/network/FsGuid.h"
#include "services/network/device/fcNetworkDeviceClientXbox.h"
#include "services/network/device/fcNetworkDeviceServerXbox.h"
#include "services/network/device/fcSystemLinkHostXbox.h"
#include "services/network/fcNetworkMessageReader.h"
#include "services/network/systemlink/FsSystemLinkProbe.h"
#include "services/network/systemlink/FsSystemLinkSessionReply.h"
#include "services/network/systemlink/SystemLinkProtocol.h"
#include "tests/support/NetworkTestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using Backend = platform::NetSettings::Backend;
using namespace nettest;

namespace {

std::vector<u8> Utf16(const u16* units)
{
    std::vector<u8> bytes;
    for (u32 i = 0; units[i] != 0; ++i) {
        bytes.push_back(static_cast<u8>(units[i]));
    }
    return bytes;
}

} // namespace

using SystemLinkDevices = SystemLinkFixture;

INSTANTIATE_TEST_SUITE_P(Backends, SystemLinkDevices, ::testing::Values(Backend::Udp, Backend::Memory),
                         BackendParamName);

TEST_P(SystemLinkDevices, AClientFindsTheHostAndWhatItAdvertises)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    host->SetAdvertisedInfo(3, 26, 2);
    fcNetworkDeviceClientXbox* client = StartClient(3);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetSessionCount(), 0u);
    ASSERT_TRUE(client->StartSearch(FcString()));
    EXPECT_TRUE(client->IsSearching());
    ASSERT_TRUE(Pump([&] { return client->GetSessionCount() > 0; }));
    // Three probes in all answer one session.
    for (int i = 0; i < 5; ++i) {
        UpdateAll();
    }
    EXPECT_EQ(client->GetSessionCount(), 1u);

    FsFoundSession found;
    ASSERT_EQ(client->GetSession(&found, 0), &found);
    EXPECT_EQ(Utf16(found.name), std::vector<u8>({'R', 'a', 'c', 'e', ' ', 'n', 'i', 'g', 'h', 't'}));
    EXPECT_EQ(found.max_clients, 8u);
    EXPECT_EQ(found.player_count, 3u);
    EXPECT_EQ(found.track_index, 26u);
    EXPECT_EQ(found.skill_bracket, 2u);
    // An index past the count is refused.
    EXPECT_EQ(client->GetSession(&found, 1), nullptr);
    EXPECT_FALSE(client->ConnectToSession(1, nullptr));

    // A second search while one runs empties the table; the session does
    // not come back until the search is stopped and started again.
    EXPECT_TRUE(client->StartSearch(FcString()));
    EXPECT_EQ(client->GetSessionCount(), 0u);
    for (int i = 0; i < 5; ++i) {
        UpdateAll();
    }
    EXPECT_EQ(client->GetSessionCount(), 0u);
    client->StopSearch();
    EXPECT_FALSE(client->IsSearching());
    // A reply to a probe of the search is taken after the search stopped.
    ASSERT_TRUE(client->StartSearch(FcString()));
    client->StopSearch();
    EXPECT_TRUE(Pump([&] { return client->GetSessionCount() == 1; }));
}

TEST_P(SystemLinkDevices, TheSessionNameTravelsInRepliesAndAnOnlineKeyNever)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    // A second session with a long name: 19 units and a terminator.
    host->StopHosting();
    {
        ConsoleSettings settings(backend(), Address(2));
        ASSERT_TRUE(host->Host(FcUnicodeString(u"abcdefghijklmnopqrstuvwxyz"), &hostHeard, true, 4));
    }
    ASSERT_TRUE(host->SetJoinable(true));
    const u16* name = host->GetTransport()->GetHostName();
    EXPECT_EQ(Utf16(name), std::vector<u8>({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n',
                                            'o', 'p', 'q', 'r', 's'}));
    EXPECT_EQ(name[19], 0);
    RawConsole prober(backend(), Address(5), true);
    FsSystemLinkProbe probe;
    FcNetworkMessage packet;
    probe.Write(packet);
    prober.SendDiscovery(BytesOf(packet), platform::NetEndpoint{Address(2), DiscoveryPort()});
    std::vector<Datagram> replies;
    ASSERT_TRUE(PumpReceiving(prober, replies, 1, true));
    FsSystemLinkSessionReply reply;
    ASSERT_TRUE(reply.Read(replies[0].bytes.data(), u32(replies[0].bytes.size())));
    EXPECT_EQ(reply.max_clients, 4);

    // An online session's key is given only to the service's signed-in
    // searchers: no discovery reply carries it, and the consoles that found the session through the service are admitted
    // although the session is not joinable on the local network. The key
    // stays registered with its owner when the transport stops.
    u8 key[16] = {9};
    u8 keyId[8] = {0x40, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(platform::SessionKeys::Instance().Register(keyId, key));
    host->SetSessionKey(key, keyId);
    prober.SendDiscovery(BytesOf(packet), platform::NetEndpoint{Address(2), DiscoveryPort()});
    RawConsole first(backend(), Address(6));
    first.SendData(ConnectRequest(Address(6)), Address(2));
    // The probe is read before the request, in the same updates.
    ASSERT_TRUE(Pump([&] { return host->GetConnectedClients().count == 1; }));
    UpdateAll();
    EXPECT_TRUE(prober.ReceiveDiscovery(clock.Now()).empty());
    ASSERT_TRUE(host->SetJoinable(false));
    RawConsole second(backend(), Address(7));
    second.SendData(ConnectRequest(Address(7)), Address(2));
    ASSERT_TRUE(Pump([&] { return host->GetConnectedClients().count == 2; }));
    m_host->Shutdown();
    EXPECT_TRUE(platform::SessionKeys::Instance().IsRegistered(keyId));
    platform::SessionKeys::Instance().Unregister(keyId);
}

TEST_P(SystemLinkDevices, DiscoveryWorksThroughAMulticastGroup)
{
    const std::string group = platform::FormatIpv4(Group());
    ASSERT_NE(StartHost(8, group), nullptr);
    fcNetworkDeviceClientXbox* client = StartClient(3, group);
    ASSERT_NE(client, nullptr);
    RecordingListener heard;
    ASSERT_TRUE(Join(client, heard));
    EXPECT_EQ(client->GetClientId(), 1);
}

// A host on the default broadcast discovery answers a console that probes it
// at its address: on loopback the broadcast reply would come back only to the
// host itself.
TEST_P(SystemLinkDevices, ABroadcastHostAnswersTheProberAtItsAddress)
{
    ASSERT_NE(StartHost(8, "broadcast"), nullptr);
    fcNetworkDeviceClientXbox* client = StartClient(3);
    ASSERT_NE(client, nullptr);
    RecordingListener heard;
    ASSERT_TRUE(Join(client, heard));
    EXPECT_EQ(client->GetClientId(), 1);
}

TEST_P(SystemLinkDevices, AProbeWhileNotJoinableGetsNoReply)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->SetJoinable(false));
    RawConsole prober(backend(), Address(5), true);
    const platform::NetEndpoint hostDiscovery{Address(2), DiscoveryPort()};

    FsSystemLinkProbe first;
    first.nonce[0] = 0xA1;
    FcNetworkMessage packet;
    first.Write(packet);
    prober.SendDiscovery(BytesOf(packet), hostDiscovery);
    // The host reads one discovery datagram per update: the first probe is
    // read (and left unanswered) before the second.
    ASSERT_TRUE(Pump([&] { return host->GetTransport() != nullptr; }));
    for (int i = 0; i < 3; ++i) {
        UpdateAll();
    }
    ASSERT_TRUE(host->SetJoinable(true));
    FsSystemLinkProbe second;
    second.nonce[0] = 0xB2;
    packet.Reset();
    second.Write(packet);
    prober.SendDiscovery(BytesOf(packet), hostDiscovery);

    std::vector<Datagram> replies;
    ASSERT_TRUE(PumpReceiving(prober, replies, 1, true));
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_EQ(replies[0].bytes.size(), kSystemLinkSessionReplyBytes);
    FsSystemLinkSessionReply reply;
    ASSERT_TRUE(reply.Read(replies[0].bytes.data(), u32(replies[0].bytes.size())));
    EXPECT_EQ(reply.nonce[0], 0xB2);
    EXPECT_EQ(reply.max_clients, 8);
    EXPECT_EQ(Utf16(reply.host_name), std::vector<u8>({'t', 'a', 'm', 'o'}));
}

TEST_P(SystemLinkDevices, AJoiningConsoleGetsItsIdAndBothListenersHearIt)
{
    ASSERT_NE(StartHost(), nullptr);
    fcNetworkDeviceClientXbox* client = StartClient(3);
    RecordingListener heard;
    ASSERT_TRUE(Join(client, heard));

    // With id 0 kept, the first console is client 1; the listener reads the
    // id itself after message 2.
    EXPECT_EQ(client->GetClientId(), 1);
    EXPECT_EQ(client->GetConnectTag(), 0u);
    ASSERT_FALSE(heard.heard.empty());
    EXPECT_EQ(heard.heard[0], (Heard{0xFF, FiNetworkListener::kAccepted, 1}));
    ASSERT_FALSE(hostHeard.heard.empty());
    EXPECT_EQ(hostHeard.heard[0], (Heard{1, FiNetworkListener::kConsoleJoined, 1}));

    // Messages both ways; the host's listener learns who spoke.
    FcNetworkMessage message;
    WriteTestMessage(message, 7);
    client->Send(message, false, false);
    WriteTestMessage(message, 9);
    m_host->SendReliableToClient(1, message);
    ASSERT_TRUE(PumpWithTime([&] { return hostHeard.Values().size() == 1 && heard.Values().size() == 1; }));
    EXPECT_EQ(hostHeard.heard.back(), (Heard{1, kTestMessage, 7}));
    EXPECT_EQ(heard.heard.back(), (Heard{0xFF, kTestMessage, 9}));
}

TEST_P(SystemLinkDevices, ThreeReliableMessagesInOneTickGoOneByOneAfterAcks)
{
    RawConsole host(backend(), Address(2));
    ASSERT_TRUE(host.IsOpen());
    RecordingListener heard;
    fcNetworkDeviceClientXbox* client = ClientOfRawHost(host, heard, 4);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(heard.heard.at(0), (Heard{0xFF, FiNetworkListener::kAccepted, 4}));
    EXPECT_EQ(client->GetConnectTag(), 77u);
    clock.Advance(10);
    host.ReceiveData(clock.Now());

    const u32 queued = clock.Now();
    FcNetworkMessage message;
    for (u32 value : {101u, 102u, 103u}) {
        WriteTestMessage(message, value);
        client->SendReliable(message);
    }
    // Only the first is on the wire: client 4, reliable, sequence 1,
    // acknowledging the host's sequence 1.
    std::vector<Datagram> frames = Frames(host, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(FrameOf(frames[0]), HexBytes("04 FF 01 01 28 65 00 00 00 00"));

    // Unacknowledged, it goes out again after more than 500 ms, and the
    // others still wait.
    std::vector<std::vector<u8>> reliable;
    for (u32 t = 0; t < 600; t += 50) {
        clock.Advance(50);
        for (const Datagram& d : Frames(host)) {
            if (FrameOf(d).size() > 1 && FrameOf(d)[1] == 0xFF) {
                reliable.push_back(FrameOf(d));
            }
        }
    }
    ASSERT_EQ(reliable.size(), 1u);
    EXPECT_EQ(reliable[0], HexBytes("04 FF 01 01 28 65 00 00 00 00"));
    EXPECT_EQ(client->GetWaitingReliableCount(), 3u);

    // Each acknowledgement lets the next one go, in its own frame.
    for (u8 sequence = 1; sequence <= 3; ++sequence) {
        host.SendData(DataPacket({0x00, sequence, 0x00}), Address(3));
        std::vector<u8> next;
        ASSERT_TRUE(Pump([&] {
            for (const Datagram& d : host.ReceiveData(clock.Now())) {
                if (FrameOf(d).size() > 1 && FrameOf(d)[1] == 0xFF) {
                    next = FrameOf(d);
                }
            }
            return !next.empty() || client->GetWaitingReliableCount() == 0;
        }));
        if (sequence == 3) {
            EXPECT_TRUE(next.empty());
            break;
        }
        ASSERT_FALSE(next.empty());
        EXPECT_GT(clock.Now() - queued, kSystemLinkResendMs);
        EXPECT_EQ(next, HexBytes(std::string("04 FF 0") + char('1' + sequence) + " 01 28 " +
                                 (sequence == 1 ? "66" : "67") + " 00 00 00 00"));
    }
    EXPECT_EQ(client->GetWaitingReliableCount(), 0u);
}

TEST_P(SystemLinkDevices, AnAcknowledgementOfAnotherSequenceRemovesNothing)
{
    RawConsole host(backend(), Address(2));
    RecordingListener heard;
    fcNetworkDeviceClientXbox* client = ClientOfRawHost(host, heard, 1);
    ASSERT_NE(client, nullptr);
    FcNetworkMessage message;
    WriteTestMessage(message, 5);
    client->SendReliable(message);
    host.SendData(DataPacket({0x00, 0x07, 0x00}), Address(3));
    ASSERT_TRUE(Pump([&] { return client->GetFramesReceived() >= 2; }));
    EXPECT_EQ(client->GetWaitingReliableCount(), 1u);
    host.SendData(DataPacket({0x00, 0x01, 0x00}), Address(3));
    EXPECT_TRUE(Pump([&] { return client->GetWaitingReliableCount() == 0; }));
}

TEST_P(SystemLinkDevices, RepeatedMessagesAreEachDeliveredOnceInOrder)
{
    RawConsole host(backend(), Address(2));
    RecordingListener heard;
    fcNetworkDeviceClientXbox* client = ClientOfRawHost(host, heard, 2);
    ASSERT_NE(client, nullptr);
    auto reliable = [](u8 sequence, u8 value) {
        return DataPacket({0xFF, sequence, 0x00, kTestMessage, value, 0, 0, 0, 0x00});
    };
    // 2 and 3 new; a late copy of 2; 3 resent; 4 new. A late copy must not
    // let a resent frame through twice.
    for (u8 sequence : {2, 3, 2, 3, 4}) {
        host.SendData(reliable(sequence, sequence), Address(3));
    }
    ASSERT_TRUE(Pump([&] { return client->GetFramesReceived() >= 6; }));
    EXPECT_EQ(heard.Values(), (std::vector<u32>{2, 3, 4}));

    // Identical reliable messages sent one after another each arrive.
    FcNetworkMessage message;
    WriteTestMessage(message, 11);
    client->SendReliable(message);
    client->SendReliable(message);
    EXPECT_EQ(client->GetWaitingReliableCount(), 2u);
}

TEST_P(SystemLinkDevices, ALinkReportGivesTheFramesInFlight)
{
    RawConsole host(backend(), Address(2));
    RecordingListener heard;
    fcNetworkDeviceClientXbox* client = ClientOfRawHost(host, heard, 1);
    ASSERT_NE(client, nullptr);
    FcNetworkMessage message;
    while (client->GetFramesTransmitted() < 38) {
        WriteTestMessage(message, 0);
        client->Send(message, false, false);
    }
    // Link report (40 sent, 35 received): 3 of our 38 in flight.
    host.SendData(DataPacket({0x00, 0x01, 0x06, 40, 0, 0, 0, 35, 0, 0, 0, 0x00}), Address(3));
    ASSERT_TRUE(Pump([&] { return client->GetMessagesInFlight() != 0; }));
    EXPECT_EQ(client->GetMessagesInFlight(), 3u);
}

TEST_P(SystemLinkDevices, AnIdleClientSendsKeepalivesAndLinkReports)
{
    RawConsole host(backend(), Address(2));
    RecordingListener heard;
    fcNetworkDeviceClientXbox* client = ClientOfRawHost(host, heard, 3);
    ASSERT_NE(client, nullptr);
    clock.Advance(1);
    host.ReceiveData(clock.Now());
    UpdateAll();
    host.ReceiveData(clock.Now());

    std::vector<Datagram> frames;
    for (int tick = 0; tick < 250; ++tick) {
        clock.Advance(10);
        // Keep the host alive for the client.
        if (tick % 100 == 0) {
            host.SendData(DataPacket({0x00, 0x01, 0x05, 0x00}), Address(3));
        }
        for (Datagram& d : Frames(host)) {
            frames.push_back(d);
        }
    }
    u32 keepalives = 0;
    u32 reports = 0;
    auto count = [&] {
        keepalives = 0;
        reports = 0;
        for (const Datagram& d : frames) {
            if (d.bytes == HexBytes("06 00 06 03 00 01 05 00")) {
                ++keepalives;
            } else if (d.bytes.size() == 16 && d.bytes[6] == kSystemLinkLinkReport) {
                ++reports;
            }
        }
    };
    // Datagrams still on their way through a busy machine's loopback: read
    // until the last expected ones are in, or a generous deadline passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (count(); (keepalives < 7 || reports < 1) && std::chrono::steady_clock::now() < deadline; count()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (Datagram& d : host.ReceiveData(clock.Now())) {
            frames.push_back(d);
        }
    }
    // Anything further would be a surplus frame: one more look.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (Datagram& d : host.ReceiveData(clock.Now())) {
        frames.push_back(d);
    }
    count();
    ASSERT_TRUE(client->IsConnected());
    // 2.5 s: a keepalive every 300 ms or so, one link report after 2 s.
    EXPECT_GE(keepalives, 7u);
    EXPECT_LE(keepalives, 8u);
    EXPECT_EQ(reports, 1u);
}

TEST_P(SystemLinkDevices, NoFrameForTheTimeOutGivesTheDisconnect)
{
    // No host at all: lost after more than 5000 + 2000 ms.
    fcNetworkDeviceClientXbox* lonely = StartClient(4);
    ASSERT_NE(lonely, nullptr);
    RecordingListener heard;
    const FcNetworkSessionInfo nobody = SessionAt(Address(9));
    ASSERT_TRUE(lonely->Connect(&nobody, 0, &heard));
    clock.Advance(7000);
    UpdateAll();
    EXPECT_TRUE(lonely->IsConnected());
    EXPECT_TRUE(heard.heard.empty());
    clock.Advance(1);
    UpdateAll();
    EXPECT_FALSE(lonely->IsConnected());
    ASSERT_EQ(heard.Ids(), std::vector<u8>({FiNetworkListener::kConnectionLost}));
    // Until it starts again, the device has no transport.
    EXPECT_FALSE(lonely->HasTransport());
    EXPECT_FALSE(lonely->StartSearch(FcString()));
    EXPECT_FALSE(lonely->Connect(&nobody, 0, &heard));

    // Accepted: more than 2000 ms of silence from the host.
    RawConsole host(backend(), Address(2));
    RecordingListener joined;
    fcNetworkDeviceClientXbox* client = ClientOfRawHost(host, joined, 1);
    ASSERT_NE(client, nullptr);
    clock.Advance(2000);
    UpdateAll();
    EXPECT_TRUE(client->IsConnected());
    clock.Advance(1);
    UpdateAll();
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(joined.heard.back().id, FiNetworkListener::kConnectionLost);
}

TEST_P(SystemLinkDevices, TheHostDropsAConsoleThatIsSilentForTheTimeOut)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    RawConsole console(backend(), Address(5));
    console.SendData(ConnectRequest(Address(5)), Address(2));
    ASSERT_TRUE(Pump([&] { return host->GetConnectedClients().count == 1; }));
    clock.Advance(2000);
    UpdateAll();
    EXPECT_EQ(hostHeard.Count(FiNetworkListener::kConsoleLeft), 0u);
    clock.Advance(1);
    UpdateAll();
    EXPECT_EQ(hostHeard.heard.back(), (Heard{1, FiNetworkListener::kConsoleLeft, 1}));
    EXPECT_EQ(host->GetConnectedClients().count, 0u);
}

TEST_P(SystemLinkDevices, TheGraceSettingLengthensBothSidesOfTheTimeOut)
{
    // A loaded machine's grace of 3000 ms: each side waits 2000 + 3000 ms for
    // a silent peer.
    platform::PlatformSettings::Instance().Set("net-grace-ms", "3000");
    struct Unset {
        ~Unset() { platform::PlatformSettings::Instance().Unset("net-grace-ms"); }
    } unset;
    {
        RawConsole host(backend(), Address(2));
        RecordingListener joined;
        fcNetworkDeviceClientXbox* client = ClientOfRawHost(host, joined, 1);
        ASSERT_NE(client, nullptr);
        clock.Advance(5000);
        UpdateAll();
        EXPECT_TRUE(client->IsConnected());
        clock.Advance(1);
        UpdateAll();
        EXPECT_FALSE(client->IsConnected());
    }
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    RawConsole console(backend(), Address(5));
    console.SendData(ConnectRequest(Address(5)), Address(2));
    ASSERT_TRUE(Pump([&] { return host->GetConnectedClients().count == 1; }));
    clock.Advance(5000);
    UpdateAll();
    EXPECT_EQ(host->GetConnectedClients().count, 1u);
    clock.Advance(1);
    UpdateAll();
    EXPECT_EQ(host->GetConnectedClients().count, 0u);
}

// A joined console whose player takes his time (the select screen, the
// lobby) and a host that only waits send each other nothing but the devices'
// own frames: those keep the link, however long both wait. Only when the
// host has gone does its console say the link is lost, one time-out after
// the host's last frame.
TEST_P(SystemLinkDevices, IdleConsolesStayLinkedUntilTheHostGoes)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    fcNetworkDeviceClientXbox* client = StartClient(3);
    RecordingListener heard;
    ASSERT_TRUE(Join(client, heard));
    // The joining exchange (the players so far), acknowledged both ways.
    FcNetworkMessage message;
    WriteTestMessage(message, 4);
    m_host->SendReliableToClient(1, message);
    WriteTestMessage(message, 5);
    client->SendReliable(message);
    ASSERT_TRUE(PumpWithTime([&] {
        return heard.Values().size() == 1 && hostHeard.Values().size() == 1 && host->GetClientPendingCount(1) == 0 &&
               client->GetWaitingReliableCount() == 0;
    }));

    // The longest silence each side saw while both only waited.
    u32 clientHeardAt = clock.Now();
    u32 clientFrames = client->GetFramesReceived();
    u32 longestForClient = 0;
    u32 longestForHost = 0;
    const auto step = [&] {
        clock.Advance(20);
        UpdateAll();
        if (client->GetFramesReceived() != clientFrames) {
            clientFrames = client->GetFramesReceived();
            clientHeardAt = clock.Now();
        }
        longestForClient = std::max(longestForClient, clock.Now() - clientHeardAt);
        longestForHost = std::max(longestForHost, clock.Now() - host->GetClientLastReceiveTime(1));
    };
    for (u32 waited = 0; waited < 4 * kSystemLinkTimeoutExtraMs; waited += 20) {
        step();
    }
    EXPECT_TRUE(client->IsConnected());
    EXPECT_EQ(host->GetConnectedClients().count, 1u);
    EXPECT_EQ(heard.Count(FiNetworkListener::kConnectionLost), 0u);
    EXPECT_EQ(hostHeard.Count(FiNetworkListener::kConsoleLeft), 0u);
    // A keepalive each way about every 300 ms.
    EXPECT_LT(longestForClient, 1000u);
    EXPECT_LT(longestForHost, 1000u);

    // The host ends its session: its console hears nothing more and gives up
    // on it only once the time-out has passed.
    m_host->StopHosting();
    for (u32 waited = 0; client->IsConnected() && waited < 3 * kSystemLinkTimeoutExtraMs; waited += 20) {
        step();
    }
    EXPECT_FALSE(client->IsConnected());
    EXPECT_GT(clock.Now() - clientHeardAt, kSystemLinkTimeoutExtraMs);
    EXPECT_LE(clock.Now() - clientHeardAt, kSystemLinkTimeoutExtraMs + 20);
    ASSERT_FALSE(heard.heard.empty());
    EXPECT_EQ(heard.heard.back().id, FiNetworkListener::kConnectionLost);
}

TEST_P(SystemLinkDevices, TheIdOfAConsoleThatLeftIsGivenAgain)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    fcNetworkDeviceClientXbox* first = StartClient(3);
    fcNetworkDeviceClientXbox* second = StartClient(4);
    RecordingListener heard3;
    RecordingListener heard4;
    ASSERT_TRUE(Join(first, heard3));
    ASSERT_TRUE(Join(second, heard4));
    EXPECT_EQ(second->GetClientId(), 2);

    // The first console goes quiet (its device is gone).
    first->Shutdown();
    DestroyDevice(m_clients[0], kModule);
    for (int i = 0; i < 25 && hostHeard.Count(FiNetworkListener::kConsoleLeft) == 0; ++i) {
        clock.Advance(100);
        UpdateAll();
    }
    ASSERT_EQ(hostHeard.heard.back(), (Heard{1, FiNetworkListener::kConsoleLeft, 1}));
    EXPECT_EQ(host->GetConnectedClients().count, 1u);
    EXPECT_EQ(host->GetClientSlot(1), fcNetworkDeviceServerXbox::kNoSlot);

    fcNetworkDeviceClientXbox* third = StartClient(5);
    RecordingListener heard5;
    ASSERT_TRUE(Join(third, heard5));
    EXPECT_EQ(third->GetClientId(), 1);
    EXPECT_EQ(host->GetClientSlot(1), 1u);
    EXPECT_TRUE(second->IsConnected());
}

TEST_P(SystemLinkDevices, TheEighthConsoleIsRefusedAndAFreedSlotIsReused)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    for (u32 n = 3; n <= 9; ++n) {
        listeners.push_back(std::make_unique<RecordingListener>());
        ASSERT_TRUE(Join(StartClient(n), *listeners.back())) << "console " << n;
    }
    EXPECT_EQ(host->GetConnectedClients().count, 7u);

    RawConsole eighth(backend(), Address(10));
    eighth.SendData(ConnectRequest(Address(10)), Address(2));
    std::vector<Datagram> answers;
    ASSERT_TRUE(PumpReceiving(eighth, answers, 1));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].bytes, HexBytes("01 00 04"));

    // The console in slot 3 leaves; the next console gets slot 3 and id 3.
    ASSERT_EQ(host->GetClientSlot(3), 3u);
    m_clients[2]->Shutdown();
    DestroyDevice(m_clients[2], kModule);
    for (int i = 0; i < 25 && hostHeard.Count(FiNetworkListener::kConsoleLeft) == 0; ++i) {
        clock.Advance(100);
        UpdateAll();
    }
    EXPECT_EQ(hostHeard.heard.back(), (Heard{3, FiNetworkListener::kConsoleLeft, 3}));
    answers.clear();
    eighth.SendData(ConnectRequest(Address(10)), Address(2));
    ASSERT_TRUE(PumpReceiving(eighth, answers, 2));
    ASSERT_EQ(answers[0].bytes.size(), kSystemLinkAcceptanceBytes);
    EXPECT_EQ(FrameOf(answers[1]), HexBytes("FF 01 00 02 03 00"));
    EXPECT_EQ(host->GetClientSlot(3), 3u);
    EXPECT_EQ(hostHeard.heard.back(), (Heard{3, FiNetworkListener::kConsoleJoined, 3}));
}

// A console that the host will not take (no id left for it, or the session
// no longer joinable) hears the refusal at once: the connection is over, not
// lost after a time-out.
TEST_P(SystemLinkDevices, ARefusedConsoleKnowsItWasRefused)
{
    fcNetworkDeviceServerXbox* host = StartHost(2);
    ASSERT_NE(host, nullptr);
    RecordingListener firstHeard;
    ASSERT_TRUE(Join(StartClient(3), firstHeard));

    struct Case {
        const char* why;
        bool joinable;
    };
    const Case cases[] = {{"no id left", true}, {"not joinable", false}};
    u32 n = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fcNetworkDeviceClientXbox* client = StartClient(n++);
        ASSERT_NE(client, nullptr);
        RecordingListener heard;
        ASSERT_TRUE(client->StartSearch(FcString()));
        ASSERT_TRUE(Pump([&] { return client->GetSessionCount() > 0; }));
        ASSERT_TRUE(host->SetJoinable(c.joinable));
        ASSERT_TRUE(client->ConnectToSession(0, &heard));
        EXPECT_FALSE(client->WasRefused());
        ASSERT_TRUE(Pump([&] { return client->WasRefused(); }));
        EXPECT_FALSE(client->IsConnected());
        EXPECT_EQ(heard.Count(FiNetworkListener::kConnectionLost), 0u);
        ASSERT_TRUE(host->SetJoinable(true));
    }
    EXPECT_EQ(host->GetConnectedClients().count, 1u);
}

TEST_P(SystemLinkDevices, OnlyAWholeRequestWhileJoinableIsAdmittedAndOnlyOnce)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    RawConsole console(backend(), Address(6));
    auto answers = [&] {
        std::vector<Datagram> got;
        PumpUntil([&] { UpdateAll(); }, [&] {
            for (Datagram& d : console.ReceiveData(clock.Now())) {
                got.push_back(d);
            }
            return !got.empty();
        });
        return got;
    };

    // Not joinable: refused.
    ASSERT_TRUE(host->SetJoinable(false));
    console.SendData(ConnectRequest(Address(6)), Address(2));
    std::vector<Datagram> got = answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, HexBytes("01 00 04"));
    EXPECT_EQ(host->GetConnectedClients().count, 0u);

    // Joinable: a request one byte short or long is no request.
    ASSERT_TRUE(host->SetJoinable(true));
    std::vector<u8> request = ConnectRequest(Address(6));
    console.SendData(std::vector<u8>(request.begin(), request.end() - 1), Address(2));
    std::vector<u8> longer = request;
    longer.push_back(0);
    console.SendData(longer, Address(2));
    console.SendData(request, Address(2));
    got = answers();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].bytes.size(), kSystemLinkAcceptanceBytes);
    ASSERT_TRUE(Pump([&] { return host->GetConnectedClients().count == 1; }));

    const std::vector<u8> acceptance = got[0].bytes;

    // Asking again takes no second slot: the console hears the same
    // acceptance again, also once the session is closed to newcomers. A
    // request from its address with another key is not its own and gets no
    // answer.
    for (bool joinable : {true, false}) {
        SCOPED_TRACE(joinable ? "joinable" : "not joinable");
        ASSERT_TRUE(host->SetJoinable(joinable));
        console.SendData(ConnectRequest(Address(6)), Address(2));
        console.SendData(request, Address(2));
        got = answers();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].bytes, acceptance);
    }
    for (int i = 0; i < 5; ++i) {
        UpdateAll();
    }
    EXPECT_EQ(host->GetConnectedClients().count, 1u);
    EXPECT_EQ(hostHeard.Count(FiNetworkListener::kConsoleJoined), 1u);
}

// A console that has not heard that it is accepted asks again at a fixed
// interval, with the request it sent first, and stops once accepted.
TEST_P(SystemLinkDevices, AConnectingConsoleRepeatsItsRequestUntilAccepted)
{
    RawConsole host(backend(), Address(2));
    ASSERT_TRUE(host.IsOpen());
    fcNetworkDeviceClientXbox* client = StartClient(3);
    ASSERT_NE(client, nullptr);
    RecordingListener heard;
    const FcNetworkSessionInfo session = SessionAt(Address(2));
    ASSERT_TRUE(client->Connect(&session, 77, &heard));
    const auto requests = [](const std::vector<Datagram>& got) {
        std::vector<std::vector<u8>> found;
        for (const Datagram& d : got) {
            if (d.bytes.size() == kSystemLinkConnectRequestBytes && d.bytes[2] == kSystemLinkConnectRequest) {
                found.push_back(d.bytes);
            }
        }
        return found;
    };

    // 1600 ms in steps of 20: the first request, then one each time more
    // than the interval has passed (520, 1040 and 1560 ms).
    std::vector<Datagram> got;
    for (u32 ms = 0; ms < 1600; ms += 20) {
        clock.Advance(20);
        UpdateAll();
        for (Datagram& d : host.ReceiveData(clock.Now())) {
            got.push_back(d);
        }
    }
    ASSERT_TRUE(PumpUntil([] {}, [&] {
        for (Datagram& d : host.ReceiveData(clock.Now())) {
            got.push_back(d);
        }
        return requests(got).size() >= 4;
    }));
    const std::vector<std::vector<u8>> sent = requests(got);
    ASSERT_EQ(sent.size(), 4u);
    for (const std::vector<u8>& again : sent) {
        EXPECT_EQ(again, sent[0]);
    }
    EXPECT_TRUE(client->IsConnected());
    EXPECT_FALSE(client->IsAccepted());

    host.SendData(DataPacket({0xFF, 0x01, 0x00, kSystemLinkAccepted, 1, 0x00}), Address(3));
    ASSERT_TRUE(Pump([&] { return client->IsAccepted(); }));
    got.clear();
    for (u32 ms = 0; ms < 1500; ms += 20) {
        clock.Advance(20);
        UpdateAll();
        for (Datagram& d : host.ReceiveData(clock.Now())) {
            got.push_back(d);
        }
    }
    EXPECT_TRUE(requests(got).empty());
    EXPECT_TRUE(client->IsConnected());
}

// One lost request, or the host's whole first answer lost (its acceptance
// and the frame that gives the console its id), still joins well within the
// allowance, and the host seats each console once.
TEST_P(SystemLinkDevices, AJoinSurvivesALostRequestOrAcceptance)
{
    if (backend() != Backend::Memory) {
        GTEST_SKIP() << "only the in-process network loses datagrams when asked";
    }
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);

    struct Loss {
        u32 requests = 0;     // connection requests
        u32 acceptances = 0;  // acceptance packets
        u32 idFrames = 0;     // host frames that carry a console's id
    };
    struct Case {
        const char* what;
        Loss lose;
    };
    const Case cases[] = {
        {"the request lost once", {1, 0, 0}},
        {"the request lost twice", {2, 0, 0}},
        {"the acceptance lost once", {0, 1, 1}},
        {"the request and then the acceptance lost", {1, 1, 1}},
    };
    struct LossGuard {
        ~LossGuard() { platform::MemoryNetwork::Instance().SetLossRule(nullptr); }
    } guard;

    u32 n = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const u32 address = Address(n++);
        auto left = std::make_shared<Loss>(c.lose);
        platform::MemoryNetwork::Instance().SetLossRule(
            [left, address](const platform::NetEndpoint& from, const platform::NetEndpoint& to, const u8* data,
                            std::size_t size) {
                if (size < 7 || to.port != DataPort()) {
                    return false;
                }
                u32* count = nullptr;
                if (from.address == address && data[2] == kSystemLinkConnectRequest) {
                    count = &left->requests;
                } else if (to.address == address && data[2] == kSystemLinkAcceptance) {
                    count = &left->acceptances;
                } else if (to.address == address && data[2] == kSystemLinkData &&
                           data[3] == kSystemLinkReliableMarker && data[6] == kSystemLinkAccepted) {
                    count = &left->idFrames;
                }
                if (count == nullptr || *count == 0) {
                    return false;
                }
                *count -= 1;
                return true;
            });
        fcNetworkDeviceClientXbox* client = StartClient(n - 1);
        ASSERT_NE(client, nullptr);
        RecordingListener heard;
        ASSERT_TRUE(client->StartSearch(FcString()));
        ASSERT_TRUE(Pump([&] { return client->GetSessionCount() > 0; }));
        const size_t joinedBefore = hostHeard.Count(FiNetworkListener::kConsoleJoined);
        const u32 seatedBefore = host->GetConnectedClients().count;
        const u32 start = clock.Now();
        ASSERT_TRUE(client->ConnectToSession(0, &heard));
        ASSERT_TRUE(PumpWithTime([&] { return client->IsAccepted() || !client->IsConnected(); }));
        EXPECT_TRUE(client->IsAccepted());
        EXPECT_LT(clock.Now() - start, kSystemLinkConnectAllowanceMs);
        EXPECT_EQ(left->requests + left->acceptances + left->idFrames, 0u);
        // More time for any late repeat to reach the host: still one seat.
        for (u32 ms = 0; ms < 1000; ms += 20) {
            clock.Advance(20);
            UpdateAll();
        }
        EXPECT_TRUE(client->IsAccepted());
        EXPECT_EQ(host->GetConnectedClients().count, seatedBefore + 1);
        EXPECT_EQ(hostHeard.Count(FiNetworkListener::kConsoleJoined), joinedBefore + 1);
        EXPECT_EQ(heard.Count(FiNetworkListener::kAccepted), 1u);
    }
}

TEST_P(SystemLinkDevices, AcceptancesGoOnlyToTheConsolesOfTheSession)
{
    if (backend() != Backend::Memory) {
        GTEST_SKIP() << "the in-process network counts sends to address 0";
    }
    ASSERT_NE(StartHost(), nullptr);
    const u64 before = platform::MemoryNetwork::Instance().GetSendsToAddressZero();
    RecordingListener heard;
    ASSERT_TRUE(Join(StartClient(3), heard));
    RecordingListener heard2;
    ASSERT_TRUE(Join(StartClient(4), heard2));
    EXPECT_EQ(platform::MemoryNetwork::Instance().GetSendsToAddressZero(), before);
}

TEST_P(SystemLinkDevices, AFrameSpeaksOnlyForItsSender)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    RecordingListener heard;
    ASSERT_TRUE(Join(StartClient(3), heard));
    RawConsole raw(backend(), Address(4));
    raw.SendData(ConnectRequest(Address(4)), Address(2));
    ASSERT_TRUE(Pump([&] { return host->GetConnectedClients().count == 2; }));
    // The raw console holds id 2. Frames naming id 1 are dropped whole;
    // so are events that only a device may give; its own messages come with
    // its id.
    const size_t before = hostHeard.heard.size();
    raw.SendData(DataPacket({0x01, 0x00, 0x00, kTestMessage, 1, 0, 0, 0, 0x00}), Address(2));
    raw.SendData(DataPacket({0x02, 0x00, 0x00, FiNetworkListener::kConsoleLeft, 0x01, 0x00}), Address(2));
    raw.SendData(DataPacket({0x02, 0x00, 0x00, kTestMessage, 2, 0, 0, 0, FiNetworkListener::kConsoleJoined, 1,
                             0x00}),
                 Address(2));
    // A host stops reading a frame at a keepalive.
    raw.SendData(DataPacket({0x02, 0x00, 0x00, kSystemLinkKeepalive, kTestMessage, 3, 0, 0, 0, 0x00}), Address(2));
    ASSERT_TRUE(Pump([&] { return hostHeard.heard.size() > before; }));
    for (int i = 0; i < 3; ++i) {
        UpdateAll();
    }
    ASSERT_EQ(hostHeard.heard.size(), before + 1);
    EXPECT_EQ(hostHeard.heard.back(), (Heard{2, kTestMessage, 2}));
    // A frame from an address that holds no slot never reaches the queue.
    RawConsole stranger(backend(), Address(8));
    stranger.SendData(DataPacket({0x01, 0x00, 0x00, kTestMessage, 8, 0, 0, 0, 0x00}), Address(2));
    for (int i = 0; i < 3; ++i) {
        UpdateAll();
    }
    EXPECT_EQ(hostHeard.heard.size(), before + 1);
}

TEST_P(SystemLinkDevices, TheHostsReliableMessagesWaitForAcknowledgements)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    RawConsole console(backend(), Address(5));
    console.SendData(ConnectRequest(Address(5)), Address(2));
    std::vector<Datagram> got;
    ASSERT_TRUE(PumpReceiving(console, got, 2));
    EXPECT_EQ(FrameOf(got[1]), HexBytes("FF 01 00 02 01 00"));

    // Message 2 waits for its acknowledgement: the next reliable message
    // is not sent.
    FcNetworkMessage message;
    WriteTestMessage(message, 0x30);
    host->SendReliableToClient(1, message);
    EXPECT_EQ(host->GetClientPendingCount(1), 2u);
    clock.Advance(100);
    std::vector<Datagram> frames = Frames(console);
    for (const Datagram& d : frames) {
        EXPECT_NE(FrameOf(d).at(0), 0xFF);
    }
    // Acknowledged: it goes out once it is the oldest and more than 500 ms
    // old, through the resend path.
    console.SendData(DataPacket({0x01, 0x00, 0x01, 0x00}), Address(2));
    ASSERT_TRUE(Pump([&] { return host->GetClientPendingCount(1) == 1; }));
    clock.Advance(400);
    for (const Datagram& d : Frames(console)) {
        EXPECT_NE(FrameOf(d).at(0), 0xFF);
    }
    clock.Advance(1);
    std::vector<u8> reliable;
    ASSERT_TRUE(Pump([&] {
        for (const Datagram& d : console.ReceiveData(clock.Now())) {
            if (FrameOf(d).at(0) == 0xFF) {
                reliable = FrameOf(d);
            }
        }
        return !reliable.empty();
    }));
    EXPECT_EQ(reliable, HexBytes("FF 02 00 28 30 00 00 00 00"));

    // Stopping the session sends what still waits once more, unreliably.
    host->StopHosting();
    std::vector<Datagram> last;
    PumpUntil([] {}, [&] {
        for (Datagram& d : console.ReceiveData(clock.Now())) {
            last.push_back(d);
        }
        return !last.empty();
    });
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(FrameOf(last[0]), HexBytes("00 00 28 30 00 00 00 00"));
    EXPECT_FALSE(host->IsHosting());
}

TEST_P(SystemLinkDevices, LargeFramesArriveWhole)
{
    ASSERT_NE(StartHost(), nullptr);
    struct BigListener : FiNetworkListener {
        void OnNetworkMessage(u8 id, fcNetworkMessageReader& reader) override
        {
            if (id == kTestMessage) {
                bytes.resize(reader.Remaining() - 1);
                reader.Nat8Array(bytes.data(), u32(bytes.size()));
            } else if (id == kAccepted) {
                u8 ignored = 0;
                reader.Get(&ignored);
            }
        }
        std::vector<u8> bytes;
    } big;
    fcNetworkDeviceClientXbox* client = StartClient(3);
    ASSERT_TRUE(Join(client, big));
    // The race's keyframe comes close to 1024 bytes; frames up to a
    // datagram are read whole.
    FcNetworkMessage message;
    message.type = kTestMessage;
    message.Nat8(kTestMessage);
    std::vector<u8> payload(3900);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<u8>(i * 7);
    }
    message.Nat8Array(payload.data(), u32(payload.size()));
    m_host->SendReliableToClient(client->GetClientId(), message);
    ASSERT_TRUE(PumpWithTime([&] { return !big.bytes.empty(); }));
    EXPECT_EQ(big.bytes, payload);
}

TEST_P(SystemLinkDevices, ADeviceWhoseTransportCannotStartSaysSo)
{
    // Another socket holds the console's data port.
    RawConsole squatter(backend(), Address(3));
    ASSERT_TRUE(squatter.IsOpen());
    ConsoleSettings settings(backend(), Address(3));
    FiNetworkDeviceClient* client = CreateNetworkDeviceClient(kModule);
    m_clients.push_back(client);
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->Init(FsGuid{}));
    EXPECT_FALSE(static_cast<fcNetworkDeviceClientXbox*>(client)->GetStartError().empty());
    EXPECT_FALSE(client->StartSearch(FcString()));
    const FcNetworkSessionInfo session = SessionAt(Address(2));
    EXPECT_FALSE(client->Connect(&session, 0, nullptr));
    EXPECT_FALSE(client->ConnectToSession(0, nullptr));

    FiNetworkDeviceServer* host = CreateNetworkDeviceServer(kModule);
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->Init());
    EXPECT_FALSE(host->Host(FcUnicodeString(u"x"), nullptr, true, 8));
    EXPECT_FALSE(host->IsHosting());
    EXPECT_FALSE(host->SetJoinable(true));
    host->Shutdown();
    DestroyDevice(host, kModule);
}

TEST_P(SystemLinkDevices, QuietOperationsOfTheDevices)
{
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    FcString name("x");
    EXPECT_EQ(host->GetHostName(name).GetLength(), 0u);
    EXPECT_EQ(host->GetClientLinkValue1(1), 0u);
    EXPECT_EQ(host->GetClientMessagesInFlight(9), 0u);
    EXPECT_TRUE(host->IsReady());
    EXPECT_EQ(host->Clone(), nullptr);
    EXPECT_EQ(host->GetTimeoutExtra(), kSystemLinkTimeoutExtraMs);
    // More than eight consoles is no session.
    FiNetworkDeviceServer* other = CreateNetworkDeviceServer(kModule);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->Init());
    EXPECT_FALSE(other->Host(FcUnicodeString(u"x"), nullptr, true, 9));
    other->Shutdown();
    DestroyDevice(other, kModule);

    fcNetworkDeviceClientXbox* client = StartClient(3);
    ASSERT_NE(client, nullptr);
    FcNetworkMessage message;
    WriteTestMessage(message, 1);
    client->Send(message, true, false);
    EXPECT_EQ(client->GetFramesTransmitted(), 0u);
    EXPECT_EQ(client->GetWaitingReliableCount(), 0u);
    EXPECT_EQ(client->GetConnectTag(), 0u);
    EXPECT_EQ(client->GetLinkValue1(), 0u);
    EXPECT_EQ(client->Clone(), nullptr);
    u32 limit = 1;
    bool a = true;
    bool b = true;
    client->GetSendBatching(limit, a, b);
    EXPECT_EQ(limit, 0u);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_P(SystemLinkDevices, BatchedMessagesShareAFrame)
{
    RawConsole host(backend(), Address(2));
    RecordingListener heard;
    fcNetworkDeviceClientXbox* client = ClientOfRawHost(host, heard, 1);
    ASSERT_NE(client, nullptr);
    host.ReceiveData(clock.Now());
    client->SetSendBatching(100, true, false);
    FcNetworkMessage message;
    WriteTestMessage(message, 1);
    client->Send(message, false, false);
    WriteTestMessage(message, 2);
    client->Send(message, false, false);
    // Open batches keep their settings.
    client->SetSendBatching(0, false, false);
    u32 limit = 0;
    bool a = false;
    bool b = false;
    client->GetSendBatching(limit, a, b);
    EXPECT_EQ(limit, 100u);
    EXPECT_TRUE(a);
    client->FlushBatch();
    std::vector<Datagram> got;
    ASSERT_TRUE(PumpUntil([] {}, [&] {
        for (Datagram& d : host.ReceiveData(clock.Now())) {
            got.push_back(d);
        }
        return !got.empty();
    }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(FrameOf(got[0]), HexBytes("01 00 01 28 01 00 00 00 28 02 00 00 00 00"));
}

TEST_P(SystemLinkDevices, MoreThanASequenceRoundOfReliableMessagesArrivesWholeBothWays)
{
    // 300 messages each way queued at once: sequence numbers repeat in the
    // waiting lists, and every frame acknowledges the last message received
    // until the next one comes. Each arrives once and in order.
    ASSERT_NE(StartHost(), nullptr);
    fcNetworkDeviceClientXbox* client = StartClient(3);
    RecordingListener heard;
    ASSERT_TRUE(Join(client, heard));
    constexpr u32 kCount = 300;
    FcNetworkMessage message;
    for (u32 n = 1; n <= kCount; ++n) {
        WriteTestMessage(message, n);
        client->SendReliable(message);
        m_host->SendReliableToClient(client->GetClientId(), message);
    }
    FcNetworkMessage tick;
    tick.type = 41;
    tick.Nat8(41);
    tick.Nat32(0);
    ASSERT_TRUE(PumpUntil(
        [&] {
            client->Send(tick, false, false);
            m_host->SendToClient(client->GetClientId(), tick, false, false);
            UpdateAll();
            clock.Advance(20);
        },
        [&] { return heard.Values().size() >= kCount && hostHeard.Values().size() >= kCount; }));
    std::vector<u32> expected(kCount);
    for (u32 n = 0; n < kCount; ++n) {
        expected[n] = n + 1;
    }
    EXPECT_EQ(heard.Values(), expected);
    EXPECT_EQ(hostHeard.Values(), expected);
}

TEST_P(SystemLinkDevices, AListenerMayEndTheSessionWhileFramesAreHandled)
{
    // The host's listener stops hosting at the first message it hears; the
    // rest of that frame and the frames behind it are passed over.
    fcNetworkDeviceServerXbox* host = StartHost();
    ASSERT_NE(host, nullptr);
    RawConsole console(backend(), Address(5));
    console.SendData(ConnectRequest(Address(5)), Address(2));
    ASSERT_TRUE(Pump([&] { return host->GetConnectedClients().count == 1; }));
    hostHeard.then = [&](const Heard& h) {
        if (h.id == kTestMessage) {
            m_host->StopHosting();
        }
    };
    console.SendData(DataPacket({0x01, 0x00, 0x00, kTestMessage, 1, 0, 0, 0, kTestMessage, 2, 0, 0, 0, 0x00}),
                     Address(2));
    console.SendData(DataPacket({0x01, 0x00, 0x00, kTestMessage, 3, 0, 0, 0, 0x00}), Address(2));
    ASSERT_TRUE(Pump([&] { return !host->IsHosting(); }));
    EXPECT_EQ(hostHeard.Values(), std::vector<u32>{1});
    UpdateAll();

    // The client's listener shuts its device down the same way.
    RawConsole rawHost(backend(), Address(6));
    RecordingListener heard;
    fcNetworkDeviceClientXbox* client = StartClient(7);
    ASSERT_NE(client, nullptr);
    const FcNetworkSessionInfo session = SessionAt(Address(6));
    ASSERT_TRUE(client->Connect(&session, 0, &heard));
    const std::vector<u8> accepted = {0xFF, 0x01, 0x00, kSystemLinkAccepted, 1, 0x00};
    rawHost.SendData(DataPacket(accepted), Address(7));
    heard.then = [&](const Heard& h) {
        if (h.id == kTestMessage) {
            client->Shutdown();
        }
    };
    rawHost.SendData(DataPacket({0x00, 0x01, kTestMessage, 1, 0, 0, 0, kTestMessage, 2, 0, 0, 0, 0x00}),
                     Address(7));
    rawHost.SendData(DataPacket({0x00, 0x01, kTestMessage, 3, 0, 0, 0, 0x00}), Address(7));
    ASSERT_TRUE(Pump([&] { return !client->IsInitialised(); }));
    EXPECT_EQ(heard.Values(), std::vector<u32>{1});
    EXPECT_FALSE(client->IsConnected());
    UpdateAll();
}

TEST_P(SystemLinkDevices, AClientKeepsABoundedListOfSessions)
{
    // A console at the discovery target answers the probe with 300
    // sessions of its own: 256 are kept.
    RawConsole target(backend(), Address(2), true);
    fcNetworkDeviceClientXbox* client = StartClient(3);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->StartSearch(FcString()));
    std::vector<Datagram> probes;
    ASSERT_TRUE(PumpReceiving(target, probes, 1, true));
    FsSystemLinkProbe probe;
    ASSERT_TRUE(probe.Read(probes[0].bytes.data(), u32(probes[0].bytes.size())));
    FsSystemLinkSessionReply reply;
    std::memcpy(reply.nonce, probe.nonce, sizeof(reply.nonce));
    const auto record = platform::NetAddressRecord::Of(Address(2));
    std::memcpy(reply.host_address, record.data(), sizeof(reply.host_address));
    for (u32 n = 0; n < 300; ++n) {
        reply.key_id[0] = static_cast<u8>(n >> 8);
        reply.key_id[1] = static_cast<u8>(n);
        FcNetworkMessage packet;
        reply.Write(packet);
        target.SendDiscovery(BytesOf(packet), platform::NetEndpoint{Address(3), DiscoveryPort()});
        // One reply is read per update.
        ASSERT_TRUE(Pump([&] { return client->GetSessionCount() == std::min<u32>(n + 1, 256); }));
    }
    for (int i = 0; i < 5; ++i) {
        UpdateAll();
    }
    EXPECT_EQ(client->GetSessionCount(), fcNetworkDeviceClientXbox::kSessionTableSize);
    FsFoundSession found;
    EXPECT_NE(client->GetSession(&found, 255), nullptr);
    EXPECT_EQ(client->GetSession(&found, 256), nullptr);
}
