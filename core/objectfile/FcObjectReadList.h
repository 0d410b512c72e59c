#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"

class FcObjectLoadScope;
class FcString;
class FiClass;
class FiObject;

// What both object readers (binary and text) keep of the objects they meet:
// one entry per new object record or element, in the order they begin, null
// entries included. An entry's 1-based position is the number that back
// references use. Entries whose fields the reader filled get PostLoad once
// the outermost object is complete; objects taken from elsewhere (a live
// instance, an included file whose own reader ran PostLoad) do not.
//
// The list also counts the slots the reader fills with each object, less
// the slots it fills again with another (a text file may give a field
// twice), so that what the reader made and then left in no slot can be
// discarded when the read is complete.
class FcObjectReadList {
public:
    struct Entry {
        FiObject* object;
        bool filled;    // the fields were read here and PostLoad is due
                        // (never for a class without a PostLoad of its own)
        bool created;   // made by this reader (not shared, not included)
        u32 references; // slots the reader filled with the object and left so
    };

    // False when memory ran out (the entry is then not added).
    bool Add(FiObject* object, bool filled, bool created);
    // As Add, for a caller that knows already whether the object owes a
    // PostLoad (filled, and its class has one) and whether its class has
    // link checks (HasObjectLinkChecks): no look at the object.
    bool AddKnown(FiObject* object, bool due, bool created, bool linkChecked)
    {
        if (m_entries.count == m_entries.capacity) {
            // Out of line, so that what a reader that reserved the room
            // inlines is this step alone.
            return AddGrowing(object, due, created, linkChecked);
        }
        if (linkChecked && created && object != nullptr && !NoteLinkChecked(m_entries.count)) {
            return false;
        }
        // Written in place: an entry built aside and copied in costs a
        // stalled load per object.
        Entry& entry = m_entries.items[m_entries.count++];
        entry.object = object;
        entry.filled = due;
        m_due += due ? 1 : 0;
        entry.created = created && object != nullptr;
        entry.references = 0;
        return true;
    }
    bool Reserve(u32 n) { return n <= m_entries.capacity || m_entries.SetCapacity(n); }
    u32 GetCount() const { return m_entries.count; }
    // The object of a back reference (1-based); null for 0 or a number
    // beyond the entries.
    FiObject* Get(u32 number) const
    {
        return number != 0 && number <= m_entries.count ? m_entries.items[number - 1].object : nullptr;
    }
    const Entry& GetEntry(u32 index) const { return m_entries[index]; }
    // The entries (0-based, in list order) of the objects made here whose
    // class has link checks: the only ones the check after the read looks
    // at, so that it need not visit every object again.
    u32 GetLinkCheckedCount() const { return m_linkChecked.count; }
    u32 GetLinkChecked(u32 k) const { return m_linkChecked[k]; }
    // The reader set a reference that held before (null, an object from
    // elsewhere or one it read) to the object of entry number (0: null).
    // Inline: every reference a reader sets comes through here.
    void NoteReference(FiObject* before, u32 number)
    {
        FiObject* after = Get(number);
        if (after != nullptr) {
            ++m_entries.items[number - 1].references;
        }
        if (before != nullptr && before != after) {
            NoteDisplaced(before);
        }
    }
    // The outermost object is complete and is the read's result. What this
    // reader made and the read left in no slot, nor in the fields of another
    // object it kept, goes to the scope to be discarded (it gets no
    // PostLoad, and its entry reads null from then on); objects of that name
    // that their class finds (shared ones) are left to their class. Then
    // PostLoad runs on the filled entries and the scope commits with the
    // result.
    void Complete(FiObject* result, FcObjectLoadScope& scope);
    // PostLoad on every filled entry, in list order. Each entry is called at
    // most once, even when the round is asked for again.
    void PostLoadFilled();
    void Clear()
    {
        m_entries.FreeItems();
        m_displaced.FreeItems();
        m_linkChecked.FreeItems();
        m_due = 0;
    }

private:
    // Out of memory the object goes unnoted, and is kept. Out of line: it is
    // rare, and NoteReference stays small enough to be inline.
    void NoteDisplaced(FiObject* object);
    // AddKnown when the entries are full: they grow first.
    bool AddGrowing(FiObject* object, bool due, bool created, bool linkChecked);
    // Out of line: most classes have no link checks.
    bool NoteLinkChecked(u32 index);
    void DiscardUnreferenced(const FiObject* result, FcObjectLoadScope& scope);

    FcArray<Entry> m_entries;
    // Entries added with PostLoad due: none, and the PostLoad round passes
    // over the list without reading it.
    u32 m_due = 0;
    // Objects whose slots the reader filled again with another.
    FcArray<FiObject*> m_displaced;
    // Entries whose objects the link checks look at, in list order.
    FcArray<u32> m_linkChecked;
    // Whether the class Add met last has link checks: a file's objects come
    // in runs of one class.
    const FiClass* m_lastClass = nullptr;
    bool m_lastClassChecked = false;
};

// True when c is the expected class or derives from it; any class fits when
// nothing is expected. A null class fits nothing.
bool ClassFitsExpected(const FiClass* c, const FiClass* expected);

// The live object of that name that c finds (a shared resource), which an
// object record of class c and that name stands for instead of making one;
// null when there is none. unfit tells that there is one but it is not of
// the expected class: the reference then reads as null (making another of
// the name would take the name from it).
FiObject* FindLiveInstance(FiClass* c, const FcString& name, const FiClass* expected, bool& unfit);
