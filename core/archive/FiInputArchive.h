#pragma once

#include "core/CoreTypes.h"

class FcString;
class FcUnicodeString;
class FiClass;
class FiObject;

// The reading side of the engine's one serialisation interface. The slots are
// in the order of the writing side (FiOutputArchive); a Read serialiser issues
// exactly the operations, in the same order and with the same counts, as the
// matching Write.
class FiInputArchive {
public:
    virtual ~FiInputArchive() = default;

    // True when a value of that type is present and has been opened.
    virtual bool BeginBlock(const char* typeName) = 0;
    // Closes the value opened by the last successful BeginBlock.
    virtual void EndBlock() = 0;
    // Stores the object read (which must be or derive from expected), or null.
    // Archives that carry no objects leave the reference as it was.
    virtual void Object(FiClass* expected, FiObject** reference) {}
    // Array reads fill a destination that the caller has already sized.
    virtual void Int16Array(s16* items, u32 count) = 0;
    virtual void Nat16Array(u16* items, u32 count) = 0;
    virtual void Int32Array(s32* items, u32 count) = 0;
    virtual void Nat32Array(u32* items, u32 count) = 0;
    virtual void Float32Array(float* items, u32 count) = 0;
    virtual void Nat8Array(u8* bytes, u32 count) = 0;
    virtual void UnicodeString(FcUnicodeString& value) = 0;
    virtual void String(FcString& value) = 0;
    virtual void Bool(bool* value) = 0;
    virtual void Float64(double* value) = 0;
    virtual void Float32(float* value) = 0;
    virtual void Nat32(u32* value) = 0;
    virtual void Nat16(u16* value) = 0;
    virtual void Nat8(u8* value) = 0;
    virtual void Int16(s16* value) = 0;
    virtual void Int8(s8* value) = 0;
    virtual void Int32(s32* value) = 0;
    // Names the next value to read; stays pending until the next FieldName.
    virtual void FieldName(const char* name) = 0;

    // Bounds for counts read from outside. Every value takes at least one byte
    // of the stream, so a count beyond Remaining (the bytes still unread)
    // cannot be real and is refused before anything is sized for it. Archives
    // that cannot tell answer kRemainingUnknown; readers then apply a sane
    // maximum of their own.
    static constexpr u32 kRemainingUnknown = 0xFFFFFFFFu;
    virtual u32 Remaining() const { return kRemainingUnknown; }

    // A serialiser that cannot take what it read (a count beyond the data, an
    // allocation that failed) reports it here and stops; the archive's owner
    // discards the result. Archives with failures of their own (a read past
    // the end) report them through Fail too, or override Failed to add them
    // to FiInputArchive::Failed(); an archive that reads through another
    // answers Remaining and Failed from it. The first reason stays.
    void Fail(const char* reason)
    {
        if (m_failReason == nullptr) {
            m_failReason = reason != nullptr ? reason : "read failed";
            OnFirstFailure();
        }
    }
    virtual bool Failed() const { return m_failReason != nullptr; }
    const char* FailReason() const { return m_failReason; }

    // True when the archive's form of every value with a plain binary size
    // (PlainBinaryForm.h) is just those bytes, so that a run of such values
    // may be read as one Nat8Array of their bytes.
    virtual bool StoresPlainBytes() const { return false; }
    // Where the values of a whole array block are plain bytes: the count,
    // then count items of itemSize bytes, read in one call instead of one
    // per step. place(array, n, &items) sizes the array for n items and says
    // where they go (false: out of memory). A read past the data fails with
    // beyond. What the caller sees is what the steps would leave: on any
    // failure after the sizing the items are zeroed. False (nothing read)
    // when the archive has no such read; the caller then reads the block
    // step by step.
    using PlaceItems = bool (*)(void* array, u32 n, void** items);
    virtual bool ReadPlainBlock(u32 itemSize, const char* beyond, PlaceItems place, void* array) { return false; }

    // True for the archive through which FcObjectLoadScope empties the
    // fields of objects it is about to destroy. A field whose Read adds to
    // what it holds (a map of owned objects) empties itself instead, without
    // destroying what it held: the scope destroys every object of the load.
    virtual bool ClearsFields() const { return false; }

protected:
    // Called once, when the first failure is recorded (whoever reports it: a
    // field's Read calls Fail directly): an archive that keeps its own state
    // of reading on (a readable end, say) stops it here.
    virtual void OnFirstFailure() {}

private:
    const char* m_failReason = nullptr;
};
