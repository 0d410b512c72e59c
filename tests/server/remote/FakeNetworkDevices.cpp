/*
 * Carries messages between fake client devices and one fake host through queues held by the single
 * FakeNetwork object, so a test decides when each side hears anything. A send is logged and, if
 * the client holds a slot, its bytes are queued at once; the receiving device's Update later takes
 * the packets out and passes their messages to its listener. Joining and leaving work the same
 * way, as short event packets put in those queues. A host must be hosting and joinable before a
 * client can take one of the eight slots, and 8 stands for no slot.
 */
#include "tests/server/remote/FakeNetworkDevices.h"

#include "server/remote/qsConnectionMessage.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/FiNetworkListener.h"
#include "services/network/FsFoundSession.h"
#include "services/network/fcNetworkMessageReader.h"

namespace {

FC_DEFINE_MODULE(GetFakeNetworkModule, "FNetworkDeviceFake")

// Hands every message of a packet to the receiver, as the devices do: the
// id, then the receiver reads its body.
template <typename Deliver>
void DeliverPacket(const std::vector<u8>& bytes, Deliver deliver)
{
    fcNetworkMessageReader reader(bytes.data(), static_cast<u32>(bytes.size()));
    while (!reader.AtEnd()) {
        const u32 before = reader.Tell();
        u8 id = 0;
        reader.Nat8(&id);
        deliver(id, reader);
        // For a packet {kConsoleJoined, 3}, before is 0 and the id moves the reader to 1. A
        // receiver that reads the slot leaves it at 2 and the loop ends; one that ignores it
        // leaves it at 1, and the 3 would be taken for the next id.
        if (reader.Tell() == before + 1 && !reader.AtEnd()) {
            // A message the receiver did not read: the rest cannot be found.
            return;
        }
    }
}

}  // namespace

FC_DEFINE_CLASS(FakeClientDevice, FiNetworkDeviceClient, GetFakeNetworkModule) {}
FC_DEFINE_CLASS(FakeHostDevice, FiNetworkDeviceServer, GetFakeNetworkModule) {}

FakeNetwork& FakeNetwork::Instance()
{
    static FakeNetwork network;
    return network;
}

void FakeNetwork::Reset()
{
    sent.clear();
    fail_init = fail_host = fail_connect = refuse_connect = false;
    // Only the pointers are dropped. A device that outlives this keeps its own id, which is why
    // the client destructor compares the slot with itself before leaving.
    host = nullptr;
    for (FakeClientDevice*& c : clients) {
        c = nullptr;
    }
    hosted_name = FcUnicodeString::GetEmpty();
    host_reserved_zero = false;
    joinable = false;
    devices_made = devices_destroyed = 0;
    host_inbox.clear();
    for (auto& inbox : client_inbox) {
        inbox.clear();
    }
}

u32 FakeNetwork::Join(FakeClientDevice* client)
{
    if (host == nullptr || !host->hosting || !joinable) {
        return 8;
    }
    // With zero reserved the search starts at slot 1, so the first client gets id 1 and up to
    // seven fit. Both packets carry the slot number and are only queued: host and client hear of
    // the join in their own next Update.
    for (u32 i = host->reserve_zero ? 1 : 0; i < 8; ++i) {
        if (clients[i] == nullptr) {
            clients[i] = client;
            const u8 joined[2] = {qsConnectionMessage::kConsoleJoined, static_cast<u8>(i)};
            ToHost(i, joined, 2);
            const u8 accepted[2] = {qsConnectionMessage::kAccepted, static_cast<u8>(i)};
            ToClient(i, accepted, 2);
            return i;
        }
    }
    return 8;
}

void FakeNetwork::Leave(u32 client)
{
    if (client < 8 && clients[client] != nullptr) {
        clients[client] = nullptr;
        // Packets the console never took must not reach the next one given this slot. What it had
        // sent stays in host_inbox, ahead of the kConsoleLeft queued below.
        client_inbox[client].clear();
        const u8 left[2] = {qsConnectionMessage::kConsoleLeft, static_cast<u8>(client)};
        ToHost(client, left, 2);
    }
}

void FakeNetwork::Drop(u32 client)
{
    if (client < 8 && clients[client] != nullptr) {
        FakeClientDevice* device = clients[client];
        Leave(client);
        device->Lose();
    }
}

