#pragma once

#include "core/archive/FiOutputArchive.h"
#include "core/containers/FcArray.h"
#include "core/objectfile/BinaryObjectFormat.h"
#include "core/string/FcString.h"

#include <cstring>

class FcFieldDescriptor;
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
//
// Everything after the header is gathered in memory and written to the file
// in one piece by Finish, so that the many small values cost no stream calls
// and record sizes are filled in without seeking. Each class keeps its save
// policy and field steps once it is met: fields whose stored form is their
// bytes (PlainBinaryForm.h) are copied without their field type's Write, and
// the writer answers StoresPlainBytes, so arrays of such values go as one run.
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
    bool StoresPlainBytes() const override { return true; }

    // A slot of the writer's indexes over its object and string lists: the
    // list position + 1 (0 when empty) and the entry's hash.
    struct sIndexSlot {
        u32 entry;
        u32 hash;
    };

private:
    // One step of writing an object's fields: a field's own Write, or bytes
    // copied from the member (plain, merged with the plain fields that follow
    // it in memory).
    struct sFieldStep {
        const FcFieldDescriptor* field; // null for a copy
        u32 offset;                     // of the copy in the object
        u32 plain;                      // bytes copied
    };
    // What the writer keeps of a class of its class table.
    struct sClassEntry {
        FiClass* c = nullptr;
        s32 save_policy = 0;
        u32 first_step = 0;
        u32 step_count = 0;
        bool planned = false;     // the field steps are made
        bool names_added = false; // every field name of the chain is in the string table
    };

    u32 AddChars(const char* chars, u32 length, const FcString* string);
    // Appends to the bytes gathered after the header.
    void Put(const void* bytes, u32 size)
    {
        if (size <= m_chunkLeft) {
            if (size != 0) {
                std::memcpy(m_at, bytes, size);
                m_at += size;
                m_chunkLeft -= size;
                m_size += size;
            }
            return;
        }
        PutSlow(bytes, size);
    }
    void PutSlow(const void* bytes, u32 size);
    void PutWord(u32 value)
    {
        const u8 bytes[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
                             static_cast<u8>(value >> 24)};
        Put(bytes, 4);
    }
    // Writes over a word already gathered, at an offset from the base.
    void PatchWord(u32 offset, u32 value);
    template <typename T>
    void PutArray(const T* items, u32 count);
    // Position in the file relative to the base.
    u32 Offset() const { return kGatheredFrom + m_size; }
    void SeekTo(u32 offset);

    // The class's entry, entering it (with its module name, its name and its
    // own field names) on first use; null when memory runs out.
    sClassEntry* AddClass(FiClass* c);
    bool PlanFields(sClassEntry& entry);
    FcString StoredName(const FiObject* object, const FiClass* c) const;
    void WriteFields(const FiObject* object, sClassEntry& entry);

    // The header goes to the file at once; what follows it is gathered.
    static constexpr u32 kGatheredFrom = kBinaryObjectHeaderSize;

    u32 m_base = 0;
    FiOutputFile* m_file;
    // The gathered bytes, in chunks of kChunkSize: growing never copies
    // them, and freed chunks are soon reused by the heap.
    static constexpr u32 kChunkSize = 64 * 1024;
    FcArray<u8*> m_chunks;
    u8* m_at = nullptr;  // where the next byte goes in the last chunk
    u32 m_chunkLeft = 0; // bytes left there
    u32 m_size = 0;      // bytes gathered
    FcArray<FiObject*> m_objects;
    FcArray<sClassEntry> m_classes;
    u32 m_lastClass = 0; // the entry found last, looked at first
    FcArray<sFieldStep> m_steps;
    FcArray<FcString> m_strings;
    // Open-addressing indexes over the object and string lists, so that no
    // lookup walks a list.
    FcArray<sIndexSlot> m_objectIndex;
    FcArray<sIndexSlot> m_stringIndex;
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
