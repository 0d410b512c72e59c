#pragma once

#include "core/containers/FcArray.h"
#include "services/resource/FiResource.h"

// A vertex program of content's own: its compiled words (the type word
// 0x2078 with the instruction count in the second 16-bit word, then four
// words an instruction, in our instruction set: platform/graphics/
// VertexProgramWords.h). Shared by name.
class fcCustomVertexProgram : public FiResource {
    FC_DECLARE_CLASS(fcCustomVertexProgram);

public:
    fcCustomVertexProgram() = default;
    ~fcCustomVertexProgram() override;

    // The instruction count of the header; 0 when the words cannot hold the
    // program it announces.
    u32 GetInstructions() const;

    FcPOD32Array<u32> data;
};
