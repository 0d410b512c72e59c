/*
 * Runs the joining console's side of a system-link game. Init starts a transport and a receive
 * queue; the transport's reports are only copied into the queue, and Update polls the transport,
 * drains the queue, then runs the resend, keepalive, time-out and link report timers. Host frames
 * pass the channel's checks before their messages reach the listener, and outgoing frames come
 * back from the channel through TransmitFrame. A link is pending from Connect until the host's
 * acceptance arrives. Disconnect deletes the transport, so Init has to run again before the next
 * search or join.
 */
#include "services/network/device/fcNetworkDeviceClientXbox.h"

#include "core/string/FcString.h"
#include "core/time/FcCycleTimer.h"
#include "services/network/FiNetworkListener.h"
#include "services/network/NetworkBytes.h"
#include "services/network/device/FcNetworkReceiveQueue.h"
#include "services/network/device/fcSystemLinkClientXbox.h"
#include "services/network/fcNetworkMessageReader.h"
#include "services/network/systemlink/FcSystemLinkFrame.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

FC_DEFINE_MODULE(GetNetworkDeviceModule, "FNetworkDeviceXbox")

FC_DEFINE_CLASS(fcNetworkDeviceClientXbox, FiNetworkDeviceClient, GetNetworkDeviceModule)
{
}

namespace {

// Shared by every client device.
u32 s_timeoutExtraMs = FiNetworkDeviceClient::kDefaultTimeoutExtraMs;

// Queue records.
constexpr u32 kRecordData = 1;
constexpr u32 kRecordSession = 2;
constexpr u32 kRecordRefused = 3;

// A found session's record in the queue: the key id, five u32 and the name.
constexpr u32 kSessionRecordBytes = kSystemLinkKeyIdBytes + 5 * 4 + kSystemLinkNameUnits * 2;

} // namespace

// The channel works on the device's own sequences and waiting list by reference, so the resets in
// Disconnect reach it directly.
fcNetworkDeviceClientXbox::fcNetworkDeviceClientXbox()
    : m_channel(FsSystemLinkFrameHeader::kClientToHost, m_nextSequence, m_sequenceOnWire, m_lastReceivedSequence,
                m_waitingReliable)
{
}

fcNetworkDeviceClientXbox::~fcNetworkDeviceClientXbox()
{
    DeleteTransport();
    delete m_queue;
}

// Start-up and shut-down.

qsStartupStepList fcNetworkDeviceClientXbox::StartupSteps()
{
    // A console that cannot reach the network cannot search or join, so
    // both steps are required.
    static const qsStartupStep steps[] = {
        {&StartTransport, &StopTransport, "Winsock support", true},
        {&StartQueue, &StopQueue, "message buffer", true},
    };
    return qsStartupStepList{this, static_cast<u32>(std::size(steps)), steps};
}

bool fcNetworkDeviceClientXbox::StartTransport(void* owner)
{
    auto* device = static_cast<fcNetworkDeviceClientXbox*>(owner);
    // A transport that already exists is kept, so running Init again does not disturb it.
    if (device->m_transport == nullptr) {
        device->m_transport = new (std::nothrow) fcSystemLinkClientXbox(device, &OnTransportReport);
        if (device->m_transport == nullptr) {
            device->m_startError = "out of memory for the transport";
            return false;
        }
    }
    if (!device->m_transport->IsStarted()) {
        // The reason is copied before the transport that gave it is deleted.
        device->m_startError = device->m_transport->GetStartError();
        device->DeleteTransport();
        return false;
    }
    device->m_startError.clear();
    return true;
}

void fcNetworkDeviceClientXbox::StopTransport(void* owner)
{
    static_cast<fcNetworkDeviceClientXbox*>(owner)->DeleteTransport();
}

