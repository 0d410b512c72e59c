/*
 * Fills a vertex layout register by register, copies it into the platform's structure, and writes
 * or reads it as one archive block. Both archive directions walk the slots in index order through
 * the same field list, so a slot's position in the block is what names its register.
 */
#include "graphics/xbox/resources/D3DVERTEXATTRIBUTEFORMAT.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

void D3DVERTEXATTRIBUTEFORMAT::Set(u32 input, u32 stream, u32 offset, u32 type)
{
    // An input past the last register is ignored; stream, offset and type are stored unchecked.
    if (input < platform::kVertexInputs) {
        Slot[input].StreamIndex = stream;
        Slot[input].Offset = offset;
        Slot[input].Format = type;
    }
}

void D3DVERTEXATTRIBUTEFORMAT::ToPlatform(platform::VertexAttributeFormat& out) const
{
    for (u32 i = 0; i < platform::kVertexInputs; ++i) {
        out.inputs[i].stream = Slot[i].StreamIndex;
        out.inputs[i].offset = Slot[i].Offset;
        out.inputs[i].type = Slot[i].Format;
    }
}

// Each slot's fields, one slot after the other with no block of its own.
constexpr auto kAttributeFields = [](auto& io, auto& a) {
    io("StreamIndex", a.StreamIndex);
    io("Offset", a.Offset);
    io("Format", a.Format);
    io("TessType", a.TessType);
    io("TessSource", a.TessSource);
};

FiOutputArchive& Write(FiOutputArchive& archive, const D3DVERTEXATTRIBUTEFORMAT& format)
{
    archive.BeginBlock("D3DVERTEXATTRIBUTEFORMAT");
    for (const D3DVERTEXATTRIBUTEFORMAT::sAttribute& a : format.Slot) {
        FcWriteFields(archive, a, kAttributeFields);
    }
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, D3DVERTEXATTRIBUTEFORMAT& format)
{
    if (!archive.BeginBlock("D3DVERTEXATTRIBUTEFORMAT")) {
        return archive;
    }
    for (D3DVERTEXATTRIBUTEFORMAT::sAttribute& a : format.Slot) {
        FcReadFields(archive, a, kAttributeFields);
        // An unused register has no type to size, so it is excepted from the size test. Offsets up
        // to 65535 pass and 65536 fails.
        if (a.StreamIndex >= platform::kVertexStreams || a.Offset > 0xFFFFu ||
            (a.Format != platform::AttributeNone && platform::AttributeSize(a.Format) == 0)) {
            archive.Fail("D3DVERTEXATTRIBUTEFORMAT: a stream, offset or format out of range");
            // The rejected slot goes back to its defaults, so no out-of-range number stays in the
            // layout, and the loop goes on to the remaining slots.
            a = D3DVERTEXATTRIBUTEFORMAT::sAttribute{};
        }
    }
    archive.EndBlock();
    return archive;
}
