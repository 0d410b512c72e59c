/*
 * Builds, sends and checks the frames of one connection end. Send queues a reliable message before
 * framing it, gathers messages into a batch if asked, and hands finished frames to the sink
 * through Transmit. Receive takes the peer's acknowledgement off the waiting list, which lets
 * ResendOldest move on to the next message. All frames are built in the same two buffers, so an
 * open batch has to be flushed before another frame is begun.
 */
#include "services/network/device/FcSystemLinkChannel.h"

#include "services/network/systemlink/FcSystemLinkFrame.h"

namespace {

// The message type that travels in a frame's second part.
constexpr u8 kVoiceType = 7;

} // namespace

FcSystemLinkChannel::FcSystemLinkChannel(FsSystemLinkFrameHeader::Direction direction, u8& nextSequence,
                                         u8& sequenceOnWire, u8& lastReceivedSequence,
                                         FcList<FsReliableMessageRecord>& waiting)
    : m_direction(direction), m_nextSequence(nextSequence), m_sequenceOnWire(sequenceOnWire),
      m_lastReceivedSequence(lastReceivedSequence), m_waiting(waiting)
{
}

// Measured with a reliable header; Send applies this one limit to unreliable messages as well.
u32 FcSystemLinkChannel::MaxMessageBytes(FsSystemLinkFrameHeader::Direction direction)
{
    FsSystemLinkFrameHeader reliable;
    reliable.reliable = true;
    // L and the type byte, the header, the terminator.
    return kSystemLinkMaxDatagram - kSystemLinkLengthBytes - 1 - reliable.GetSize(direction) - 1;
}

FsSystemLinkFrameHeader FcSystemLinkChannel::Header(bool reliable, u8 sequence) const
{
    FsSystemLinkFrameHeader header;
    header.client_id = m_clientId;
    header.reliable = reliable;
    header.sequence = reliable ? sequence : 0;
    // Taken when the header is written, so a batch carries the acknowledgement that was current
    // when it opened, not when it leaves.
    header.acknowledgement = m_lastReceivedSequence;
    return header;
}

void FcSystemLinkChannel::Transmit(u32 now, Sink& sink)
{
    ++m_framesSent;
    sink.TransmitFrame(m_frame, m_second);
    // The first part is left alone here, because opening the next frame resets it; the second part
    // has no such reset in Send and would repeat its voice messages.
    m_second.Reset();
    m_lastSendMs = now;
}

void FcSystemLinkChannel::Send(const FcNetworkMessage& message, bool reliable, u32 batchLimit, u32 now, Sink& sink)
{
    if (message.Failed() || message.GetSize() > MaxMessageBytes(m_direction)) {
        ++m_oversize;
        return;
    }
    u8 sequence = 0;
    if (reliable) {
        sequence = NextSystemLinkSequence(m_nextSequence);
        FsReliableMessageRecord record;
        record.sequence = sequence;
        record.time_ms = now;
        auto* node = m_waiting.Insert(record);
        if (node == nullptr) {
            return;
        }
        // The copy is made in place: a record is never copied again.
        node->value.message.type = message.type;
        node->value.message.unbatched = message.unbatched;
        node->value.message.AppendBytes(message.GetData(), message.GetSize());
        if (node->value.message.Failed()) {
            m_waiting.Remove(node);
            return;
        }
        // The number is used up only after the copy is safely queued, so a failed insert or copy
        // leaves no gap in the sequence.
        m_nextSequence = sequence;
        // The count includes this message. Above 1, an older one is still unacknowledged, and this
        // one stays queued until ResendOldest finds it at the head.
        if (m_waiting.count > 1) {
            return;
        }
    }
    // Only the message that opens a frame writes a header; later ones in the batch are appended
    // behind it.
    if (!m_batchOpen) {
        m_frame.Reset();
        Header(reliable, sequence).Write(m_frame, m_direction);
        if (reliable) {
            m_sequenceOnWire = sequence;
        }
    }
    if (batchLimit != 0 && !message.unbatched) {
        m_batchOpen = true;
    }
    FcNetworkMessage& part = message.type == kVoiceType ? m_second : m_frame;
    part.AppendBytes(message.GetData(), message.GetSize());
    if (!m_batchOpen) {
        part.Nat8(kSystemLinkTerminator);
        // Checked after the append, so the message that passes the limit still travels in this
        // frame: with a limit of 100, 90 bytes held and 20 more leave together as 110.
        Transmit(now, sink);
    } else if (m_frame.GetSize() + m_second.GetSize() > batchLimit) {
        FlushBatch(now, sink);
    }
}

