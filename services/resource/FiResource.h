#pragma once

#include "core/object/ClassRegistration.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "services/resource/FcResourceClass.h"
#include "services/resource/FiReferenceCounted.h"

// "FResource": the module of shared resources by name.
FcModule* GetResourceModule();

// A shared object loaded once and found by name (a texture, a font, a
// shader): reference-counted through FcResourcePtr holders and kept in the
// name index of its class (FcResourceClass) while it has a name.
//
// A resource is created unnamed, gets its name through SetName (which
// indexes it), is held by FcResourcePtr holders, and is destroyed when its
// last reference goes while it has no name, or, once named, by
// FcResourceClass::PurgeUnreferenced when nobody holds it (until then it
// stays cached: found by name with no reference).
//
// Every resource class makes its class object with FcResourceClass::Create:
// register it with FC_DEFINE_RESOURCE_CLASS.
class FiResource : public FiObject, public FiReferenceCounted {
    FC_DECLARE_ABSTRACT_CLASS(FiResource);

public:
    const FcString& GetName() const override { return m_name; }
    // Renames and indexes under the new name (no change for the same name).
    void SetName(const FcString& name) override;
    // An unnamed resource goes with its last reference; a named one stays.
    // While a load that is still open owns it, that is decided once the
    // load lets go of it.
    void OnUnreferenced() override;

protected:
    FiResource() = default;
    // A copy is unnamed and unreferenced.
    FiResource(const FiResource& other) : FiObject(other), FiReferenceCounted(other) {}

private:
    // OnUnreferenced again, once no load owns the resource, when it still
    // has no reference.
    static void RecheckUnreferenced(FiObject* object);

    FcString m_name;
};

// The resource of that name, or the one loaded from the binary object file
// of that name through the program's volumes; null when there is none, the
// file is no object file of the class, or c is no resource class. A name
// ending in "ftx" or "wav" is looked up and loaded as the same name ending
// in "fab" (exactly those letters, in lower case). No reference is taken:
// the caller holds one with an FcResourcePtr.
//
// A file that cannot be had (missing, empty, damaged, of another class) is
// said once per name on standard error ("warning: NAME: why"), so that what
// the program goes on without is known.
FiResource* LoadResource(FiClass* c, const char* name);
// The same, silent, with why it failed in report (kNotFound: missing;
// kFailed: damaged or of another class; kRefused).
FiResource* LoadResource(FiClass* c, const char* name, FsObjectLoadReport& report);
// Whether the name has been warned about (tests).
bool WasResourceWarned(const char* name);
// Says once per name on standard error that a content file cannot be used
// and the program goes on without it: "warning: NAME: WHAT, going on without
// it (REASON)", WHAT such as "damaged" or "missing". Every loader that falls
// back to nothing or a default says it this way.
void WarnContentUnusable(const char* name, const char* what, const char* reason);
// The same for a failed object-file load, WHAT from the report's status.
void WarnContentUnusable(const char* name, const FsObjectLoadReport& report);
// Forgets which names were warned about, so that each is said again (tests).
void ForgetContentWarnings();

// Registers a resource class: like FC_DEFINE_CLASS, with an FcResourceClass
// as its class object.
#define FC_DEFINE_RESOURCE_CLASS(Class, Parent, ModuleGetter) \
    FC_DEFINE_CLASS_NAMED(Class, #Class, Parent, ModuleGetter, FcResourceClass)
#define FC_DEFINE_ABSTRACT_RESOURCE_CLASS(Class, Parent, ModuleGetter) \
    FC_DEFINE_ABSTRACT_CLASS_NAMED(Class, #Class, Parent, ModuleGetter, FcResourceClass)
