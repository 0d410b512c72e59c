#pragma once

#include "core/archive/FiInputArchive.h"
#include "core/containers/FcArray.h"
#include "core/objectfile/BinaryObjectFormat.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcObjectReadList.h"
#include "core/string/FcString.h"

#include <cstring>

class FcFieldDescriptor;
class FiInputFile;

// Reads an object tree from a binary object file (".fab", magic "FAR4";
// BinaryObjectFormat.h has the layout). Each record's class is found by name
// in the class registry; the object is a live instance of that name when the
// class knows one, or is made according to the class's load policy (the
// smallest over its class chain):
//   0  nothing is made: the reference reads as null and the record is passed
//      over by its size;
//   1  an object is made by name and its stored fields are passed over;
//   2  an object stored by reference is loaded from the file its name names
//      (made by name when that file cannot be had); one stored with fields
//      is made and its fields read.
// Once the whole tree is in place, PostLoad runs on every object whose fields
// were read, in the order their records begin.
//
// The stream is read through a window of up to kWindowSize bytes, so that
// the many small values of a record are copied out of memory; a run larger
// than half the window goes from the stream straight into its place. A
// stream whose bytes lie in memory already (FiInputFile::GetContents) is
// read in place, with no window of its own. Each
// class of the class table gets its field list resolved once per file, and
// fields whose stored form is their bytes (PlainBinaryForm.h) are copied
// without their field type's Read; the reader answers StoresPlainBytes, so
// arrays of such values arrive as one run. The stream's position is where the
// records end once the top-level Object returns.
//
// Everything read from the file is checked against it: the header's offsets,
// every count, string index, class index, reference number and record size.
// The first fault fails the archive (FiInputArchive::Fail): from then on
// every read yields zero, empty or null, the top reference reads as null,
// and the objects this reader made are destroyed with it. A read error of
// the file counts as a fault.
class FcBinaryObjectReader final : public FiInputArchive {
public:
    // How deep records may nest inside the fields of other records.
    static constexpr u32 kMaxNesting = kBinaryObjectMaxNesting;
    // The most bytes read from the stream ahead of need.
    static constexpr u32 kWindowSize = 64 * 1024;
    // How far ahead of a record or name being read its followers' bytes are
    // asked for.
    static constexpr u32 kPrefetchDistance = 2048;
    static constexpr u32 kCacheLine = 64;

    // Reads the header and the tables at once (Open).
    explicit FcBinaryObjectReader(FiInputFile* file);
    // Destroys the objects this reader made unless the top-level Object that
    // made them succeeded. Neither the file nor the objects handed out are
    // touched.
    ~FcBinaryObjectReader() override;
    FcBinaryObjectReader(const FcBinaryObjectReader&) = delete;
    FcBinaryObjectReader& operator=(const FcBinaryObjectReader&) = delete;

    // Reads the header, the string table and the class table, and stands at
    // the object section. False, with the reader failed and without a file,
    // when the stream holds no sound binary object file there.
    bool Open(FiInputFile* file);
    bool IsOpen() const { return m_file != nullptr; }

    // The first failure in words, with the offset in the object file at
    // which it was met; empty while nothing has failed.
    FcString DescribeFailure() const;
    // Why the top reference read as null although nothing failed (a root of
    // a class other than the one expected, or one its load policy leaves
    // out); empty otherwise.
    const FcString& GetNullRootReason() const { return m_nullRoot; }
    // True when the failure was a refused load by reference (a name outside
    // the content volumes, a file that refers back to one being loaded):
    // such a failure stops every load that led to it.
    bool WasRefused() const { return m_refused; }

    u32 GetStringCount() const { return m_strings.count; }
    u32 GetClassCount() const { return m_classes.count; }
    // The class of a class-table entry; null when no class of that name exists.
    FiClass* GetTableClass(u32 index) const { return index < m_classes.count ? m_classes.items[index].c : nullptr; }
    // One entry per object record of the file, in record order; an entry is
    // filled when the object's fields were read from its record.
    const FcObjectReadList& GetObjectsRead() const { return m_objects; }

