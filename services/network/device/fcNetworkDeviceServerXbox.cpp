/*
 * Runs the host half of a system-link game: it accepts consoles, gives each a client id and
 * exchanges framed messages with it. The transport's reports are queued as records tagged with a
 * slot, and Update drains them, so consoles join and frames are read there rather than in the
 * transport's callback. Two tables translate between transport slots and client ids, while the
 * links are indexed by id; accepting and disconnecting must change all of them together. Init must
 * come before Host, and Host before any traffic. Listener calls may end the session, so the code
 * checks its state again after making them.
 */
#include "services/network/device/fcNetworkDeviceServerXbox.h"

#include "core/string/FcString.h"
#include "core/time/FcCycleTimer.h"
#include "services/network/FiNetworkListener.h"
#include "services/network/device/FcNetworkReceiveQueue.h"
#include "services/network/device/fcSystemLinkHostXbox.h"
#include "services/network/device/fsClientLinkXbox.h"
#include "services/network/fcNetworkMessageReader.h"
#include "services/network/systemlink/FcSystemLinkFrame.h"

#include <cstdio>
#include <new>

FC_DEFINE_CLASS(fcNetworkDeviceServerXbox, FiNetworkDeviceServer, GetNetworkDeviceModule)
{
}

namespace {

// The client time-out of every host device.
u32 s_timeoutExtraMs = FiNetworkDeviceServer::kDefaultTimeoutExtraMs;

// Kinds of queue record, written by OnTransportReport and told apart in Update's drain. In both,
// the record's tag is a transport slot, not a client id.
constexpr u32 kRecordData = 1;
constexpr u32 kRecordAccepted = 4;

// Ids of the events a device gives its listener: they never come from a
// console.
bool IsEventId(u8 id)
{
    // The test is an inclusive range, so it depends on kConnectionLost being the lowest event id
    // and kConsoleLeft the highest.
    return id >= FiNetworkListener::kConnectionLost && id <= FiNetworkListener::kConsoleLeft;
}

} // namespace

// Both tables start with their "none" values, because zero is a valid slot and a valid client id.
fcNetworkDeviceServerXbox::fcNetworkDeviceServerXbox()
{
    for (u8& id : m_slotToId) {
        id = kNoClient;
    }
    for (u32& slot : m_idToSlot) {
        slot = kNoSlot;
    }
}

fcNetworkDeviceServerXbox::~fcNetworkDeviceServerXbox()
{
    // Links go before the transport, since each was constructed with a reference to it.
    DestroyLinks();
    delete m_transport;
    delete m_queue;
}

const std::string& fcNetworkDeviceServerXbox::GetStartError() const
{
    // The function returns a reference, so the case without a transport needs a string that
    // outlives the call. Shutdown deletes the transport, and its error text is no longer available
    // after that.
    static const std::string none;
    return m_transport != nullptr ? m_transport->GetStartError() : none;
}

// Only creates the transport; Host starts it. Calling it again once initialised changes nothing
// and returns true, and after a failed allocation it can be tried again.
bool fcNetworkDeviceServerXbox::Init()
{
    if (!m_initialised) {
        m_transport = new (std::nothrow) fcSystemLinkHostXbox();
        if (m_transport == nullptr) {
            return false;
        }
        m_initialised = true;
    }
    return true;
}

void fcNetworkDeviceServerXbox::Shutdown()
{
    if (!m_initialised) {
        return;
    }
    if (m_hosting) {
        // Hosting stops while the transport still exists, because StopHosting sends the last
        // batches through links that refer to it.
        StopHosting();
    }
    m_transport->Stop();
    delete m_transport;
    m_transport = nullptr;
    m_initialised = false;
}

