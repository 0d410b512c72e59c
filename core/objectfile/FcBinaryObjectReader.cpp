// The records, objects and field steps of a load and the values they read
// through the window: the hot path, kept in one unit so that what is inlined
// stays with its callers. Opening the file (header and tables) is in
// FcBinaryObjectReaderTables.cpp, reports and the rarer steps in
// FcBinaryObjectReaderReport.cpp.
#include "core/objectfile/FcBinaryObjectReader.h"

#include "core/files/FiInputFile.h"
#include "core/object/FiClass.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "core/objectfile/BinaryObjectFormat.h"
#include "core/objectfile/ObjectLinkChecks.h"
#include "core/string/FcUnicodeString.h"

#include <bit>
#include <cstring>
#include <cstdint>
#include <utility>

namespace {

// Values are stored least significant byte first; on such a host the bytes
// read are the values, elsewhere they are turned round in place.
template <typename T>
void FromLittleEndian(T* items, u32 count)
{
    if constexpr (std::endian::native != std::endian::little && sizeof(T) > 1) {
        for (u32 i = 0; i < count; ++i) {
            u8* bytes = reinterpret_cast<u8*>(&items[i]);
            for (u32 b = 0; b < sizeof(T) / 2; ++b) {
                const u8 t = bytes[b];
                bytes[b] = bytes[sizeof(T) - 1 - b];
                bytes[sizeof(T) - 1 - b] = t;
            }
        }
    }
}

} // namespace

u32 FcBinaryObjectReader::Remaining() const
{
    return m_file != nullptr && !HasFailed() ? m_limit - m_position : 0;
}

bool FcBinaryObjectReader::TakeSlow(void* buffer, u32 size)
{
    if (!HasFailed() && m_file != nullptr && size <= m_limit - m_position) {
        u8* out = static_cast<u8*>(buffer);
        u32 left = size;
        // What the window holds first, then the rest from the stream.
        if (m_position >= m_windowStart && m_position < m_windowEnd) {
            const u32 n = m_windowEnd - m_position;
            std::memcpy(out, m_window + (m_position - m_windowStart), n);
            out += n;
            left -= n;
        }
        const u32 at = m_position + (size - left);
        if (left > m_windowCapacity / 2) {
            if (ReadStream(at, out, left)) {
                // The window starts anew after the run.
                m_position += size;
                SetWindow(m_position, m_position);
                return true;
            }
        } else if (Fill(at, left)) {
            std::memcpy(out, m_window, left);
            m_position += size;
            return true;
        }
        SetWindow(m_position, m_position);
        Fail("read error");
    } else if (!HasFailed()) {
        Fail(m_nesting != 0 ? "object fields run past the end of their record" : "read past the end of the data");
    }
    if (size != 0) {
        std::memset(buffer, 0, size);
    }
    return false;
}

bool FcBinaryObjectReader::ReadStream(u32 position, void* buffer, u32 size)
{
    if (m_streamPosition != position) {
        if (!m_file->Seek(position) || m_file->Tell() != position) {
            return false;
        }
        m_streamPosition = position;
    }
    if (!m_file->Read(buffer, size)) {
        return false;
    }
    m_streamPosition += size;
    return true;
}

bool FcBinaryObjectReader::Fill(u32 position, u32 size)
{
    // Never past the stream's end: what is asked for lies within it.
    const u32 left = m_streamEnd > position ? m_streamEnd - position : 0;
    const u32 n = left < m_windowCapacity ? left : m_windowCapacity;
    SetWindow(position, position);
    m_window = m_buffer;
    if (m_buffer == nullptr || n < size || !ReadStream(position, m_buffer, n)) {
        return false;
    }
    SetWindow(position, position + n);
    return true;
}

template <typename T>
void FcBinaryObjectReader::TakeArray(T* items, u32 count)
{
    const u64 bytes = static_cast<u64>(count) * sizeof(T);
    if (bytes > Remaining()) {
        if (!HasFailed()) {
            Fail("array beyond the data");
        }
        if (count != 0) {
            std::memset(static_cast<void*>(items), 0, static_cast<std::size_t>(bytes));
        }
        return;
    }
    if (count != 0 && Take(items, static_cast<u32>(bytes))) {
        FromLittleEndian(items, count);
    }
}

bool FcBinaryObjectReader::SeekTo(u32 position)
{
    if (HasFailed()) {
        return false;
    }
    if (position > m_streamEnd) {
        Fail("seek error");
        return false;
    }
    // Within the window nothing is read; elsewhere the window starts anew
    // where the next read is.
    if (position < m_windowStart || position > m_windowEnd) {
        SetWindow(position, position);
    }
    m_position = position;
    return true;
}

