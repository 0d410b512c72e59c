/*
 * Ties one channel to one transport slot: TransmitFrame sends both parts of a frame under that
 * slot. The channel is declared last, so the members handed to it are already initialised.
 */
#include "services/network/device/fsClientLinkXbox.h"

#include "services/network/device/fcSystemLinkHostXbox.h"

fsClientLinkXbox::fsClientLinkXbox(fcSystemLinkHostXbox& transport_, u32 slot_)
    : transport(transport_), slot(slot_),
      channel(FsSystemLinkFrameHeader::kHostToClient, last_assigned_sequence, last_written_sequence,
              last_received_sequence, pending)
{
}

void fsClientLinkXbox::TransmitFrame(const FcNetworkMessage& first, const FcNetworkMessage& second)
{
    transport.SendData(slot, first, second);
}
