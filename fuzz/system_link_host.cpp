// A host device whose consoles send anything at all: requests, frames,
// probes or random bytes, from eight addresses, with time passing. Whatever
// comes, the host never gives more than seven consoles a place, hands its
// listener only messages with the id of the console that sent them (never
// the device's own events from the wire), and keeps serving.
#include "core/string/FcUnicodeString.h"
#include "services/network/FiNetworkListener.h"
#include "services/network/device/fcNetworkDeviceServerXbox.h"
#include "services/network/fcNetworkMessageReader.h"
#include "tests/support/DatagramScript.h"

#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

struct Listener : FiNetworkListener {
    void OnNetworkMessage(u8 id, fcNetworkMessageReader& reader) override { Check(false); }
    void OnClientMessage(u8 clientId, u8 id, fcNetworkMessageReader& reader) override
    {
        Check(clientId < 8);
        if (id == kConsoleJoined || id == kConsoleLeft) {
            u8 said = 0xFF;
            Check(reader.Get(&said) && said == clientId);
            Check(id == kConsoleJoined ? !joined[clientId] : joined[clientId]);
            joined[clientId] = id == kConsoleJoined;
            return;
        }
        Check(id != kConnectionLost && id != kAccepted && joined[clientId]);
        // Whatever the message holds, a reader reads within it.
        u32 value = 0;
        reader.Get(&value);
    }
    bool joined[8] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 1 << 16) {
        return 0;
    }
    fuzzscript::UseMemoryNetwork();
    platform::FakeCycleSource clock(1u << 30);
    Listener listener;
    fcNetworkDeviceServerXbox* host = fcNetworkDeviceServerXbox::Create();
    Check(host != nullptr && host->Init() && host->Host(FcUnicodeString(u"fuzz"), &listener, true, 8));
    host->SetJoinable(true);
    {
        fuzzscript::Senders senders;
        fuzzscript::Play(data, size, clock, senders, [&] {
            host->Update(0.05f);
            Check(host->GetConnectedClients().count <= 7);
            FcNetworkMessage message;
            message.type = 40;
            message.Nat8(40);
            message.Nat32(1);
            for (u8 id : host->GetConnectedClients()) {
                host->SendToClient(id, message, id % 2 == 0, false);
            }
        });
    }
    host->Shutdown();
    host->Destroy();
    return 0;
}
