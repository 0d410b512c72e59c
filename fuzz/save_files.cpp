// The files of a save from outside bytes ("save.dat", "replay.dat",
// "extra_info.dat"): the header's length must be the file's, the signature
// must match, the extra block must be what its payload holds, and the saved
// object is read from the payload as the storage device reads it. Whatever
// the bytes, each step either refuses them or stays inside them, and a
// refused object leaves nothing behind.
//
// Each input is read twice: as a whole file (header checks and the
// signature), and as a payload signed here, so that the readers behind the
// signature see every input too.
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "platform/saves/SaveSignature.h"
#include "services/network/NetworkBytes.h"
#include "services/storage/fcSignedSaveFile.h"
#include "tests/support/BinaryTestObjects.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void ReadSaveFile(const u8* data, u32 size)
{
    FcMemoryInputFile file(data, size);
    fcSignedSaveFile::Header header;
    if (!fcSignedSaveFile::ReadHeader(file, header)) {
        return;
    }
    if (header.length + fcSignedSaveFile::kHeaderSize != size || file.Tell() != fcSignedSaveFile::kHeaderSize) {
        std::abort(); // a header is accepted only for the file it heads
    }
    const bool sound = fcSignedSaveFile::Verify(file, header);
    if (file.Tell() != fcSignedSaveFile::kHeaderSize) {
        std::abort(); // verification puts the stream back
    }
    FcArray<u8> payload;
    if (fcSignedSaveFile::ReadVerified(file, header, payload) != sound) {
        std::abort(); // in memory and on the stream, one answer
    }
    if (!sound) {
        return;
    }
    u8 extra[64];
    u32 extraSize = 0xFFFFFFFFu;
    if (fcSignedSaveFile::ReadExtraBlock(payload, extra, sizeof extra, extraSize) &&
        extraSize != payload.count - 4) {
        std::abort();
    }
    {
        // The payload may name any registered class; the scope, never
        // committed, destroys whatever the read made.
        FcObjectLoadScope everything;
        FcMemoryInputFile memory(payload.items, payload.count);
        ReadBinaryObject(&memory, FiObject::GetStaticClass());
    }
    if (tbObject::LiveCount() != 0) {
        std::abort();
    }
    tbObject::PostLoads().clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > (1u << 24)) {
        return 0;
    }
    ReadSaveFile(data, static_cast<u32>(size));
    if (size == 0) {
        return 0;
    }
    std::vector<u8> signedFile(fcSignedSaveFile::kHeaderSize + size);
    StoreLittleEndian<u32>(signedFile.data(), static_cast<u32>(size));
    if (!platform::SaveSignature::Of(data, size, signedFile.data() + 4)) {
        std::abort();
    }
    std::copy(data, data + size, signedFile.begin() + fcSignedSaveFile::kHeaderSize);
    ReadSaveFile(signedFile.data(), static_cast<u32>(signedFile.size()));
    return 0;
}