bool fcNetworkDeviceClientXbox::StartQueue(void* owner)
{
    auto* device = static_cast<fcNetworkDeviceClientXbox*>(owner);
    if (device->m_queue != nullptr) {
        return true;
    }
    device->m_queue = new (std::nothrow) FcNetworkReceiveQueue();
    if (device->m_queue == nullptr || !device->m_queue->Init(kReceiveQueueBytes)) {
        // A queue without buffers is not kept: elsewhere a non-null m_queue is taken to be ready
        // for use.
        delete device->m_queue;
        device->m_queue = nullptr;
        device->m_startError = "out of memory for the receive queue";
        return false;
    }
    return true;
}

void fcNetworkDeviceClientXbox::StopQueue(void* owner)
{
    static_cast<fcNetworkDeviceClientXbox*>(owner)->ReleaseQueue();
}

void fcNetworkDeviceClientXbox::DeleteTransport()
{
    delete m_transport;
    m_transport = nullptr;
    // A search cannot outlive its transport; a new one has to be started on the next.
    m_searching = false;
}

// A handler may shut the device down while Drain is still reading the queue. Deleting it then
// would pull the records from under the loop, so the release is left to Update, once Drain has
// returned.
void fcNetworkDeviceClientXbox::ReleaseQueue()
{
    if (m_queue != nullptr && m_queue->IsDraining()) {
        m_releaseQueueAfterDrain = true;
        return;
    }
    delete m_queue;
    m_queue = nullptr;
}

bool fcNetworkDeviceClientXbox::Init(const FsGuid& identifier)
{
    m_identifier = identifier;
    // Drops a release still pending from a shutdown inside a drain. StartQueue keeps the existing
    // queue, and without this reset Update would delete it straight after.
    m_releaseQueueAfterDrain = false;
    m_initialised = RunStartupSteps(StartupSteps());
    return m_initialised;
}

void fcNetworkDeviceClientXbox::Shutdown()
{
    // Comes before the steps are stopped, while the transport can still carry the last waiting
    // messages.
    if (m_connected) {
        Disconnect();
    }
    StopStartupSteps(StartupSteps());
    m_initialised = false;
}

// The transport's reports become queue records.
void fcNetworkDeviceClientXbox::OnTransportReport(void* device, u32 kind, const void* record)
{
    auto* self = static_cast<fcNetworkDeviceClientXbox*>(device);
    // The transport is started before the queue and may outlive it, so a report can arrive with
    // nowhere to go; it is dropped.
    if (self->m_queue == nullptr) {
        return;
    }
    if (kind == fcSystemLinkClientXbox::kReportData) {
        const auto& data = *static_cast<const fcSystemLinkClientXbox::sDataReport*>(record);
        self->m_queue->Append(kRecordData, 0, data.bytes, data.size);
    } else if (kind == fcSystemLinkClientXbox::kReportSessionFound) {
        const auto& found = *static_cast<const fcSystemLinkClientXbox::sSessionReport*>(record);
        u8 bytes[kSessionRecordBytes];
        std::memcpy(bytes, found.key_id, kSystemLinkKeyIdBytes);
        u8* at = bytes + kSystemLinkKeyIdBytes;
        // HandleSession reads the five values back at offsets 0, 4, 8, 12 and 16 after the key id,
        // so the order here and there must change together.
        for (u32 value : {found.round_trip_ms, found.max_clients, found.player_count, found.track_index,
                          found.skill_bracket}) {
            StoreLittleEndian(at, value);
            at += 4;
        }
        for (u32 i = 0; i < kSystemLinkNameUnits; ++i) {
            StoreLittleEndian(at + 2 * i, found.name[i]);
        }
        self->m_queue->Append(kRecordSession, 0, bytes, kSessionRecordBytes);
    } else if (kind == fcSystemLinkClientXbox::kReportRefused) {
        self->m_queue->Append(kRecordRefused, 0, nullptr, 0);
    }
    // The acceptance report tells nothing that message 2 does not.
}

// The frame.

