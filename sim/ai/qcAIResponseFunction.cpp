/*
 * Turns several live inputs into one cell of a flat table of vectors. Setup lays out the axes, the
 * first varying fastest, and zeroes the cells. A lookup rounds each input to a step, weights it
 * with the axis's multiplier and sums the results, so axes and cell order must stay in agreement.
 * Inputs are read through the bound pointers during the call, so the bound floats must still exist
 * then.
 */
#include "sim/ai/qcAIResponseFunction.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

#include <cmath>

// Writing and reading share this list, which keeps their field order the same. The input pointer
// is left out because an address means nothing in another run.
constexpr auto kAxisFields = [](auto& io, auto& axis) {
    io("min", axis.min);
    io("max", axis.max);
    io("divisions", axis.divisions);
    io("index_multiplier", axis.index_multiplier);
    io("delta", axis.delta);
};

FiOutputArchive& Write(FiOutputArchive& archive, const qcAIResponseFunction::sIndependentVariable& axis)
{
    return FcWriteRecord(archive, "sIndependentVariable", axis, kAxisFields);
}

FiInputArchive& Read(FiInputArchive& archive, qcAIResponseFunction::sIndependentVariable& axis)
{
    return FcReadRecord(archive, "sIndependentVariable", axis, kAxisFields);
}

FiOutputArchive& Write(FiOutputArchive& archive, const qcAIResponseFunction& function)
{
    return function.Write(archive);
}

FiInputArchive& Read(FiInputArchive& archive, qcAIResponseFunction& function)
{
    return function.Read(archive);
}

bool qcAIResponseFunction::Setup(const sIndependentVariable* axes, u32 count)
{
    independent_variables.count = 0;
    data.count = 0;
    if (count != 0 && !independent_variables.SetCapacity(count)) {
        return false;
    }
    u64 product = 1;
    for (u32 i = 0; i < count; ++i) {
        sIndependentVariable axis = axes[i];
        // Axes with 2 and 3 divisions get multipliers 1 and 3, and the table 3 * 4 = 12 cells. The
        // cast loses nothing, since the product has passed the 32-bit check below.
        axis.index_multiplier = static_cast<u32>(product);
        independent_variables.Add(axis);
        // Both factors fit in 32 bits or just reach 2^32, so the 64-bit product cannot wrap before
        // it is checked.
        product *= static_cast<u64>(axis.divisions) + 1;
        if (product > 0xFFFFFFFFu) {
            independent_variables.count = 0;
            return false;
        }
    }
    // With no axes the product is still 1, which gives a table of one cell.
    const u32 cells = static_cast<u32>(product);
    if (!data.SetCapacity(cells)) {
        independent_variables.count = 0;
        return false;
    }
    for (u32 i = 0; i < cells; ++i) {
        data.Add(FcVector{});
    }
    return true;
}

namespace {

// The nearest step of an input value on an axis.
inline u32 AxisStep(const qcAIResponseFunction::sIndependentVariable& axis, float x)
{
    // Held to the axis; a value that is not a number takes the first step.
    if (!(x >= axis.min)) {
        x = axis.min;
    }
    if (x > axis.max) {
        x = axis.max;
    }
    // Adding half a delta makes the later truncation round to nearest: with min 0 and delta 10, 14
    // gives 1.9 and step 1, 15 gives 2.0 and step 2.
    const float step = (x - axis.min + 0.5f * axis.delta) / axis.delta;
    // A step that is no number or beyond the axis (a zero delta read from
    // outside) is the axis's first or last.
    u32 k = 0;
    // Compared as floats before the cast, because converting a float beyond the range of u32 is
    // undefined. Not-a-number fails both tests and leaves k at 0.
    if (step >= static_cast<float>(axis.divisions)) {
        k = axis.divisions;
    } else if (step > 0.0f) {
        k = static_cast<u32>(step);
    }
    return k;
}

inline float AxisInput(const qcAIResponseFunction::sIndependentVariable& axis)
{
    return axis.input != nullptr ? *axis.input : axis.min;
}

}  // namespace

u32 qcAIResponseFunction::ComputeIndex() const
{
    u32 index = 0;
    for (const sIndependentVariable& axis : independent_variables) {
        // With multipliers 1 and 3, steps 2 and 1 give cell 2 + 3 = 5.
        index += AxisStep(axis, AxisInput(axis)) * axis.index_multiplier;
    }
    return index;
}

FcVector qcAIResponseFunction::Lookup() const
{
    const u32 index = ComputeIndex();
    // Cells read from an archive may be fewer than the axes describe, hence the bound.
    return index < data.count ? data[index] : FcVector{};
}

void qcAIResponseFunction::LookupPair(const float* varying, float a, float b, FcVector& outA, FcVector& outB) const
{
    u32 indexA = 0;
    u32 indexB = 0;
    for (const sIndependentVariable& axis : independent_variables) {
        // Matched by the address of the binding, not its value, so every axis bound to that float
        // takes a and b.
        if (varying != nullptr && axis.input == varying) {
            indexA += AxisStep(axis, a) * axis.index_multiplier;
            indexB += AxisStep(axis, b) * axis.index_multiplier;
        } else {
            const u32 k = AxisStep(axis, AxisInput(axis)) * axis.index_multiplier;
            indexA += k;
            indexB += k;
        }
    }
    outA = indexA < data.count ? data[indexA] : FcVector{};
    outB = indexB < data.count ? data[indexB] : FcVector{};
}

u64 qcAIResponseFunction::GetCellCount() const
{
    u64 product = 1;
    for (const sIndependentVariable& axis : independent_variables) {
        product *= static_cast<u64>(axis.divisions) + 1;
        // Tested after each axis, so the product cannot wrap back to a small count.
        if (product > 0xFFFFFFFFu) {
            return 0;
        }
    }
    return product;
}

bool qcAIResponseFunction::HasLayoutOf(const qcAIResponseFunction& other) const
{
    if (independent_variables.count != other.independent_variables.count || data.count != other.data.count ||
        GetCellCount() != data.count) {
        return false;
    }
    for (u32 i = 0; i < independent_variables.count; ++i) {
        const sIndependentVariable& a = independent_variables[i];
        const sIndependentVariable& b = other.independent_variables[i];
        // Exact comparison, so an axis holding not-a-number matches nothing, not even itself.
        // Bindings are not compared.
        if (a.min != b.min || a.max != b.max || a.divisions != b.divisions ||
            a.index_multiplier != b.index_multiplier || a.delta != b.delta) {
            return false;
        }
    }
    return true;
}

FiOutputArchive& qcAIResponseFunction::Write(FiOutputArchive& archive) const
{
    archive.BeginBlock("qcAIResponseFunction");
    independent_variables.Write(archive);
    data.Write(archive);
    archive.EndBlock();
    return archive;
}

FiInputArchive& qcAIResponseFunction::Read(FiInputArchive& archive)
{
    if (!archive.BeginBlock("qcAIResponseFunction")) {
        // A block that does not open leaves the present axes and cells as they were.
        return archive;
    }
    archive.FieldName("independent_variables");
    independent_variables.Read(archive);
    archive.FieldName("data");
    data.Read(archive);
    archive.EndBlock();
    return archive;
}
