// The system-link devices over loopback: a host and a client in one process,
// each on an address of its own, on the machine's real clock. Reliable
// messages per second: the client sends a reliable message and the next one
// once the host's answer has brought the acknowledgement back (one reliable
// message is on the wire at a time). Round trip: an unreliable ping from the
// client, answered by the host. The in-process network gives the same
// figures without the system's sockets.
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "platform/net/NetAddressRecord.h"
#include "platform/net/NetEndpoint.h"
#include "platform/net/SessionKeys.h"
#include "platform/settings/PlatformSettings.h"
#include "services/network/FcNetworkSessionInfo.h"
#include "services/network/FiNetworkListener.h"
#include "services/network/FsGuid.h"
#include "services/network/device/fcNetworkDeviceClientXbox.h"
#include "services/network/device/fcNetworkDeviceServerXbox.h"
#include "services/network/fcNetworkMessageReader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kModule = "FNetworkDeviceXbox";
constexpr u8 kPing = 40;
constexpr u8 kPong = 41;

u32 Address(u32 n)
{
    const u32 pid = static_cast<u32>(getpid());
    return (127u << 24) | ((1 + (pid * 3 + 11) % 250) << 16) | ((1 + (pid / 250) % 250) << 8) | n;
}

void UseSettings(const char* backend, u32 n)
{
    platform::PlatformSettings& s = platform::PlatformSettings::Instance();
    s.Set("network", backend);
    s.Set("net-address", platform::FormatIpv4(Address(n)));
    s.Set("net-port", "29400");
    s.Set("net-discovery-port", "29402");
    s.Set("net-discovery", platform::FormatIpv4(Address(2)));
}

// The host answers every ping with a pong, unreliably.
struct HostListener : FiNetworkListener {
    void OnNetworkMessage(u8 id, fcNetworkMessageReader& reader) override {}
    void OnClientMessage(u8 clientId, u8 id, fcNetworkMessageReader& reader) override
    {
        u32 value = 0;
        if (id == kPing) {
            reader.Get(&value);
            pong.Reset();
            pong.type = kPong;
            pong.Nat8(kPong);
            pong.Nat32(value);
            host->SendToClient(clientId, pong, false, false);
        } else if (id <= kConsoleLeft) {
            u8 ignored = 0;
            reader.Get(&ignored);
        }
    }
    fcNetworkDeviceServerXbox* host = nullptr;
    FcNetworkMessage pong;
};

struct ClientListener : FiNetworkListener {
    void OnNetworkMessage(u8 id, fcNetworkMessageReader& reader) override
    {
        if (id == kPong) {
            reader.Get(&last);
        } else if (id == kAccepted) {
            u8 ignored = 0;
            reader.Get(&ignored);
        }
    }
    u32 last = 0;
};

// A host at address 2 and a client at address 3, joined.
class Pair {
public:
    explicit Pair(const char* backend)
    {
        UseSettings(backend, 2);
        host = static_cast<fcNetworkDeviceServerXbox*>(CreateNetworkDeviceServer(kModule));
        hostListener.host = host;
        ok = host != nullptr && host->Init() && host->Host(FcUnicodeString(u"bench"), &hostListener, true, 8) &&
             host->SetJoinable(true);
        UseSettings(backend, 3);
        client = static_cast<fcNetworkDeviceClientXbox*>(CreateNetworkDeviceClient(kModule));
        ok = ok && client != nullptr && client->Init(FsGuid{});
        FcNetworkSessionInfo session;
        platform::SessionKeys::Create(session.key_id, session.key);
        const auto record = platform::NetAddressRecord::Of(Address(2));
        std::memcpy(session.host_address, record.data(), sizeof(session.host_address));
        ok = ok && client->Connect(&session, 0, &clientListener);
        for (int i = 0; ok && i < 100000 && !client->IsAccepted(); ++i) {
            Update();
        }
        ok = ok && client->IsAccepted();
    }
    ~Pair()
    {
        if (client != nullptr) {
            client->Shutdown();
            DestroyDevice(client, kModule);
        }
        if (host != nullptr) {
            host->Shutdown();
            DestroyDevice(host, kModule);
        }
        for (const char* name : {"network", "net-address", "net-port", "net-discovery-port", "net-discovery"}) {
            platform::PlatformSettings::Instance().Unset(name);
        }
    }
    void Update()
    {
        host->Update(0.0f);
        client->Update(0.0f);
    }
    // Sends a ping and updates both until its pong is back.
    bool PingPong(u32 value, bool reliable)
    {
        ping.Reset();
        ping.type = kPing;
        ping.Nat8(kPing);
        ping.Nat32(value);
        if (reliable) {
            client->SendReliable(ping);
        } else {
            client->Send(ping, false, false);
        }
        for (int i = 0; i < 1000000; ++i) {
            Update();
            if (clientListener.last == value && client->GetWaitingReliableCount() == 0) {
                return true;
            }
        }
        return false;
    }

    bool ok = false;
    fcNetworkDeviceServerXbox* host = nullptr;
    fcNetworkDeviceClientXbox* client = nullptr;
    HostListener hostListener;
    ClientListener clientListener;
    FcNetworkMessage ping;
};

const char* BackendOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? "udp" : "memory";
}

// One message after the other, reliable or not, each answered before the
// next goes.
void BM_SystemLink(benchmark::State& state, bool reliable)
{
    Pair pair(BackendOf(state));
    if (!pair.ok) {
        state.SkipWithError("the devices did not join");
        return;
    }
    u32 value = 0;
    for (auto _ : state) {
        if (!pair.PingPong(++value, reliable)) {
            state.SkipWithError("a message was lost on loopback");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(BackendOf(state));
}
BENCHMARK_CAPTURE(BM_SystemLink, ReliableMessages, true)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SystemLink, RoundTrip, false)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
