#pragma once

#include "core/CoreTypes.h"
#include "platform/graphics/GraphicsTypes.h"

class FiInputArchive;
class FiOutputArchive;

// The vertex input layout a vertex program reads: one attribute per input
// register v0-v15. Format holds the platform's attribute type
// (platform::VertexAttributeType; 0 leaves the register unused).
// Tessellation type and source are kept for the stored form only.
//
// Stored form: block "D3DVERTEXATTRIBUTEFORMAT", then per register in order
// the fields "StreamIndex", "Offset", "Format" (Nat32), "TessType",
// "TessSource" (Nat8).
struct D3DVERTEXATTRIBUTEFORMAT {
    struct sAttribute {
        u32 StreamIndex = 0;
        u32 Offset = 0;
        u32 Format = platform::AttributeNone;
        u8 TessType = 0;
        u8 TessSource = 0;
    };
    sAttribute Slot[platform::kVertexInputs];

    // Sets register input to read type at offset of stream.
    void Set(u32 input, u32 stream, u32 offset, u32 type);
    // The platform's form.
    void ToPlatform(platform::VertexAttributeFormat& out) const;
};

FiOutputArchive& Write(FiOutputArchive& archive, const D3DVERTEXATTRIBUTEFORMAT& format);
// A stream or format number out of range fails the read.
FiInputArchive& Read(FiInputArchive& archive, D3DVERTEXATTRIBUTEFORMAT& format);