void fcNetworkDeviceClientXbox::Update(float seconds)
{
    const u32 polled = GetEngineTimeMs();
    // The gap is 0 on the first poll, when there is no earlier time to measure from. It serves
    // only the message printed at a time-out.
    m_pollGapMs = m_lastPollMs == 0 ? 0 : polled - m_lastPollMs;
    m_lastPollMs = polled;
    if (m_transport != nullptr) {
        m_transport->ReceiveDiscovery();
        m_transport->ReceiveData();
        // The count moves before it is compared: from 0 with a limit of 3, the next two Updates
        // would probe and the third would not. That spaces probes by Updates, not by time.
        if (m_searching && ++m_transport->ProbeCount() < kSystemLinkProbesPerSearch) {
            m_transport->Probe();
        }
    }
    if (m_queue != nullptr) {
        // Handlers run here, outside the transport's own calls, so a listener may disconnect and
        // delete the transport without returning into it.
        m_queue->Drain([this](const FcNetworkReceiveQueue::sRecord& record) {
            if (record.kind == kRecordData) {
                HandleFrame(record.bytes, record.size);
            } else if (record.kind == kRecordSession) {
                HandleSession(record.bytes, record.size);
            } else if (record.kind == kRecordRefused && m_connected && !m_accepted) {
                // The host will not take this console: no time-out to wait for.
                m_refused = true;
                // Leaves m_refused set, so the refusal can still be told after the link is gone;
                // BeginConnection clears it. Data records later in this drain are skipped, since
                // HandleFrame finds no connection.
                Disconnect();
            }
        });
        // Safe to delete only now, as Drain still writes to the queue after its last handler
        // returns.
        if (m_releaseQueueAfterDrain) {
            m_releaseQueueAfterDrain = false;
            delete m_queue;
            m_queue = nullptr;
        }
    }
    if (!m_connected) {
        return;
    }
    // Read again after the drain: frames just handled have stored receive times later than the one
    // taken at the top, and the timers below must not run on an earlier clock.
    const u32 now = GetEngineTimeMs();
    m_channel.ResendOldest(now, *this);
    ResendRequestIfDue(now);
    CheckKeepaliveAndTimeout(now);
    // The time-out check may have closed the link, and no report should be built for it.
    if (!m_connected) {
        return;
    }
    // Adds up the caller's frame times rather than the clock, and starts again from zero after
    // each report.
    m_reportSeconds += seconds;
    if (m_reportSeconds > kSystemLinkLinkReportSeconds) {
        m_reportSeconds = 0.0f;
        m_channel.SendLinkReport(m_batchLimit, now, *this);
    }
}

// Repeats the join request while the host has not accepted. The first interval runs from
// BeginConnection, later ones from the last repeat.
void fcNetworkDeviceClientXbox::ResendRequestIfDue(u32 now)
{
    if (m_accepted || m_transport == nullptr ||
        !SystemLinkTimerExpired(now, m_requestSentMs, kSystemLinkConnectResendMs)) {
        return;
    }
    m_transport->ResendRequest();
    m_requestSentMs = now;
}

void fcNetworkDeviceClientXbox::CheckKeepaliveAndTimeout(u32 now)
{
    if (m_channel.IsKeepaliveDue(now)) {
        m_channel.SendKeepalive(m_batchLimit, now, *this);
    }
    const u32 grace = m_transport != nullptr ? m_transport->GetLinkGraceMs() : 0;
    // The allowance applies only while joining, as acceptance sets it to 0. With an allowance of
    // 1000, an extra of 2000 and no grace, for example, a pending link ends after 3000 ms of
    // silence and an accepted one after 2000.
    if (SystemLinkTimerExpired(now, m_channel.GetLastReceiveTime(), m_connectAllowanceMs + s_timeoutExtraMs + grace)) {
        // Said aloud: a link lost on a loaded machine is told from one lost on
        // the wire by the gap between this console's own polls.
        std::fprintf(stderr, "network: nothing from the host for %u ms (this console polled %u ms before); link closed\n",
                     static_cast<unsigned>(now - m_channel.GetLastReceiveTime()), static_cast<unsigned>(m_pollGapMs));
        FiNetworkListener* listener = m_listener;
        if (listener != nullptr) {
            // The event has no body, so the listener gets a reader with nothing in it.
            fcNetworkMessageReader empty(nullptr, 0);
            listener->OnNetworkMessage(FiNetworkListener::kConnectionLost, empty);
        }
        // The listener may already have disconnected in answer to the event.
        if (m_connected) {
            Disconnect();
        }
    }
}

