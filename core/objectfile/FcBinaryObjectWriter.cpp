#include "core/objectfile/FcBinaryObjectWriter.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiOutputFile.h"
#include "core/object/FcModule.h"
#include "core/object/FcModuleRegistry.h"
#include "core/object/FiClass.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "core/objectfile/BinaryObjectFormat.h"
#include "core/string/FcUnicodeString.h"
#include "core/text/TextUtilities.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Texture objects are stored under the tail of their name from the last
// folder called textures, so that a texture's name does not depend on where
// the tool that made it kept its files.
constexpr char kTextureFolder[] = "textures/";
constexpr u32 kTextureFolderLength = sizeof(kTextureFolder) - 1;

u32 HashPointer(const void* pointer)
{
    u64 v = static_cast<u64>(reinterpret_cast<std::uintptr_t>(pointer));
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    return static_cast<u32>(v);
}

u32 HashChars(const char* chars, u32 length)
{
    u32 h = 2166136261u;
    for (u32 i = 0; i < length; ++i) {
        h = (h ^ static_cast<u8>(chars[i])) * 16777619u;
    }
    return h;
}

// The slot that holds a matching entry, or the empty slot where it belongs.
// The table is a power of two in size and never more than half full.
template <typename Matches>
u32* FindSlot(const FcArray<u32>& slots, u32 hash, Matches matches)
{
    const u32 mask = slots.count - 1;
    for (u32 i = hash & mask;; i = (i + 1) & mask) {
        u32* slot = &slots.items[i];
        if (*slot == 0 || matches(*slot - 1)) {
            return slot;
        }
    }
}

// Makes room for one more entry: a table twice the size, refilled from the
// list's first entries. False when memory runs out.
template <typename HashOf>
bool GrowIndex(FcArray<u32>& slots, u32 entries, HashOf hashOf)
{
    if ((static_cast<u64>(entries) + 1) * 2 <= slots.count) {
        return true;
    }
    const u64 wanted = slots.count == 0 ? 64 : static_cast<u64>(slots.count) * 2;
    if (wanted > 0x80000000u) {
        return false;
    }
    FcArray<u32> fresh;
    if (!fresh.SetCapacity(static_cast<u32>(wanted))) {
        return false;
    }
    fresh.count = static_cast<u32>(wanted);
    std::memset(fresh.items, 0, static_cast<std::size_t>(wanted) * sizeof(u32));
    for (u32 i = 0; i < entries; ++i) {
        *FindSlot(fresh, hashOf(i), [](u32) { return false; }) = i + 1;
    }
    slots = static_cast<FcArray<u32>&&>(fresh);
    return true;
}

template <typename T>
auto RawBits(T value)
{
    if constexpr (sizeof(T) == 1) {
        return std::bit_cast<u8>(value);
    } else if constexpr (sizeof(T) == 2) {
        return std::bit_cast<u16>(value);
    } else if constexpr (sizeof(T) == 4) {
        return std::bit_cast<u32>(value);
    } else {
        return std::bit_cast<u64>(value);
    }
}

// The value's bytes, least significant first, at out.
template <typename T>
void StoreLittleEndian(u8* out, T value)
{
    const auto bits = RawBits(value);
    for (u32 b = 0; b < sizeof(T); ++b) {
        out[b] = static_cast<u8>(bits >> (8 * b));
    }
}

} // namespace

FcBinaryObjectWriter::FcBinaryObjectWriter(FiOutputFile* file) : m_file(file)
{
    if (m_file == nullptr) {
        m_failed = true;
        return;
    }
    m_base = m_file->Tell();
    if (!m_strings.SetCapacity(256)) {
        m_failed = true;
    }
    PutWord(kBinaryObjectMagic);
    for (u32 i = 1; i < kBinaryObjectHeaderSize / 4; ++i) {
        PutWord(0);
    }
}

FcBinaryObjectWriter::~FcBinaryObjectWriter()
{
    Finish();
}

