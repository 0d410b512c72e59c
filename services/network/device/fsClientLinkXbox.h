#pragma once

#include "services/network/device/FcSystemLinkChannel.h"

class fcSystemLinkHostXbox;

// The host's link with one joined console: the reliability sequences and
// waiting messages of the connection and the channel that keeps them, and
// the transport slot that the console's frames go to.
struct fsClientLinkXbox final : FcSystemLinkChannel::Sink {
    fsClientLinkXbox(fcSystemLinkHostXbox& transport, u32 slot);
    fsClientLinkXbox(const fsClientLinkXbox&) = delete;
    fsClientLinkXbox& operator=(const fsClientLinkXbox&) = delete;
    ~fsClientLinkXbox() = default;

    void TransmitFrame(const FcNetworkMessage& first, const FcNetworkMessage& second) override;

    fcSystemLinkHostXbox& transport;
    const u32 slot;
    // The sequence of the newest reliable message, of the reliable frame
    // written last, and of the last reliable frame from the console.
    u8 last_assigned_sequence = 0;
    u8 last_written_sequence = 0;
    u8 last_received_sequence = 0;
    // Reliable messages not yet acknowledged, oldest first.
    FcList<FsReliableMessageRecord> pending;
    FcSystemLinkChannel channel;
};
