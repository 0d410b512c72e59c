// The steering table is read from "ai/steering_function.fab" and, by the
// object-file tool, from its text form. A table is taken only when it holds
// exactly the four axes and 2541 cells; otherwise the reader says why and
// the table stays as it was. Every lookup then stays inside the table.
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FiRecordFileForm.h"
#include "sim/ai/qcAIRuntimeTuning.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    qcAIRuntimeTuning* tuning = qcAIRuntimeTuning::Create();
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FcString error;
    if (!tuning->ReadSteeringFunction(&file, error) && error.IsEmpty()) {
        std::abort();  // a refusal says why
    }
    if (tuning->steering_function.data.count != qcAIRuntimeTuning::kSteeringCells) {
        std::abort();  // the table keeps its layout
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inputs[][4] = {{100, -150, -1, -1}, {400, 150, 1, 1}, {250, 0, 0, 0}, {nan, nan, nan, nan}};
    for (const auto& in : inputs) {
        tuning->LookupSteering(in[0], in[1], in[2], in[3]);
        if (tuning->steering_function.ComputeIndex() >= tuning->steering_function.data.count) {
            std::abort();
        }
    }
    tuning->Destroy();

    // The text form, as the object-file tool reads it.
    std::unique_ptr<FiRecordFileForm> form(MakeRecordFileForm("steering_function"));
    if (form != nullptr) {
        FcMemoryInputFile text(data, static_cast<u32>(size));
        ReadXmlRecord(&text, "fuzz.xml", *form, error);
    }
    return 0;
}