    // Bytes left before the end of the record being read (or of the object
    // section): no count read from the file may claim more.
    u32 Remaining() const override;

    // The archive operations.
    bool BeginBlock(const char* typeName) override { return true; }
    void EndBlock() override {}
    // Sets the reference to the object read, or null.
    void Object(FiClass* expected, FiObject** reference) override;
    void Int16Array(s16* items, u32 count) override;
    void Nat16Array(u16* items, u32 count) override;
    void Int32Array(s32* items, u32 count) override;
    void Nat32Array(u32* items, u32 count) override;
    void Float32Array(float* items, u32 count) override;
    void Nat8Array(u8* bytes, u32 count) override;
    void UnicodeString(FcUnicodeString& value) override;
    // Shares the string table's entry.
    void String(FcString& value) override;
    // Any byte but 0 reads as true.
    void Bool(bool* value) override;
    void Float64(double* value) override;
    void Float32(float* value) override;
    void Nat32(u32* value) override;
    void Nat16(u16* value) override;
    void Nat8(u8* value) override;
    void Int16(s16* value) override;
    void Int8(s8* value) override;
    void Int32(s32* value) override;
    void FieldName(const char* name) override {}
    bool StoresPlainBytes() const override { return true; }
    bool ReadPlainBlock(u32 itemSize, const char* beyond, PlaceItems place, void* array) override;

private:
    // One step of reading an object's fields: bytes copied to the member
    // (plain, merged with the plain fields that follow it in the file and
    // in memory), a string, object reference or plain array read straight
    // into the member (what the field's Read would do, FsFieldReadForm), or
    // a field's own Read.
    enum class eStep : u8 { kCopy, kString, kObject, kObjectArray, kPlainArray, kOwnRead };
    struct sFieldStep {
        eStep kind;
        u32 offset;                      // of the member in the object
        u32 size;                        // kCopy: bytes; kPlainArray: of an item;
                                         // kObject, kObjectArray: where the
                                         // FiObject part lies
        const FcFieldDescriptor* field;  // kOwnRead
        FiClass* expected;               // kObject, kObjectArray
        const char* beyond;              // kPlainArray
        PlaceItems place;                // kPlainArray, kObjectArray
    };
    // What the reader keeps of a class-table entry.
    struct sClassEntry {
        FiClass* c = nullptr;
        s32 load_policy = 0;
        u32 first_step = 0;
        u32 step_count = 0;
        bool planned = false;    // the field steps are made
        bool finds_instances = true; // the class may hold live instances by name
        bool link_checked = false;   // objects of the class itself have link checks
        const FiClass* fits_for = nullptr; // the expected class last asked about,
        bool fits_known = false;           // if any,
        bool fits = false;                 // and whether the class fits it
    };

    // What the header of one record says and what became of it.
    struct sRecord {
        FiObject* object = nullptr;
        sClassEntry* entry = nullptr;
        bool fill = false;  // the fields follow and are to be read
        bool fits = false;  // made here by a class that fits the one expected
        u32 end = 0;        // absolute stream position of its end
        u32 count_after = 0;
    };

