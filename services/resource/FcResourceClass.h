#pragma once

#include "core/object/ClassRegistration.h"
#include "services/resource/FcResourceIndex.h"

class FiResource;

// The class object of every resource class. It counts the class's live
// resources and keeps the name index of its named ones. A resource is kept
// in the index of its index class: the ancestor just below FiResource (the
// class itself when its parent is FiResource), so every implementation of a
// resource kind shares one index and a name is unique per kind.
class FcResourceClass : public FcClass {
    FC_DECLARE_CLASS(FcResourceClass);

public:
    // Counts the object; a named resource is indexed under its name (taking
    // the entry over when another resource held it).
    void AddInstance(FiObject* object) override;
    // Uncounts the object; a named resource's entry is removed when it
    // points at this resource (a same-named successor stays indexed).
    void RemoveInstance(FiObject* object) override;
    // The resource of that name in the index, without a reference; null for
    // none (and for the empty name, which no resource is indexed under).
    FiObject* FindInstance(const FcString& name) override;

    // Destroys the named resources without references of base and every
    // class derived from it, in passes over the class list until a pass
    // destroys nothing (a destroyed resource may release others: a font its
    // texture). The number destroyed.
    static u32 PurgeUnreferenced(FiClass* base);

    // The class object of the index that resources of this class go to;
    // null when this is no class below FiResource.
    FcResourceClass* GetIndexClass();
    const FcResourceIndex& GetIndex() const { return m_index; }

    // The copy (Clone) has the same entries: the same resources, no
    // references taken. It is entered in no class list.
    FcResourceClass(const FcResourceClass&) = default;
    // Purges this class's unreferenced resources, then empties the index.
    ~FcResourceClass() override;

protected:
    FcResourceClass() = default;

private:
    // The object as a resource, or null.
    static FiResource* AsResource(FiObject* object);

    FcResourceIndex m_index;
};
