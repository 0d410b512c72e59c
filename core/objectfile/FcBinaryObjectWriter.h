#pragma once

#include "core/archive/FiOutputArchive.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"

class FiOutputFile;

// Writes one object tree as a binary object file (".fab", magic "FAR4"; the
// layout is in BinaryObjectFormat.h): every object once, every 8-bit string
// once in a string table, every class once in a class table, and a table of
// each class's field layout. Objects are numbered in the order their records
// begin, so a second reference to an object, or a cycle, becomes a back
// reference.
//
// Made on an open output file (the header's placeholders are written at
// once), given one top-level Object, then completed by Finish or by the
// destructor. Offsets in the file count from the position at which the
// writer was made. The file is neither closed nor deleted here.
class FcBinaryObjectWriter : public FiOutputArchive {
public:
    explicit FcBinaryObjectWriter(FiOutputFile* file);
    // Completes the file when Finish has not run yet.
    ~FcBinaryObjectWriter() override;
    FcBinaryObjectWriter(const FcBinaryObjectWriter&) = delete;
    FcBinaryObjectWriter& operator=(const FcBinaryObjectWriter&) = delete;

    // Writes the string, class and field-layout tables and fills in the
    // header; the stream is left just after the header. False when any write
    // or seek of the file failed since the writer was made (or memory ran
    // out), so the file is incomplete. Later calls only repeat the answer.
    bool Finish();
    // True once a write, a seek or an allocation has failed, or records
    // nested deeper than a reader takes (kBinaryObjectMaxNesting).
    bool Failed() const { return m_failed; }

    // The index of the string in the string table, added at the end when no
    // equal string is there yet.
    u32 AddString(const FcString& string);
    u32 AddString(const char* text);

    u32 GetObjectCount() const { return m_objects.count; }
    u32 GetClassCount() const { return m_classes.count; }
    u32 GetStringCount() const { return m_strings.count; }

    // The archive operations. Values are stored little-endian with no names
    // and no block markers; a String is its string-table index.
    bool BeginBlock(const char* typeName) override { return true; }
    void EndBlock() override {}
    // A reference: 0 for null, the record number of an object already
    // written, or a new record. The declared class is not used: the record
    // carries the object's own class.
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
    void FieldName(const char* name) override {}

private:
    u32 AddChars(const char* chars, u32 length, const FcString* string);
    void Put(const void* bytes, u32 size);
    void PutWord(u32 value);
    template <typename T>
    void PutArray(const T* items, u32 count);
    // Position in the file relative to the base.
    u32 Offset() const;
    void SeekTo(u32 offset);

    // The record number (1-based) of an object already written, or 0.
    u32 FindObject(const FiObject* object) const;
    bool AddObject(FiObject* object);
    // The class's index, entering it (with its module name, its name and its
    // own field names) on first use.
    u32 AddClass(FiClass* c);
    FcString StoredName(const FiObject* object, const FiClass* c) const;
    void WriteFields(const FiObject* object, const FiClass* c);

    u32 m_base = 0;
    FiOutputFile* m_file;
    FcArray<FiObject*> m_objects;
    FcArray<FiClass*> m_classes;
    FcArray<FcString> m_strings;
    // Open-addressing indexes over the object and string lists (a slot holds
    // a list position + 1, 0 when empty), so that no lookup walks a list.
    FcArray<u32> m_objectIndex;
    FcArray<u32> m_stringIndex;
    u32 m_nesting = 0; // records whose fields are being written
    bool m_failed = false;
    bool m_finished = false;
};

// Writes the object tree (null allowed) to the stream as a binary object
// file. False when a write failed; the stream is not closed.
bool WriteBinaryObject(FiOutputFile* file, FiObject* object, FiClass* declared);

// Opens the name for writing through the volume list (the first writable
// volume that opens it), writes the object tree and closes the file. False
// when no writable volume opens the name (as on the console, where none is
// writable) or when the file could not be written whole.
bool SaveBinaryObjectFile(const char* name, FiObject* object, FiClass* declared);
