#include "core/objectfile/FcObjectReadList.h"

#include "core/archive/FiOutputArchive.h"
#include "core/object/FiClass.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/ObjectLinkChecks.h"

#include <algorithm>

namespace {

// An archive that takes note of the objects written to it and of nothing
// else: writing an object's fields to it lists what the object references.
class FcReferenceList final : public FiOutputArchive {
public:
    explicit FcReferenceList(FcArray<FiObject*>& references) : m_references(references) {}

    bool BeginBlock(const char* typeName) override { return true; }
    void EndBlock() override {}
    void Object(FiClass* declared, FiObject* object) override
    {
        // Out of memory a reference goes unnoted: what it leads to is kept.
        if (object != nullptr) {
            m_references.Add(object);
        }
    }
    void Int16Array(const s16* items, u32 count) override {}
    void Nat16Array(const u16* items, u32 count) override {}
    void Int32Array(const s32* items, u32 count) override {}
    void Nat32Array(const u32* items, u32 count) override {}
    void Float32Array(const float* items, u32 count) override {}
    void Nat8Array(const u8* bytes, u32 count) override {}
    void UnicodeString(const FcUnicodeString& value) override {}
    void String(const FcString& value) override {}
    void Bool(bool value) override {}
    void Float64(const double* value) override {}
    void Float32(float value) override {}
    void Nat32(u32 value) override {}
    void Nat16(u16 value) override {}
    void Nat8(u8 value) override {}
    void Int16(s16 value) override {}
    void Int8(s8 value) override {}
    void Int32(s32 value) override {}
    void FieldName(const char* name) override {}

private:
    FcArray<FiObject*>& m_references;
};

// The objects the reflected fields of object reference, over its class chain.
void ListReferences(const FiObject* object, FcArray<FiObject*>& references)
{
    references.count = 0;
    FcReferenceList list(references);
    for (const FiClass* level = object->GetClass(); level != nullptr; level = level->GetParent()) {
        for (const FcFieldDescriptor* f = level->GetFields(); f != nullptr; f = f->GetNext()) {
            f->Write(object, list);
        }
    }
}

// An object its class finds by its name: shared, and left to the class.
bool IsShared(FiObject* object)
{
    FiClass* c = object->GetClass();
    return c != nullptr && c->FindInstance(object->GetName()) == object;
}

} // namespace

bool FcObjectReadList::Add(FiObject* object, bool filled, bool created)
{
    // An object whose class keeps FiObject's empty PostLoad owes none: the
    // round after the read need not touch it again.
    const FiClass* c = object != nullptr ? object->GetClass() : nullptr;
    const bool due = filled && object != nullptr && (c == nullptr || c->HasPostLoad());
    bool linkChecked = false;
    if (created && object != nullptr) {
        if (c != m_lastClass) {
            m_lastClass = c;
            m_lastClassChecked = HasObjectLinkChecks(c);
        }
        linkChecked = m_lastClassChecked;
    }
    return AddKnown(object, due, created, linkChecked);
}

bool FcObjectReadList::AddGrowing(FiObject* object, bool due, bool created, bool linkChecked)
{
    if (m_entries.Add(Entry{object, due, created && object != nullptr, 0}) == nullptr) {
        return false;
    }
    if (linkChecked && created && object != nullptr && !NoteLinkChecked(m_entries.count - 1)) {
        --m_entries.count;
        return false;
    }
    m_due += due ? 1 : 0;
    return true;
}

bool FcObjectReadList::NoteLinkChecked(u32 index)
{
    return m_linkChecked.Add(index) != nullptr;
}

void FcObjectReadList::Complete(FiObject* result, FcObjectLoadScope& scope)
{
    DiscardUnreferenced(result, scope);
    PostLoadFilled();
    scope.Commit(result);
}

void FcObjectReadList::NoteDisplaced(FiObject* object)
{
    m_displaced.Add(object);
}

void FcObjectReadList::DiscardUnreferenced(const FiObject* result, FcObjectLoadScope& scope)
{
    // Only a slot filled twice can leave an object the reader made in none.
    if (m_displaced.count == 0) {
        return;
    }
    struct sMade {
        const FiObject* object;
        u32 entry;
    };
    FcArray<sMade> made;
    for (u32 i = 0; i < m_entries.count; ++i) {
        FiObject* object = m_entries[i].object;
        if (m_entries[i].created && object != result && !IsShared(object) && made.Add(sMade{object, i}) == nullptr) {
            return; // out of memory: everything is kept
        }
    }
    const auto before = [](const sMade& a, const sMade& b) { return std::less<const FiObject*>()(a.object, b.object); };
    std::sort(made.begin(), made.end(), before);
    // The entry of an object this reader made and may discard; null for any
    // other object and for one discarded already.
    const auto find = [&](const FiObject* object) -> Entry* {
        const sMade* at = std::lower_bound(made.begin(), made.end(), sMade{object, 0}, before);
        if (at == made.end() || at->object != object || m_entries[at->entry].object == nullptr) {
            return nullptr;
        }
        return &m_entries[at->entry];
    };

    for (const FiObject* displaced : m_displaced) {
        Entry* entry = find(displaced);
        if (entry != nullptr && entry->references != 0) {
            --entry->references;
        }
    }
    m_displaced.FreeItems();

    // Discarded, an object no longer references what its fields hold; what
    // loses its last slot that way goes too.
    FcArray<FiObject*> pending;
    const auto discard = [&](Entry& entry) {
        if (scope.Discard(entry.object)) {
            pending.Add(entry.object);
            entry.object = nullptr;
            entry.filled = false;
        }
    };
    for (const sMade& m : made) {
        if (m_entries[m.entry].object != nullptr && m_entries[m.entry].references == 0) {
            discard(m_entries[m.entry]);
        }
    }
    FcArray<FiObject*> references;
    while (pending.count != 0) {
        ListReferences(pending.items[--pending.count], references);
        for (const FiObject* referenced : references) {
            Entry* entry = find(referenced);
            if (entry != nullptr && entry->references != 0 && --entry->references == 0) {
                discard(*entry);
            }
        }
    }
}

void FcObjectReadList::PostLoadFilled()
{
    // A PostLoad may itself load files (with readers of their own) but never
    // touches this list; the count is read once all the same.
    if (m_due == 0) {
        return;
    }
    m_due = 0;
    const u32 n = m_entries.count;
    for (u32 i = 0; i < n; ++i) {
        Entry& entry = m_entries[i];
        if (entry.filled) {
            entry.filled = false;
            entry.object->PostLoad();
        }
    }
}

bool ClassFitsExpected(const FiClass* c, const FiClass* expected)
{
    if (c == nullptr) {
        return false;
    }
    return expected == nullptr || c == expected || c->IsDerivedFrom(expected);
}

FiObject* FindLiveInstance(FiClass* c, const FcString& name, const FiClass* expected, bool& unfit)
{
    unfit = false;
    FiObject* live = c != nullptr ? c->FindInstance(name) : nullptr;
    if (live != nullptr && !ClassFitsExpected(live->GetClass(), expected)) {
        unfit = true;
        return nullptr;
    }
    return live;
}