// Files a found session by its key id. A repeated reply overwrites its entry in place, so an index
// a caller holds keeps naming the same session during a search; when the table is full, new
// sessions are ignored.
void fcNetworkDeviceClientXbox::HandleSession(const u8* bytes, u32 size)
{
    if (size != kSessionRecordBytes) {
        return;
    }
    sSessionEntry entry{};
    std::memcpy(entry.key_id, bytes, kSystemLinkKeyIdBytes);
    const u8* at = bytes + kSystemLinkKeyIdBytes;
    entry.session.round_trip_ms = LoadLittleEndian<u32>(at);
    entry.session.max_clients = LoadLittleEndian<u32>(at + 4);
    entry.session.player_count = LoadLittleEndian<u32>(at + 8);
    entry.session.track_index = LoadLittleEndian<u32>(at + 12);
    entry.session.skill_bracket = LoadLittleEndian<u32>(at + 16);
    at += 20;
    for (u32 i = 0; i < kSystemLinkNameUnits && i < FsFoundSession::kNameUnits - 1; ++i) {
        entry.session.name[i] = LoadLittleEndian<u16>(at + 2 * i);
    }
    // Ends the name whatever the host sent; a name that fills every unit loses its last one.
    entry.session.name[kSystemLinkNameUnits - 1] = 0;
    for (u32 i = 0; i < m_sessionCount; ++i) {
        if (std::memcmp(m_sessions[i].key_id, entry.key_id, kSystemLinkKeyIdBytes) == 0) {
            m_sessions[i] = entry;
            return;
        }
    }
    if (m_sessionCount < kSessionTableSize) {
        m_sessions[m_sessionCount++] = entry;
    }
}

// Looks at the first message id and puts the reader back, so the frame can still be read from its
// start. An empty frame counts as not accepting.
bool fcNetworkDeviceClientXbox::OpensWithAcceptance(fcNetworkMessageReader& reader)
{
    const u32 at = reader.Tell();
    u8 first = 0;
    const bool accepting = reader.Get(&first) && first == kSystemLinkAccepted;
    reader.Seek(at);
    return accepting;
}

