#include "core/object/ClassRegistration.h"

FiClass* RegisterClassObject(FiClass*& cached, const FcClassDescription& description)
{
    if (cached != nullptr) {
        return cached;
    }
    // The class-object class first, then the class object itself.
    description.classObjectClass();
    FiClass* object = description.makeClassObject();
    if (object == nullptr) {
        return nullptr;
    }
    // The module and the parent (with its own parents) before the class, so
    // the parent always lies further from the list's head than the child.
    FcModule* module = description.module();
    FiClass* parent = description.parent != nullptr ? description.parent() : nullptr;
    object->Register(description.name, parent, description.factory, module);
    object->SetHasPostLoad(description.hasPostLoad);
    // No exit-time stub is registered: the program ends without teardown.
    cached = object;
    if (description.describeFields != nullptr) {
        description.describeFields(object);
    }
    return object;
}