// Fails without touching a running session if the device is not initialised, is already hosting,
// or maxClients is zero or above kMaxClients. The session counts as hosted only once both queue
// and transport are ready; a failure of either releases the queue.
bool fcNetworkDeviceServerXbox::Host(const FcUnicodeString& sessionName, FiNetworkListener* listener,
                                     bool keepClientIdZero, u32 maxClients)
{
    if (!m_initialised || m_hosting || maxClients == 0 || maxClients > kMaxClients) {
        return false;
    }
    m_connected.count = 0;
    m_maxClients = maxClients;
    m_sessionName = sessionName;
    m_listener = listener;
    // A new session starts with every id and slot free.
    for (bool& used : m_idInUse) {
        used = false;
    }
    for (u8& id : m_slotToId) {
        id = kNoClient;
    }
    for (u32& slot : m_idToSlot) {
        slot = kNoSlot;
    }
    // The queue is made ready before the transport starts, because OnTransportReport drops
    // whatever arrives while there is no queue.
    if (m_queue == nullptr) {
        m_queue = new (std::nothrow) FcNetworkReceiveQueue();
    }
    if (m_queue == nullptr || !m_queue->Init(kQueueBytesPerClient * maxClients)) {
        ReleaseQueue();
        return false;
    }
    if (!m_transport->Start(this, &OnTransportReport, sessionName, maxClients)) {
        ReleaseQueue();
        return false;
    }
    // Marking id 0 as used keeps AcceptConsole from giving it out. With maxClients 4, consoles
    // then get ids 1 to 3, so only three can join.
    if (keepClientIdZero) {
        m_idInUse[0] = true;
    }
    m_reportSeconds = 0.0f;
    m_hosting = true;
    return true;
}

bool fcNetworkDeviceServerXbox::SetJoinable(bool joinable)
{
    if (m_transport == nullptr || !m_hosting || !m_transport->IsActive()) {
        return false;
    }
    m_transport->SetJoinable(joinable);
    return true;
}

// Takes effect only between Init and Shutdown. Values given without a transport are dropped, not
// kept for later; the same holds for SetSessionKey.
void fcNetworkDeviceServerXbox::SetAdvertisedInfo(u8 playerCount, u32 trackIndex, u32 skillBracket)
{
    if (m_transport != nullptr) {
        m_transport->SetAdvertisedInfo(playerCount, trackIndex, skillBracket);
    }
}

void fcNetworkDeviceServerXbox::SetSessionKey(const u8* key, const u8* keyId)
{
    if (m_transport != nullptr) {
        m_transport->SetSessionKey(key, keyId);
    }
}

void fcNetworkDeviceServerXbox::StopHosting()
{
    const u32 now = GetEngineTimeMs();
    // Unsent batches and waiting messages get one last transmission here, because the links
    // holding them are destroyed next. Ids stay in m_connected afterwards, but LinkOf then returns
    // null for them, so a second call sends nothing.
    for (u8 id : m_connected) {
        if (fsClientLinkXbox* link = LinkOf(id)) {
            link->channel.FlushBatch(now, *link);
            link->channel.SendWaitingOnceMore(now, *link);
        }
    }
    if (m_initialised && m_hosting) {
        DestroyLinks();
        m_hosting = false;
    }
    ReleaseQueue();
}

void fcNetworkDeviceServerXbox::DestroyLinks()
{
    for (fsClientLinkXbox*& link : m_links) {
        delete link;
        link = nullptr;
    }
}

void fcNetworkDeviceServerXbox::ReleaseQueue()
{
    // A listener called from inside the drain may stop hosting. Deleting the queue then would pull
    // it from under the loop reading it, so only a flag is set and Update deletes it once Drain
    // returns.
    if (m_queue != nullptr && m_queue->IsDraining()) {
        m_releaseQueueAfterDrain = true;
        return;
    }
    delete m_queue;
    m_queue = nullptr;
}

// The transport's reports, while hosting, become queue records.
void fcNetworkDeviceServerXbox::OnTransportReport(void* context, u32 kind, u32 slot, const u8* bytes, u32 size)
{
    auto* self = static_cast<fcNetworkDeviceServerXbox*>(context);
    if (self->m_queue == nullptr) {
        return;
    }
    if (kind == fcSystemLinkHostXbox::kReportData) {
        self->m_queue->Append(kRecordData, slot, bytes, size);
    } else if (kind == fcSystemLinkHostXbox::kReportAccepted) {
        self->m_queue->Append(kRecordAccepted, slot, nullptr, 0);
    }
}