void FcBinaryObjectReader::SyncStream()
{
    if (m_file != nullptr && m_streamPosition != m_position && m_file->Seek(m_position)) {
        m_streamPosition = m_file->Tell();
    }
}

bool FcBinaryObjectReader::KeepString(u32 index, FcStringRep* rep)
{
    // At most half full, so that every probe meets a free slot.
    if ((m_keptCount + 1) * 2 > m_kept.count) {
        FcArray<sKeptString> grown;
        const u32 size = m_kept.count != 0 ? m_kept.count * 2 : 64;
        if (!grown.SetCapacity(size)) {
            return false;
        }
        for (u32 i = 0; i < size; ++i) {
            grown.items[i] = sKeptString{0, nullptr};
        }
        grown.count = size;
        for (const sKeptString& kept : m_kept) {
            if (kept.rep != nullptr) {
                u32 slot = (kept.index * 2654435761u) & (size - 1);
                while (grown.items[slot].rep != nullptr) {
                    slot = (slot + 1) & (size - 1);
                }
                grown.items[slot] = kept;
            }
        }
        m_kept.FreeItems();
        m_kept = std::move(grown);
    }
    u32 slot = (index * 2654435761u) & (m_kept.count - 1);
    while (m_kept.items[slot].rep != nullptr) {
        slot = (slot + 1) & (m_kept.count - 1);
    }
    rep->AddReference();
    m_kept.items[slot] = sKeptString{index, rep};
    ++m_keptCount;
    return true;
}

void FcBinaryObjectReader::Object(FiClass* expected, FiObject** reference)
{
    TakeReference(expected, reference);
}

[[gnu::always_inline]] inline void FcBinaryObjectReader::TakeReference(FiClass* expected, FiObject** reference)
{
    if (reference == nullptr) {
        return;
    }
    FiObject* const before = *reference;
    *reference = nullptr;
    m_lastFits = false;
    // Without a file or once failed nothing is read (the readable end is
    // closed: the word is refused).
    u32 number = 0;
    if (!TakeWord(number)) {
        return;
    }
    if (number <= m_objects.GetCount()) {
        *reference = m_objects.Get(number);
        m_objects.NoteReference(before, number);
        return;
    }
    // Most references are null or back references; a new record is read
    // out of line.
    TakeRecord(expected, reference, before, number);
}

void FcBinaryObjectReader::TakeRecord(FiClass* expected, FiObject** reference, FiObject* before, u32 number)
{
    if (number != m_objects.GetCount() + 1) {
        Fail("object reference beyond the records read");
        return;
    }
    if (m_nesting >= kMaxNesting) {
        Fail("object records nest too deeply");
        return;
    }
    const bool outermost = m_objects.GetCount() == 0;
    sRecord record;
    if (!ReadRecord(expected, record)) {
        return;
    }
    if (record.fill) {
        // The limits change here only while nothing has failed: once failed
        // the readable end stays closed.
        const u32 outerLimit = m_limit;
        SetLimitUnfailed(record.end);
        ++m_nesting;
        ReadFields(record.object, *record.entry);
        --m_nesting;
        if (!HasFailed()) {
            SetLimitUnfailed(outerLimit);
        }
        if (!HasFailed() && m_position != record.end) {
            Fail("object fields do not fill their record");
        } else if (!HasFailed() && m_objects.GetCount() != record.count_after) {
            Fail("object count after a record does not match the records in it");
        }
    }
    if (outermost) {
        SyncStream();
    }
    if (HasFailed()) {
        return;
    }
    *reference = record.object;
    m_lastFits = record.fits && record.object != nullptr;
    m_objects.NoteReference(before, number);
    if (outermost) {
        // The whole message stands as the failure: the fault lies in what
        // the file links, not at a place in it.
        if (CheckReadLinks(m_objects, m_refusal)) {
            m_objects.Complete(record.object, m_scope);
        } else {
            *reference = nullptr;
            Fail("the objects' links do not hold");
        }
    }
}

// A record's header is read inside TakeRecord, saving a call per record,
// except under the address sanitizer: there each inlined level's guarded
// locals widen the frame that every nesting level of a record takes, and the
// deepest chains the format allows would run out of stack.
#if defined(__SANITIZE_ADDRESS__)
#define FC_RECORD_HEADER_INLINE [[gnu::noinline]]
#else
#define FC_RECORD_HEADER_INLINE [[gnu::always_inline]] inline
#endif