void FcSystemLinkChannel::FlushBatch(u32 now, Sink& sink)
{
    if (!m_batchOpen) {
        return;
    }
    m_batchOpen = false;
    // Nothing was gathered, so no frame is spent on a lone terminator.
    if (m_frame.GetSize() == 0 && m_second.GetSize() == 0) {
        return;
    }
    (m_second.GetSize() != 0 ? m_second : m_frame).Nat8(kSystemLinkTerminator);
    Transmit(now, sink);
}

void FcSystemLinkChannel::ResendOldest(u32 now, Sink& sink)
{
    FcList<FsReliableMessageRecord>::Node* oldest = m_waiting.head;
    if (oldest == nullptr || !SystemLinkTimerExpired(now, oldest->value.time_ms, kSystemLinkResendMs)) {
        return;
    }
    // The open batch goes out first because the resent frame is built in the same buffers.
    FlushBatch(now, sink);
    FsReliableMessageRecord& record = oldest->value;
    FcSystemLinkFrame::Build(m_frame, m_second, Header(true, record.sequence), m_direction, record.message);
    // Receive accepts an acknowledgement only for this number, so it must follow whichever message
    // was sent last.
    m_sequenceOnWire = record.sequence;
    Transmit(now, sink);
    record.time_ms = now;
    ++record.resend_count;
}

// The caller flushes any open batch first, as these frames reuse its buffers. They carry no
// sequence, so no acknowledgement is expected and the list can be emptied at once.
void FcSystemLinkChannel::SendWaitingOnceMore(u32 now, Sink& sink)
{
    for (auto* node = m_waiting.head; node != nullptr; node = node->Next()) {
        FcSystemLinkFrame::Build(m_frame, m_second, Header(false, 0), m_direction, node->value.message);
        Transmit(now, sink);
    }
    m_waiting.Clear();
}

bool FcSystemLinkChannel::IsKeepaliveDue(u32 now) const
{
    return SystemLinkTimerExpired(now, m_lastSendMs, kSystemLinkKeepaliveMs);
}

// With a batch limit the keepalive joins the batch, and the last send time moves only when that
// batch is transmitted.
void FcSystemLinkChannel::SendKeepalive(u32 batchLimit, u32 now, Sink& sink)
{
    m_scratch.Reset();
    FcSystemLinkFrame::WriteKeepalive(m_scratch);
    Send(m_scratch, false, batchLimit, now, sink);
}

void FcSystemLinkChannel::SendLinkReport(u32 batchLimit, u32 now, Sink& sink)
{
    m_scratch.Reset();
    FcSystemLinkFrame::WriteLinkReport(m_scratch, m_framesSent, m_framesReceived);
    Send(m_scratch, false, batchLimit, now, sink);
}

bool FcSystemLinkChannel::Receive(const FsSystemLinkFrameHeader& header, u32 now)
{
    ++m_framesReceived;
    m_lastReceiveMs = now;
    const u8 ack = header.acknowledgement;
    FcList<FsReliableMessageRecord>::Node* oldest = m_waiting.head;
    // Say 5 is on the wire and 6 waits behind it. Acknowledgement 5 removes 5; a repeated 5 no
    // longer matches the oldest, and 6 does not match the wire until it has been sent.
    if (oldest != nullptr && ack == m_sequenceOnWire && oldest->value.sequence == ack) {
        m_waiting.Remove(oldest);
    }
    if (!header.reliable) {
        return true;
    }
    // A duplicate has by now counted as traffic and had its acknowledgement used; only its
    // messages are refused.
    if (!IsNewSystemLinkSequence(header.sequence, m_lastReceivedSequence)) {
        return false;
    }
    m_lastReceivedSequence = header.sequence;
    return true;
}

void FcSystemLinkChannel::TakeLinkReport(u32 peerFramesReceived)
{
    m_inFlight = FcSystemLinkFrame::FramesInFlight(m_framesSent, peerFramesReceived);
}
