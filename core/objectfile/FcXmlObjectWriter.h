#pragma once

#include "core/archive/FiOutputArchive.h"
#include "core/containers/FcArray.h"

class FcXmlTextOutput;
class FiClass;
class FiObject;
class FiOutputFile;

// The writing side of the archive interface for text object files (".xml"),
// in the form FcXmlObjectReader reads back to the same objects.
//
// Each value becomes an element named by the pending name, which FieldName
// sets and the next element takes: the fields of an object are named by
// their descriptors' names, and a value that no serialiser named (a member
// of a record, an item of an array) is named FcXmlObjectReader's unnamed
// element, which the reader matches in serialiser order.
class FcXmlObjectWriter : public FiOutputArchive {
public:
    // Numbers of a typed array per line.
    static constexpr u32 kNumbersPerLine = 9;

    // The output is not owned; the first element is named "p_root".
    explicit FcXmlObjectWriter(FcXmlTextOutput* output);
    ~FcXmlObjectWriter() override;

    bool BeginBlock(const char* typeName) override;
    void EndBlock() override;
    void Object(FiClass* declared, FiObject* object) override;
    void Int16Array(const s16* items, u32 count) override;
    void Nat16Array(const u16* items, u32 count) override;
    void Int32Array(const s32* items, u32 count) override;
    void Nat32Array(const u32* items, u32 count) override;
    void Float32Array(const float* items, u32 count) override;
    void Nat8Array(const u8* bytes, u32 count) override;
    void UnicodeString(const FcUnicodeString& value) override;
    void String(const FcString& value) override;
    void Bool(bool value) override;
    void Float64(const double* value) override;
    void Float32(float value) override;
    void Nat32(u32 value) override;
    void Nat16(u16 value) override;
    void Nat8(u8 value) override;
    void Int16(s16 value) override;
    void Int8(s8 value) override;
    void Int32(s32 value) override;
    void FieldName(const char* name) override { m_pendingName = name; }

    // True when memory ran out for the list of objects written, or objects
    // nest deeper than the reader takes (FcXmlObjectReader::kMaxDepth): the
    // text is then incomplete.
    bool Failed() const { return m_failed; }

private:
    void TakeNameForText();

    FcXmlTextOutput* m_output;
    const char* m_pendingName = "p_root";
    FcArray<FiObject*> m_objects;
    u32 m_depth = 0;
    bool m_failed = false;
};

// Writes the object tree to the file (not closed); false when a write failed
// or the text is incomplete.
bool WriteXmlObject(FiOutputFile* file, FiObject* object, FiClass* declared);

// Opens the name for writing through the volume list and writes the tree;
// false when no writable volume opens it or a write failed.
bool SaveXmlObjectFile(const char* name, FiObject* object, FiClass* declared);
