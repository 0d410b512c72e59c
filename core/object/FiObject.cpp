/*
 * Supplies the defaults that registered classes inherit, and the type test. Destroy and IsA both
 * go through the virtual GetClass, so they act on the class that the object itself reports.
 */
#include "core/object/FiObject.h"

#include "core/object/FcClass.h"
#include "core/object/FcModule.h"

FiClass* FiObject::GetStaticClass()
{
    static FiClass* s_class = nullptr;
    if (s_class == nullptr) {
        // A root class object: made directly, never counted, no factory.
        FcClass* object = new (std::nothrow) FcClass();
        if (object != nullptr) {
            // The null parent is where climbs through the ancestors stop.
            object->Register("FiObject", nullptr, nullptr, GetCoreModule());
            s_class = object;
        }
    }
    return s_class;
}

namespace {
[[maybe_unused]] FiClass* const s_registration = FiObject::GetStaticClass();
} // namespace

void FiObject::Destroy()
{
    FiClass* c = GetClass();
    if (c != nullptr) {
        // Must come before the delete, which ends the object that the class is handed.
        c->RemoveInstance(this);
    }
    delete this;
}

const FcString& FiObject::GetName() const
{
    return FcString::GetEmpty();
}

FiClass* FiObject::GetClass() const
{
    return FiObject::GetStaticClass();
}

bool FiObject::IsA(const FiClass* c) const
{
    const FiClass* own = GetClass();
    return c != nullptr && own != nullptr && (own == c || own->IsDerivedFrom(c));
}
