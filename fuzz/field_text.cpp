// Reflected fields parse their values from text: whatever the bytes, every
// field type's ParseText stays inside its token buffers and leaves a value
// that PrintText can write into a bounded sink. Names from the same bytes go
// to the class and library lookups, which must find nothing and load nothing.
#include "core/object/FcModuleLibrary.h"
#include "core/object/FcModuleRegistry.h"
#include "core/text/FcCharBufferSink.h"
#include "core/text/FcCharBufferSource.h"
#include "tests/support/FieldTestObjects.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the sink's settings; the rest is the text, parsed
    // by every field in turn from where the previous one stopped.
    const char* text = reinterpret_cast<const char*>(data + 1);
    const u32 length = static_cast<u32>(size - 1);
    FcCharBufferSource source(text, length);
    tAllFields holder;
    char printed[64];
    for (const FcFieldDescriptor* f = tAllFields::GetStaticClass()->GetFields(); f != nullptr; f = f->GetNext()) {
        f->ParseText(&holder, source);
        FcCharBufferSink sink(printed, sizeof printed);
        sink.hexadecimal = (data[0] & 1) != 0;
        sink.integral = (data[0] & 2) != 0;
        f->PrintText(&holder, sink);
        if (sink.GetLength() >= sizeof printed)
            std::abort();
    }

    const std::string name(text, length);
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    FiClass* found = registry->FindClass(name.c_str());
    if (found != nullptr && !(found->GetName() == name.c_str()))
        std::abort();
    if (registry->LoadLibrary(name.c_str()) != nullptr || registry->GetLibraries() != nullptr)
        std::abort();
    return 0;
}
