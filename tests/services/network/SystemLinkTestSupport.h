#pragma once

// Consoles for the system-link tests: each on an address of its own in this
// process's loopback block (127.A.B.N, A and B from the process id, so that
// test programs running side by side never meet), over real UDP or the
// in-process network; a clock the test moves; a listener that writes down
// what it hears; and a raw console that speaks bytes to a device.
#include "platform/kernel/FakeCycleSource.h"
#include "platform/net/DatagramSocket.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/FcNetworkSessionInfo.h"
#include "services/network/FiNetworkListener.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

// 127.A.B.n.
u32 Address(u32 n);
// The ports of every console in these tests (below the dynamic range).
u16 DataPort();
u16 DiscoveryPort();
// A multicast group of this process.
u32 Group();

const char* BackendName(platform::NetSettings::Backend backend);

// Sets the network settings of the next console to start; the settings are
// taken back when it goes.
class ConsoleSettings {
public:
    // discovery: the net-discovery text; empty for unicast to the host at
    // address 2.
    ConsoleSettings(platform::NetSettings::Backend backend, u32 address, const std::string& discovery = "");
    ~ConsoleSettings();
    ConsoleSettings(const ConsoleSettings&) = delete;
    ConsoleSettings& operator=(const ConsoleSettings&) = delete;
};

// The engine clock, stepped by the test in whole milliseconds.
class TestClock {
public:
    TestClock();
    void Advance(u32 milliseconds);
    u32 Now() const { return m_ms; }

private:
    void Apply();
    platform::FakeCycleSource m_source;
    u32 m_ms = 1000000;
};

// Everything a device hands its listener: the sender's client id (the host
// device's form), the id, and the argument it read (a Nat8 for the
// device's events, a Nat32 for the test messages).
struct Heard {
    u8 client = 0xFF;
    u8 id = 0;
    u32 value = 0;
    bool operator==(const Heard&) const = default;
};

class RecordingListener : public FiNetworkListener {
public:
    void OnNetworkMessage(u8 id, fcNetworkMessageReader& reader) override;
    void OnClientMessage(u8 clientId, u8 id, fcNetworkMessageReader& reader) override;
    // Ids of the messages heard, in order.
    std::vector<u8> Ids() const;
    // The values of the test messages heard (id kTestMessage).
    std::vector<u32> Values() const;
    size_t Count(u8 id) const;

    std::vector<Heard> heard;
    // Called after each message is recorded.
    std::function<void(const Heard&)> then;

private:
    void Record(u8 client, u8 id, fcNetworkMessageReader& reader);
};

// The id of the test messages: a Nat32 after it.
constexpr u8 kTestMessage = 40;
// A test message carrying value.
void WriteTestMessage(FcNetworkMessage& message, u32 value);

// A session whose host is the console at address: a fresh system-link key.
FcNetworkSessionInfo SessionAt(u32 address);

// One datagram as a raw console saw it.
struct Datagram {
    std::vector<u8> bytes;
    platform::NetEndpoint from;
    // Engine milliseconds when it was read.
    u32 time = 0;
};

// A console of raw bytes on the data port (and, when asked, the discovery
// port) of its address.
class RawConsole {
public:
    RawConsole(platform::NetSettings::Backend backend, u32 address, bool discovery = false);
    bool IsOpen() const { return m_data != nullptr; }
    void SendData(const std::vector<u8>& bytes, u32 to);
    void SendData(const std::vector<u8>& bytes, const platform::NetEndpoint& to);
    void SendDiscovery(const std::vector<u8>& bytes, const platform::NetEndpoint& to);
    // Everything that waits now.
    std::vector<Datagram> ReceiveData(u32 now);
    std::vector<Datagram> ReceiveDiscovery(u32 now);
    u32 GetAddress() const { return m_address; }

private:
    static std::vector<Datagram> Drain(platform::DatagramSocket* socket, u32 now);
    u32 m_address;
    std::unique_ptr<platform::DatagramSocket> m_data;
    std::unique_ptr<platform::DatagramSocket> m_discovery;
};

// A data packet holding a frame: its header, the messages' bytes, 0.
std::vector<u8> DataPacket(const std::vector<u8>& frame);
// The frame of a data packet (everything after the type byte).
std::vector<u8> FrameOf(const Datagram& datagram);
// A connection request from a console named "tamo" with a fresh key.
std::vector<u8> ConnectRequest(u32 address);

// Calls step until done answers true, at most a few seconds of real time
// (real sockets deliver at once on this machine, but a loaded machine may
// take a moment); false when done never answered true.
bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done);

} // namespace nettest
