/*
 * Builds the surroundings of a system-link test: addresses and settings for a console, a clock
 * that moves only when told to, and both ends of the traffic. A device under test reads its
 * settings from the process-wide store that ConsoleSettings fills, and reports to a
 * RecordingListener. A RawConsole plays the other side with hand-made bytes, which the packet
 * helpers at the end assemble and take apart. PumpUntil joins these by running a test's step until
 * its condition holds.
 */
#include "tests/services/network/SystemLinkTestSupport.h"

#include "core/time/FcCycleTimer.h"
#include "platform/net/NetAddressRecord.h"
#include "platform/net/SessionKeys.h"
#include "platform/settings/PlatformSettings.h"
#include "services/network/NetworkBytes.h"
#include "services/network/fcNetworkMessageReader.h"
#include "services/network/systemlink/FsSystemLinkConnectRequest.h"
#include "services/network/systemlink/SystemLinkProtocol.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace nettest {

namespace {

// Both middle octets stay within 1 to 250, and the last one is left 0 for Address to fill. Process
// id 12345 gives 12345 % 250 + 1 = 96 and 49 + 1 = 50, so 127.96.50.0. Two processes share a block
// only if their ids differ by a multiple of 62500.
u32 Block()
{
    const u32 pid = static_cast<u32>(getpid());
    return (127u << 24) | ((1 + pid % 250) << 16) | ((1 + (pid / 250) % 250) << 8);
}

// Must name every setting the ConsoleSettings constructor sets. One left out would stay set for
// the tests that run later in the process.
const char* const kSettings[] = {"network", "net-address", "net-port", "net-discovery-port", "net-discovery"};

} // namespace

// The number is combined by OR, so it has to fit the last octet; above 255 it would alter the
// block.
u32 Address(u32 n)
{
    return Block() | n;
}

u16 DataPort()
{
    return 29100;
}

u16 DiscoveryPort()
{
    return 29102;
}

// The mask keeps the two process octets and drops the 127, giving 239.A.B.1.
u32 Group()
{
    return (239u << 24) | (Block() & 0x00FFFF00u) | 1u;
}

const char* BackendName(platform::NetSettings::Backend backend)
{
    return backend == platform::NetSettings::Backend::Udp ? "udp" : "memory";
}

// The settings store is a single instance, so two of these alive together overwrite each other,
// and the first to go clears the names for both.
ConsoleSettings::ConsoleSettings(platform::NetSettings::Backend backend, u32 address, const std::string& discovery)
{
    platform::PlatformSettings& s = platform::PlatformSettings::Instance();
    s.Set("network", BackendName(backend));
    s.Set("net-address", platform::FormatIpv4(address));
    s.Set("net-port", std::to_string(DataPort()));
    s.Set("net-discovery-port", std::to_string(DiscoveryPort()));
    s.Set("net-discovery", discovery.empty() ? platform::FormatIpv4(Address(2)) : discovery);
}

ConsoleSettings::~ConsoleSettings()
{
    for (const char* name : kSettings) {
        platform::PlatformSettings::Instance().Unset(name);
    }
}

TestClock::TestClock()
{
    Apply();
}

void TestClock::Advance(u32 milliseconds)
{
    m_ms += milliseconds;
    Apply();
}

void TestClock::Apply()
{
    // One cycle past the millisecond, so that the engine's milliseconds
    // truncate to it exactly.
    m_source.Set(u64(m_ms) * 2200000u / 3u + 1u);
}

// The id decides how the argument is read. A lost connection is handled first because it has none;
// other ids up to kConsoleLeft have one byte, and higher ones four.
void RecordingListener::Record(u8 client, u8 id, fcNetworkMessageReader& reader)
{
    Heard h;
    h.client = client;
    h.id = id;
    if (id == kConnectionLost) {
        h.value = 0;
    } else if (id <= kConsoleLeft) {
        u8 value = 0;
        reader.Get(&value);
        h.value = value;
    } else {
        reader.Get(&h.value);
    }
    heard.push_back(h);
    // The callback gets the local copy, not the element in the vector, so it may cause further
    // messages to be recorded without its argument becoming invalid.
    if (then) {
        then(h);
    }
}

// This form has no sender, so 0xFF is stored in place of a client id.
void RecordingListener::OnNetworkMessage(u8 id, fcNetworkMessageReader& reader)
{
    Record(0xFF, id, reader);
}

void RecordingListener::OnClientMessage(u8 clientId, u8 id, fcNetworkMessageReader& reader)
{
    Record(clientId, id, reader);
}

std::vector<u8> RecordingListener::Ids() const
{
    std::vector<u8> ids;
    for (const Heard& h : heard) {
        ids.push_back(h.id);
    }
    return ids;
}

std::vector<u32> RecordingListener::Values() const
{
    std::vector<u32> values;
    for (const Heard& h : heard) {
        if (h.id == kTestMessage) {
            values.push_back(h.value);
        }
    }
    return values;
}

