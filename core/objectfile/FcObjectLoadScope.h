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

// The state that every object-file load shares, whichever form its file has:
//
// - Names. A load by name opens a scope with the file's name first. The name
//   must be a relative content name (not empty, no root, no drive, no "..",
//   no zero byte), and it must not name a file that an enclosing load is
//   reading (compared regardless of case and of '/' or '\'), so that a file
//   that refers back to itself, directly or through others, stops with an
//   error instead of recursing; at most kMaxFileDepth files nest.
// - Ownership. Every object a load creates is adopted by its scope. When the
//   load succeeds, Commit hands them to the enclosing scope (whose load may
//   still fail), or to the caller when no scope encloses it. A scope that is
//   left without Commit destroys the objects it adopted, so a failed load
//   leaves nothing behind.
//
// Scopes nest like the loads they serve (one thread, stack order); a reader
// keeps one for the objects it creates.
class FcObjectLoadScope {
public:
    static constexpr u32 kMaxFileDepth = 32;

    // A scope that only adopts objects.
    FcObjectLoadScope();
    // A scope for loading the named file; IsRefused tells whether it may be
    // opened.
    explicit FcObjectLoadScope(const FcString& fileName);
    // Destroys the objects adopted since the last Commit.
    ~FcObjectLoadScope();
    FcObjectLoadScope(const FcObjectLoadScope&) = delete;
    FcObjectLoadScope& operator=(const FcObjectLoadScope&) = delete;

    bool IsRefused() const { return m_refused; }
    // Why the name was refused, naming the file.
    const FcString& GetRefusal() const { return m_refusal; }
    const FcString& GetFileName() const { return m_fileName; }

    // c->CreateInstance (name), adopted; null when the class cannot make it
    // (or memory runs out, the new object then being destroyed again).
    FiObject* CreateObject(FiClass* c, const FcString& name);
    // Takes an object this load made in some other way; false (the object
    // not taken) when memory runs out.
    bool Adopt(FiObject* object);
    // The load succeeded: the objects adopted so far go to the enclosing
    // scope, or to the caller.
    void Commit();
    u32 GetAdoptedCount() const { return m_adopted.count; }

    // The innermost open scope, or null.
    static FcObjectLoadScope* GetInnermost() { return s_innermost; }

    // True when a stored object of class c can stand where expected is asked
    // for: the class is expected or derives from it. An unknown class (null)
    // never fits; a null expected class takes any class.
    static bool ClassFits(const FiClass* c, const FiClass* expected);

    // Resets every reflected field of the object, over its whole class
    // chain, to zero, empty or null, so that nothing it references through
    // them is touched when it is destroyed.
    static void ClearReflectedFields(FiObject* object);

private:
    void Enter();
    bool RefersBack(const FcString& name) const;

    FcObjectLoadScope* m_outer = nullptr;
    FcString m_fileName;
    FcString m_refusal;
    FcArray<FiObject*> m_adopted;
    bool m_refused = false;

    static FcObjectLoadScope* s_innermost;
};
