#pragma once

// Registered classes for the text object file tests and fuzz target: one
// member of every field type, a record that uses every archive operation, a
// derived class and a class with an include-only save policy. Every instance
// is listed while it lives, so a test can destroy what a load left behind.
#include "core/maths/FcBoundingBox.h"
#include "core/maths/FcTransform.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcUnicodeString.h"

#include <vector>

// A record whose serialisers use the archive operations that no field type
// of its own uses.
struct tXmlRecord {
    s8 tiny = 0;
    s16 shorty = 0;
    u16 code = 0;
    double wide = 0.0;
    FcUnicodeString text;
    s16 shorts[3] = {};
    s32 ints[3] = {};
    u32 nats[2] = {};

    bool operator==(const tXmlRecord& other) const;
};

FiOutputArchive& Write(FiOutputArchive& archive, const tXmlRecord& record);
FiInputArchive& Read(FiInputArchive& archive, tXmlRecord& record);

class tXmlThing : public FiObject {
    FC_DECLARE_CLASS(tXmlThing);

    tXmlThing();
    tXmlThing(const tXmlThing& other);
    ~tXmlThing() override;

    void SetName(const FcString& name) override { m_name = name; }
    const FcString& GetName() const override { return m_name; }
    void PostLoad() override;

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
    tXmlThing* p_link = nullptr;
    FcPOD32Array<tXmlThing*> links;
    FcBoundingBox bounds;
    FcTransform transform;
    FcArray<float> weights;
    FcPOD32Array<u32> words;
    FcArray<u16> codes;
    FcArray<u8> bytes;
    FcArray<FcString> names;
    tXmlRecord record;

    // Not reflected.
    u32 post_loads = 0;
    FcString m_name;

    // Every instance alive, and the order of the PostLoad calls.
    static std::vector<tXmlThing*>& Live();
    static std::vector<tXmlThing*>& PostLoadOrder();
    // Destroys every instance still alive.
    static void DestroyAll();
};

class tXmlDerived : public tXmlThing {
    FC_DECLARE_CLASS(tXmlDerived);

    s32 extra = 7;
};

// Objects of this class are stored by name only (save policy 0).
class tXmlByName : public tXmlThing {
    FC_DECLARE_CLASS(tXmlByName);
};

// A link of a chain: one reference, to the next link.
class tXmlLink : public FiObject {
    FC_DECLARE_CLASS(tXmlLink);

    tXmlLink* p_next = nullptr;

    // A chain of length links; destroying a chain walks it.
    static tXmlLink* MakeChain(u32 length);
    static void DestroyChain(tXmlLink* first);
};

// Gives every field of a thing a value other than its default.
void FillThing(tXmlThing& thing, float seed);
