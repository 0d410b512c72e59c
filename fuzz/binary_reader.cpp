// Binary object files from outside bytes: whatever the bytes, the reader
// either builds a tree or fails and leaves nothing behind; it stays inside
// the data and never recurses without bound. A tree it builds can be written
// again, and that file reads back. Every object a load makes is handed to
// the enclosing load scope. Each input is read twice: with every
// class loaded normally, and with one class passed over and another made by
// name only; and once more through the reader's window, which must come to
// the same end as the read in place.
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "tests/support/FieldTestObjects.h"

#include <cstdint>
#include <cstdlib>

namespace {

FiObject* Read(const u8* data, u32 size)
{
    FsObjectLoadReport report;
    FiObject* root = ReadObjectFile(data, size, nullptr, report);
    if (report.status != FsObjectLoadReport::kLoaded) {
        // A failed load reports why and leaves nothing.
        if (root != nullptr || report.message.IsEmpty() || tbObject::LiveCount() != 0) {
            std::abort();
        }
    }
    return root;
}

void ReadAndRewrite(const u8* data, u32 size)
{
    {
        // Files may name any registered class of the program. Whatever the
        // loads make is handed to this scope, which is never committed: it
        // destroys every object made, of whichever class.
        FcObjectLoadScope everything;
        FiObject* root = Read(data, size);
        if (root != nullptr) {
            tbBytes again;
            if (!WriteObjectFile(root, again)) {
                std::abort();
            }
            FsObjectLoadReport report;
            if (ReadObjectFile(again, nullptr, &report) == nullptr || report.status != FsObjectLoadReport::kLoaded) {
                std::abort();
            }
        }
    }
    if (tbObject::LiveCount() != 0) {
        std::abort();
    }
    // The record of PostLoads would otherwise grow with every input.
    tbObject::PostLoads().clear();
    tbObject::PostLoadOrder().clear();
}

// A memory stream read as a disk file is: through reads, never in place.
class StreamedInput : public FcMemoryInputFile {
public:
    StreamedInput(const u8* data, u32 size) : FcMemoryInputFile(data, size) {}
    const u8* GetContents() const override { return nullptr; }
};

// Read in place or through the reader's window, the bytes go the same way:
// the same outcome, for the same reason.
void ReadBothWays(const u8* data, u32 size)
{
    {
        FcObjectLoadScope everything;
        FsObjectLoadReport inPlace;
        FsObjectLoadReport windowed;
        FcMemoryInputFile memory(data, size);
        ReadBinaryObject(&memory, nullptr, inPlace);
        StreamedInput streamed(data, size);
        ReadBinaryObject(&streamed, nullptr, windowed);
        if (inPlace.status != windowed.status || !(inPlace.message == windowed.message)) {
            std::abort();
        }
    }
    if (tbObject::LiveCount() != 0) {
        std::abort();
    }
    tbObject::PostLoads().clear();
    tbObject::PostLoadOrder().clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    const u32 n = static_cast<u32>(size);
    ReadAndRewrite(data, n);
    ReadBothWays(data, n);

    tbPolicyGuard skipOther(tbOther::GetStaticClass(), tbPolicyGuard::kLoad, FiClass::kLoadSkip);
    tbPolicyGuard createOnly(tAllFields::GetStaticClass(), tbPolicyGuard::kLoad, FiClass::kLoadCreateOnly);
    ReadAndRewrite(data, n);
    return 0;
}
