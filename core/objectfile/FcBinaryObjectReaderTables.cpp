// Opening a binary object file: the header, the string table and the class
// table, each class's field steps planned once; and what the reader holds
// of them for its life.
#include "core/objectfile/FcBinaryObjectReader.h"

#include "core/files/FiInputFile.h"
#include "core/memory/FcHeap.h"
#include "core/object/FcClass.h"
#include "core/object/FcModuleRegistry.h"
#include "core/object/FiClass.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "core/objectfile/BinaryObjectFormat.h"
#include "core/objectfile/ObjectLinkChecks.h"

#include <typeinfo>

FcBinaryObjectReader::FcBinaryObjectReader(FiInputFile* file)
{
    Open(file);
}

FcBinaryObjectReader::~FcBinaryObjectReader()
{
    for (const sKeptString& kept : m_kept) {
        if (kept.rep != nullptr) {
            kept.rep->Release();
        }
    }
    if (m_buffer != nullptr) {
        FcHeap::Instance().Free(m_buffer);
    }
    if (m_tableBuffer != nullptr) {
        FcHeap::Instance().Free(m_tableBuffer);
    }
}

bool FcBinaryObjectReader::Open(FiInputFile* file)
{
    m_file = file;
    if (file == nullptr) {
        Fail("no file to read");
        return false;
    }
    m_base = file->Tell();
    m_position = m_base;
    m_streamPosition = m_base;
    const u32 size = file->GetSize();
    SetLimit(size > m_base ? size : m_base);
    SetWindow(m_base, m_base);
    m_streamEnd = m_limit;
    const u32 available = m_limit - m_base;
    m_headerFault = true;
    if (available < kBinaryObjectHeaderSize) {
        Fail("file too short for a binary object file");
        m_file = nullptr;
        return false;
    }
    const u8* contents = file->GetContents();
    if (contents != nullptr) {
        // The whole stream is the window.
        m_window = contents;
        SetWindow(0, m_streamEnd);
        m_windowCapacity = 0;
    } else {
        m_windowCapacity = available < kWindowSize ? available : kWindowSize;
        m_buffer = static_cast<u8*>(FcHeap::Instance().Allocate(m_windowCapacity));
        m_window = m_buffer;
        if (m_buffer == nullptr) {
            m_windowCapacity = 0;
            Fail("out of memory for the read buffer");
            m_file = nullptr;
            return false;
        }
    }
    u32 header[kBinaryObjectHeaderSize / 4];
    for (u32& word : header) {
        word = TakeWord();
    }
    if (header[0] != kBinaryObjectMagic) {
        Fail("not a binary object file (bad magic)");
        m_file = nullptr;
        return false;
    }
    const u32 tablesSize = header[1];
    const u32 stringTableOffset = header[2];
    const u32 layoutSize = header[3];
    const u32 layoutOffset = header[4];
    const u32 sectionOffset = header[6];
    if (stringTableOffset < kBinaryObjectHeaderSize || static_cast<u64>(stringTableOffset) + tablesSize > available ||
        static_cast<u64>(layoutOffset) + layoutSize > available || sectionOffset < kBinaryObjectSectionOffset ||
        static_cast<u64>(sectionOffset) + 4 > available) {
        Fail("header offsets beyond the end of the file");
        m_file = nullptr;
        return false;
    }
    m_headerFault = false;
    if (!ReadTables(stringTableOffset, tablesSize) || !SeekTo(m_base + sectionOffset)) {
        m_file = nullptr;
        return false;
    }
    // Records lie between the object count and the tables.
    SetLimit(stringTableOffset > sectionOffset ? m_base + stringTableOffset : m_base + available);
    m_declaredObjects = TakeWord();
    if (m_declaredObjects > Remaining() / kBinaryObjectSmallestRecord) {
        Fail("object count beyond the data");
    } else if (!m_objects.Reserve(m_declaredObjects)) {
        Fail("out of memory for the objects read");
    } else {
        // Growing the scope's list as objects come would copy it over and
        // over; without the room it grows all the same.
        m_scope.Reserve(m_declaredObjects);
    }
    if (HasFailed()) {
        m_file = nullptr;
        return false;
    }
    return true;
}

