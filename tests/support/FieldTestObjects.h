#pragma once

// The one registered class with a member of every field type, shared by the
// tests of the field descriptors, of both object-file forms and by their
// fuzz targets: a field type added here is tested in every format at once.
// It is a node of the object-file test classes (BinaryTestObjects.h), so it
// has a name, is counted while it lives and takes part in their trees.
// Free of any test framework.
#include "core/maths/FcBoundingBox.h"
#include "core/maths/FcTransform.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcUnicodeString.h"
#include "tests/support/BinaryTestObjects.h"

#include <string>

// An enumeration, reflected as the 32-bit integer it is stored as.
enum class tMode : s32 { Off = 0, Reverse = -7 };

// A record whose serialisers use the archive operations that no field type
// of its own uses: the small integers and the double unnamed, an array bare
// and two in blocks of their own.
struct tRecord {
    s8 tiny = 0;
    s16 shorty = 0;
    u16 code = 0;
    double wide = 0.0;
    FcUnicodeString text;
    s16 shorts[3] = {};
    s32 ints[3] = {};
    u32 nats[2] = {};

    // Every value, the double by its bits.
    bool operator==(const tRecord& other) const;
};

FiOutputArchive& Write(FiOutputArchive& archive, const tRecord& record);
FiInputArchive& Read(FiInputArchive& archive, tRecord& record);

class tAllFields : public tbNode {
    FC_DECLARE_CLASS(tAllFields);

public:
    bool flag = false;
    float ratio = 0.5f;
    u8 small = 1;
    u32 count = 2;
    s32 delta = -3;
    FcString label;
    FcVector position;
    FcColour tint;
    FcCurve curve;
    FcUnitCurve unit;
    FcChannel channel;
    tAllFields* p_link = nullptr;
    FcPOD32Array<tAllFields*> links;
    FcBoundingBox bounds;
    FcTransform transform;
    FcArray<float> weights;
    FcArray<u8> bytes;
    FcArray<u16> codes;
    FcArray<s16> shorts;
    FcArray<s8> tinies;
    FcArray<double> precise;
    FcArray<FcString> names;
    FcArray<FcArray<s32>> table;
    FcPOD32Array<u32> words;
    FcPOD32Array<float> floats;
    tRecord record;
    tMode mode = tMode::Off;
};

// Another class of another module, with a field of its own.
class tAllFieldsDerived : public tAllFields {
    FC_DECLARE_CLASS(tAllFieldsDerived);

public:
    s32 extra = 7;
};

// Gives every reflected member a value other than its default, from seed
// (the references stay as they are).
void FillAllFields(tAllFields& object, float seed);

// The first reflected member (or the name, or tbNode's value) in which the
// two differ, compared by value and floats by their bits, references by the
// names of the objects they refer to; empty when there is none.
std::string DifferenceOfAllFields(const tAllFields& a, const tAllFields& b);