void FakeNetwork::InjectToHost(u32 client, const std::vector<u8>& bytes)
{
    host_inbox.push_back({client, bytes});
}

void FakeNetwork::ToHost(u32 client, const u8* bytes, u32 size)
{
    host_inbox.push_back({client, std::vector<u8>(bytes, bytes + size)});
}

void FakeNetwork::ToClient(u32 client, const u8* bytes, u32 size)
{
    if (client < 8) {
        client_inbox[client].emplace_back(bytes, bytes + size);
    }
}

FakeClientDevice::FakeClientDevice()
{
    FakeNetwork::Instance().devices_made += 1;
}

FakeClientDevice::~FakeClientDevice()
{
    FakeNetwork& network = FakeNetwork::Instance();
    network.devices_destroyed += 1;
    // After Reset or Drop the slot may be empty or hold another device, which must not be removed
    // on this one's behalf.
    if (id >= 0 && network.clients[id] == this) {
        network.Leave(static_cast<u32>(id));
    }
}

bool FakeClientDevice::Init(const FsGuid&)
{
    initialised = !FakeNetwork::Instance().fail_init;
    return initialised;
}

void FakeClientDevice::Update(float)
{
    updates += 1;
    if (id >= 0 && FakeNetwork::Instance().refuse_connect) {
        // Disconnect empties the inbox, so a kAccepted still waiting from Join is not delivered,
        // while the host still gets both kConsoleJoined and kConsoleLeft.
        Disconnect();
        refused = true;
        return;
    }
    if (lost) {
        // Both fields are settled before the listener is called, so it sees IsConnected as false
        // and a reconnect made inside the callback is not overwritten.
        lost = false;
        id = -1;
        const std::vector<u8> gone = {qsConnectionMessage::kConnectionLost};
        DeliverPacket(gone, [&](u8 message, fcNetworkMessageReader& reader) {
            if (m_listener != nullptr) {
                m_listener->OnNetworkMessage(message, reader);
            }
        });
        return;
    }
    if (id < 0) {
        return;
    }
    auto& inbox = FakeNetwork::Instance().client_inbox[id];
    while (!inbox.empty() && id >= 0) {
        // The packet is taken off the queue before delivery because a listener that disconnects
        // clears this queue through Leave; id is then -1 and the loop stops.
        const std::vector<u8> packet = std::move(inbox.front());
        inbox.pop_front();
        DeliverPacket(packet, [&](u8 message, fcNetworkMessageReader& reader) {
            if (m_listener != nullptr) {
                m_listener->OnNetworkMessage(message, reader);
            }
        });
    }
}

u32 FakeClientDevice::GetSessionCount() const
{
    const FakeNetwork& network = FakeNetwork::Instance();
    return network.host != nullptr && network.host->hosting ? 1 : 0;
}

FsFoundSession* FakeClientDevice::GetSession(FsFoundSession* out, u32) const
{
    *out = FsFoundSession();
    const FcUnicodeString& name = FakeNetwork::Instance().hosted_name;
    // The last unit is left as FsFoundSession's constructor set it, so at most kNameUnits - 1
    // units of a long name are copied.
    for (u32 i = 0; i < name.GetLength() && i + 1 < FsFoundSession::kNameUnits; ++i) {
        out->name[i] = name.GetChars()[i];
    }
    return out;
}

bool FakeClientDevice::Join(FiNetworkListener* listener)
{
    if (FakeNetwork::Instance().fail_connect) {
        return false;
    }
    m_listener = listener;
    refused = false;
    const u32 index = FakeNetwork::Instance().Join(this);
    if (index >= 8) {
        return false;
    }
    id = static_cast<s32>(index);
    return true;
}

bool FakeClientDevice::Connect(const FcNetworkSessionInfo*, u32 connectTag, FiNetworkListener* listener)
{
    tag = connectTag;
    return Join(listener);
}

bool FakeClientDevice::ConnectToSession(u32 index, FiNetworkListener* listener)
{
    return index < GetSessionCount() && Join(listener);
}

void FakeClientDevice::Disconnect()
{
    if (id >= 0) {
        FakeNetwork::Instance().Leave(static_cast<u32>(id));
        id = -1;
    }
}