void FcBinaryObjectWriter::Put(const void* bytes, u32 size)
{
    if (m_file == nullptr) {
        m_failed = true;
        return;
    }
    if (size != 0 && !m_file->Write(bytes, size)) {
        m_failed = true;
    }
}

void FcBinaryObjectWriter::PutWord(u32 value)
{
    u8 bytes[4];
    StoreLittleEndian(bytes, value);
    Put(bytes, 4);
}

template <typename T>
void FcBinaryObjectWriter::PutArray(const T* items, u32 count)
{
    // Converted in blocks, so that a long array is a few large writes.
    u8 block[1024];
    constexpr u32 kPerBlock = sizeof(block) / sizeof(T);
    for (u32 done = 0; done < count;) {
        const u32 n = count - done < kPerBlock ? count - done : kPerBlock;
        for (u32 i = 0; i < n; ++i) {
            StoreLittleEndian(block + i * sizeof(T), items[done + i]);
        }
        Put(block, n * static_cast<u32>(sizeof(T)));
        done += n;
    }
}

u32 FcBinaryObjectWriter::Offset() const
{
    return m_file != nullptr ? m_file->Tell() - m_base : 0;
}

void FcBinaryObjectWriter::SeekTo(u32 offset)
{
    if (m_file == nullptr || !m_file->Seek(m_base + offset) || m_file->Tell() != m_base + offset) {
        m_failed = true;
    }
}

u32 FcBinaryObjectWriter::AddString(const FcString& string)
{
    return AddChars(string.GetChars(), string.GetLength(), &string);
}

u32 FcBinaryObjectWriter::AddString(const char* text)
{
    return AddChars(text != nullptr ? text : "", text != nullptr ? static_cast<u32>(std::strlen(text)) : 0, nullptr);
}

u32 FcBinaryObjectWriter::AddChars(const char* chars, u32 length, const FcString* string)
{
    const auto equal = [&](u32 i) {
        const FcString& entry = m_strings.items[i];
        return entry.GetLength() == length && std::memcmp(entry.GetChars(), chars, length) == 0;
    };
    const auto hashOf = [this](u32 i) { return HashChars(m_strings.items[i].GetChars(), m_strings.items[i].GetLength()); };
    u32* slot = nullptr;
    if (GrowIndex(m_stringIndex, m_strings.count, hashOf)) {
        slot = FindSlot(m_stringIndex, HashChars(chars, length), equal);
        if (*slot != 0) {
            return *slot - 1;
        }
    } else {
        // Without an index the list is searched from the first entry.
        m_failed = true;
        for (u32 i = 0; i < m_strings.count; ++i) {
            if (equal(i)) {
                return i;
            }
        }
    }
    // A new string shares the caller's representation when there is one.
    const FcString* added = string != nullptr ? m_strings.Add(*string) : m_strings.Add(FcString(chars));
    if (added == nullptr) {
        m_failed = true;
        return 0;
    }
    if (slot != nullptr) {
        *slot = m_strings.count;
    }
    return m_strings.count - 1;
}

u32 FcBinaryObjectWriter::FindObject(const FiObject* object) const
{
    if (m_objectIndex.count == 0) {
        return 0;
    }
    return *FindSlot(m_objectIndex, HashPointer(object), [&](u32 i) { return m_objects.items[i] == object; });
}

bool FcBinaryObjectWriter::AddObject(FiObject* object)
{
    const auto hashOf = [this](u32 i) { return HashPointer(m_objects.items[i]); };
    if (!GrowIndex(m_objectIndex, m_objects.count, hashOf) || m_objects.Add(object) == nullptr) {
        m_failed = true;
        return false;
    }
    *FindSlot(m_objectIndex, HashPointer(object), [](u32) { return false; }) = m_objects.count;
    return true;
}

