#include "core/objectfile/FcObjectLoadScope.h"

#include "core/archive/FiInputArchive.h"
#include "core/object/FiClass.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "core/string/FcUnicodeString.h"

#include <cstring>

FcObjectLoadScope* FcObjectLoadScope::s_innermost = nullptr;

namespace {

// An archive that reads zero, empty and null for everything: reading an
// object's fields from it clears them (counts read 0, so arrays empty).
class FcClearingArchive final : public FiInputArchive {
public:
    bool BeginBlock(const char* typeName) override { return true; }
    void EndBlock() override {}
    void Object(FiClass* expected, FiObject** reference) override { *reference = nullptr; }
    void Int16Array(s16* items, u32 count) override { Zero(items, count); }
    void Nat16Array(u16* items, u32 count) override { Zero(items, count); }
    void Int32Array(s32* items, u32 count) override { Zero(items, count); }
    void Nat32Array(u32* items, u32 count) override { Zero(items, count); }
    void Float32Array(float* items, u32 count) override { Zero(items, count); }
    void Nat8Array(u8* bytes, u32 count) override { Zero(bytes, count); }
    void UnicodeString(FcUnicodeString& value) override { value.Clear(); }
    void String(FcString& value) override { value.Clear(); }
    void Bool(bool* value) override { *value = false; }
    void Float64(double* value) override { *value = 0.0; }
    void Float32(float* value) override { *value = 0.0f; }
    void Nat32(u32* value) override { *value = 0; }
    void Nat16(u16* value) override { *value = 0; }
    void Nat8(u8* value) override { *value = 0; }
    void Int16(s16* value) override { *value = 0; }
    void Int8(s8* value) override { *value = 0; }
    void Int32(s32* value) override { *value = 0; }
    void FieldName(const char* name) override {}
    u32 Remaining() const override { return 0; }
    bool ClearsFields() const override { return true; }

private:
    template <typename T>
    static void Zero(T* items, u32 count)
    {
        if (count != 0) {
            std::memset(static_cast<void*>(items), 0, static_cast<std::size_t>(count) * sizeof(T));
        }
    }
};

} // namespace

FcObjectLoadScope::FcObjectLoadScope() : m_outer(s_innermost)
{
    s_innermost = this;
}

FcObjectLoadScope::~FcObjectLoadScope()
{
    // The discarded objects are among the adopted ones; the deferred ones
    // go with them.
    DestroyObjects(m_adopted);
    // Scopes close in the reverse order of opening; should one be closed out
    // of turn, it is still taken out of the chain.
    if (s_innermost == this) {
        s_innermost = m_outer;
    } else {
        for (FcObjectLoadScope* s = s_innermost; s != nullptr; s = s->m_outer) {
            if (s->m_outer == this) {
                s->m_outer = m_outer;
                break;
            }
        }
    }
}

FiObject* FcObjectLoadScope::CreateObject(FiClass* c, const FcString& name)
{
    FiObject* object = c != nullptr ? c->CreateInstance(name) : nullptr;
    if (object != nullptr && !Adopt(object)) {
        object->Destroy();
        return nullptr;
    }
    return object;
}

bool FcObjectLoadScope::AdoptGrowing(FiObject* object)
{
    return object == nullptr || m_adopted.Add(object) != nullptr;
}

bool FcObjectLoadScope::Discard(FiObject* object)
{
    return object != nullptr && Holds(object) && m_discarded.Add(object) != nullptr;
}

bool FcObjectLoadScope::IsAdopted(const FiObject* object)
{
    for (const FcObjectLoadScope* scope = s_innermost; scope != nullptr; scope = scope->m_outer) {
        if (scope->Holds(object)) {
            return true;
        }
    }
    return false;
}

bool FcObjectLoadScope::Holds(const FiObject* object) const
{
    for (const FiObject* adopted : m_adopted) {
        if (adopted == object) {
            return true;
        }
    }
    return false;
}

bool FcObjectLoadScope::Defers(const FiObject* object) const
{
    for (const sDeferred& deferred : m_deferred) {
        if (deferred.object == object) {
            return true;
        }
    }
    return false;
}

bool FcObjectLoadScope::DeferUnreferenced(FiObject* object, void (*recheck)(FiObject*))
{
    for (FcObjectLoadScope* scope = s_innermost; scope != nullptr; scope = scope->m_outer) {
        // Already waiting (also while the last scope lets go): it is looked
        // at once, in its turn.
        if (scope->Defers(object)) {
            return true;
        }
        if (scope->Holds(object)) {
            // Out of memory the object stays with the load all the same:
            // should the load succeed, it is left to whoever holds it.
            scope->m_deferred.Add(sDeferred{object, recheck});
            return true;
        }
    }
    return false;
}

void FcObjectLoadScope::Forget(const FiObject* object)
{
    u32 kept = 0;
    for (u32 i = 0; i < m_deferred.count; ++i) {
        if (m_deferred.items[i].object != object) {
            m_deferred.items[kept++] = m_deferred.items[i];
        }
    }
    m_deferred.count = kept;
}

void FcObjectLoadScope::Commit(const FiObject* result)
{
    if (m_outer == nullptr) {
        LetGo(result);
        return;
    }
    Forget(result);
    // Out of memory the enclosing load can no longer take an object back
    // should it fail; it is then left to whoever holds it.
    for (FiObject* object : m_adopted) {
        m_outer->Adopt(object);
    }
    for (FiObject* object : m_discarded) {
        m_outer->m_discarded.Add(object);
    }
    for (const sDeferred& deferred : m_deferred) {
        m_outer->m_deferred.Add(deferred);
    }
    m_adopted.count = 0;
    m_discarded.count = 0;
    m_deferred.count = 0;
}

void FcObjectLoadScope::Release(const FiObject* result)
{
    LetGo(result);
}

void FcObjectLoadScope::LetGo(const FiObject* result)
{
    Forget(result);
    // The discarded objects go while the scope still owns them, so that
    // what they release is left to it too; then they are forgotten.
    DestroyObjects(m_discarded);
    for (const FiObject* discarded : m_discarded) {
        Forget(discarded);
    }
    m_discarded.count = 0;
    m_adopted.count = 0;
    // No scope owns the objects any more: those whose last reference went
    // during the load decide now. One that goes may release others waiting
    // here; they stay waiting and come in their turn.
    while (m_deferred.count != 0) {
        const sDeferred deferred = m_deferred.items[--m_deferred.count];
        deferred.recheck(deferred.object);
    }
}

void FcObjectLoadScope::DestroyObjects(const FcArray<FiObject*>& objects)
{
    // Every reference between the objects goes first, so that no destructor
    // reaches an object that is already gone.
    for (FiObject* object : objects) {
        ClearReflectedFields(object);
    }
    for (u32 i = objects.count; i-- > 0;) {
        objects.items[i]->Destroy();
    }
}

void FcObjectLoadScope::ClearReflectedFields(FiObject* object)
{
    if (object == nullptr) {
        return;
    }
    FcClearingArchive clearing;
    for (const FiClass* level = object->GetClass(); level != nullptr; level = level->GetParent()) {
        for (const FcFieldDescriptor* f = level->GetFields(); f != nullptr; f = f->GetNext()) {
            f->Read(object, clearing);
        }
    }
}