// Takes one host frame through header, acceptance check and duplicate check, then walks its
// messages. Acceptance, link reports and keepalives are handled here; the remaining messages go to
// the listener, which must read exactly its arguments so that the next byte is again an id.
void fcNetworkDeviceClientXbox::HandleFrame(const u8* bytes, u32 size)
{
    if (!m_connected) {
        return;
    }
    fcNetworkMessageReader reader(bytes, size);
    FsSystemLinkFrameHeader header;
    if (!header.Read(reader, FsSystemLinkFrameHeader::kHostToClient)) {
        return;
    }
    if (!m_accepted && header.reliable && !OpensWithAcceptance(reader)) {
        // The host's first reliable frame to a new link opens with the
        // acceptance. Any other before it is a link the host still keeps
        // for this address (a session left moments ago): taking its
        // sequence would have the acceptance refused as old.
        return;
    }
    // Comes after the acceptance check because Receive records the frame's sequence, and a frame
    // turned away above must leave no trace there.
    if (!m_channel.Receive(header, GetEngineTimeMs())) {
        return;
    }
    u8 id = 0;
    // The link is tested before each message, since a listener may disconnect in the middle of a
    // frame. The bytes stay valid even then, because the queue is not released during a drain.
    while (m_connected && reader.Get(&id) && id != kSystemLinkTerminator) {
        // Only the first acceptance changes the link; a later one goes to the listener like an
        // ordinary message.
        if (id == kSystemLinkAccepted && !m_accepted) {
            u8 clientId = 0;
            if (!reader.Get(&clientId)) {
                return;
            }
            m_channel.SetClientId(clientId);
            m_accepted = true;
            // From here on, silence is measured against the shorter time-out of an established
            // link.
            m_connectAllowanceMs = 0;
            // The listener reads the id too.
            reader.Seek(reader.Tell() - 1);
        } else if (id == kSystemLinkLinkReport) {
            u32 sent = 0;
            u32 received = 0;
            // A report cut short leaves the reader at no known message start, so the rest of the
            // frame is given up.
            if (!FcSystemLinkFrame::ReadLinkReport(reader, sent, received)) {
                return;
            }
            m_channel.TakeLinkReport(received);
            continue;
        } else if (id == kSystemLinkKeepalive) {
            continue;
        }
        if (!m_accepted) {
            // A message's length is known only to its reader: the rest of
            // the frame cannot be read.
            return;
        }
        if (m_listener != nullptr) {
            m_listener->OnNetworkMessage(id, reader);
        }
    }
}

// Searching and joining.

bool fcNetworkDeviceClientXbox::StartSearch(const FcString& address)
{
    if (m_transport == nullptr) {
        return false;
    }
    // Indices from an earlier search stop being valid here.
    m_sessionCount = 0;
    if (m_transport->StartSearch()) {
        m_searching = true;
    }
    return m_searching;
}

void fcNetworkDeviceClientXbox::StopSearch()
{
    if (m_transport != nullptr) {
        m_transport->StopSearch();
    }
    m_searching = false;
}

FsFoundSession* fcNetworkDeviceClientXbox::GetSession(FsFoundSession* out, u32 index) const
{
    if (out == nullptr || index >= m_sessionCount) {
        return nullptr;
    }
    *out = m_sessions[index].session;
    return out;
}

// Sets up a pending link once the transport has taken the request. The receive time starts at now,
// or the silence since an earlier link would count towards this one's time-out.
void fcNetworkDeviceClientXbox::BeginConnection(FiNetworkListener* listener)
{
    m_connected = true;
    m_accepted = false;
    m_refused = false;
    m_channel.SetClientId(0);
    m_channel.SetLastReceiveTime(GetEngineTimeMs());
    m_connectAllowanceMs = kSystemLinkConnectAllowanceMs;
    m_requestSentMs = m_channel.GetLastReceiveTime();
    m_reportSeconds = 0.0f;
    m_listener = listener;
}

// True means that the request is under way, not that the host agreed: the listener learns that
// from the acceptance message. A device already connected refuses and keeps its present link.
bool fcNetworkDeviceClientXbox::Connect(const FcNetworkSessionInfo* session, u32 tag, FiNetworkListener* listener)
{
    if (!m_initialised || m_connected || m_transport == nullptr) {
        return false;
    }
    StopSearch();
    if (m_transport->Connect(session, tag)) {
        BeginConnection(listener);
    }
    return m_connected;
}

bool fcNetworkDeviceClientXbox::ConnectToSession(u32 index, FiNetworkListener* listener)
{
    if (!m_initialised || m_connected || m_transport == nullptr || index >= m_sessionCount) {
        return false;
    }
    // Stopping leaves the session table as it is, so index still names the same entry below.
    StopSearch();
    // The session is found again by its key id: the transport's list and
    // this table need not hold it at the same place.
    if (m_transport->ConnectToFound(m_sessions[index].key_id)) {
        BeginConnection(listener);
    }
    return m_connected;
}