    // Failed without a virtual call: this reader adds no failures of its own
    // beyond those it reports through Fail.
    bool HasFailed() const { return FailReason() != nullptr; }
    // The first failure, from whichever caller, closes the readable end at
    // the position: from then on every read of a byte or more goes to
    // TakeSlow, which refuses it, so that Take needs no look at the failure.
    void OnFirstFailure() override { m_readEnd = m_position; }
    // What Remaining answers while nothing has failed.
    u32 Left() const { return m_limit - m_position; }
    // Reads size bytes into buffer within the current limit; on any failure
    // the buffer is zeroed and false returned (a read of no bytes always
    // succeeds). Out of the window when it holds them, else through TakeSlow.
    bool Take(void* buffer, u32 size)
    {
        if (size <= m_readEnd - m_position) {
            CopyBytes(buffer, m_window + (m_position - m_windowStart), size);
            m_position += size;
            return true;
        }
        return TakeSlow(buffer, size);
    }
    bool TakeSlow(void* buffer, u32 size);
    // The limit and the window are only ever set through these, so that
    // m_readEnd, the lesser of their ends, is always the one bound a read out
    // of the window is checked against; once failed it stays at the
    // position (the position no longer moves then).
    void SetLimit(u32 limit)
    {
        m_limit = limit;
        SetReadEnd();
    }
    void SetWindow(u32 start, u32 end)
    {
        m_windowStart = start;
        m_windowEnd = end;
        SetReadEnd();
    }
    void SetReadEnd() { m_readEnd = HasFailed() ? m_position : LesserEnd(); }
    // SetLimit where the reader is known not to have failed (a record's
    // fields begin, or end without a failure).
    void SetLimitUnfailed(u32 limit)
    {
        m_limit = limit;
        m_readEnd = LesserEnd();
    }
    u32 LesserEnd() const { return m_windowEnd < m_limit ? m_windowEnd : m_limit; }
    // A record's values are mostly a few bytes to a few dozen: those are
    // copied inline in overlapping pieces rather than through a call.
    static void CopyBytes(void* to, const void* from, u32 size)
    {
        u8* d = static_cast<u8*>(to);
        const u8* f = static_cast<const u8*>(from);
        if (size > 64) {
            std::memcpy(d, f, size);
        } else if (size >= 32) {
            std::memcpy(d, f, 16);
            std::memcpy(d + 16, f + 16, 16);
            std::memcpy(d + size - 32, f + size - 32, 16);
            std::memcpy(d + size - 16, f + size - 16, 16);
        } else if (size >= 16) {
            std::memcpy(d, f, 16);
            std::memcpy(d + size - 16, f + size - 16, 16);
        } else if (size >= 8) {
            std::memcpy(d, f, 8);
            std::memcpy(d + size - 8, f + size - 8, 8);
        } else if (size >= 4) {
            std::memcpy(d, f, 4);
            std::memcpy(d + size - 4, f + size - 4, 4);
        } else {
            for (u32 i = 0; i < size; ++i) {
                d[i] = f[i];
            }
        }
    }
    u32 TakeWord()
    {
        u32 word = 0;
        TakeWord(word);
        return word;
    }
    // The word read, 0 on failure; false when the reader has failed.
    bool TakeWord(u32& word)
    {
        u8 bytes[4];
        bool taken = true;
        if (4 <= m_readEnd - m_position) {
            std::memcpy(bytes, m_window + (m_position - m_windowStart), 4);
            m_position += 4;
        } else {
            taken = TakeSlow(bytes, 4);
        }
        word = static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
               static_cast<u32>(bytes[3]) << 24;
        return taken;
    }
    template <typename T>
    void TakeArray(T* items, u32 count);
    // Reads from the stream at position: fills the window there with at
    // least size bytes, or reads size bytes straight into buffer.
    bool Fill(u32 position, u32 size);
    bool ReadStream(u32 position, void* buffer, u32 size);
    // Moves to an absolute position within the stream.
    bool SeekTo(u32 position);
    // Puts the stream where the reading stands.
    void SyncStream();