// Runs one host tick in a fixed order: receive, handle the queued records, resend, send
// keepalives, drop silent consoles, then send link reports. Receiving first lets frames that have
// already arrived count before a console is judged silent.
void fcNetworkDeviceServerXbox::Update(float seconds)
{
    if (!m_initialised || !m_hosting) {
        return;
    }
    const u32 polled = GetEngineTimeMs();
    // Zero stands for "no earlier poll". The gap is used only in the time-out message, where a
    // large value shows that the host itself was not polling: polls at 5000 and 5900 give 900.
    const u32 pollGap = m_lastPollMs == 0 ? 0 : polled - m_lastPollMs;
    m_lastPollMs = polled;
    m_transport->ReceiveDiscovery();
    m_transport->ReceiveData();
    m_queue->Drain([this](const FcNetworkReceiveQueue::sRecord& record) {
        // An earlier record in this drain may have led the listener to stop hosting; the links are
        // then gone, so the remaining records are skipped.
        if (!m_hosting) {
            return;
        }
        if (record.kind == kRecordData) {
            HandleFrame(record.tag, record.bytes, record.size);
        } else if (record.kind == kRecordAccepted) {
            AcceptConsole(record.tag);
        }
    });
    if (m_releaseQueueAfterDrain) {
        m_releaseQueueAfterDrain = false;
        delete m_queue;
        m_queue = nullptr;
    }
    if (!m_initialised || !m_hosting) {
        return;
    }

    // Read again after the drain, since consoles accepted during it were stamped with a time later
    // than the one taken at the start.
    const u32 now = GetEngineTimeMs();
    for (u8 id : m_connected) {
        if (fsClientLinkXbox* link = LinkOf(id)) {
            link->channel.ResendOldest(now, *link);
        }
    }

    // Silent consoles are collected first and disconnected after the loop, because DisconnectSlot
    // removes entries from m_connected, which would disturb the iteration. Slots are stored, as
    // that is what DisconnectSlot takes.
    u32 lost[kMaxClients];
    u32 lostCount = 0;
    const u32 limit = s_timeoutExtraMs + m_transport->GetLinkGraceMs();
    for (u8 id : m_connected) {
        fsClientLinkXbox* link = LinkOf(id);
        if (link == nullptr) {
            continue;
        }
        if (link->channel.IsKeepaliveDue(now)) {
            link->channel.SendKeepalive(m_batchLimit, now, *link);
        }
        if (SystemLinkTimerExpired(now, link->channel.GetLastReceiveTime(), limit) &&
            lostCount < kMaxClients) {
            std::fprintf(stderr, "network: nothing from console %u for %u ms (the host polled %u ms before); link closed\n",
                         static_cast<unsigned>(id), static_cast<unsigned>(now - link->channel.GetLastReceiveTime()),
                         static_cast<unsigned>(pollGap));
            lost[lostCount++] = link->slot;
        }
    }
    // Each disconnection tells the listener, which may stop hosting; the condition ends the loop
    // when it does.
    for (u32 i = 0; i < lostCount && m_hosting; ++i) {
        DisconnectSlot(lost[i]);
    }
    if (!m_hosting) {
        return;
    }

    m_reportSeconds += seconds;
    if (m_reportSeconds > kSystemLinkLinkReportSeconds) {
        // The timer restarts from zero instead of carrying the excess over, so a long tick causes
        // one round of reports, not several.
        m_reportSeconds = 0.0f;
        for (u8 id : m_connected) {
            if (fsClientLinkXbox* link = LinkOf(id)) {
                link->channel.SendLinkReport(m_batchLimit, now, *link);
            }
        }
    }
}

// The one lookup from id to link, null for an id out of range or without a console. Callers may
// pass any value, including kNoClient, because the bounds are tested before the array is indexed.
fsClientLinkXbox* fcNetworkDeviceServerXbox::LinkOf(u32 clientId) const
{
    return clientId < m_maxClients && clientId < kMaxClients ? m_links[clientId] : nullptr;
}

void fcNetworkDeviceServerXbox::TellListener(u8 clientId, u8 event)
{
    if (m_listener != nullptr) {
        // An event has no payload from the network, so the listener gets a reader over one byte,
        // the client id. That byte is this call's own parameter and lasts only as long as the
        // call.
        fcNetworkMessageReader reader(&clientId, 1);
        m_listener->OnClientMessage(clientId, event, reader);
    }
}

// Drops a frame whose slot or header is bad, or whose client id differs from the one assigned to
// the sending slot. If slot 3 holds id 1, a frame from it claiming id 2 is ignored.
void fcNetworkDeviceServerXbox::HandleFrame(u32 slot, const u8* bytes, u32 size)
{
    fcNetworkMessageReader reader(bytes, size);
    FsSystemLinkFrameHeader header;
    if (slot >= kSystemLinkHostSlots || !header.Read(reader, FsSystemLinkFrameHeader::kClientToHost)) {
        return;
    }
    // A frame speaks for the console that sent it and no other.
    const u8 clientId = m_slotToId[slot];
    fsClientLinkXbox* link = LinkOf(clientId);
    if (clientId == kNoClient || header.client_id != clientId || link == nullptr) {
        return;
    }
    if (!link->channel.Receive(header, GetEngineTimeMs())) {
        return;
    }
    u8 id = 0;
    // A frame is a run of messages, each an id followed by its payload. The listener reads its
    // payload from this same reader, so it must consume exactly that much for the next id to be
    // found. An event id from a console ends the frame, so a console cannot fake a join or a
    // departure.
    while (reader.Get(&id) && id != kSystemLinkTerminator && id != kSystemLinkKeepalive && !IsEventId(id)) {
        if (id == kSystemLinkLinkReport) {
            u32 sent = 0;
            u32 received = 0;
            if (!FcSystemLinkFrame::ReadLinkReport(reader, sent, received)) {
                return;
            }
            link->channel.TakeLinkReport(received);
            continue;
        }
        if (m_listener != nullptr) {
            m_listener->OnClientMessage(clientId, id, reader);
        }
        // The listener may have ended the session.
        if (!m_hosting || LinkOf(clientId) != link) {
            return;
        }
    }
}

