#pragma once

#include "core/CoreTypes.h"

class FcString;
class FcUnicodeString;
class FiClass;
class FiObject;

// The writing side of the engine's one serialisation interface, slot for slot
// the twin of FiInputArchive.
class FiOutputArchive {
public:
    virtual ~FiOutputArchive() = default;

    // Opens a value of that type; the result has no meaning on this side.
    virtual bool BeginBlock(const char* typeName) = 0;
    virtual void EndBlock() = 0;
    // Writes a reference to the object (null allowed); declared is the
    // reference's declared class. Archives that carry no objects write nothing.
    virtual void Object(FiClass* declared, FiObject* object) {}
    virtual void Int16Array(const s16* items, u32 count) = 0;
    virtual void Nat16Array(const u16* items, u32 count) = 0;
    virtual void Int32Array(const s32* items, u32 count) = 0;
    virtual void Nat32Array(const u32* items, u32 count) = 0;
    virtual void Float32Array(const float* items, u32 count) = 0;
    virtual void Nat8Array(const u8* bytes, u32 count) = 0;
    virtual void UnicodeString(const FcUnicodeString& value) = 0;
    virtual void String(const FcString& value) = 0;
    virtual void Bool(bool value) = 0;
    // Passed by address on this side too: written from the value itself.
    virtual void Float64(const double* value) = 0;
    virtual void Float32(float value) = 0;
    virtual void Nat32(u32 value) = 0;
    virtual void Nat16(u16 value) = 0;
    virtual void Nat8(u8 value) = 0;
    virtual void Int16(s16 value) = 0;
    virtual void Int8(s8 value) = 0;
    virtual void Int32(s32 value) = 0;
    // Names the next value to write; stays pending until the next FieldName.
    virtual void FieldName(const char* name) = 0;

    // True when the archive's form of every value with a plain binary size
    // (PlainBinaryForm.h) is just those bytes, so that a run of such values
    // may be written as one Nat8Array of their bytes.
    virtual bool StoresPlainBytes() const { return false; }
};
