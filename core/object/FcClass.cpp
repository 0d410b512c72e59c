/*
 * Builds the class object that describes class objects, and makes, copies and counts further ones.
 * GetStaticClass creates that object on first use; Create and Clone then count what they make with
 * it. CreateInstance runs the registered factory and names the result, giving null when there is
 * no factory or it makes nothing.
 */
#include "core/object/FcClass.h"

#include "core/object/FcModule.h"

namespace {

FiObject* CreateClassObject()
{
    return FcClass::Create();
}

} // namespace

FiClass* FcClass::GetStaticClass()
{
    static FiClass* s_class = nullptr;
    if (s_class == nullptr) {
        // Made directly: FcClass::Create would count the object with the
        // class object it is about to become. It counts as its own instance.
        FcClass* object = new (std::nothrow) FcClass();
        if (object != nullptr) {
            FcModule* module = GetCoreModule();
            object->Register("FcClass", FiClass::GetStaticClass(), &CreateClassObject, module);
            s_class = object;
            object->AddInstance(object);
        }
    }
    return s_class;
}

namespace {
// Registers the class during static initialisation instead of waiting for a first caller.
[[maybe_unused]] FiClass* const s_registration = FcClass::GetStaticClass();
} // namespace

FcClass* FcClass::Create()
{
    FiClass* own = GetStaticClass();
    FcClass* object = new (std::nothrow) FcClass();
    // Without the class object the new one is still returned, only uncounted.
    if (object != nullptr && own != nullptr) {
        own->AddInstance(object);
    }
    return object;
}

FiObject* FcClass::Clone() const
{
    FcClass* copy = new (std::nothrow) FcClass(*this);
    FiClass* own = GetStaticClass();
    if (copy != nullptr && own != nullptr) {
        own->AddInstance(copy);
    }
    return copy;
}

FiClass* FcClass::GetClass() const
{
    return FcClass::GetStaticClass();
}

FiObject* FcClass::CreateInstance(const FcString& name)
{
    Factory factory = GetFactory();
    if (factory == nullptr) {
        return nullptr;
    }
    FiObject* object = factory();
    if (object != nullptr) {
        object->SetName(name);
    }
    return object;
}