FC_RECORD_HEADER_INLINE bool FcBinaryObjectReader::ReadRecord(FiClass* expected, sRecord& record)
{
    const u32 start = m_position;
    // Records follow one another through the file: the bytes a few records
    // on are asked for now, across the page boundaries where the processor's
    // own look-ahead stops; two cache lines, as a small record spans two.
    if (m_windowEnd - start > kPrefetchDistance + kCacheLine) {
        const u8* const ahead = m_window + (start - m_windowStart) + kPrefetchDistance;
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + kCacheLine);
    }
    u32 header[kBinaryObjectRecordHeaderSize / 4];
    if (!Take(header, sizeof(header))) {
        return false;
    }
    FromLittleEndian(header, kBinaryObjectRecordHeaderSize / 4);
    const u32 size = header[0];
    record.count_after = header[1];
    const u32 classIndex = header[2];
    const u32 nameIndex = header[3];
    if (size < kBinaryObjectRecordHeaderSize) {
        Fail("object record size too small");
        return false;
    }
    if (size > m_limit - start) {
        Fail("object record size beyond the data");
        return false;
    }
    if (classIndex >= m_classes.count) {
        Fail("class index beyond the class table");
        return false;
    }
    if (nameIndex >= m_strings.count) {
        Fail("string index beyond the string table");
        return false;
    }
    // This record counts itself, and no record lies beyond the file's count.
    if (record.count_after <= m_objects.GetCount() || record.count_after > m_declaredObjects) {
        Fail("object count after a record out of range");
        return false;
    }
    // The flag byte is there only for save policies 0 and 1; a record
    // without it holds no fields either.
    const bool hasFlag = size > kBinaryObjectRecordHeaderSize;
    u8 flag = 0;
    if (hasFlag) {
        Take(&flag, 1);
    }
    record.end = start + size;
    if (m_objects.GetCount() == 0 && !DescribeRoot(classIndex, expected)) {
        return false;
    }
    bool created = false;
    record.entry = &m_classes.items[classIndex];
    // Made holding its new representation: an object's name, mostly met
    // once, is not kept.
    FcStringRep* const nameRep = MakeTableString(nameIndex);
    if (nameRep == nullptr) {
        return false;
    }
    const FcString name = FcString::Adopt(nameRep);
    record.object = MakeObject(*record.entry, name, expected, flag != 0, hasFlag, record.fill, created);
    if (HasFailed()) {
        return false;
    }
    // Room for every record the file declares was reserved when it opened.
    // An object the plain class object made is of that very class: whether
    // it owes a PostLoad and whether its links are checked are known without
    // asking it.
    const bool added = created && !record.entry->finds_instances
                           ? m_objects.AddKnown(record.object, record.fill && record.entry->c->HasPostLoad(), true,
                                                record.entry->link_checked)
                           : m_objects.Add(record.object, record.fill, created);
    if (!added) {
        Fail("out of memory for the objects read");
        return false;
    }
    // The plain class object's factory makes objects of its own class,
    // which MakeObject found to fit.
    record.fits = created && !record.entry->finds_instances && expected != nullptr;
    if (record.fill) {
        if (!record.entry->planned && !PlanFields(*record.entry)) {
            Fail("out of memory for the field steps");
            return false;
        }
        return true;
    }
    // Passed over with one seek; the records inside it cannot be referred
    // back to.
    if (!SeekTo(record.end)) {
        return false;
    }
    while (m_objects.GetCount() < record.count_after) {
        if (!m_objects.Add(nullptr, false, false)) {
            Fail("out of memory for the objects read");
            return false;
        }
    }
    return true;
}

[[gnu::always_inline]] inline bool FcBinaryObjectReader::Fits(sClassEntry& entry, const FiClass* expected)
{
    // Fields of one declared class meet records of one class again and
    // again: the last answer is kept.
    if (!entry.fits_known || entry.fits_for != expected) {
        entry.fits = ClassFitsExpected(entry.c, expected);
        entry.fits_for = expected;
        entry.fits_known = true;
    }
    return entry.fits;
}