u32 FcBinaryObjectWriter::AddClass(FiClass* c)
{
    for (u32 i = 0; i < m_classes.count; ++i) {
        if (m_classes.items[i] == c) {
            return i;
        }
    }
    if (m_classes.Add(c) == nullptr) {
        m_failed = true;
        return 0;
    }
    const FcModule* module = c->GetModule();
    AddString(module != nullptr ? module->name : nullptr);
    AddString(c->GetName());
    for (const FcFieldDescriptor* f = c->GetFields(); f != nullptr; f = f->GetNext()) {
        AddString(f->GetName());
    }
    return m_classes.count - 1;
}

FcString FcBinaryObjectWriter::StoredName(const FiObject* object, const FiClass* c) const
{
    const FcString& name = object->GetName();
    // The cheap tests first: most names hold no textures folder at all.
    if (name.GetLength() <= kTextureFolderLength || name.Find(kTextureFolder) < 0) {
        return name;
    }
    const FiClass* texture = FcModuleRegistry::Instance()->FindClass("FiTextureImage");
    if (texture == nullptr || !c->IsDerivedFrom(texture)) {
        return name;
    }
    const char* tail = FindLastSubstring(kTextureFolder, name.GetChars());
    return tail != nullptr ? FcString(tail) : name;
}

void FcBinaryObjectWriter::WriteFields(const FiObject* object, const FiClass* c)
{
    for (const FiClass* level = c; level != nullptr; level = level->GetParent()) {
        for (const FcFieldDescriptor* f = level->GetFields(); f != nullptr; f = f->GetNext()) {
            f->Write(object, *this);
            AddString(f->GetName());
        }
    }
}

void FcBinaryObjectWriter::Object(FiClass* declared, FiObject* object)
{
    FiClass* c = object != nullptr ? object->GetClass() : nullptr;
    if (c == nullptr) {
        PutWord(0);
        return;
    }
    const u32 found = FindObject(object);
    if (found != 0) {
        PutWord(found);
        return;
    }
    if (m_nesting >= kBinaryObjectMaxNesting) {
        // The reader would refuse the file: it is not written complete.
        m_failed = true;
        PutWord(0);
        return;
    }
    if (!AddObject(object)) {
        PutWord(0);
        return;
    }
    PutWord(m_objects.count);

    const u32 recordStart = Offset();
    PutWord(0); // record size, filled in below
    PutWord(0); // object count after the record, likewise
    PutWord(AddClass(c));
    PutWord(AddString(StoredName(object, c)));
    switch (c->GetEffectiveSavePolicy()) {
    case FiClass::kSaveByReference:
        Nat8(1);
        break;
    case FiClass::kSaveWithFields:
        Nat8(0);
        ++m_nesting;
        object->BeforeSave();
        WriteFields(object, c);
        object->AfterSave();
        --m_nesting;
        break;
    default:
        break;
    }

    const u32 recordEnd = Offset();
    SeekTo(recordStart);
    PutWord(recordEnd - recordStart);
    PutWord(m_objects.count);
    SeekTo(recordEnd);
}

