/*
 * Answers probes, admits consoles into slots and passes their data frames to the owner's callback.
 * Start resets the table and opens the sockets; after that ReceiveDiscovery and ReceiveData drive
 * everything, through TakeProbe and TakeRequest. SlotOf ties a sender's address to its slot, and
 * kSlots stands for no slot. The callback may refuse a console or stop the transport from inside
 * these calls, so m_active is looked at again afterwards. Replies, refusals, acceptances and data
 * share m_packet, so one must be sent before the next is built.
 */
#include "services/network/device/fcSystemLinkHostXbox.h"

#include "platform/kernel/CycleSource.h"
#include "services/network/NetworkBytes.h"
#include "services/network/systemlink/FcSystemLinkFrame.h"
#include "services/network/systemlink/FsSystemLinkAcceptance.h"
#include "services/network/systemlink/FsSystemLinkConnectRequest.h"
#include "services/network/systemlink/FsSystemLinkProbe.h"
#include "services/network/systemlink/FsSystemLinkSessionReply.h"

#include <cstring>

namespace {

constexpr char kSecondName[] = "tamo";

} // namespace

fcSystemLinkHostXbox::~fcSystemLinkHostXbox()
{
    if (m_active) {
        Stop();
    }
}

bool fcSystemLinkHostXbox::Start(void* context, Callback callback, const FcUnicodeString& sessionName, u32 maxClients)
{
    if (m_active) {
        Stop();
    }
    m_context = context;
    m_callback = callback;
    m_sessionName = sessionName;
    m_maxClients = maxClients;
    m_advertisedPlayers = 0;
    m_joinable = false;
    m_serviceKey = false;
    for (sSlot& slot : m_slots) {
        slot = sSlot();
    }
    for (sSender& sender : m_senders) {
        sender = sSender();
    }
    // On failure m_active stays false, so the receive methods and SendData do nothing.
    if (!m_console.Start()) {
        return false;
    }
    // Cleared first so that a shorter name leaves no tail of an earlier one. A name of 25 units is
    // cut to 19, which is 38 bytes, and the twentieth unit stays zero.
    std::memset(m_hostName, 0, sizeof(m_hostName));
    const u32 length = sessionName.GetLength() < kSystemLinkNameUnits - 1 ? sessionName.GetLength()
                                                                           : kSystemLinkNameUnits - 1;
    std::memcpy(m_hostName, sessionName.GetChars(), length * sizeof(u16));
    for (u32 i = 0; kSecondName[i] != 0; ++i) {
        m_secondName[i] = static_cast<u8>(kSecondName[i]);
    }
    m_active = true;
    return true;
}

void fcSystemLinkHostXbox::Stop()
{
    // The slots keep their contents until the next Start resets them; the cleared m_active is what
    // keeps them from being used.
    m_console.Stop();
    m_callback = nullptr;
    m_context = nullptr;
    m_active = false;
}

void fcSystemLinkHostXbox::SetAdvertisedInfo(u8 playerCount, u32 trackIndex, u32 skillBracket)
{
    m_advertisedPlayers = playerCount;
    m_advertisedTrack = trackIndex;
    m_advertisedSkill = skillBracket;
}

void fcSystemLinkHostXbox::SetSessionKey(const u8* key, const u8* keyId)
{
    m_console.ReplaceKey(key, keyId);
    // From here TakeProbe answers no probe, and TakeRequest admits consoles even while m_joinable
    // is false. Start clears the flag again.
    m_serviceKey = true;
}

u32 fcSystemLinkHostXbox::SlotOf(u32 address) const
{
    // The search begins at 1 because slot 0 is the host's own and never stands for a remote
    // console.
    for (u32 s = 1; s < kSlots; ++s) {
        if (m_slots[s].in_use && m_slots[s].ip == address) {
            return s;
        }
    }
    return kSlots;
}

void fcSystemLinkHostXbox::FreeSlot(u32 slot)
{
    if (slot < kSlots) {
        // A default slot has no address either, so later data packets from that console find no
        // slot and are dropped.
        m_slots[slot] = sSlot();
    }
}

void fcSystemLinkHostXbox::Refuse(u32 slot)
{
    if (slot < kSlots && m_slots[slot].in_use) {
        // Sent before the slot is freed, since freeing wipes the address it goes to.
        SendRefusal(m_slots[slot].ip);
        FreeSlot(slot);
    }
}

