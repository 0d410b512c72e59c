#pragma once

#include "core/object/FiClass.h"

// The class object used by every registered class. Class-object classes that
// index their instances by name derive from it and override the instance
// operations.
class FcClass : public FiClass {
public:
    // A copy with the same name, factory, policies, parent, module and count
    // that borrows the original's field descriptors; not entered in any
    // list; counted with FcClass. Null when memory runs out.
    FiObject* Clone() const override;
    FiClass* GetClass() const override;
    FiObject* CreateInstance(const FcString& name) override;
    // FcClass keeps no index of its instances.
    FiObject* FindInstance(const FcString& name) override { return nullptr; }

    static FiClass* GetStaticClass();
    // A new, empty class object counted with FcClass; null when memory runs out.
    static FcClass* Create();

protected:
    FcClass() = default;
    FcClass(const FcClass&) = default;

private:
    friend class FiObject;
    friend class FiClass;
};