bool FcBinaryObjectReader::ReadString(u32 index)
{
    const u32 length = TakeWord();
    if (length > Remaining()) {
        if (!HasFailed()) {
            Fail("string length beyond the data");
        }
        return false;
    }
    if (HasFailed()) {
        return false;
    }
    // The characters are made into a string only when it is asked for.
    // Read through the window, the stream sees the reads it would see were
    // each string made at once (a stream that reports progress reports the
    // same steps).
    const u32 at = m_position - m_tableStart;
    if (m_tableBuffer == nullptr) {
        m_position += length;
    } else if (!Take(m_tableBuffer + at, length)) {
        return false;
    }
    m_strings.items[index] = sTableString{at, length};
    return true;
}

u32 FcBinaryObjectReader::NoteStringsInPlace(u32 stringCount)
{
    // The table lies in memory whole (PlaceTables): its entries are noted
    // straight from its bytes. The first entry that is not plainly sound
    // stops this, and ReadString meets it with the usual checks and errors.
    const u8* const bytes = m_window - m_windowStart;
    u32 position = m_position;
    u32 i = 0;
    for (; i < stringCount; ++i) {
        if (m_limit - position < 4) {
            break;
        }
        const u8* word = bytes + position;
        // Each length says where the next lies: without the bytes asked for
        // ahead, every entry waits on the one before it.
        if (m_limit - position > kPrefetchDistance) {
            __builtin_prefetch(word + kPrefetchDistance);
        }
        const u32 length = static_cast<u32>(word[0]) | static_cast<u32>(word[1]) << 8 |
                           static_cast<u32>(word[2]) << 16 | static_cast<u32>(word[3]) << 24;
        if (length > m_limit - position - 4) {
            break;
        }
        m_strings.items[i] = sTableString{position + 4 - m_tableStart, length};
        position += 4 + length;
    }
    m_position = position;
    return i;
}

bool FcBinaryObjectReader::PlaceTables(u32 tablesSize)
{
    // Only bytes read in place stay put: the window's buffer is refilled.
    if (m_window != m_buffer && m_tableStart >= m_windowStart &&
        static_cast<u64>(m_tableStart) + tablesSize <= m_windowEnd) {
        m_tableBytes = m_window + (m_tableStart - m_windowStart);
        m_tableBytesSize = tablesSize;
        return true;
    }
    if (tablesSize == 0) {
        // Nothing to keep; the first read fails on the size.
        return true;
    }
    // Else the strings' characters are copied here as the tables are read.
    m_tableBuffer = static_cast<u8*>(FcHeap::Instance().Allocate(tablesSize));
    if (m_tableBuffer == nullptr) {
        Fail("out of memory for the string table");
        return false;
    }
    m_tableBytes = m_tableBuffer;
    m_tableBytesSize = tablesSize;
    return true;
}