// Ends the link in an order that matters: the open batch and the waiting messages need the
// transport, so it is deleted after them. The sequences return to 0 for the next link.
// m_initialised stays true, but Connect and StartSearch answer false until Init makes a new
// transport.
void fcNetworkDeviceClientXbox::Disconnect()
{
    const u32 now = GetEngineTimeMs();
    if (m_connected) {
        m_channel.FlushBatch(now, *this);
        m_channel.SendWaitingOnceMore(now, *this);
    }
    m_waitingReliable.Clear();
    DeleteTransport();
    m_connected = false;
    m_accepted = false;
    m_nextSequence = 0;
    m_sequenceOnWire = 0;
    m_lastReceivedSequence = 0;
    m_channel.SetLastSendTime(0);
}

const FcNetworkSessionInfo* fcNetworkDeviceClientXbox::GetHostAddress() const
{
    // The pointer comes from the transport, so it should not be kept past Disconnect, which
    // deletes that.
    return m_transport != nullptr ? &m_transport->GetHostSession() : nullptr;
}

u32 fcNetworkDeviceClientXbox::GetConnectTag() const
{
    return m_transport != nullptr ? m_transport->GetConnectTag() : 0;
}

u32 fcNetworkDeviceClientXbox::GetLinkValue1() const
{
    return m_transport != nullptr ? m_transport->GetLinkValue1() : 0;
}

u32 fcNetworkDeviceClientXbox::GetLinkValue2() const
{
    return m_transport != nullptr ? m_transport->GetLinkValue2() : 0;
}

float fcNetworkDeviceClientXbox::GetLinkValue3() const
{
    return m_transport != nullptr ? m_transport->GetLinkValue3() : 0.0f;
}

// Sending.

void fcNetworkDeviceClientXbox::TransmitFrame(const FcNetworkMessage& first, const FcNetworkMessage& second)
{
    // Without a transport the frame is dropped, although the channel has already counted it as
    // sent.
    if (m_transport != nullptr) {
        m_transport->SendData(first, second);
    }
}

void fcNetworkDeviceClientXbox::Send(FcNetworkMessage& message, bool reliable, bool unused)
{
    // A message sent without a link is dropped silently. One sent before the acceptance does go
    // out, with client id 0 in its header.
    if (!m_initialised || !m_connected) {
        return;
    }
    m_channel.Send(message, reliable, m_batchLimit, GetEngineTimeMs(), *this);
}

void fcNetworkDeviceClientXbox::SendReliable(FcNetworkMessage& message)
{
    // Closes any open batch, whose header is already written: this message needs a frame whose
    // header carries its own sequence. It still only queues when an older reliable message waits.
    FlushBatch();
    // The mark stays on the caller's message after the call.
    message.unbatched = true;
    Send(message, true, false);
    FlushBatch();
}

void fcNetworkDeviceClientXbox::FlushBatch()
{
    m_channel.FlushBatch(GetEngineTimeMs(), *this);
}

void fcNetworkDeviceClientXbox::SetSendBatching(u32 byteLimit, bool first, bool second)
{
    // The limit cannot change under a half-built frame; a caller has to flush first, or the new
    // settings are ignored.
    if (m_channel.IsBatchOpen()) {
        return;
    }
    m_batchLimit = byteLimit;
    m_batchFlags[0] = first;
    m_batchFlags[1] = second;
}

void fcNetworkDeviceClientXbox::GetSendBatching(u32& byteLimit, bool& first, bool& second) const
{
    byteLimit = m_batchLimit;
    first = m_batchFlags[0];
    second = m_batchFlags[1];
}

// The value is shared by all client devices, and links already open use it from their next
// time-out check.
void fcNetworkDeviceClientXbox::SetTimeoutExtra(u32 milliseconds)
{
    s_timeoutExtraMs = milliseconds;
}

u32 fcNetworkDeviceClientXbox::GetTimeoutExtra() const
{
    return s_timeoutExtraMs;
}
