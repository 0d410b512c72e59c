#pragma once

#include "core/CoreTypes.h"
#include "core/object/FcHeapAllocated.h"

class FcString;
class FiClass;

// The root of every registered class. It holds no data: an object knows its
// class through GetClass, and its class object creates, counts and describes
// objects (see FiClass and core/object/ClassRegistration.h).
//
// Objects live on the engine heap. Make them with <Class>::Create (counted)
// or `new (std::nothrow)` (not counted) and dispose of counted ones with
// Destroy. The plain throwing `new` does not compile for these classes, so a
// failed allocation can only ever show up as null, with nothing constructed.
class FiObject : public FcHeapAllocated {
public:
    // A new heap copy of this object, counted with its class; null when the
    // copy cannot be made.
    virtual FiObject* Clone() const = 0;
    // Called by the object readers once on every object whose fields were
    // read, after the whole file has been read.
    virtual void PostLoad() {}
    // Called by the object writers on an object just before its fields are
    // written (BeforeSave) and just after (AfterSave): an object whose
    // PostLoad changed values it read puts those values back for the write,
    // so that loading and saving keeps every value that was read.
    virtual void BeforeSave() {}
    virtual void AfterSave() {}
    // Uncounts the object with its class and deletes it.
    virtual void Destroy();
    // Objects without a name member ignore the name.
    virtual void SetName(const FcString& name) {}
    // The shared empty string unless the class keeps a name.
    virtual const FcString& GetName() const;
    // The class object of the object's own class.
    virtual FiClass* GetClass() const;
    virtual ~FiObject() = default;

    // True when the object's class is c or derives from it.
    bool IsA(const FiClass* c) const;

    static FiClass* GetStaticClass();

protected:
    FiObject() = default;
    FiObject(const FiObject&) = default;
    FiObject& operator=(const FiObject&) = default;
};

// The object as a T when it is one (T registered, object of T's class or a
// class derived from it); otherwise null. Null in, null out.
template <typename T>
T* CastObject(FiObject* object)
{
    return object != nullptr && object->IsA(T::GetStaticClass()) ? static_cast<T*>(object) : nullptr;
}

template <typename T>
const T* CastObject(const FiObject* object)
{
    return object != nullptr && object->IsA(T::GetStaticClass()) ? static_cast<const T*>(object) : nullptr;
}
