#pragma once

// A host and clients of the system-link devices for one test, over the
// backend the test is run with; everything made is released at the end, and
// every session key a console registered must be gone with it.
#include "tests/services/network/SystemLinkTestSupport.h"

#include "services/network/FiNetworkDeviceClient.h"
#include "services/network/FiNetworkDeviceServer.h"
#include "services/network/device/fcNetworkDeviceClientXbox.h"
#include "services/network/device/fcNetworkDeviceServerXbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nettest {

constexpr const char* kModule = "FNetworkDeviceXbox";
constexpr float kFrame = 0.01f;

std::string BackendParamName(const ::testing::TestParamInfo<platform::NetSettings::Backend>& info);

class SystemLinkFixture : public ::testing::TestWithParam<platform::NetSettings::Backend> {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::NetSettings::Backend backend() const { return GetParam(); }

    // The host at address 2, joinable, id 0 kept for its own client.
    fcNetworkDeviceServerXbox* StartHost(u32 maxClients = 8, const std::string& discovery = "");
    // A client at address n, initialised.
    fcNetworkDeviceClientXbox* StartClient(u32 n, const std::string& discovery = "");

    void UpdateAll();
    // Updates until done, the clock standing still.
    bool Pump(const std::function<bool()>& done);
    // Updates until done with the clock moving 20 ms at each step, so that
    // keepalives, acknowledgements and resends happen (at most 30 s).
    bool PumpWithTime(const std::function<bool()>& done);
    // Joins a client through discovery; true once it is accepted.
    bool Join(fcNetworkDeviceClientXbox* client, FiNetworkListener& listener);
    // A client at address 3 connected to a raw host at address 2 and
    // accepted with the given id; the raw host has read its request.
    fcNetworkDeviceClientXbox* ClientOfRawHost(RawConsole& host, RecordingListener& listener, u8 id);
    // The frames that reach a raw console while the devices update once:
    // at least the number expected (loopback delivers at once, but a loaded
    // machine may take a moment), and whatever else has come.
    std::vector<Datagram> Frames(RawConsole& raw, size_t expected = 0);
    std::vector<Datagram> Collect(RawConsole& raw, size_t expected);
    // Updates the devices until at least count datagrams have reached the
    // raw console's data port (or, with discovery, its discovery port),
    // adding them to got.
    bool PumpReceiving(RawConsole& raw, std::vector<Datagram>& got, size_t count, bool discovery = false);

    TestClock clock;
    RecordingListener hostHeard;
    FiNetworkDeviceServer* m_host = nullptr;
    std::vector<FiNetworkDeviceClient*> m_clients;

private:
    size_t m_keysBefore = 0;
};

} // namespace nettest
