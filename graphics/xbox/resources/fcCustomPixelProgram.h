#pragma once

#include "core/containers/FcArray.h"
#include "platform/graphics/CombinerProgram.h"
#include "services/resource/FiResource.h"

// A pixel program of content's own: the words of a combiner definition
// (platform/graphics/CombinerProgram.h), handed to the device as they are
// once decoded. Shared by name.
class fcCustomPixelProgram : public FiResource {
    FC_DECLARE_CLASS(fcCustomPixelProgram);

public:
    // The definition; null when the words are not one.
    const platform::CombinerProgram* GetProgram() const;

    FcPOD32Array<u32> data;

private:
    mutable platform::CombinerProgram m_program;
    mutable u32 m_decodedCount = 0xFFFFFFFFu;
    mutable bool m_valid = false;
};
