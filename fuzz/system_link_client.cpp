// A client device that searches and then joins while its host (and seven
// other consoles) send anything at all: replies, acceptances, frames or
// random bytes, with time passing. Whatever comes, the client keeps a
// bounded list of sessions, hands its listener only its host's messages and
// only once it is accepted, and its frames never pass a datagram.
#include "core/string/FcString.h"
#include "platform/net/NetAddressRecord.h"
#include "services/network/FcNetworkSessionInfo.h"
#include "services/network/FiNetworkListener.h"
#include "services/network/FsGuid.h"
#include "services/network/device/fcNetworkDeviceClientXbox.h"
#include "services/network/fcNetworkMessageReader.h"
#include "tests/support/DatagramScript.h"

#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

struct Listener : FiNetworkListener {
    void OnNetworkMessage(u8 id, fcNetworkMessageReader& reader) override
    {
        Check(device != nullptr && (device->IsAccepted() || id == kConnectionLost));
        u32 value = 0;
        reader.Get(&value);
    }
    fcNetworkDeviceClientXbox* device = nullptr;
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
    fcNetworkDeviceClientXbox* client = fcNetworkDeviceClientXbox::Create();
    Check(client != nullptr && client->Init(FsGuid{}));
    listener.device = client;
    Check(client->StartSearch(FcString()));
    {
        fuzzscript::Senders senders;
        u32 steps = 0;
        fuzzscript::Play(data, size, clock, senders, [&] {
            client->Update(0.05f);
            Check(client->GetSessionCount() <= fcNetworkDeviceClientXbox::kSessionTableSize);
            // Half-way through the search, join the console at 127.0.0.10.
            if (++steps == 4) {
                FcNetworkSessionInfo session;
                session.key_id[0] = 0x2A;
                const auto record = platform::NetAddressRecord::Of(fuzzscript::kFirstSender);
                std::memcpy(session.host_address, record.data(), sizeof(session.host_address));
                Check(client->Connect(&session, 1, &listener));
            }
            FcNetworkMessage message;
            message.type = 40;
            message.Nat8(40);
            message.Nat32(steps);
            client->Send(message, steps % 2 == 0, false);
        });
    }
    client->Shutdown();
    client->Destroy();
    return 0;
}
