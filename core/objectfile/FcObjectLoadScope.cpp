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
    if (m_adopted.count != 0) {
        // Every reference between the objects goes first, so that no
        // destructor reaches an object that is already gone.
        for (u32 i = 0; i < m_adopted.count; ++i) {
            ClearReflectedFields(m_adopted.items[i]);
        }
        for (u32 i = m_adopted.count; i-- > 0;) {
            m_adopted.items[i]->Destroy();
        }
    }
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

bool FcObjectLoadScope::Adopt(FiObject* object)
{
    return object == nullptr || m_adopted.Add(object) != nullptr;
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

void FcObjectLoadScope::Commit()
{
    if (m_outer != nullptr) {
        for (u32 i = 0; i < m_adopted.count; ++i) {
            // Out of memory the enclosing load can no longer take the object
            // back should it fail; it is then left to whoever holds it.
            m_outer->Adopt(m_adopted.items[i]);
        }
    }
    m_adopted.count = 0;
}

void FcObjectLoadScope::Release()
{
    m_adopted.count = 0;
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
