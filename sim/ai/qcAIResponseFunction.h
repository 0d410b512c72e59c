#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/maths/FcVector.h"

class FiInputArchive;
class FiOutputArchive;

// A lookup table over several input variables whose cells hold a vector: the
// AI's steering function, which gives for a grid of speeds and controls the
// displacement a blade makes in the prediction time. Each axis is bound to
// the float that supplies its input; the cell of the current inputs rounds
// every input to its nearest step (no interpolation).
class qcAIResponseFunction {
public:
    // One input axis: divisions + 1 values from min to max, delta apart.
    struct sIndependentVariable {
        float min = 0.0f;
        float max = 0.0f;
        u32 divisions = 0;
        // The product of (divisions + 1) over the axes before this one.
        u32 index_multiplier = 0;
        float delta = 0.0f;
        // Run time only: where the input value is read (never in files).
        const float* input = nullptr;
    };

    // Empties both arrays, appends the axes with their index multipliers and
    // sizes the table to the product of their steps, every cell zero. False
    // when memory runs out (the table is then empty) or the product passes
    // 32 bits.
    bool Setup(const sIndependentVariable* axes, u32 count);

    // The cell of the current inputs: over the axes, the sum of each input's
    // nearest step (its value held to min..max; an input that is not a
    // number, or an axis without a binding, counts as min) times the axis's
    // multiplier. An empty axis list gives 0.
    u32 ComputeIndex() const;
    // The vector of that cell; zero when the index lies outside the table.
    FcVector Lookup() const;
    // Lookup with the input at varying reading a (into outA), then reading b
    // (into outB), every other input as it is: the other axes' steps are
    // found once for both.
    void LookupPair(const float* varying, float a, float b, FcVector& outA, FcVector& outB) const;

    // The number of cells the axes describe (0 when it passes 32 bits).
    u64 GetCellCount() const;
    // Whether the other table has the same axes (all five values of each, in
    // order) and exactly the cells they describe.
    bool HasLayoutOf(const qcAIResponseFunction& other) const;

    FiOutputArchive& Write(FiOutputArchive& archive) const;
    // Reading replaces the axes' values and the cells; axes already present
    // keep their bindings.
    FiInputArchive& Read(FiInputArchive& archive);

    FcArray<sIndependentVariable> independent_variables;
    FcArray<FcVector> data;
};

// Block "sIndependentVariable": min, max, divisions, index_multiplier, delta.
FiOutputArchive& Write(FiOutputArchive& archive, const qcAIResponseFunction::sIndependentVariable& axis);
FiInputArchive& Read(FiInputArchive& archive, qcAIResponseFunction::sIndependentVariable& axis);

// Block "qcAIResponseFunction": the axes (an "FcArray") and the cells (an
// "FcArray" of "FcVector").
FiOutputArchive& Write(FiOutputArchive& archive, const qcAIResponseFunction& function);
FiInputArchive& Read(FiInputArchive& archive, qcAIResponseFunction& function);
