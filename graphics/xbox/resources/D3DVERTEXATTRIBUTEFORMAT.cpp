#include "graphics/xbox/resources/D3DVERTEXATTRIBUTEFORMAT.h"

#include "core/archive/FiInputArchive.h"
#include "core/archive/FiOutputArchive.h"

void D3DVERTEXATTRIBUTEFORMAT::Set(u32 input, u32 stream, u32 offset, u32 type)
{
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

FiOutputArchive& Write(FiOutputArchive& archive, const D3DVERTEXATTRIBUTEFORMAT& format)
{
    archive.BeginBlock("D3DVERTEXATTRIBUTEFORMAT");
    for (const D3DVERTEXATTRIBUTEFORMAT::sAttribute& a : format.Slot) {
        archive.Nat32(a.StreamIndex);
        archive.Nat32(a.Offset);
        archive.Nat32(a.Format);
        archive.Nat8(a.TessType);
        archive.Nat8(a.TessSource);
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
        archive.FieldName("StreamIndex");
        archive.Nat32(&a.StreamIndex);
        archive.FieldName("Offset");
        archive.Nat32(&a.Offset);
        archive.FieldName("Format");
        archive.Nat32(&a.Format);
        archive.FieldName("TessType");
        archive.Nat8(&a.TessType);
        archive.FieldName("TessSource");
        archive.Nat8(&a.TessSource);
        if (a.StreamIndex >= platform::kVertexStreams || a.Offset > 0xFFFFu ||
            (a.Format != platform::AttributeNone && platform::AttributeSize(a.Format) == 0)) {
            archive.Fail("D3DVERTEXATTRIBUTEFORMAT: a stream, offset or format out of range");
            a = D3DVERTEXATTRIBUTEFORMAT::sAttribute{};
        }
    }
    archive.EndBlock();
    return archive;
}
