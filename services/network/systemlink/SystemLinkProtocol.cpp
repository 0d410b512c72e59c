/*
 * Builds and recognises the fixed parts of data-port packets: the length and type header, and the
 * refusal, whose type byte is found through the same header reader.
 */
#include "services/network/systemlink/SystemLinkProtocol.h"

#include "services/network/FcNetworkMessage.h"
#include "services/network/NetworkBytes.h"

void WriteSystemLinkPacketHeader(u8* out, u16 gameDataLength, u8 type)
{
    StoreLittleEndian(out, gameDataLength);
    out[kSystemLinkLengthBytes] = type;
}

bool ReadSystemLinkPacketType(const u8* data, u32 size, u8& type)
{
    // The type sits at index 2, so at least 3 bytes are needed.
    if (data == nullptr || size <= kSystemLinkLengthBytes) {
        return false;
    }
    type = data[kSystemLinkLengthBytes];
    return true;
}

void WriteSystemLinkRefusal(FcNetworkMessage& out)
{
    // On the wire: 01 00 04.
    out.Nat16(1);
    out.Nat8(kSystemLinkRefusal);
}

bool IsSystemLinkRefusal(const u8* data, u32 size)
{
    u8 type = 0;
    return size == kSystemLinkRefusalBytes && ReadSystemLinkPacketType(data, size, type) &&
           type == kSystemLinkRefusal && LoadLittleEndian<u16>(data) == 1;
}