    bool ReadTables(u32 stringTableOffset, u32 tablesSize);
    // Puts the window over the tables' bytes, which stay for the reader's
    // life: in place, or read whole into a buffer of their own.
    bool PlaceTables(u32 tablesSize);
    // Notes where a string of the table lies and passes over it.
    bool ReadString(u32 index);
    // Notes the strings of a table read in place up to the first that is
    // not plainly sound (left to ReadString); how many were noted.
    u32 NoteStringsInPlace(u32 stringCount);
    // The string of a table entry. Strings are made when first asked for:
    // a kept one is shared by every later use; one not kept (an object's
    // name, mostly met once) is made anew each time and is its holder's
    // alone. False (failed) when memory runs out.
    bool TableString(u32 index, FcString& value, bool keep);
    // A new representation of a table entry's characters, not kept (the
    // empty one for an empty entry); null, failed, when memory runs out.
    FcStringRep* MakeTableString(u32 index);
    FcStringRep* FindKeptString(u32 index) const;
    bool KeepString(u32 index, FcStringRep* rep);
    bool ReadRecord(FiClass* expected, sRecord& record);
    // Checks the root record's class: false (failed) when it is not known;
    // else notes why the root will read as null, if it will.
    bool DescribeRoot(u32 classIndex, FiClass* expected);
    FiObject* MakeObject(sClassEntry& entry, const FcString& name, FiClass* expected, bool byReference, bool hasFlag,
                         bool& fill, bool& created);
    FiObject* LoadByReference(const FcString& name, FiClass* expected);
    // A new object of the entry's class by that name, adopted by the scope;
    // null when it cannot be made.
    FiObject* CreateObject(const sClassEntry& entry, const FcString& name);
    bool Fits(sClassEntry& entry, const FiClass* expected);
    // Makes the entry's field steps over its whole class chain.
    bool PlanFields(sClassEntry& entry);
    void ReadFields(FiObject* object, sClassEntry& entry);
    // Object, String and ReadPlainBlock, for the reader's own calls
    // (inline); a new record is read by TakeRecord.
    void TakeReference(FiClass* expected, FiObject** reference);
    void TakeRecord(FiClass* expected, FiObject** reference, FiObject* before, u32 number);
    // False when the reader has failed.
    bool TakeString(FcString& value);
    bool TakePlainBlock(u32 itemSize, const char* beyond, PlaceItems place, void* array);
    // The item count read and checked against the data, and the array sized
    // to it; false (failed) otherwise.
    bool TakeItems(PlaceItems place, void* array, const char* outOfMemory, u32& n, void*& items);
    // What FtObjectPointer's Read does, over the member's bytes.
    void ReadObjectField(u8* member, FiClass* expected, u32 objectPart);
    // What FtObjectArray's Read does, over the member's bytes.
    void ReadObjectArray(void* member, FiClass* expected, u32 objectPart, PlaceItems place);

    // What a load makes comes in great numbers of small blocks that mostly
    // live and die together: the heap carves them from its arena meanwhile.
    // First, so that it closes after everything else of the reader.
    FcHeapArenaScope m_arenaScope;
    FiInputFile* m_file = nullptr;
    u32 m_base = 0;
    FcObjectReadList m_objects;
    // Where each string of the table lies: the offset of its characters in
    // m_tableBytes, and its length.
    struct sTableString {
        u32 at;
        u32 length;
    };
    // A string made and shared for its table entry (an open-addressed
    // table by entry index; rep null: free).
    struct sKeptString {
        u32 index;
        FcStringRep* rep;
    };
    FcArray<sTableString> m_strings;
    FcArray<sKeptString> m_kept;
    u32 m_keptCount = 0;
    const u8* m_tableBytes = nullptr; // the tables' bytes, from m_tableStart
    u8* m_tableBuffer = nullptr;      // owned when not read in place
    u32 m_tableBytesSize = 0;         // the bytes at m_tableBytes
    u32 m_tableStart = 0;
    FcArray<sClassEntry> m_classes;
    FcArray<u32> m_classNames;  // string index of each class-table entry's name
    FcArray<sFieldStep> m_steps; // the field steps of every planned class
    FcString m_nullRoot;

    // The bytes of the window: the byte at m_windowStart. Over a stream
    // whose contents lie in memory the window is the whole stream, read in
    // place; else it lies in m_buffer.
    const u8* m_window = nullptr;
    u8* m_buffer = nullptr;  // kWindowSize bytes, or fewer for a short stream
    u32 m_windowCapacity = 0;
    u32 m_windowStart = 0;   // stream positions of the window's first byte
    u32 m_windowEnd = 0;     // and of the end of the bytes it holds
    u32 m_streamEnd = 0;     // the stream's size
    u32 m_streamPosition = 0; // where the stream stands