bool FcBinaryObjectReader::ReadTables(u32 stringTableOffset, u32 tablesSize)
{
    m_tableStart = m_base + stringTableOffset;
    if (!PlaceTables(tablesSize) || !SeekTo(m_tableStart)) {
        return false;
    }
    // The tables may not reach past the size the header gives them.
    const u32 sectionLimit = m_limit;
    SetLimit(m_tableStart + tablesSize);

    const u32 stringCount = TakeWord();
    if (stringCount > Remaining() / 4) {
        Fail("string count beyond the data");
    } else if (!m_strings.SetCapacity(stringCount)) {
        Fail("out of memory for the string table");
    }
    u32 first = 0;
    if (!HasFailed() && m_tableBytes != nullptr && m_tableBuffer == nullptr) {
        first = NoteStringsInPlace(stringCount);
        m_strings.count = first;
    }
    for (u32 i = first; i < stringCount && !HasFailed(); ++i) {
        if (ReadString(i)) {
            m_strings.count = i + 1;
        }
    }

    const u32 classCount = TakeWord();
    if (!HasFailed() && classCount > Remaining() / 8) {
        Fail("class count beyond the data");
    } else if (!HasFailed() && (!m_classes.SetCapacity(classCount) || !m_classNames.SetCapacity(classCount))) {
        Fail("out of memory for the class table");
    }
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    for (u32 i = 0; i < classCount && !HasFailed(); ++i) {
        const u32 moduleIndex = TakeWord();
        const u32 nameIndex = TakeWord();
        if (HasFailed()) {
            break;
        }
        if (moduleIndex >= m_strings.count || nameIndex >= m_strings.count) {
            Fail("string index beyond the string table");
            break;
        }
        FcString className;
        if (!TableString(nameIndex, className, true)) {
            break;
        }
        FiClass* c = registry->FindClass(className);
        FcString moduleName;
        if (c == nullptr && TableString(moduleIndex, moduleName, true)) {
            // The module that holds the class may come as a library; one
            // that does not help is released again.
            FcModuleLibrary* library = registry->LoadLibrary(moduleName.GetChars());
            if (library != nullptr) {
                c = registry->FindClass(className);
                if (c == nullptr) {
                    registry->ReleaseLibrary(library);
                }
            }
        }
        m_classes.items[i] = sClassEntry{};
        m_classes.items[i].c = c;
        m_classes.items[i].load_policy = c != nullptr ? c->GetEffectiveLoadPolicy() : FiClass::kLoadSkip;
        // The plain class object keeps no index of its instances (a class
        // object of a class derived from it may).
        m_classes.items[i].finds_instances = c == nullptr || typeid(*c) != typeid(FcClass);
        m_classes.items[i].link_checked = HasObjectLinkChecks(c);
        m_classes.count = i + 1;
        m_classNames.items[i] = nameIndex;
        m_classNames.count = i + 1;
    }
    if (!HasFailed() && m_position != m_limit) {
        Fail("string and class tables do not fill their size");
    }
    SetLimit(sectionLimit);
    return !HasFailed();
}

bool FcBinaryObjectReader::PlanFields(sClassEntry& entry)
{
    entry.first_step = m_steps.count;
    for (const FiClass* level = entry.c; level != nullptr; level = level->GetParent()) {
        for (const FcFieldDescriptor* f = level->GetFields(); f != nullptr; f = f->GetNext()) {
            const u32 plain = f->GetPlainSize();
            sFieldStep* last = m_steps.count > entry.first_step ? &m_steps.items[m_steps.count - 1] : nullptr;
            // A plain field right after the last one's bytes joins its copy.
            if (plain != 0 && last != nullptr && last->kind == eStep::kCopy &&
                last->offset + last->size == f->GetOffset()) {
                last->size += plain;
                continue;
            }
            sFieldStep step{eStep::kOwnRead, f->GetOffset(), 0, f, nullptr, nullptr, nullptr};
            if (plain != 0) {
                step.kind = eStep::kCopy;
                step.size = plain;
            } else {
                const FsFieldReadForm form = f->GetReadForm();
                switch (form.kind) {
                case FsFieldReadForm::kString:
                    step.kind = eStep::kString;
                    break;
                case FsFieldReadForm::kObject:
                    step.kind = eStep::kObject;
                    step.expected = form.expected;
                    step.size = form.object_part;
                    break;
                case FsFieldReadForm::kObjectArray:
                    if (form.place != nullptr) {
                        step.kind = eStep::kObjectArray;
                        step.expected = form.expected;
                        step.size = form.object_part;
                        step.place = form.place;
                    }
                    break;
                case FsFieldReadForm::kPlainArray:
                    if (form.item_size != 0 && form.beyond != nullptr && form.place != nullptr) {
                        step.kind = eStep::kPlainArray;
                        step.size = form.item_size;
                        step.beyond = form.beyond;
                        step.place = form.place;
                    }
                    break;
                default:
                    break;
                }
            }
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