size_t RecordingListener::Count(u8 id) const
{
    size_t n = 0;
    for (const Heard& h : heard) {
        n += h.id == id ? 1 : 0;
    }
    return n;
}

// The id goes in twice: as the message's type field and as its first byte, which is what the
// receiver reads.
void WriteTestMessage(FcNetworkMessage& message, u32 value)
{
    message.Reset();
    message.type = kTestMessage;
    message.Nat8(kTestMessage);
    message.Nat32(value);
}

FcNetworkSessionInfo SessionAt(u32 address)
{
    FcNetworkSessionInfo session;
    platform::SessionKeys::Create(session.key_id, session.key);
    const platform::NetAddressRecord::Bytes record = platform::NetAddressRecord::Of(address);
    std::memcpy(session.host_address, record.data(), sizeof(session.host_address));
    return session;
}

// A socket that cannot be bound is dropped, and sending or receiving on it then does nothing.
// IsOpen looks at the data socket alone, so a failed discovery bind does not show there.
RawConsole::RawConsole(platform::NetSettings::Backend backend, u32 address, bool discovery)
    : m_address(address)
{
    m_data = platform::OpenDatagramSocket(backend);
    if (m_data != nullptr && !m_data->Bind(platform::NetEndpoint{address, DataPort()}, false)) {
        m_data.reset();
    }
    if (discovery) {
        m_discovery = platform::OpenDatagramSocket(backend);
        if (m_discovery != nullptr && !m_discovery->Bind(platform::NetEndpoint{address, DiscoveryPort()}, true)) {
            m_discovery.reset();
        }
    }
}

void RawConsole::SendData(const std::vector<u8>& bytes, u32 to)
{
    SendData(bytes, platform::NetEndpoint{to, DataPort()});
}

void RawConsole::SendData(const std::vector<u8>& bytes, const platform::NetEndpoint& to)
{
    if (m_data != nullptr) {
        m_data->SendTo(bytes.data(), bytes.size(), to);
    }
}

void RawConsole::SendDiscovery(const std::vector<u8>& bytes, const platform::NetEndpoint& to)
{
    if (m_discovery != nullptr) {
        m_discovery->SendTo(bytes.data(), bytes.size(), to);
    }
}

// Reads until the socket has nothing left or reports an error. Any other result without a datagram
// is skipped and the loop goes on, so it does not hide datagrams queued behind it. All get the
// same time, that of the call.
std::vector<Datagram> RawConsole::Drain(platform::DatagramSocket* socket, u32 now)
{
    std::vector<Datagram> datagrams;
    if (socket == nullptr) {
        return datagrams;
    }
    u8 buffer[8192];
    for (;;) {
        std::size_t size = 0;
        platform::NetEndpoint from;
        const auto received = socket->ReceiveFrom(buffer, sizeof(buffer), size, from);
        if (received == platform::DatagramSocket::Receive::Nothing ||
            received == platform::DatagramSocket::Receive::Error) {
            return datagrams;
        }
        if (received == platform::DatagramSocket::Receive::Datagram) {
            datagrams.push_back(Datagram{std::vector<u8>(buffer, buffer + size), from, now});
        }
    }
}

std::vector<Datagram> RawConsole::ReceiveData(u32 now)
{
    return Drain(m_data.get(), now);
}

std::vector<Datagram> RawConsole::ReceiveDiscovery(u32 now)
{
    return Drain(m_discovery.get(), now);
}

std::vector<u8> DataPacket(const std::vector<u8>& frame)
{
    // The length counts the type byte and the whole frame, low byte first: a five-byte frame gives
    // 06 00.
    std::vector<u8> packet = {static_cast<u8>((frame.size() + 1) & 0xFF), static_cast<u8>((frame.size() + 1) >> 8),
                              kSystemLinkData};
    packet.insert(packet.end(), frame.begin(), frame.end());
    return packet;
}

std::vector<u8> FrameOf(const Datagram& datagram)
{
    // A datagram too short for length and type gives an empty frame, as does one of exactly three
    // bytes. The type itself is not checked.
    if (datagram.bytes.size() < 3) {
        return {};
    }
    return std::vector<u8>(datagram.bytes.begin() + 3, datagram.bytes.end());
}

std::vector<u8> ConnectRequest(u32 address)
{
    FsSystemLinkConnectRequest request;
    platform::SessionKeys::Create(request.key_id, request.key);
    const platform::NetAddressRecord::Bytes record = platform::NetAddressRecord::Of(address);
    std::memcpy(request.address, record.data(), sizeof(request.address));
    const char16_t name[] = u"tamo";
    for (u32 i = 0; name[i] != 0; ++i) {
        request.name[i] = name[i];
    }
    FcNetworkMessage out;
    request.Write(out);
    return std::vector<u8>(out.GetData(), out.GetData() + out.GetSize());
}

// The step runs at least once before the condition is asked, and the condition is asked before the
// deadline, so success in the last round still counts. The limit uses the real clock because the
// test clock stands still unless the step advances it.
bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        step();
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

} // namespace nettest