bool FcBinaryObjectWriter::Finish()
{
    if (m_finished) {
        return !m_failed;
    }
    m_finished = true;
    if (m_file == nullptr) {
        m_failed = true;
        return false;
    }

    // Every field name of every class chain goes into the string table
    // before it is written, so that the layout table's indices (ancestors'
    // fields of classes stored only by reference among them) all lie inside it.
    for (u32 i = 0; i < m_classes.count; ++i) {
        for (const FiClass* level = m_classes.items[i]; level != nullptr; level = level->GetParent()) {
            for (const FcFieldDescriptor* f = level->GetFields(); f != nullptr; f = f->GetNext()) {
                AddString(f->GetName());
            }
        }
    }

    const u32 stringTableOffset = Offset();
    const u32 objectSectionSize = stringTableOffset - kBinaryObjectSectionOffset;
    PutWord(m_strings.count);
    for (u32 i = 0; i < m_strings.count; ++i) {
        PutWord(m_strings.items[i].GetLength());
        Put(m_strings.items[i].GetChars(), m_strings.items[i].GetLength());
    }
    PutWord(m_classes.count);
    for (u32 i = 0; i < m_classes.count; ++i) {
        const FcModule* module = m_classes.items[i]->GetModule();
        PutWord(AddString(module != nullptr ? module->name : nullptr));
        PutWord(AddString(m_classes.items[i]->GetName()));
    }
    const u32 layoutOffset = Offset();
    for (u32 i = 0; i < m_classes.count; ++i) {
        u32 fields = 0;
        for (const FiClass* level = m_classes.items[i]; level != nullptr; level = level->GetParent()) {
            for (const FcFieldDescriptor* f = level->GetFields(); f != nullptr; f = f->GetNext()) {
                ++fields;
            }
        }
        PutWord(fields);
        for (const FiClass* level = m_classes.items[i]; level != nullptr; level = level->GetParent()) {
            for (const FcFieldDescriptor* f = level->GetFields(); f != nullptr; f = f->GetNext()) {
                PutWord(AddString(f->GetName()));
                PutWord(f->GetSize());
                PutWord(f->GetOffset());
            }
        }
    }
    const u32 layoutSize = Offset() - layoutOffset;

    SeekTo(4);
    PutWord(layoutOffset - stringTableOffset);
    PutWord(stringTableOffset);
    PutWord(layoutSize);
    PutWord(layoutOffset);
    PutWord(objectSectionSize);
    PutWord(kBinaryObjectSectionOffset);
    PutWord(m_objects.count);
    return !m_failed;
}

void FcBinaryObjectWriter::Int16Array(const s16* items, u32 count) { PutArray(items, count); }
void FcBinaryObjectWriter::Nat16Array(const u16* items, u32 count) { PutArray(items, count); }
void FcBinaryObjectWriter::Int32Array(const s32* items, u32 count) { PutArray(items, count); }
void FcBinaryObjectWriter::Nat32Array(const u32* items, u32 count) { PutArray(items, count); }
void FcBinaryObjectWriter::Float32Array(const float* items, u32 count) { PutArray(items, count); }
void FcBinaryObjectWriter::Nat8Array(const u8* bytes, u32 count) { Put(bytes, count); }

void FcBinaryObjectWriter::UnicodeString(const FcUnicodeString& value)
{
    PutWord(value.GetLength());
    PutArray(value.GetChars(), value.GetLength());
}

void FcBinaryObjectWriter::String(const FcString& value)
{
    PutWord(AddString(value));
}

void FcBinaryObjectWriter::Bool(bool value) { Nat8(value ? 1 : 0); }

void FcBinaryObjectWriter::Float64(const double* value)
{
    u8 bytes[8];
    StoreLittleEndian(bytes, *value);
    Put(bytes, 8);
}

void FcBinaryObjectWriter::Float32(float value) { PutWord(std::bit_cast<u32>(value)); }
void FcBinaryObjectWriter::Nat32(u32 value) { PutWord(value); }

void FcBinaryObjectWriter::Nat16(u16 value)
{
    u8 bytes[2];
    StoreLittleEndian(bytes, value);
    Put(bytes, 2);
}

void FcBinaryObjectWriter::Nat8(u8 value) { Put(&value, 1); }
void FcBinaryObjectWriter::Int16(s16 value) { Nat16(static_cast<u16>(value)); }
void FcBinaryObjectWriter::Int8(s8 value) { Nat8(static_cast<u8>(value)); }
void FcBinaryObjectWriter::Int32(s32 value) { PutWord(static_cast<u32>(value)); }

bool WriteBinaryObject(FiOutputFile* file, FiObject* object, FiClass* declared)
{
    FcBinaryObjectWriter writer(file);
    writer.Object(declared, object);
    return writer.Finish();
}

bool SaveBinaryObjectFile(const char* name, FiObject* object, FiClass* declared)
{
    FiOutputFile* file = FcFileVolumeList::Instance().OpenWrite(FcString(name));
    if (file == nullptr) {
        return false;
    }
    bool written = WriteBinaryObject(file, object, declared);
    written = file->Close() && written;
    delete file;
    return written;
}