    u32 m_position = 0;      // absolute stream position
    u32 m_limit = 0;         // reads stop here: end of the record or section
    u32 m_readEnd = 0;       // min(m_windowEnd, m_limit): read in place below it
    u32 m_declaredObjects = 0;
    u32 m_nesting = 0;
    // The reference the last Object set is to an object this reader made of
    // a class that fits the one asked for: no need to ask the object again.
    bool m_lastFits = false;
    bool m_refused = false;
    bool m_headerFault = false;  // the failure, if any, lies in the header
    FcString m_refusal;
    // Owns what this reader creates until its top-level Object succeeds.
    FcObjectLoadScope m_scope;
};

// Reads one object tree from the stream at its position; the object, or
// null. Everything the read made is destroyed again when it fails. The
// report says how it went (status kLoaded, kFailed or kRefused); a root
// object of a class that is not known fails the read, and when the object
// is null although the read succeeded the message says why.
FiObject* ReadBinaryObject(FiInputFile* file, FiClass* expected);
FiObject* ReadBinaryObject(FiInputFile* file, FiClass* expected, FsObjectLoadReport& report);

// Opens the name through the volume list (the first volume that opens it),
// reads its object tree and closes the file. Null when no volume opens the
// name or when the file is not a sound object file; the report says which,
// naming the file. A name is refused (status kRefused) when it could leave
// the content volumes (empty, rooted, with a drive, a ".." or a zero byte)
// or names a file that is being loaded further out, of either object-file
// form (FcObjectFileChain), or when files nest too deeply: a file that
// refers back to itself, directly or through others, stops with an error.
FiObject* LoadBinaryObjectFile(const char* name, FiClass* expected);
FiObject* LoadBinaryObjectFile(const char* name, FiClass* expected, FsObjectLoadReport& report);
FiObject* LoadBinaryObjectFile(const FcString& name, FiClass* expected, FsObjectLoadReport& report);

// The table's strings are asked for by the records, the class table and the
// root's description, from more than one unit: inline here, so that the
// records' reads keep them in line.
[[gnu::always_inline]] inline FcStringRep* FcBinaryObjectReader::FindKeptString(u32 index) const
{
    if (m_keptCount == 0) {
        return nullptr;
    }
    const u32 mask = m_kept.count - 1;
    for (u32 slot = (index * 2654435761u) & mask;; slot = (slot + 1) & mask) {
        const sKeptString& kept = m_kept.items[slot];
        if (kept.rep == nullptr) {
            return nullptr;
        }
        if (kept.index == index) {
            return kept.rep;
        }
    }
}

[[gnu::always_inline]] inline FcStringRep* FcBinaryObjectReader::MakeTableString(u32 index)
{
    const sTableString& entry = m_strings.items[index];
    FcStringRep* rep = FcStringRep::CreateInOneBlock(entry.length);
    if (rep == nullptr) {
        Fail("out of memory for a string");
        return nullptr;
    }
    if (entry.length != 0) {
        CopyBytes(rep->characters, m_tableBytes + entry.at, entry.length);
        // Names are mostly asked for in the order of the table.
        if (m_tableBytesSize - entry.at > kPrefetchDistance) {
            __builtin_prefetch(m_tableBytes + entry.at + kPrefetchDistance);
        }
    }
    return rep;
}

[[gnu::always_inline]] inline bool FcBinaryObjectReader::TableString(u32 index, FcString& value, bool keep)
{
    // A string not kept is its holder's alone: no kept one is looked for.
    FcStringRep* rep = keep ? FindKeptString(index) : nullptr;
    if (rep == nullptr) {
        rep = MakeTableString(index);
        if (rep == nullptr) {
            value.Clear();
            return false;
        }
        if (keep && !rep->IsEmptyRep() && !KeepString(index, rep)) {
            rep->AddReference();
            rep->Release();
            Fail("out of memory for a string");
            value.Clear();
            return false;
        }
    }
    value.Hold(rep);
    return true;
}