bool fcSystemLinkHostXbox::ReceiveDiscovery()
{
    bool taken = false;
    // With 300 datagrams waiting, one call reads 256 and the next the other 44. A datagram counts
    // as taken even when TakeProbe ignores it.
    for (u32 i = 0; i < kDiscoveryReadsPerTurn && m_active; ++i) {
        if (!m_console.ReceiveDiscovery([this](const u8* data, u32 size, const platform::NetEndpoint& from) {
                TakeProbe(data, size, from);
            })) {
            break;
        }
        taken = true;
    }
    return taken;
}

bool fcSystemLinkHostXbox::TakeReplyBudget(const platform::NetEndpoint& from)
{
    const u32 now = platform::GetTickMs();
    sSender* entry = nullptr;
    sSender* oldest = &m_senders[0];
    for (sSender& sender : m_senders) {
        if (sender.in_use && sender.endpoint.address == from.address && sender.endpoint.port == from.port) {
            entry = &sender;
            break;
        }
        // A free entry wins over a used one: once oldest points to it, the age test below cannot
        // replace it. With none free, the entry whose window began longest ago is reused. The
        // unsigned ages survive a wrap of the tick count: a start of 0xFFFFFF00 and a now of 100
        // give 356.
        if (!sender.in_use) {
            oldest = &sender;
        } else if (oldest->in_use && now - sender.window_start > now - oldest->window_start) {
            oldest = &sender;
        }
    }
    if (entry == nullptr) {
        entry = oldest;
        entry->endpoint = from;
        entry->in_use = true;
        entry->window_start = now;
        entry->replies = 0;
    } else if (now - entry->window_start >= kReplyWindowMs) {
        entry->window_start = now;
        entry->replies = 0;
    }
    // For a window begun at 5000 with four replies by 5300, a probe at 5400 gets none, while one
    // at 6000 has just opened a new window above and is answered.
    if (entry->replies >= kRepliesPerSenderPerSecond) {
        return false;
    }
    entry->replies += 1;
    return true;
}

void fcSystemLinkHostXbox::TakeProbe(const u8* data, u32 size, const platform::NetEndpoint& from)
{
    FsSystemLinkProbe probe;
    // The budget is asked last because asking counts a reply; a probe dropped for another reason
    // must not use it up.
    if (!m_joinable || m_serviceKey || !probe.Read(data, size) || !TakeReplyBudget(from)) {
        return;
    }
    FsSystemLinkSessionReply reply;
    // The client drops a reply that does not echo its nonce, or whose address record does not name
    // the sender.
    std::memcpy(reply.nonce, probe.nonce, sizeof(reply.nonce));
    std::memcpy(reply.key_id, m_console.GetKeyId(), sizeof(reply.key_id));
    std::memcpy(reply.key, m_console.GetKey(), sizeof(reply.key));
    std::memcpy(reply.host_address, m_console.GetAddressRecord(), sizeof(reply.host_address));
    reply.player_count = m_advertisedPlayers;
    reply.max_clients = static_cast<u8>(m_maxClients);
    reply.track_index = m_advertisedTrack;
    reply.skill_bracket = m_advertisedSkill;
    std::memcpy(reply.session_name, m_hostName, sizeof(reply.session_name));
    std::memcpy(reply.host_name, m_secondName, sizeof(reply.host_name));
    m_packet.Reset();
    reply.Write(m_packet);
    m_console.Sockets().SendReply(m_packet.GetData(), m_packet.GetSize(), from);
}

void fcSystemLinkHostXbox::ReceiveData()
{
    if (!m_active) {
        return;
    }
    m_console.ReceiveData([this](const u8* data, u32 size, const platform::NetEndpoint& from) {
        u8 type = 0;
        // Consoles send from their data port; anything else is no console's.
        if (from.port != m_console.Settings().data_port || !ReadSystemLinkPacketType(data, size, type)) {
            return true;
        }
        if (type == kSystemLinkConnectRequest) {
            TakeRequest(data, size, from.address);
            // The callback may have stopped the transport, which also clears m_callback; answering
            // false then keeps a further packet from reaching a null callback.
            return m_active;
        }
        const u8* frame = nullptr;
        u32 frameSize = 0;
        const u32 slot = SlotOf(from.address);
        if (type == kSystemLinkData && slot < kSlots && FcSystemLinkFrame::ReadPacket(data, size, frame, frameSize)) {
            m_callback(m_context, kReportData, slot, frame, frameSize);
        }
        return m_active;
    });
}

