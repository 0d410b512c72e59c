// Requests arrive at the host from the consoles that joined it. Whatever the
// bytes and whichever console sends them, the remote client manager hands
// the race server only requests it reads whole, each as its sender's: no
// player or connection of the server ends up owned by another console than
// the one that asked, and every index stays in range.
// The first byte names the sending console (0 to 8; 8 is none the host
// knows); the rest is a run of messages as a frame holds them, each an id
// and its body. Consoles 0 to 2 have joined first.
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "server/remote/qcRemoteClientConnection.h"
#include "server/remote/qcRemoteClientManager.h"
#include "services/network/fcNetworkMessageReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    qcServer* server = qcServer::Create();
    qcRemoteClientManager* manager = qcRemoteClientManager::Create();
    Check(server != nullptr && manager != nullptr);
    server->Reset();
    manager->SetServer(server);
    for (u8 joined = 0; joined < 3; ++joined) {
        const u8 event[] = {joined};
        fcNetworkMessageReader reader(event, 1);
        manager->OnClientMessage(joined, 3, reader);
    }
    const u8 sender = static_cast<u8>(data[0] % 9);
    fcNetworkMessageReader frame(data + 1, static_cast<u32>(size - 1));
    while (!frame.AtEnd()) {
        const u32 before = frame.Tell();
        u8 id = 0;
        frame.Nat8(&id);
        manager->OnClientMessage(sender, id, frame);
        if (frame.Tell() == before + 1) {
            break;  // not read: the rest of the frame cannot be found
        }
    }
    for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
        const qcServerPlayer* player = server->GetPlayer(i);
        if (player != nullptr && player->control_method == qiPlayer::kControlHuman) {
            Check(player->cid == sender && sender < 3);
        }
    }
    for (u32 c = 0; c < qcServer::kMaxConnections; ++c) {
        qiClientConnection* connection = server->GetConnection(c);
        Check(connection == nullptr || connection == manager->GetConnection(c));
        Check(connection == nullptr || c == sender);
    }
    manager->Destroy();
    server->Shutdown();
    server->Destroy();
    return 0;
}