void FakeClientDevice::Post(FcNetworkMessage& message, bool reliableSend, bool reliable)
{
    FakeNetwork& network = FakeNetwork::Instance();
    FakeNetwork::sSent record;
    record.to_host = true;
    // A send without a connection is still logged, under client 8, but goes to no queue.
    record.client = id >= 0 ? static_cast<u32>(id) : 8;
    record.id = message.GetSize() > 0 ? message.GetData()[0] : 0;
    record.reliable_send = reliableSend;
    record.reliable = reliable;
    record.timeout_extra = timeout_extra;
    record.bytes.assign(message.GetData(), message.GetData() + message.GetSize());
    network.sent.push_back(record);
    if (id >= 0) {
        network.ToHost(static_cast<u32>(id), message.GetData(), message.GetSize());
    }
}

void FakeClientDevice::Send(FcNetworkMessage& message, bool reliable, bool)
{
    Post(message, false, reliable);
}

void FakeClientDevice::SendReliable(FcNetworkMessage& message)
{
    Post(message, true, true);
}

FakeHostDevice::FakeHostDevice()
{
    FakeNetwork::Instance().devices_made += 1;
}

FakeHostDevice::~FakeHostDevice()
{
    FakeNetwork& network = FakeNetwork::Instance();
    network.devices_destroyed += 1;
    if (network.host == this) {
        network.host = nullptr;
    }
}

bool FakeHostDevice::Init()
{
    initialised = !FakeNetwork::Instance().fail_init;
    return initialised;
}

bool FakeHostDevice::Host(const FcUnicodeString& sessionName, FiNetworkListener* hostListener, bool keepClientIdZero,
                          u32)
{
    FakeNetwork& network = FakeNetwork::Instance();
    // Noted before the failure check, so a test can see what was asked for even when fail_host
    // makes the call fail.
    network.hosted_name = sessionName;
    network.host_reserved_zero = keepClientIdZero;
    if (network.fail_host) {
        return false;
    }
    listener = hostListener;
    reserve_zero = keepClientIdZero;
    hosting = true;
    network.host = this;
    return true;
}

bool FakeHostDevice::SetJoinable(bool joinable)
{
    FakeNetwork::Instance().joinable = joinable;
    return true;
}

void FakeHostDevice::Update(float)
{
    updates += 1;
    auto& inbox = FakeNetwork::Instance().host_inbox;
    // Only what was there when the update began: deliveries may send more.
    size_t waiting = inbox.size();
    // With two packets waiting, a third queued by a listener during this loop stays for the next
    // Update. The empty check covers a listener that clears the queue.
    while (waiting-- > 0 && !inbox.empty()) {
        const FakeNetwork::sPacket packet = std::move(inbox.front());
        inbox.pop_front();
        DeliverPacket(packet.bytes, [&](u8 message, fcNetworkMessageReader& reader) {
            if (listener != nullptr) {
                listener->OnClientMessage(static_cast<u8>(packet.client), message, reader);
            }
        });
    }
}

void FakeHostDevice::Post(u32 client, FcNetworkMessage& message, bool reliableSend, bool reliable)
{
    FakeNetwork& network = FakeNetwork::Instance();
    FakeNetwork::sSent record;
    record.client = client;
    record.id = message.GetSize() > 0 ? message.GetData()[0] : 0;
    record.reliable_send = reliableSend;
    record.reliable = reliable;
    record.timeout_extra = timeout_extra;
    record.bytes.assign(message.GetData(), message.GetData() + message.GetSize());
    network.sent.push_back(record);
    // Bytes for an empty slot are logged but not queued, or the next console to join there would
    // receive them.
    if (client < 8 && network.clients[client] != nullptr) {
        network.ToClient(client, message.GetData(), message.GetSize());
    }
}

void FakeHostDevice::SendToClient(u32 clientId, FcNetworkMessage& message, bool reliable, bool)
{
    Post(clientId, message, false, reliable);
}

void FakeHostDevice::SendReliableToClient(u32 clientId, FcNetworkMessage& message)
{
    Post(clientId, message, true, true);
}

std::vector<u8> MessageBytes(const qsConnectionMessage& m, int direction)
{
    FcNetworkMessage out;
    // The header only declares qsConnectionMessage, so its nested Direction cannot be named there
    // and the value travels as an int.
    m.Write(static_cast<qsConnectionMessage::Direction>(direction), out);
    return std::vector<u8>(out.GetData(), out.GetData() + out.GetSize());
}
