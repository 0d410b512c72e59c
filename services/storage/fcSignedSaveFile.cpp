/*
 * Writes and checks save files whose payload is guarded by a stored length and signature. Reading
 * goes in two stages: Open accepts a file by its header's shape alone, then Verify or ReadVerified
 * tests the payload bytes. Both expect the stream to stand at the payload, where Open leaves it.
 * No state is kept between calls, and whoever calls Open deletes the stream it returns.
 */
#include "services/storage/fcSignedSaveFile.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FiFileVolume.h"
#include "core/files/FiInputFile.h"
#include "core/files/FiOutputFile.h"
#include "platform/saves/SaveSignature.h"
#include "services/network/NetworkBytes.h"

#include <cstring>

static_assert(fcSignedSaveFile::kSignatureSize == platform::SaveSignature::kSize);

bool fcSignedSaveFile::Write(FiFileVolume& volume, const FcString& name, const u8* payload, u32 size)
{
    // The signature comes first: a file is never opened (and so never
    // emptied) for a signature that could not be made.
    u8 header[kHeaderSize];
    StoreLittleEndian<u32>(header, size);
    if (!platform::SaveSignature::Of(payload, size, header + 4)) {
        return false;
    }
    FiOutputFile* file = volume.OpenWrite(name);
    if (file == nullptr) {
        return false;
    }
    bool written = file->Write(header, kHeaderSize) && file->Write(payload, size);
    // Close stands first so that it runs even after a failed write, and its own failure also fails
    // the save.
    written = file->Close() && written;
    delete file;
    return written;
}

bool fcSignedSaveFile::ReadHeader(FiInputFile& file, Header& header)
{
    u8 bytes[kHeaderSize];
    const u32 size = file.GetSize();
    if (size <= kHeaderSize || !file.Seek(0) || !file.Read(bytes, kHeaderSize)) {
        return false;
    }
    header.length = LoadLittleEndian<u32>(bytes);
    std::memcpy(header.signature, bytes + 4, kSignatureSize);
    // The size test above keeps this subtraction from wrapping; a 124-byte file must state a
    // length of 100.
    return header.length != 0 && header.length == size - kHeaderSize;
}

FiInputFile* fcSignedSaveFile::Open(FiFileVolume& volume, const FcString& name, Header& header)
{
    FiInputFile* file = volume.OpenRead(name);
    if (file != nullptr && !ReadHeader(*file, header)) {
        delete file;
        file = nullptr;
    }
    return file;
}

bool fcSignedSaveFile::Verify(FiInputFile& file, const Header& header)
{
    const u32 start = file.Tell();
    platform::SaveSignature signature;
    bool ok = signature.Begin();
    u32 left = header.length;
    u8 chunk[kChunkSize];
    while (ok && left > 0) {
        // A payload of 40000 bytes is read as 16384, 16384 and 7232; a failed chunk ends the loop
        // through ok.
        const u32 n = left < kChunkSize ? left : kChunkSize;
        ok = file.Read(chunk, n) && signature.Update(chunk, n);
        left -= ok ? n : 0;
    }
    u8 computed[kSignatureSize];
    // End runs in every case: it also releases the signature.
    const bool ended = signature.End(computed);
    file.Seek(start);
    return ok && ended && std::memcmp(computed, header.signature, kSignatureSize) == 0;
}

bool fcSignedSaveFile::ReadVerified(FiInputFile& file, const Header& header, FcArray<u8>& payload)
{
    payload.count = 0;
    if (!payload.SetCapacity(header.length) || !file.Read(payload.items, header.length)) {
        return false;
    }
    payload.count = header.length;
    // Verifying the copy in memory means the bytes handed back are the very ones that were
    // checked.
    FcMemoryInputFile memory(payload.items, payload.count);
    if (!Verify(memory, header)) {
        payload.count = 0;
        return false;
    }
    return true;
}

bool fcSignedSaveFile::VerifyFile(FiFileVolume& volume, const FcString& name)
{
    Header header;
    FiInputFile* file = Open(volume, name, header);
    if (file == nullptr) {
        return false;
    }
    const bool sound = Verify(*file, header);
    delete file;
    return sound;
}

bool fcSignedSaveFile::ReadExtraBlock(const FcArray<u8>& payload, u8* buffer, u32 capacity, u32& extraSize)
{
    if (payload.count < 4) {
        return false;
    }
    const u32 n = LoadLittleEndian<u32>(payload.items);
    if (n != payload.count - 4) {
        return false;
    }
    // Set before the capacity test, so a caller whose buffer is too small still learns the block's
    // size.
    extraSize = n;
    if (n > capacity) {
        return false;
    }
    // An empty block succeeds without touching the buffer.
    if (n != 0) {
        std::memcpy(buffer, payload.items + 4, n);
    }
    return true;
}
