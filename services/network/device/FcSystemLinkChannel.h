#pragma once

#include "services/network/FiNetworkDeviceClient.h"
#include "services/network/systemlink/FsSystemLinkFrameHeader.h"

// One end of a system-link connection with one peer, as both devices keep
// it (the client for its host, the host for each of its clients): the two
// parts of the frame being built, the reliability scheme's sequences and
// waiting messages, the timers and the frame counts. The sequences and the
// waiting list live with the owner (the client device keeps them in its
// interface class); the channel works on them.
//
// Rules: one reliable message is on the wire at a time; a new one goes out
// at once only when no other waits, else the resend path sends it once it is
// the oldest and more than 500 ms have passed since it was queued. Every
// frame carries the sequence of the last reliable frame received as its
// acknowledgement.
class FcSystemLinkChannel {
public:
    // Where finished frames go: one data packet to the peer with the first
    // part (header and messages) and the second part (voice messages).
    class Sink {
    public:
        virtual void TransmitFrame(const FcNetworkMessage& first, const FcNetworkMessage& second) = 0;

    protected:
        ~Sink() = default;
    };

    FcSystemLinkChannel(FsSystemLinkFrameHeader::Direction direction, u8& nextSequence, u8& sequenceOnWire,
                        u8& lastReceivedSequence, FcList<FsReliableMessageRecord>& waiting);
    FcSystemLinkChannel(const FcSystemLinkChannel&) = delete;
    FcSystemLinkChannel& operator=(const FcSystemLinkChannel&) = delete;

    // The client's id at the host, written into a client's frames.
    void SetClientId(u8 id) { m_clientId = id; }
    u8 GetClientId() const { return m_clientId; }

    // Sends a message: queued first when reliable (every reliable message
    // is queued, also one equal to the last), then framed now unless
    // another reliable message waits before it. With a batch limit, messages
    // that are not unbatched gather in one frame until the limit is passed
    // or the batch is flushed. A message whose frame cannot fit in a
    // datagram is not sent, nor queued.
    void Send(const FcNetworkMessage& message, bool reliable, u32 batchLimit, u32 now, Sink& sink);
    // Ends an open batch: the terminator after the last part that holds
    // bytes, and the frame goes out.
    void FlushBatch(u32 now, Sink& sink);
    bool IsBatchOpen() const { return m_batchOpen; }

    // The resend check: when the oldest waiting message was queued or last
    // sent more than 500 ms ago, it goes out again in a frame of its own.
    void ResendOldest(u32 now, Sink& sink);
    // Every waiting message once more, unreliably; the list is then emptied
    // (a connection that ends).
    void SendWaitingOnceMore(u32 now, Sink& sink);
    // More than 300 ms without a frame to the peer.
    bool IsKeepaliveDue(u32 now) const;
    // A keepalive, unreliably.
    void SendKeepalive(u32 batchLimit, u32 now, Sink& sink);
    // A link report (frames sent, frames received), unreliably.
    void SendLinkReport(u32 batchLimit, u32 now, Sink& sink);

    // A received frame's header: the frame counts as traffic from the peer,
    // its acknowledgement removes the waiting message on the wire, and a
    // reliable frame is checked against the last sequence received. False
    // for a duplicate, whose messages are to be skipped.
    //
    // Only the message on the wire (the oldest, the only one sent) is ever
    // acknowledged: with more than 256 waiting, sequence numbers repeat in
    // the list, and a late acknowledgement must not take an unsent message
    // of the same number. Only a new frame moves the last sequence
    // received: a late copy of an older frame must not let a newer one
    // through twice.
    bool Receive(const FsSystemLinkFrameHeader& header, u32 now);
    // A link report from the peer: our frames still in flight.
    void TakeLinkReport(u32 peerFramesReceived);

    u32 GetLastSendTime() const { return m_lastSendMs; }
    u32 GetLastReceiveTime() const { return m_lastReceiveMs; }
    void SetLastReceiveTime(u32 now) { m_lastReceiveMs = now; }
    void SetLastSendTime(u32 ms) { m_lastSendMs = ms; }
    u32 GetFramesSent() const { return m_framesSent; }
    u32 GetFramesReceived() const { return m_framesReceived; }
    u32 GetFramesInFlight() const { return m_inFlight; }
    // Messages not sent because their frame would not fit in a datagram.
    u32 GetOversizeCount() const { return m_oversize; }
    // Frames of header, one message and the terminator larger than this do
    // not fit in a datagram.
    static u32 MaxMessageBytes(FsSystemLinkFrameHeader::Direction direction);

private:
    FsSystemLinkFrameHeader Header(bool reliable, u8 sequence) const;
    void Transmit(u32 now, Sink& sink);

    const FsSystemLinkFrameHeader::Direction m_direction;
    u8& m_nextSequence;
    u8& m_sequenceOnWire;
    u8& m_lastReceivedSequence;
    FcList<FsReliableMessageRecord>& m_waiting;

    // The first part of the frame being built, and its second part (voice).
    FcNetworkMessage m_frame;
    FcNetworkMessage m_second;
    // A device message of its own (keepalive, link report).
    FcNetworkMessage m_scratch;
    bool m_batchOpen = false;
    u8 m_clientId = 0;
    u32 m_lastSendMs = 0;
    u32 m_lastReceiveMs = 0;
    u32 m_framesSent = 0;
    u32 m_framesReceived = 0;
    u32 m_inFlight = 0;
    u32 m_oversize = 0;
};