[[gnu::always_inline]] inline FiObject* FcBinaryObjectReader::MakeObject(sClassEntry& entry, const FcString& name, FiClass* expected,
                                           bool byReference, bool hasFlag, bool& fill, bool& created)
{
    fill = false;
    created = false;
    if (!Fits(entry, expected)) {
        return nullptr;
    }
    FiClass* c = entry.c;
    if (entry.finds_instances) {
        bool unfit = false;
        FiObject* live = FindLiveInstance(c, name, expected, unfit);
        if (live != nullptr || unfit) {
            return live;
        }
    }
    FiObject* object = nullptr;
    switch (entry.load_policy) {
    case FiClass::kLoadCreateOnly:
        object = CreateObject(entry, name);
        break;
    case FiClass::kLoadNormal:
        if (byReference) {
            FiObject* loaded = LoadByReference(name, expected);
            if (loaded != nullptr || HasFailed()) {
                return loaded;
            }
            object = CreateObject(entry, name);
        } else {
            object = CreateObject(entry, name);
            fill = object != nullptr && hasFlag;
        }
        break;
    default:
        return nullptr;
    }
    created = object != nullptr;
    return object;
}

[[gnu::always_inline]] inline FiObject* FcBinaryObjectReader::CreateObject(const sClassEntry& entry, const FcString& name)
{
    if (entry.finds_instances) {
        return m_scope.CreateObject(entry.c, name);
    }
    // The plain class object's CreateInstance, without the call through it:
    // its factory, then the name.
    const FiClass::Factory factory = entry.c->GetFactory();
    FiObject* object = factory != nullptr ? factory() : nullptr;
    if (object == nullptr) {
        return nullptr;
    }
    object->SetName(name);
    if (!m_scope.Adopt(object)) {
        object->Destroy();
        return nullptr;
    }
    return object;
}

void FcBinaryObjectReader::ReadFields(FiObject* object, sClassEntry& entry)
{
    // A reference may read a record of a class not planned yet, and a
    // field's own Read may do anything: planning moves the step list, so
    // after those steps it is found again. This entry's steps stay as they are.
    u8* const base = reinterpret_cast<u8*>(object);
    const u32 count = entry.step_count;
    const sFieldStep* steps = m_steps.items + entry.first_step;
    for (u32 i = 0; i < count; ++i) {
        const sFieldStep& step = steps[i];
        u8* const member = base + step.offset;
        // A step that reads on its own says whether it failed; after the
        // others the reader is asked.
        switch (step.kind) {
        case eStep::kCopy:
            if (!Take(member, step.size)) {
                return;
            }
            continue;
        case eStep::kString:
            if (!TakeString(*reinterpret_cast<FcString*>(member))) {
                return;
            }
            continue;
        case eStep::kObject: {
            FiClass* const expected = step.expected;
            ReadObjectField(member, expected, step.size);
            steps = m_steps.items + entry.first_step;
            break;
        }
        case eStep::kObjectArray: {
            FiClass* const expected = step.expected;
            ReadObjectArray(member, expected, step.size, step.place);
            steps = m_steps.items + entry.first_step;
            break;
        }
        case eStep::kPlainArray:
            if (!TakePlainBlock(step.size, step.beyond, step.place, member)) {
                return;
            }
            continue;
        case eStep::kOwnRead: {
            const FcFieldDescriptor* const field = step.field;
            field->Read(object, *this);
            steps = m_steps.items + entry.first_step;
            break;
        }
        default:
            // PlanFields makes no other kind.
            __builtin_unreachable();
        }
        if (HasFailed()) {
            return;
        }
    }
}

[[gnu::always_inline]] inline void FcBinaryObjectReader::ReadObjectField(u8* member, FiClass* expected, u32 objectPart)
{
    // The member is a pointer to the field's class, whose FiObject part lies
    // objectPart bytes into the object.
    std::uintptr_t held = 0;
    std::memcpy(&held, member, sizeof(held));
    FiObject* reference = held != 0 ? reinterpret_cast<FiObject*>(held + objectPart) : nullptr;
    TakeReference(expected, &reference);
    held = reference != nullptr && (m_lastFits || reference->IsA(expected))
               ? reinterpret_cast<std::uintptr_t>(reference) - objectPart
               : 0;
    std::memcpy(member, &held, sizeof(held));
}

[[gnu::always_inline]] inline bool FcBinaryObjectReader::TakeItems(PlaceItems place, void* array,
                                                                    const char* outOfMemory, u32& n, void*& items)
{
    // The count, its check against the data, the sizing.
    if (!TakeWord(n)) {
        return false;
    }
    if (n > Left()) {
        Fail("item count beyond the data");
        return false;
    }
    if (!place(array, n, &items)) {
        Fail(outOfMemory);
        return false;
    }
    return true;
}

