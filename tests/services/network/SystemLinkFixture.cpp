/*
 * Starts the host and client devices of a test, steps them by hand and tears them down. StartHost
 * and StartClient keep what they create in m_host and m_clients, which UpdateAll steps and
 * TearDown destroys, so the pointers a test receives are borrowed. Waiting means polling a
 * condition through PumpUntil; Collect alone does so without updating the devices.
 */
#include "tests/services/network/SystemLinkFixture.h"

#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "platform/net/SessionKeys.h"
#include "services/network/FsGuid.h"
#include "services/network/systemlink/SystemLinkProtocol.h"

namespace nettest {

std::string BackendParamName(const ::testing::TestParamInfo<platform::NetSettings::Backend>& info)
{
    return BackendName(info.param);
}

void SystemLinkFixture::SetUp()
{
    // Taken before the test makes a device, so TearDown compares with this count instead of
    // assuming zero.
    m_keysBefore = platform::SessionKeys::Instance().GetCount();
}

void SystemLinkFixture::TearDown()
{
    for (FiNetworkDeviceClient*& client : m_clients) {
        if (client != nullptr) {
            client->Shutdown();
            DestroyDevice(client, kModule);
        }
    }
    if (m_host != nullptr) {
        m_host->Shutdown();
        DestroyDevice(m_host, kModule);
    }
    // Checked only after the devices are destroyed, since live ones would still be counted.
    EXPECT_EQ(platform::SessionKeys::Instance().GetCount(), m_keysBefore);
    EXPECT_EQ(fcNetworkDeviceClientXbox::GetStaticClass()->GetLiveInstances(), 0u);
    EXPECT_EQ(fcNetworkDeviceServerXbox::GetStaticClass()->GetLiveInstances(), 0u);
}

fcNetworkDeviceServerXbox* SystemLinkFixture::StartHost(u32 maxClients, const std::string& discovery)
{
    // Lives until the function returns, so creation, Init and Host all run while it exists.
    ConsoleSettings settings(backend(), Address(2), discovery);
    m_host = CreateNetworkDeviceServer(kModule);
    // EXPECT because ASSERT needs a void function; the null test below does the returning.
    EXPECT_NE(m_host, nullptr);
    if (m_host == nullptr || !m_host->Init() ||
        !m_host->Host(FcUnicodeString(u"Race night"), &hostHeard, true, maxClients)) {
        ADD_FAILURE() << "the host did not start";
        return nullptr;
    }
    m_host->SetTimeoutExtra(kSystemLinkTimeoutExtraMs);
    EXPECT_TRUE(m_host->SetJoinable(true));
    return static_cast<fcNetworkDeviceServerXbox*>(m_host);
}

fcNetworkDeviceClientXbox* SystemLinkFixture::StartClient(u32 n, const std::string& discovery)
{
    ConsoleSettings settings(backend(), Address(n), discovery);
    FiNetworkDeviceClient* client = CreateNetworkDeviceClient(kModule);
    EXPECT_NE(client, nullptr);
    // Stored before Init, so a client that fails to start is still destroyed in TearDown. A null
    // can get in too, hence the null checks in the loops over m_clients.
    m_clients.push_back(client);
    if (client == nullptr || !client->Init(FsGuid{})) {
        ADD_FAILURE() << "client " << n << " did not start";
        return nullptr;
    }
    client->SetTimeoutExtra(kSystemLinkTimeoutExtraMs);
    return static_cast<fcNetworkDeviceClientXbox*>(client);
}

void SystemLinkFixture::UpdateAll()
{
    if (m_host != nullptr) {
        m_host->Update(kFrame);
    }
    for (FiNetworkDeviceClient* client : m_clients) {
        if (client != nullptr) {
            client->Update(kFrame);
        }
    }
}

bool SystemLinkFixture::Pump(const std::function<bool()>& done)
{
    return PumpUntil([this] { UpdateAll(); }, done);
}

bool SystemLinkFixture::PumpWithTime(const std::function<bool()>& done)
{
    const u32 start = clock.Now();
    return PumpUntil(
        [this, start] {
            UpdateAll();
            // With 20 ms steps the last advance happens at 29980 elapsed and brings it to 30000;
            // after that updates go on with the clock still.
            if (clock.Now() - start < 30000) {
                clock.Advance(20);
            }
        },
        done);
}

bool SystemLinkFixture::Join(fcNetworkDeviceClientXbox* client, FiNetworkListener& listener)
{
    if (client == nullptr || !client->StartSearch(FcString())) {
        return false;
    }
    if (!Pump([&] { return client->GetSessionCount() > 0; })) {
        return false;
    }
    // Index 0 is the first session found, so a test with several hosts cannot choose here which
    // one is joined.
    return client->ConnectToSession(0, &listener) && Pump([&] { return client->IsAccepted(); });
}

fcNetworkDeviceClientXbox* SystemLinkFixture::ClientOfRawHost(RawConsole& host, RecordingListener& listener, u8 id)
{
    fcNetworkDeviceClientXbox* client = StartClient(3);
    const FcNetworkSessionInfo session = SessionAt(Address(2));
    if (client == nullptr || !client->Connect(&session, 77, &listener)) {
        ADD_FAILURE() << "no connection";
        return nullptr;
    }
    std::vector<Datagram> got;
    EXPECT_TRUE(Pump([&] {
        for (Datagram& d : host.ReceiveData(clock.Now())) {
            got.push_back(d);
        }
        return !got.empty();
    }));
    // The request (its name field "tamo" and zeros), then perhaps a
    // keepalive.
    EXPECT_EQ(got.empty() ? 0u : got[0].bytes.size(), kSystemLinkConnectRequestBytes);
    // The size check keeps begin() + 63 inside the datagram: of 83 bytes, the last 20 are the
    // name, two bytes per letter, low byte first.
    if (!got.empty() && got[0].bytes.size() == kSystemLinkConnectRequestBytes) {
        const std::vector<u8> name(got[0].bytes.begin() + 63, got[0].bytes.end());
        EXPECT_EQ(name, (std::vector<u8>{0x74, 0, 0x61, 0, 0x6D, 0, 0x6F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
    // Accepted: reliable, sequence 1, acknowledging nothing.
    host.SendData(DataPacket({0xFF, 0x01, 0x00, kSystemLinkAccepted, id, 0x00}), Address(3));
    // If acceptance never comes, the failure is recorded but the client is still returned; null
    // means it did not start or connect.
    EXPECT_TRUE(Pump([&] { return client->IsAccepted(); }));
    return client;
}

bool SystemLinkFixture::PumpReceiving(RawConsole& raw, std::vector<Datagram>& got, size_t count, bool discovery)
{
    return Pump([&] {
        for (Datagram& d : discovery ? raw.ReceiveDiscovery(clock.Now()) : raw.ReceiveData(clock.Now())) {
            got.push_back(d);
        }
        // Counts what got already held: with two entries on entry and a count of 3, one new
        // datagram is enough.
        return got.size() >= count;
    });
}

std::vector<Datagram> SystemLinkFixture::Frames(RawConsole& raw, size_t expected)
{
    // One update only, so the frames collected are not mixed with those of later updates.
    UpdateAll();
    return Collect(raw, expected);
}

std::vector<Datagram> SystemLinkFixture::Collect(RawConsole& raw, size_t expected)
{
    std::vector<Datagram> got;
    // The empty step leaves the devices still while datagrams arrive. With expected 0 the first
    // reading is enough, and if the wait fails the shorter list is returned, so callers must check
    // its size.
    PumpUntil([] {}, [&] {
        for (Datagram& d : raw.ReceiveData(clock.Now())) {
            got.push_back(d);
        }
        return got.size() >= expected;
    });
    return got;
}

} // namespace nettest
