#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"

class FiClass;
class FiObject;

// What became of loading an object file by name, for loaders that need more
// than the object: why it failed, in words, and whether the failure came
// from the file itself (a missing or damaged file, after which an object
// stored by reference is made by name instead) or from a refusal that must
// stop every load that led to it.
struct FsObjectLoadReport {
    enum Status : u32 {
        kLoaded,   // the file was read (its top reference may still be null)
        kNotFound, // no volume opens the name
        kFailed,   // not an object file, or damaged
        kRefused,  // a name that could leave the content volumes, a file that
                   // refers back to one being loaded, or files nested too deeply
    };

    Status status = kNotFound;
    FcString message;
};

// Who owns the objects a load makes until the load has succeeded. Every
// object a reader creates, or loads by reference from another file, is
// adopted by the innermost scope. When the load succeeds, Commit hands the
// objects to the enclosing scope (whose load may still fail), or to the
// caller when no scope encloses it. A scope that is left without Commit
// destroys what it adopted, so a failed load leaves nothing behind; a loader
// that checks what it loaded (a track, say) opens a scope of its own around
// the load and commits only once it accepts the result.
//
// What a load made and then left referenced by nothing (a text file that
// gives an object field twice leaves the first object in no field) is not
// handed over: the reader discards it, and it is destroyed once the objects
// leave the last scope (with the others, should a load fail). Shared objects
// that go with their last reference (resources) leave that to the load while
// a scope owns them (DeferUnreferenced); they are looked at again when the
// objects leave the last scope.
//
// Scopes nest like the loads they serve (one thread, stack order); each
// reader keeps one for the objects it creates.
class FcObjectLoadScope {
public:
    FcObjectLoadScope();
    // Destroys the objects adopted since the last Commit.
    ~FcObjectLoadScope();
    FcObjectLoadScope(const FcObjectLoadScope&) = delete;
    FcObjectLoadScope& operator=(const FcObjectLoadScope&) = delete;

    // c->CreateInstance (name), adopted; null when the class cannot make it
    // (or memory runs out, the new object then being destroyed again).
    FiObject* CreateObject(FiClass* c, const FcString& name);
    // Takes an object this load made in some other way; false (the object
    // not taken) when memory runs out.
    bool Adopt(FiObject* object)
    {
        // A load reserves room for its records: the common case is a store.
        if (object != nullptr && m_adopted.count < m_adopted.capacity) {
            m_adopted.items[m_adopted.count++] = object;
            return true;
        }
        return AdoptGrowing(object);
    }
    // The load succeeded: the objects adopted so far go to the enclosing
    // scope, or to the caller. result is what the load hands to its caller:
    // it is kept whatever became of its references during the load.
    void Commit(const FiObject* result = nullptr);
    // The load succeeded and what it made belongs to its caller alone, also
    // inside an enclosing load: the objects adopted so far are let go of
    // without being handed to the enclosing scope, whose failure then leaves
    // them alone. (An object made while another file loads, such as the
    // settings an item loads for itself, lives and dies with its owner.)
    void Release(const FiObject* result = nullptr);
    u32 GetAdoptedCount() const { return m_adopted.count; }
    // Room for n more objects adopted without growing (a load that knows
    // how many records its file holds); false when memory runs out, which
    // leaves the scope to grow as it goes.
    bool Reserve(u32 n)
    {
        const u64 wanted = static_cast<u64>(m_adopted.count) + n;
        return wanted <= m_adopted.capacity || (wanted <= 0xFFFFFFFFu && m_adopted.SetCapacity(static_cast<u32>(wanted)));
    }

    // An object this scope adopted that the load left referenced by nothing:
    // it is destroyed when the objects leave the last scope, and with the
    // rest should a load fail. False (the object left as it is) when memory
    // runs out.
    bool Discard(FiObject* object);
    u32 GetDiscardedCount() const { return m_discarded.count; }

    // For objects that go with their last reference: true when an open
    // scope owns the object, which then calls recheck (object) once the
    // objects leave the last scope, for it to decide again (by then no scope
    // owns it); false when no scope owns it.
    static bool DeferUnreferenced(FiObject* object, void (*recheck)(FiObject*));

    // The innermost open scope, or null.
    static FcObjectLoadScope* GetInnermost() { return s_innermost; }
    // True while an open scope owns the object: whatever else lets go of it
    // must leave its end to the scope (shared objects that die with their
    // last reference ask this first).
    static bool IsAdopted(const FiObject* object);
    // True when this scope itself owns the object (it made it, or a load
    // inside it that committed did).
    bool Holds(const FiObject* object) const;

    // Resets every reflected field of the object, over its whole class
    // chain, to zero, empty or null, so that nothing it references through
    // them is touched when it is destroyed.
    static void ClearReflectedFields(FiObject* object);

private:
    struct sDeferred {
        FiObject* object;
        void (*recheck)(FiObject*);
    };

    // Adopt when the list must grow (or the object is null).
    bool AdoptGrowing(FiObject* object);
    bool Defers(const FiObject* object) const;
    void Forget(const FiObject* object);
    // The objects leave the last scope: the discarded ones are destroyed,
    // the deferred ones looked at again.
    void LetGo(const FiObject* result);
    // Clears the reflected fields of all, then destroys each.
    static void DestroyObjects(const FcArray<FiObject*>& objects);

    FcObjectLoadScope* m_outer = nullptr;
    FcArray<FiObject*> m_adopted;
    FcArray<FiObject*> m_discarded;
    FcArray<sDeferred> m_deferred;

    static FcObjectLoadScope* s_innermost;
};
