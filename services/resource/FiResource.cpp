#include "services/resource/FiResource.h"

#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "services/resource/FcResourceClass.h"

FC_DEFINE_MODULE(GetResourceModule, "FResource")

FC_DEFINE_ABSTRACT_RESOURCE_CLASS(FiResource, FiObject, GetResourceModule)
{
}

void FiResource::SetName(const FcString& name)
{
    if (name == m_name) {
        return;
    }
    FiClass* c = GetClass();
    if (c != nullptr) {
        c->RemoveInstance(this);
    }
    m_name = name;
    if (c != nullptr) {
        c->AddInstance(this);
    }
}

void FiResource::OnUnreferenced()
{
    // A load that is still open owns what it made: it destroys it should it
    // fail, and asks again once it lets go of it.
    if (m_name.IsEmpty() && !FcObjectLoadScope::DeferUnreferenced(this, &RecheckUnreferenced)) {
        Destroy();
    }
}

void FiResource::RecheckUnreferenced(FiObject* object)
{
    FiResource* resource = CastObject<FiResource>(object);
    if (resource != nullptr && resource->GetReferenceCount() == 0) {
        resource->OnUnreferenced();
    }
}

FiResource* LoadResource(FiClass* c, const char* name)
{
    if (c == nullptr || name == nullptr || !c->IsDerivedFrom(FiResource::GetStaticClass())) {
        return nullptr;
    }
    FcString mapped = name;
    const u32 length = mapped.GetLength();
    if (length >= 3) {
        const FcString ending = mapped.Right(3);
        if (ending == "ftx" || ending == "wav") {
            mapped = mapped.Left(length - 3) + "fab";
        }
    }
    FiResource* found = CastObject<FiResource>(c->FindInstance(mapped));
    if (found != nullptr) {
        return found;
    }
    FiResource* loaded = CastObject<FiResource>(LoadBinaryObjectFile(mapped.GetChars(), c));
    if (loaded != nullptr) {
        loaded->SetName(mapped);
    }
    return loaded;
}
