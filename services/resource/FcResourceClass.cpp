/*
 * Keeps the name indexes in step with the resources that exist and destroys those nobody holds.
 * AddInstance and RemoveInstance work from the name a resource has at the time of the call, so a
 * rename has to be enclosed by the two. The indexes hold plain pointers and no references, which
 * is why an entry has to go before its resource does.
 */
#include "services/resource/FcResourceClass.h"

#include "core/object/FcModuleRegistry.h"
#include "services/resource/FiResource.h"

FC_DEFINE_CLASS(FcResourceClass, FiClass, GetResourceModule)
{
}

FcResourceClass::~FcResourceClass()
{
    PurgeUnreferenced(this);
    // Drops only the entries; resources that still have references live on.
    m_index.Clear();
}

FiResource* FcResourceClass::AsResource(FiObject* object)
{
    return CastObject<FiResource>(object);
}

FcResourceClass* FcResourceClass::GetIndexClass()
{
    const FiClass* root = FiResource::GetStaticClass();
    FiClass* c = this;
    // A class two levels below FiResource yields its parent. FiResource itself, or a class outside
    // its line, runs off the top and yields null.
    while (c != nullptr && c->GetParent() != root) {
        c = c->GetParent();
    }
    return CastObject<FcResourceClass>(c);
}

void FcResourceClass::AddInstance(FiObject* object)
{
    FcClass::AddInstance(object);
    FiResource* resource = AsResource(object);
    FcResourceClass* index = GetIndexClass();
    if (resource != nullptr && index != nullptr && !resource->GetName().IsEmpty()) {
        index->m_index.Set(FcResourceIndex::KeyOf(resource->GetName()), resource);
    }
}

void FcResourceClass::RemoveInstance(FiObject* object)
{
    FcClass::RemoveInstance(object);
    FiResource* resource = AsResource(object);
    FcResourceClass* index = GetIndexClass();
    if (resource != nullptr && index != nullptr && !resource->GetName().IsEmpty()) {
        index->m_index.Remove(FcResourceIndex::KeyOf(resource->GetName()), resource);
    }
}

FiObject* FcResourceClass::FindInstance(const FcString& name)
{
    FcResourceClass* index = GetIndexClass();
    if (index == nullptr || name.IsEmpty()) {
        return nullptr;
    }
    return index->m_index.Find(FcResourceIndex::KeyOf(name));
}

u32 FcResourceClass::PurgeUnreferenced(FiClass* base)
{
    if (base == nullptr) {
        return 0;
    }
    FcModuleRegistry* registry = base->GetRegistry() != nullptr ? base->GetRegistry() : FcModuleRegistry::Instance();
    u32 destroyed = 0;
    // Destroying a resource may free one in an index already scanned. If the first pass destroys a
    // font and the second its texture, the third finds nothing and 2 is returned.
    for (;;) {
        u32 pass = 0;
        for (FiClass* c = registry->GetClasses(); c != nullptr; c = c->GetNext()) {
            FcResourceClass* resources = CastObject<FcResourceClass>(c);
            if (resources == nullptr || (c != base && !c->IsDerivedFrom(base))) {
                continue;
            }
            // The entry goes before the resource, so the scan always moves on.
            while (FiResource* resource = resources->m_index.TakeFirstUnreferenced()) {
                // Each take starts again at the first bucket, so no place in a chain is remembered
                // while Destroy runs.
                resource->Destroy();
                ++pass;
            }
        }
        if (pass == 0) {
            return destroyed;
        }
        destroyed += pass;
    }
}
