/*
 * Gives class objects their life cycle: made on first request, filled in and listed by Register,
 * counted up and down as instances come and go, and unlinked from the registry's list on deletion.
 * Parent pointers form a chain that the derivation test and both policy lookups climb. Register
 * must run before those queries mean anything, since it sets the parent.
 */
#include "core/object/FiClass.h"

#include "core/object/FcClass.h"
#include "core/object/FcModule.h"
#include "core/object/FcModuleRegistry.h"
#include "core/object/fields/FcFieldDescriptor.h"

FiClass* FiClass::GetStaticClass()
{
    static FiClass* s_class = nullptr;
    if (s_class == nullptr) {
        // A root class object: made directly, never counted, no factory.
        FcClass* object = new (std::nothrow) FcClass();
        if (object != nullptr) {
            FcModule* module = GetCoreModule();
            object->Register("FiClass", FiObject::GetStaticClass(), nullptr, module);
            // Set only after a successful allocation, so a failed one returns null and a later
            // call tries again.
            s_class = object;
        }
    }
    return s_class;
}

namespace {
// Runs the getter during static initialisation, so the class is registered even if nothing else
// asks for it.
[[maybe_unused]] FiClass* const s_registration = FiClass::GetStaticClass();
} // namespace

// The list links and the registry pointer keep their null defaults, so deleting a copy leaves the
// class list alone.
FiClass::FiClass(const FiClass& other)
    : FiObject(other),
      load_policy(other.load_policy),
      save_policy(other.save_policy),
      m_name(other.m_name),
      m_factory(other.m_factory),
      m_fields(other.m_fields),
      m_ownsFields(false),
      m_parent(other.m_parent),
      m_module(other.m_module),
      m_liveInstances(other.m_liveInstances),
      m_hasPostLoad(other.m_hasPostLoad)
{
}

FiClass::~FiClass()
{
    if (m_ownsFields) {
        while (m_fields != nullptr) {
            FcFieldDescriptor* field = m_fields;
            // The link lives inside the descriptor, so it is read before the delete.
            m_fields = field->GetNext();
            delete field;
        }
    }
    if (m_registry != nullptr && m_registry->m_classes == this) {
        m_registry->m_classes = m_next;
    }
    if (m_next != nullptr) {
        m_next->m_prev = m_prev;
    }
    if (m_prev != nullptr) {
        m_prev->m_next = m_next;
    }
}

void FiClass::AddInstance(FiObject* object)
{
    ++m_liveInstances;
}

void FiClass::RemoveInstance(FiObject* object)
{
    if (m_liveInstances != 0) {
        --m_liveInstances;
    }
}

FiClass* FiClass::GetClass() const
{
    return FiClass::GetStaticClass();
}

void FiClass::Destroy()
{
    if (!(m_name == "FiObject") && !(m_name == "FiClass")) {
        FiClass* own = GetClass();
        if (own != nullptr) {
            own->RemoveInstance(this);
        }
    }
    delete this;
}

bool FiClass::Register(const char* name, FiClass* parent, Factory factory, FcModule* module,
                       FcModuleRegistry* registry)
{
    // A class object that is already listed is refused before any member changes, so its name
    // cannot alter while the list holds it.
    if (m_registry != nullptr) {
        return false;
    }
    m_name = name;
    m_parent = parent;
    m_factory = factory;
    m_module = module;
    return (registry != nullptr ? registry : FcModuleRegistry::Instance())->EnterClass(this);
}

void FiClass::AddField(FcFieldDescriptor* field)
{
    if (field == nullptr) {
        return;
    }
    if (m_fields == nullptr) {
        m_fields = field;
        return;
    }
    FcFieldDescriptor* last = m_fields;
    while (last->GetNext() != nullptr) {
        last = last->GetNext();
    }
    FcListNode::InsertAfter(field, last);
}

bool FiClass::IsDerivedFrom(const FiClass* ancestor) const
{
    if (ancestor == nullptr) {
        return false;
    }
    // Classes are compared by address, not by name.
    for (const FiClass* c = m_parent; c != nullptr; c = c->m_parent) {
        if (c == ancestor) {
            return true;
        }
    }
    return false;
}

s32 FiClass::GetEffectiveLoadPolicy() const
{
    s32 policy = load_policy;
    for (const FiClass* c = m_parent; c != nullptr; c = c->m_parent) {
        // With an own policy of 2, a parent's of 1 and a grandparent's of 2 the result is 1: an
        // ancestor can lower the policy but not raise it.
        policy = c->load_policy < policy ? c->load_policy : policy;
    }
    return policy;
}

s32 FiClass::GetEffectiveSavePolicy() const
{
    s32 policy = save_policy;
    for (const FiClass* c = m_parent; c != nullptr; c = c->m_parent) {
        policy = c->save_policy < policy ? c->save_policy : policy;
    }
    return policy;
}

void UnregisterClassAtExit(FiClass* held)
{
    if (held != nullptr) {
        // The name is copied first: the class found may be held itself.
        const FcString name = held->GetName();
        // The lookup goes by name, so the class destroyed need not be the held object.
        FcModuleRegistry::Instance()->UnregisterClass(name);
    }
}
