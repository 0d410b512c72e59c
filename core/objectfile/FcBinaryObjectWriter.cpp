#include "core/objectfile/FcBinaryObjectWriter.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiOutputFile.h"
#include "core/memory/FcHeap.h"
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

using sIndexSlot = FcBinaryObjectWriter::sIndexSlot;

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

// A word at a time: names and strings are hashed once per reference.
u32 HashChars(const char* chars, u32 length)
{
    constexpr u64 kMix = 0xFF51AFD7ED558CCDull;
    u64 h = 0x9E3779B97F4A7C15ull ^ length;
    u32 i = 0;
    for (; i + 8 <= length; i += 8) {
        u64 word;
        std::memcpy(&word, chars + i, 8);
        h = (h ^ word) * kMix;
        h ^= h >> 32;
    }
    u64 tail = 0;
    if (i < length) {
        std::memcpy(&tail, chars + i, length - i);
    }
    h = (h ^ tail) * kMix;
    h ^= h >> 29;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 32;
    return static_cast<u32>(h);
}

// The slot that holds a matching entry, or the empty slot where it belongs;
// an entry is only looked at when its hash is the one sought. The table is
// a power of two in size and never more than half full.
template <typename Matches>
sIndexSlot* FindSlot(const FcArray<sIndexSlot>& slots, u32 hash, Matches matches)
{
    const u32 mask = slots.count - 1;
    for (u32 i = hash & mask;; i = (i + 1) & mask) {
        sIndexSlot* slot = &slots.items[i];
        if (slot->entry == 0 || (slot->hash == hash && matches(slot->entry - 1))) {
            return slot;
        }
    }
}

// Makes room for one more entry: a table twice the size, refilled from the
// slots' own hashes. False when memory runs out.
bool GrowIndex(FcArray<sIndexSlot>& slots, u32 entries)
{
    if ((static_cast<u64>(entries) + 1) * 2 <= slots.count) {
        return true;
    }
    const u64 wanted = slots.count == 0 ? 64 : static_cast<u64>(slots.count) * 2;
    if (wanted > 0x80000000u) {
        return false;
    }
    FcArray<sIndexSlot> fresh;
    if (!fresh.SetCapacity(static_cast<u32>(wanted))) {
        return false;
    }
    fresh.count = static_cast<u32>(wanted);
    std::memset(static_cast<void*>(fresh.items), 0, static_cast<std::size_t>(wanted) * sizeof(sIndexSlot));
    for (const sIndexSlot& slot : slots) {
        if (slot.entry != 0) {
            *FindSlot(fresh, slot.hash, [](u32) { return false; }) = slot;
        }
    }
    slots = static_cast<FcArray<sIndexSlot>&&>(fresh);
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
    u8 header[kBinaryObjectHeaderSize] = {};
    StoreLittleEndian(header, kBinaryObjectMagic);
    if (!m_file->Write(header, sizeof(header))) {
        m_failed = true;
    }
}

FcBinaryObjectWriter::~FcBinaryObjectWriter()
{
    Finish();
    for (u8* chunk : m_chunks) {
        FcHeap::Instance().Free(chunk);
    }
}

void FcBinaryObjectWriter::PutSlow(const void* bytes, u32 size)
{
    // Within what the header's offsets can express.
    if (m_file == nullptr || static_cast<u64>(m_size) + size + kGatheredFrom > 0xFFFFFFFFu) {
        m_failed = true;
        return;
    }
    const u8* from = static_cast<const u8*>(bytes);
    while (size != 0) {
        if (m_chunkLeft == 0) {
            u8* chunk = static_cast<u8*>(FcHeap::Instance().Allocate(kChunkSize));
            if (chunk == nullptr || m_chunks.Add(chunk) == nullptr) {
                FcHeap::Instance().Free(chunk);
                m_failed = true;
                return;
            }
            m_at = chunk;
            m_chunkLeft = kChunkSize;
        }
        const u32 n = size < m_chunkLeft ? size : m_chunkLeft;
        std::memcpy(m_at, from, n);
        m_at += n;
        m_chunkLeft -= n;
        m_size += n;
        from += n;
        size -= n;
    }
}