void fcSystemLinkHostXbox::SendRefusal(u32 address)
{
    m_packet.Reset();
    WriteSystemLinkRefusal(m_packet);
    m_console.Sockets().SendData(m_packet.GetData(), m_packet.GetSize(), address);
}

void fcSystemLinkHostXbox::TakeRequest(const u8* data, u32 size, u32 sender)
{
    FsSystemLinkConnectRequest request;
    // A request that is not whole is no request.
    if (!request.Read(data, size)) {
        return;
    }
    const u32 admitted = SlotOf(sender);
    if (admitted < kSlots) {
        // A console that holds a slot is admitted already. Its request again
        // means the acceptance may not have reached it: the same acceptance
        // goes to it alone, and it takes no second place. A different request
        // from its address is not its own and is left unanswered.
        const sSlot& entry = m_slots[admitted];
        if (std::memcmp(entry.key_id, request.key_id, sizeof(entry.key_id)) == 0 &&
            std::memcmp(entry.key, request.key, sizeof(entry.key)) == 0 &&
            std::memcmp(entry.name, request.name, sizeof(entry.name)) == 0) {
            WriteAcceptance(entry);
            m_console.Sockets().SendData(m_packet.GetData(), m_packet.GetSize(), sender);
        }
        return;
    }
    u32 slot = 1;
    // Takes the lowest free slot: with 1 and 3 in use, the new console gets 2.
    while (slot < kSlots && m_slots[slot].in_use) {
        ++slot;
    }
    if ((!m_joinable && !m_serviceKey) || slot == kSlots) {
        SendRefusal(sender);
        return;
    }
    sSlot& entry = m_slots[slot];
    // The record is made from the datagram's sender, not from the address the request carries, so
    // it agrees with the address SlotOf compares.
    const platform::NetAddressRecord::Bytes record = platform::NetAddressRecord::Of(sender);
    std::memcpy(entry.address, record.data(), sizeof(entry.address));
    entry.ip = sender;
    std::memcpy(entry.key, request.key, sizeof(entry.key));
    std::memcpy(entry.key_id, request.key_id, sizeof(entry.key_id));
    std::memcpy(entry.name, request.name, sizeof(entry.name));
    entry.connect_time = platform::GetTickMs();
    // Must be set before the sending loop below, which goes by this flag; otherwise the new
    // console would not hear its own acceptance.
    entry.in_use = true;

    WriteAcceptance(entry);
    // To the consoles of the session only: a slot that holds none has no
    // address to send to.
    for (const sSlot& s : m_slots) {
        if (s.in_use) {
            m_console.Sockets().SendData(m_packet.GetData(), m_packet.GetSize(), s.ip);
        }
    }
    // Comes last because the callback may free this slot through Refuse, after which entry no
    // longer describes the console. Such a console hears its acceptance first and then a refusal.
    m_callback(m_context, kReportAccepted, slot, nullptr, 0);
}

void fcSystemLinkHostXbox::WriteAcceptance(const sSlot& entry)
{
    FsSystemLinkAcceptance acceptance;
    std::memcpy(acceptance.address, entry.address, sizeof(acceptance.address));
    // The highest slot index, 7 for a table of eight.
    acceptance.last_slot = kSlots - 1;
    // The name's units up to the first zero unit.
    for (u32 i = 0; i < kSystemLinkClientNameUnits && entry.name[i] != 0; ++i) {
        acceptance.name[i] = entry.name[i];
    }
    // The result stays in m_packet for the caller to send, to one console or to several.
    m_packet.Reset();
    acceptance.Write(m_packet);
}

bool fcSystemLinkHostXbox::SendData(u32 slot, const FcNetworkMessage& first, const FcNetworkMessage& second)
{
    // Slot 0 is never marked in use, so sending to the host's own slot answers false.
    if (!m_active || slot >= kSlots || !m_slots[slot].in_use) {
        return false;
    }
    m_packet.Reset();
    return FcSystemLinkFrame::WritePacket(m_packet, first, second) && !m_packet.Failed() &&
           m_console.Sockets().SendData(m_packet.GetData(), m_packet.GetSize(), m_slots[slot].ip);
}
