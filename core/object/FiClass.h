#pragma once

#include "core/object/FiObject.h"
#include "core/string/FcString.h"

class FcFieldDescriptor;
class FcModule;
class FcModuleRegistry;

// The class object of a registered class: its name, parent, factory, module,
// reflected fields, the two policies that steer the object files and the
// count of its live instances. Class objects are themselves objects (of
// FcClass, or of a class-object class derived from it).
//
// Class objects sit in the module registry's class list, newest at the head.
// They are made and registered by the class getters (ClassRegistration.h).
class FiClass : public FiObject {
public:
    using Factory = FiObject* (*)();

    // How object readers treat objects of the class (the effective policy of
    // an object is the smallest over its class and all ancestors).
    static constexpr s32 kLoadSkip = 0;       // not made; the reference reads as null
    static constexpr s32 kLoadCreateOnly = 1; // created by name, stored fields not read
    static constexpr s32 kLoadNormal = 2;
    // How object writers store objects of the class.
    static constexpr s32 kSaveByReference = 0; // class and name only
    static constexpr s32 kSaveWithFields = 1;

    // A new instance given the name with SetName; null when the class has no
    // factory or the factory yields nothing.
    virtual FiObject* CreateInstance(const FcString& name) = 0;
    virtual void AddInstance(FiObject* object);
    // Never counts below zero, so destroying an object that was never
    // counted cannot wrap the count round.
    virtual void RemoveInstance(FiObject* object);
    // A live instance of that name, for class-object classes that index
    // their instances; null otherwise.
    virtual FiObject* FindInstance(const FcString& name) = 0;

    // Class objects keep their class name: SetName changes nothing.
    void SetName(const FcString& name) override {}
    const FcString& GetName() const override { return m_name; }
    FiClass* GetClass() const override;
    // DestroyClassObject: the root class objects ("FiObject", "FiClass") were
    // never counted and are only deleted; every other one is uncounted first.
    void Destroy() override;
    // Deletes the class's field descriptors (unless they are borrowed) and
    // unlinks the class object from the class list. Callers move the list's
    // head past it first; should one forget, the head is moved here rather
    // than left pointing at a deleted class.
    ~FiClass() override;

    static FiClass* GetStaticClass();

    // Fills name, parent, factory and module, then enters the class object
    // at the head of the registry's class list (the program's registry when
    // none is given) unless a class of that name is listed already; then it
    // stays unlisted and false is returned.
    bool Register(const char* name, FiClass* parent, Factory factory, FcModule* module,
                  FcModuleRegistry* registry = nullptr);

    // Appends a descriptor to the class's own fields and takes it over.
    void AddField(FcFieldDescriptor* field);

    // True when ancestor is this class's parent or one of the parent's
    // ancestors; a class does not derive from itself.
    bool IsDerivedFrom(const FiClass* ancestor) const;

    // The smallest policy over this class and its ancestors.
    s32 GetEffectiveLoadPolicy() const;
    s32 GetEffectiveSavePolicy() const;

    FiClass* GetParent() const { return m_parent; }
    Factory GetFactory() const { return m_factory; }
    FcModule* GetModule() const { return m_module; }
    // Head of the class's own fields in declaration order (the parent's are
    // not repeated); walk on with FcFieldDescriptor::GetNext.
    FcFieldDescriptor* GetFields() const { return m_fields; }
    u32 GetLiveInstances() const { return m_liveInstances; }

    // The neighbours in the class list; next leads away from the head.
    FiClass* GetNext() const { return m_next; }
    FiClass* GetPrev() const { return m_prev; }
    // The registry whose class list holds this class object, or null.
    FcModuleRegistry* GetRegistry() const { return m_registry; }

    // False only when the class and its ancestors are known to keep
    // FiObject's empty PostLoad, so that readers may pass its objects over
    // when they run PostLoad; a class registered by hand keeps true.
    bool HasPostLoad() const { return m_hasPostLoad; }
    void SetHasPostLoad(bool has) { m_hasPostLoad = has; }

    // Plain members that loaders set around a load.
    s32 load_policy = kLoadNormal;
    s32 save_policy = kSaveWithFields;

protected:
    FiClass() = default;
    // A copy (FcClass::Clone) shares the original's descriptors and must not
    // delete them; it is not entered in any list.
    FiClass(const FiClass& other);

private:
    friend class FcModuleRegistry;

    FiClass* m_next = nullptr;
    FiClass* m_prev = nullptr;
    FcModuleRegistry* m_registry = nullptr;
    FcString m_name;
    Factory m_factory = nullptr;
    FcFieldDescriptor* m_fields = nullptr;
    bool m_ownsFields = true;
    FiClass* m_parent = nullptr;
    FcModule* m_module = nullptr;
    u32 m_liveInstances = 0;
    bool m_hasPostLoad = true;
};

// The exit-time stub of a class: finds the class listed under the held class
// object's name in the program's registry and, when found, moves the list's
// head past it and destroys it. The program never runs it on its own.
void UnregisterClassAtExit(FiClass* held);