void FcBinaryObjectWriter::PatchWord(u32 offset, u32 value)
{
    // A word that memory ran out for is not there to fill in; the writer
    // has failed already.
    if (offset < kGatheredFrom || offset - kGatheredFrom > m_size || m_size - (offset - kGatheredFrom) < 4) {
        m_failed = true;
        return;
    }
    u8 bytes[4];
    StoreLittleEndian(bytes, value);
    const u32 at = offset - kGatheredFrom;
    for (u32 b = 0; b < 4; ++b) {
        m_chunks.items[(at + b) / kChunkSize][(at + b) % kChunkSize] = bytes[b];
    }
}

template <typename T>
void FcBinaryObjectWriter::PutArray(const T* items, u32 count)
{
    if constexpr (FcPlainBinarySize<T> == sizeof(T)) {
        // Stored as they lie in memory.
        if (static_cast<u64>(count) * sizeof(T) <= 0xFFFFFFFFu) {
            Put(items, count * static_cast<u32>(sizeof(T)));
            return;
        }
    }
    // Converted in blocks, so that a long array is a few large appends.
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
    const u32 hash = HashChars(chars, length);
    sIndexSlot* slot = nullptr;
    if (GrowIndex(m_stringIndex, m_strings.count)) {
        slot = FindSlot(m_stringIndex, hash, equal);
        if (slot->entry != 0) {
            return slot->entry - 1;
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
        *slot = sIndexSlot{m_strings.count, hash};
    }
    return m_strings.count - 1;
}

FcBinaryObjectWriter::sClassEntry* FcBinaryObjectWriter::AddClass(FiClass* c)
{
    // Records of one class come in runs: the last one found is tried first.
    if (m_lastClass < m_classes.count && m_classes.items[m_lastClass].c == c) {
        return &m_classes.items[m_lastClass];
    }
    for (u32 i = 0; i < m_classes.count; ++i) {
        if (m_classes.items[i].c == c) {
            m_lastClass = i;
            return &m_classes.items[i];
        }
    }
    sClassEntry entry;
    entry.c = c;
    entry.save_policy = c->GetEffectiveSavePolicy();
    if (m_classes.Add(entry) == nullptr) {
        m_failed = true;
        return nullptr;
    }
    m_lastClass = m_classes.count - 1;
    const FcModule* module = c->GetModule();
    AddString(module != nullptr ? module->name : nullptr);
    AddString(c->GetName());
    for (const FcFieldDescriptor* f = c->GetFields(); f != nullptr; f = f->GetNext()) {
        AddString(f->GetName());
    }
    return &m_classes.items[m_lastClass];
}

bool FcBinaryObjectWriter::PlanFields(sClassEntry& entry)
{
    entry.first_step = m_steps.count;
    for (const FiClass* level = entry.c; level != nullptr; level = level->GetParent()) {
        for (const FcFieldDescriptor* f = level->GetFields(); f != nullptr; f = f->GetNext()) {
            const u32 plain = f->GetPlainSize();
            sFieldStep* last = m_steps.count > entry.first_step ? &m_steps.items[m_steps.count - 1] : nullptr;
            // A plain field right after the last one's bytes joins its copy.
            if (plain != 0 && last != nullptr && last->field == nullptr &&
                last->offset + last->plain == f->GetOffset()) {
                last->plain += plain;
                continue;
            }
            const sFieldStep step = plain != 0 ? sFieldStep{nullptr, f->GetOffset(), plain} : sFieldStep{f, 0, 0};
            if (m_steps.Add(step) == nullptr) {
                m_steps.count = entry.first_step;
                return false;
            }
        }
    }
    entry.step_count = m_steps.count - entry.first_step;
    entry.planned = true;
    return true;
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

void FcBinaryObjectWriter::WriteFields(const FiObject* object, sClassEntry& entry)
{
    // Each field's name enters the string table after its value's strings,
    // the first time the class is written; later it is there already. Steps
    // and entries are reached by index: a field's Write may enter classes.
    const u32 classIndex = static_cast<u32>(&entry - m_classes.items);
    const bool addNames = !entry.names_added;
    if (!entry.planned && !PlanFields(entry)) {
        m_failed = true;
        return;
    }
    const u8* const base = reinterpret_cast<const u8*>(object);
    const u32 first = m_classes.items[classIndex].first_step;
    const u32 count = m_classes.items[classIndex].step_count;
    if (!addNames) {
        for (u32 i = 0; i < count; ++i) {
            const sFieldStep step = m_steps.items[first + i];
            if (step.field == nullptr) {
                Put(base + step.offset, step.plain);
            } else {
                step.field->Write(object, *this);
            }
        }
        return;
    }
    for (const FiClass* level = m_classes.items[classIndex].c; level != nullptr; level = level->GetParent()) {
        for (const FcFieldDescriptor* f = level->GetFields(); f != nullptr; f = f->GetNext()) {
            f->Write(object, *this);
            AddString(f->GetName());
        }
    }
    m_classes.items[classIndex].names_added = true;
}

void FcBinaryObjectWriter::Object(FiClass* declared, FiObject* object)
{
    FiClass* c = object != nullptr ? object->GetClass() : nullptr;
    if (c == nullptr) {
        PutWord(0);
        return;
    }
    // One probe finds the object written before or the slot for it.
    if (!GrowIndex(m_objectIndex, m_objects.count)) {
        m_failed = true;
        PutWord(0);
        return;
    }
    const u32 hash = HashPointer(object);
    sIndexSlot* slot = FindSlot(m_objectIndex, hash, [&](u32 i) { return m_objects.items[i] == object; });
    if (slot->entry != 0) {
        PutWord(slot->entry);
        return;
    }
    if (m_nesting >= kBinaryObjectMaxNesting) {
        // The reader would refuse the file: it is not written complete.
        m_failed = true;
        PutWord(0);
        return;
    }
    if (m_objects.Add(object) == nullptr) {
        m_failed = true;
        PutWord(0);
        return;
    }
    *slot = sIndexSlot{m_objects.count, hash};
    PutWord(m_objects.count);

    const u32 recordStart = Offset();
    PutWord(0); // record size, filled in below
    PutWord(0); // object count after the record, likewise
    sClassEntry* entry = AddClass(c);
    const u32 classIndex = entry != nullptr ? static_cast<u32>(entry - m_classes.items) : 0;
    PutWord(classIndex);
    PutWord(AddString(StoredName(object, c)));
    switch (entry != nullptr ? entry->save_policy : FiClass::kSaveByReference) {
    case FiClass::kSaveByReference:
        Nat8(1);
        break;
    case FiClass::kSaveWithFields:
        Nat8(0);
        ++m_nesting;
        object->BeforeSave();
        WriteFields(object, m_classes.items[classIndex]);
        object->AfterSave();
        --m_nesting;
        break;
    default:
        break;
    }

    const u32 recordEnd = Offset();
    PatchWord(recordStart, recordEnd - recordStart);
    PatchWord(recordStart + 4, m_objects.count);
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
        for (const FiClass* level = m_classes.items[i].c; level != nullptr; level = level->GetParent()) {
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
        const FcModule* module = m_classes.items[i].c->GetModule();
        PutWord(AddString(module != nullptr ? module->name : nullptr));
        PutWord(AddString(m_classes.items[i].c->GetName()));
    }
    const u32 layoutOffset = Offset();
    for (u32 i = 0; i < m_classes.count; ++i) {
        u32 fields = 0;
        for (const FiClass* level = m_classes.items[i].c; level != nullptr; level = level->GetParent()) {
            for (const FcFieldDescriptor* f = level->GetFields(); f != nullptr; f = f->GetNext()) {
                ++fields;
            }
        }
        PutWord(fields);
        for (const FiClass* level = m_classes.items[i].c; level != nullptr; level = level->GetParent()) {
            for (const FcFieldDescriptor* f = level->GetFields(); f != nullptr; f = f->GetNext()) {
                PutWord(AddString(f->GetName()));
                PutWord(f->GetSize());
                PutWord(f->GetOffset());
            }
        }
    }
    const u32 layoutSize = Offset() - layoutOffset;

    // The gathered bytes follow the header's placeholders; then the header
    // is filled in and the stream left just after it.
    for (u32 i = 0, left = m_size; i < m_chunks.count && left != 0 && !m_failed; ++i) {
        const u32 n = left < kChunkSize ? left : kChunkSize;
        if (!m_file->Write(m_chunks.items[i], n)) {
            m_failed = true;
        }
        left -= n;
    }
    u8 header[kBinaryObjectHeaderSize - 4];
    const u32 words[] = {layoutOffset - stringTableOffset, stringTableOffset, layoutSize, layoutOffset,
                         objectSectionSize, kBinaryObjectSectionOffset, m_objects.count};
    for (u32 i = 0; i < sizeof(words) / sizeof(words[0]); ++i) {
        StoreLittleEndian(header + 4 * i, words[i]);
    }
    SeekTo(4);
    if (!m_file->Write(header, sizeof(header))) {
        m_failed = true;
    }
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