// Gives a newly accepted slot the lowest free id: with 0 and 1 in use it gets 2. A slot that
// already has an id is ignored, so a repeated report does not create a second link.
void fcNetworkDeviceServerXbox::AcceptConsole(u32 slot)
{
    if (slot >= kSystemLinkHostSlots || m_slotToId[slot] != kNoClient) {
        return;
    }
    u32 id = 0;
    while (id < m_maxClients && m_idInUse[id]) {
        ++id;
    }
    // If every id is taken, the search ends with id equal to m_maxClients and no link is created;
    // this shares the refusal path with a failed allocation.
    fsClientLinkXbox* link = id < m_maxClients ? new (std::nothrow) fsClientLinkXbox(*m_transport, slot) : nullptr;
    if (link == nullptr) {
        // No id for it: the console is told so at once, and its slot is free
        // for the next one.
        m_transport->Refuse(slot);
        return;
    }
    const u8 clientId = static_cast<u8>(id);
    // Added to the list before any table is written, so a failure here only has the link to undo.
    if (m_connected.Add(clientId) == nullptr) {
        delete link;
        m_transport->Refuse(slot);
        return;
    }
    m_idInUse[id] = true;
    m_slotToId[slot] = clientId;
    m_idToSlot[id] = slot;
    m_links[id] = link;
    // The silence limit counts from the acceptance, giving the console the full time to send its
    // first frame.
    link->channel.SetLastReceiveTime(GetEngineTimeMs());
    // The acceptance goes first, so that whatever the listener sends to the
    // new console on hearing of it follows the id the console waits for.
    m_scratch.Reset();
    FcSystemLinkFrame::WriteAccepted(m_scratch, clientId);
    SendReliableToClient(clientId, m_scratch);
    TellListener(clientId, FiNetworkListener::kConsoleJoined);
}

// Undoes AcceptConsole for one slot and does nothing if no console holds it. The listener is told
// last, when the id, link and slot are already released, so anything it sends to that id in reply
// finds no link and is dropped.
void fcNetworkDeviceServerXbox::DisconnectSlot(u32 slot)
{
    if (!m_hosting || slot >= kSystemLinkHostSlots || m_slotToId[slot] == kNoClient) {
        return;
    }
    const u8 clientId = m_slotToId[slot];
    m_idInUse[clientId] = false;
    m_slotToId[slot] = kNoClient;
    if (clientId < kMaxClients) {
        m_idToSlot[clientId] = kNoSlot;
        delete m_links[clientId];
        m_links[clientId] = nullptr;
    }
    m_transport->FreeSlot(slot);
    for (u32 i = 0; i < m_connected.count; ++i) {
        if (m_connected[i] == clientId) {
            // Later entries move down by one, which keeps the order of joining: 0, 2, 5 without 2
            // becomes 0, 5.
            for (u32 k = i + 1; k < m_connected.count; ++k) {
                m_connected[k - 1] = m_connected[k];
            }
            --m_connected.count;
            break;
        }
    }
    TellListener(clientId, FiNetworkListener::kConsoleLeft);
}

// A message for an id without a link is dropped silently. The last parameter has no effect.
void fcNetworkDeviceServerXbox::SendToClient(u32 clientId, FcNetworkMessage& message, bool reliable, bool unused)
{
    fsClientLinkXbox* link = m_initialised ? LinkOf(clientId) : nullptr;
    if (link != nullptr) {
        link->channel.Send(message, reliable, m_batchLimit, GetEngineTimeMs(), *link);
    }
}

