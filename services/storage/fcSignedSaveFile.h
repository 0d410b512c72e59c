#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"

class FiFileVolume;
class FiInputFile;

// The layout of both files of a save, little-endian:
//   0   u32 payload length L (never 0)
//   4   20-byte signature of the L payload bytes
//   24  the payload
// A file is sound only when it is longer than 24 bytes, L is not 0, the file
// is exactly L + 24 bytes long and the signature computed over the payload
// equals the stored one.
class fcSignedSaveFile {
public:
    static constexpr u32 kHeaderSize = 24;
    static constexpr u32 kSignatureSize = 20;
    // Verification streams a payload through one buffer of this size.
    static constexpr u32 kChunkSize = 16384;

    struct Header {
        u32 length = 0;
        u8 signature[kSignatureSize] = {};
    };

    // Signs the payload, then writes the header and the payload as the
    // named file of the volume; true when the file was written whole. Nothing
    // is opened when the signature cannot be made.
    static bool Write(FiFileVolume& volume, const FcString& name, const u8* payload, u32 size);

    // Reads and checks the header of a stream standing at its start (the
    // shape only, not the signature); on success the stream stands at the
    // payload.
    static bool ReadHeader(FiInputFile& file, Header& header);
    // Opens the named file of the volume with ReadHeader's checks: the
    // stream at the payload, or null (nothing left open).
    static FiInputFile* Open(FiFileVolume& volume, const FcString& name, Header& header);

    // Computes the signature over the header's L bytes from the stream's
    // position, one chunk at a time, and compares it with the stored one.
    // The stream is put back where it stood, so the payload can be read
    // again.
    static bool Verify(FiInputFile& file, const Header& header);
    // Reads the payload into a block of exactly L bytes and verifies it
    // there; false (the block emptied) when it cannot be read or is damaged.
    static bool ReadVerified(FiInputFile& file, const Header& header, FcArray<u8>& payload);
    // Open, then Verify on the stream; the file is closed again.
    static bool VerifyFile(FiFileVolume& volume, const FcString& name);

    // The payload of "extra_info.dat": u32 N, then the N bytes of the block.
    // Whatever N says must be what the payload holds. extraSize becomes N;
    // the bytes are copied when N fits the capacity. False for a payload
    // that does not hold its block, or a block larger than the capacity.
    static bool ReadExtraBlock(const FcArray<u8>& payload, u8* buffer, u32 capacity, u32& extraSize);
};