void FcBinaryObjectReader::ReadObjectArray(void* member, FiClass* expected, u32 objectPart, PlaceItems place)
{
    // The steps of the array's Read, in their order and with their errors:
    // the items placed, then each reference.
    u32 n = 0;
    void* items = nullptr;
    if (!TakeItems(place, member, "out of memory for the references read", n, items)) {
        return;
    }
    u8* const slots = static_cast<u8*>(items);
    for (u32 i = 0; i < n && !HasFailed(); ++i) {
        ReadObjectField(slots + static_cast<std::size_t>(i) * sizeof(void*), expected, objectPart);
    }
}

void FcBinaryObjectReader::Int16Array(s16* items, u32 count) { TakeArray(items, count); }
void FcBinaryObjectReader::Nat16Array(u16* items, u32 count) { TakeArray(items, count); }
void FcBinaryObjectReader::Int32Array(s32* items, u32 count) { TakeArray(items, count); }
void FcBinaryObjectReader::Nat32Array(u32* items, u32 count) { TakeArray(items, count); }
void FcBinaryObjectReader::Float32Array(float* items, u32 count) { TakeArray(items, count); }
void FcBinaryObjectReader::Nat8Array(u8* bytes, u32 count) { TakeArray(bytes, count); }

bool FcBinaryObjectReader::ReadPlainBlock(u32 itemSize, const char* beyond, PlaceItems place, void* array)
{
    TakePlainBlock(itemSize, beyond, place, array);
    return true;
}

[[gnu::always_inline]] inline bool FcBinaryObjectReader::TakePlainBlock(u32 itemSize, const char* beyond,
                                                                        PlaceItems place, void* array)
{
    // The steps of an array block, in their order and with their errors:
    // the items placed, then the run of bytes.
    u32 n = 0;
    void* items = nullptr;
    if (!TakeItems(place, array, "out of memory for the items read", n, items)) {
        return false;
    }
    // A failed run is zeroed (Take zeroes what it refuses).
    const u64 bytes = static_cast<u64>(n) * itemSize;
    if (bytes > Left()) {
        Fail(beyond);
        if (bytes != 0) {
            std::memset(items, 0, static_cast<std::size_t>(bytes));
        }
        return false;
    }
    return bytes == 0 || Take(items, static_cast<u32>(bytes));
}

void FcBinaryObjectReader::UnicodeString(FcUnicodeString& value)
{
    const u32 length = TakeWord();
    if (HasFailed() || length == 0) {
        value.Clear();
        return;
    }
    if (static_cast<u64>(length) * 2 > Remaining()) {
        Fail("string length beyond the data");
        value.Clear();
        return;
    }
    FcUnicodeStringRep* rep = FcUnicodeStringRep::Create(length);
    if (rep == nullptr) {
        Fail("out of memory for a string");
        value.Clear();
        return;
    }
    FcUnicodeString text = FcUnicodeString::Adopt(rep);
    TakeArray(rep->characters, length);
    if (HasFailed()) {
        value.Clear();
        return;
    }
    value = text;
}

void FcBinaryObjectReader::String(FcString& value)
{
    TakeString(value);
}

[[gnu::always_inline]] inline bool FcBinaryObjectReader::TakeString(FcString& value)
{
    u32 index = 0;
    if (!TakeWord(index)) {
        value.Clear();
        return false;
    }
    if (index >= m_strings.count) {
        Fail("string index beyond the string table");
        value.Clear();
        return false;
    }
    return TableString(index, value, true);
}

void FcBinaryObjectReader::Bool(bool* value)
{
    u8 byte = 0;
    Take(&byte, 1);
    *value = byte != 0;
}

void FcBinaryObjectReader::Float64(double* value)
{
    u64 bits = 0;
    Take(&bits, 8);
    FromLittleEndian(&bits, 1);
    *value = std::bit_cast<double>(bits);
}

void FcBinaryObjectReader::Float32(float* value) { *value = std::bit_cast<float>(TakeWord()); }
void FcBinaryObjectReader::Nat32(u32* value) { *value = TakeWord(); }

void FcBinaryObjectReader::Nat16(u16* value)
{
    u16 bits = 0;
    Take(&bits, 2);
    FromLittleEndian(&bits, 1);
    *value = bits;
}

void FcBinaryObjectReader::Nat8(u8* value) { Take(value, 1); }
void FcBinaryObjectReader::Int16(s16* value)
{
    Take(value, 2);
    FromLittleEndian(value, 1);
}
void FcBinaryObjectReader::Int8(s8* value) { Take(value, 1); }
void FcBinaryObjectReader::Int32(s32* value) { *value = static_cast<s32>(TakeWord()); }