void fcNetworkDeviceServerXbox::SendReliableToClient(u32 clientId, FcNetworkMessage& message)
{
    if (LinkOf(clientId) == nullptr) {
        return;
    }
    // The first flush sends what was batched earlier, so this message does not overtake it; the
    // second avoids leaving anything for a later flush. The unbatched flag is set on the caller's
    // own message object.
    FlushClientBatch(clientId);
    message.unbatched = true;
    SendToClient(clientId, message, true, false);
    FlushClientBatch(clientId);
}

void fcNetworkDeviceServerXbox::FlushClientBatch(u32 clientId)
{
    if (fsClientLinkXbox* link = LinkOf(clientId)) {
        link->channel.FlushBatch(GetEngineTimeMs(), *link);
    }
}

u32 fcNetworkDeviceServerXbox::GetClientMessagesInFlight(u32 clientId) const
{
    const fsClientLinkXbox* link = LinkOf(clientId);
    return link != nullptr ? link->channel.GetFramesInFlight() : 0;
}

// Returns kNoSlot unless the client has a link. The link value getters below rely on this: a link
// exists only while the transport does, so a valid slot also means m_transport may be used. Their
// zero can mean either no client or a real value of zero.
u32 fcNetworkDeviceServerXbox::GetClientSlot(u32 clientId) const
{
    return clientId < kMaxClients && LinkOf(clientId) != nullptr ? m_idToSlot[clientId] : kNoSlot;
}

u32 fcNetworkDeviceServerXbox::GetClientFramesSent(u32 clientId) const
{
    const fsClientLinkXbox* link = LinkOf(clientId);
    return link != nullptr ? link->channel.GetFramesSent() : 0;
}

u32 fcNetworkDeviceServerXbox::GetClientFramesReceived(u32 clientId) const
{
    const fsClientLinkXbox* link = LinkOf(clientId);
    return link != nullptr ? link->channel.GetFramesReceived() : 0;
}

u32 fcNetworkDeviceServerXbox::GetClientPendingCount(u32 clientId) const
{
    const fsClientLinkXbox* link = LinkOf(clientId);
    return link != nullptr ? link->pending.count : 0;
}

u32 fcNetworkDeviceServerXbox::GetClientLastReceiveTime(u32 clientId) const
{
    const fsClientLinkXbox* link = LinkOf(clientId);
    return link != nullptr ? link->channel.GetLastReceiveTime() : 0;
}

u32 fcNetworkDeviceServerXbox::GetClientLinkValue1(u32 clientId) const
{
    const u32 slot = GetClientSlot(clientId);
    return slot != kNoSlot ? m_transport->GetSlot(slot).link_values[0] : 0;
}

u32 fcNetworkDeviceServerXbox::GetClientLinkValue2(u32 clientId) const
{
    const u32 slot = GetClientSlot(clientId);
    return slot != kNoSlot ? m_transport->GetSlot(slot).link_values[1] : 0;
}

u32 fcNetworkDeviceServerXbox::GetClientLinkValue3(u32 clientId) const
{
    const u32 slot = GetClientSlot(clientId);
    return slot != kNoSlot ? m_transport->GetSlot(slot).link_values[2] : 0;
}

u32 fcNetworkDeviceServerXbox::GetClientLinkValue4(u32 clientId) const
{
    const u32 slot = GetClientSlot(clientId);
    return slot != kNoSlot ? static_cast<u32>(m_transport->GetSlot(slot).link_value4) : 0;
}

void fcNetworkDeviceServerXbox::SetSendBatching(u32 byteLimit, bool first, bool second)
{
    // The limit applies from the next send on, to all clients. The two flags are stored for
    // GetSendBatching; no send in this file consults them.
    m_batchLimit = byteLimit;
    m_batchFlags[0] = first;
    m_batchFlags[1] = second;
}

void fcNetworkDeviceServerXbox::GetSendBatching(u32& byteLimit, bool& first, bool& second) const
{
    byteLimit = m_batchLimit;
    first = m_batchFlags[0];
    second = m_batchFlags[1];
}

void fcNetworkDeviceServerXbox::SetTimeoutExtra(u32 milliseconds)
{
    // The value is shared by all host devices, not kept per object, and outlasts Shutdown. Update
    // reads it on each tick, so a change also applies to consoles already connected.
    s_timeoutExtraMs = milliseconds;
}

u32 fcNetworkDeviceServerXbox::GetTimeoutExtra() const
{
    return s_timeoutExtraMs;
}

FcString& fcNetworkDeviceServerXbox::GetHostName(FcString& out) const
{
    // Whatever out held is replaced by a default-constructed string; the session name is not
    // reported here.
    out = FcString();
    return out;
}
