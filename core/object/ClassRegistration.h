#pragma once

// Registering a class: the pattern every registered class follows.
//
// In the class body, first:
//
//     class qcThing : public FiObject {
//         FC_DECLARE_CLASS(qcThing);          // leaves the access public
//     public:
//         qcThing();
//         float speed = 0.0f;
//         FcString label;
//         FcVector offset;
//         qcOther* p_other = nullptr;
//     };
//
// In its .cpp, once, followed by the body that describes the reflected fields
// in declaration order (an empty body for a class without fields):
//
//     FC_DEFINE_CLASS(qcThing, FiObject, GetGameModule)
//     {
//         FC_FIELD(speed);       // the field type follows from the member's type
//         FC_FIELD(label);
//         FC_FIELD(offset);
//         FC_FIELD(p_other);     // a pointer to a registered class
//     }
//
// That gives qcThing::GetStaticClass (the class object, built and registered
// on the first call; a static initialiser makes that call before main),
// qcThing::Create (a new, counted instance; null when memory runs out, and
// then nothing was constructed), Clone (a counted copy; null for a class that
// cannot be copied, or when the copy could not be made whole: FcCloneObject)
// and GetClass. Dispose of counted objects with Destroy.
//
// Variants:
//   FC_DECLARE_ABSTRACT_CLASS / FC_DEFINE_ABSTRACT_CLASS: interfaces and other
//       classes without a factory (no Create, no Clone; they cannot be
//       created by name).
//   FC_DEFINE_CLASS_NAMED / FC_DEFINE_ABSTRACT_CLASS_NAMED (Class, "name",
//       Parent, ModuleGetter, ClassObjectClass): a registered name other than
//       the C++ name, or a class-object class other than FcClass (a class
//       object class derives from FcClass and is itself registered).
//   FC_FIELD_AS(member, FieldType): a field type other than the one the
//       member's type implies (an enum stored as FtInt32, a discarded field).
//
// Member types and their field types (FcFieldTypeOf.h): bool FtBool, float
// FtFloat32, u8 FtNat8, u32 FtNat32, s32 FtInt32, FcString, FcVector,
// FcColour, FcCurve, FcUnitCurve and FcChannel their own; a pointer to a
// registered class FtObjectPointer; an FcPOD32Array of such pointers
// FtObjectArray; any other record or array (with its own Read and Write)
// FtRecord. Other number types need FC_FIELD_AS. A field type of one's own
// derives from TcValueField (or FcFieldDescriptor). Each field type's member
// type is checked at compile time against the member it describes.
//
// Field offsets are taken from the object's FiObject part, so reach FiObject
// through ordinary (non-virtual) inheritance. Module getters come from
// FC_DEFINE_MODULE (FcModule.h); CastObject<T> (FiObject.h) is the checked
// downcast.
#include "core/object/FcClass.h"
#include "core/object/FcModule.h"
#include "core/object/fields/FcFieldTypeOf.h"

#include <cstddef>
#include <concepts>
#include <cstdint>
#include <new>
#include <type_traits>

// What a class getter hands to RegisterClassObject.
struct FcClassDescription {
    const char* name;
    FiClass* (*parent)();
    FcModule* (*module)();
    FiClass::Factory factory;
    FiClass* (*classObjectClass)();
    FiClass* (*makeClassObject)();
    void (*describeFields)(FiClass*);
    // False when no class of the chain overrides FiObject::PostLoad.
    bool hasPostLoad = true;
};

// True when T is known to keep FiObject's empty PostLoad: the PostLoad that
// T names is FiObject's own, the only one of FiObject's member type. One
// that cannot be named here (kept private or protected) is an override.
template <typename T>
constexpr bool FcKeepsEmptyPostLoad()
{
    if constexpr (requires { &T::PostLoad; }) {
        return std::is_same_v<decltype(&T::PostLoad), void (FiObject::*)()>;
    } else {
        return false;
    }
}

// The body of every class getter: makes sure the class-object class exists,
// makes the class object, registers its module and parent, registers it,
// sets the cached pointer and then builds its fields (so a getter called
// while the fields are built returns at once). Null when the class object
// cannot be made; the next call tries again.
FiClass* RegisterClassObject(FiClass*& cached, const FcClassDescription& description);

template <typename T>
FiObject* FcFactoryOf()
{
    return T::Create();
}

template <typename ClassObjectClass>
FiClass* FcMakeClassObjectOf()
{
    return ClassObjectClass::Create();
}

// Counts a new object with its class (null does nothing) and returns it.
template <typename T>
T* FcCountNewObject(T* object)
{
    if (object != nullptr) {
        FiClass* c = T::GetStaticClass();
        if (c != nullptr) {
            c->AddInstance(object);
        }
    }
    return object;
}

// A copy of from, counted. A class whose copy can fail part-way (it copies
// owned objects or storage) answers CopiedWhole(); a copy that was not made
// whole is destroyed again and the answer is null.
template <typename T>
FiObject* FcCloneObject(const T& from)
{
    if constexpr (std::is_copy_constructible_v<T>) {
        T* copy = FcCountNewObject(new (std::nothrow) T(from));
        if constexpr (requires(const T& t) { { t.CopiedWhole() } -> std::convertible_to<bool>; }) {
            if (copy != nullptr && !copy->CopiedWhole()) {
                copy->Destroy();
                return nullptr;
            }
        }
        return copy;
    } else {
        return nullptr;
    }
}

// Where the FiObject part of a C lies: field offsets are taken from there,
// since that is the pointer the object readers hold. Pointer arithmetic on a
// made-up address; nothing is read.
template <typename C>
std::size_t FcObjectPartOffset()
{
    C* probe = reinterpret_cast<C*>(std::uintptr_t(0x10000));
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(static_cast<FiObject*>(probe)) - 0x10000);
}

// Appends a new descriptor of the field type. A member that lies before the
// object's FiObject part cannot be described and is left out.
template <typename FieldType, typename Member>
void AddReflectedField(FiClass* c, const char* name, std::size_t memberOffset, std::size_t objectPart)
{
    static_assert(std::is_base_of_v<FcFieldDescriptor, FieldType>, "not a field type");
    static_assert(sizeof(typename FieldType::Value) == sizeof(Member),
                  "the field type does not fit the member it describes");
    if (memberOffset < objectPart || memberOffset - objectPart > 0xFFFFFFFFu) {
        return;
    }
    c->AddField(new (std::nothrow) FieldType(name, static_cast<u32>(memberOffset - objectPart),
                                             static_cast<u32>(sizeof(Member))));
}

#define FC_DECLARE_CLASS(Class)               \
public:                                       \
    using ThisClass = Class;                  \
    static FiClass* GetStaticClass();         \
    static Class* Create();                   \
    FiObject* Clone() const override;         \
    FiClass* GetClass() const override;       \
    static void DescribeFields(FiClass* fields)

#define FC_DECLARE_ABSTRACT_CLASS(Class)      \
public:                                       \
    using ThisClass = Class;                  \
    static FiClass* GetStaticClass();         \
    FiClass* GetClass() const override;       \
    static void DescribeFields(FiClass* fields)

#define FC_CONCAT_INNER(a, b) a##b
#define FC_CONCAT(a, b) FC_CONCAT_INNER(a, b)

#define FC_DEFINE_CLASS_GETTER(Class, Name, Parent, ModuleGetter, Factory, ClassObjectClass)                     \
    FiClass* Class::GetStaticClass()                                                                             \
    {                                                                                                            \
        static FiClass* s_class = nullptr;                                                                       \
        return s_class != nullptr                                                                                \
                   ? s_class                                                                                     \
                   : RegisterClassObject(s_class, {Name, &Parent::GetStaticClass, &ModuleGetter, Factory,        \
                                                   &ClassObjectClass::GetStaticClass,                            \
                                                   &FcMakeClassObjectOf<ClassObjectClass>, &Class::DescribeFields, \
                                                   !FcKeepsEmptyPostLoad<Class>()});                      \
    }                                                                                                            \
    FiClass* Class::GetClass() const                                                                             \
    {                                                                                                            \
        return Class::GetStaticClass();                                                                          \
    }                                                                                                            \
    namespace {                                                                                                  \
    [[maybe_unused]] FiClass* const FC_CONCAT(s_classRegistration, __COUNTER__) = Class::GetStaticClass();       \
    }

#define FC_DEFINE_CLASS_NAMED(Class, Name, Parent, ModuleGetter, ClassObjectClass)               \
    Class* Class::Create()                                                                       \
    {                                                                                            \
        return FcCountNewObject(new (std::nothrow) Class());                                     \
    }                                                                                            \
    FiObject* Class::Clone() const                                                               \
    {                                                                                            \
        return FcCloneObject(*this);                                                             \
    }                                                                                            \
    FC_DEFINE_CLASS_GETTER(Class, Name, Parent, ModuleGetter, &FcFactoryOf<Class>, ClassObjectClass) \
    void Class::DescribeFields([[maybe_unused]] FiClass* fields)

#define FC_DEFINE_ABSTRACT_CLASS_NAMED(Class, Name, Parent, ModuleGetter, ClassObjectClass) \
    FC_DEFINE_CLASS_GETTER(Class, Name, Parent, ModuleGetter, nullptr, ClassObjectClass)     \
    void Class::DescribeFields([[maybe_unused]] FiClass* fields)

#define FC_DEFINE_CLASS(Class, Parent, ModuleGetter) \
    FC_DEFINE_CLASS_NAMED(Class, #Class, Parent, ModuleGetter, FcClass)

#define FC_DEFINE_ABSTRACT_CLASS(Class, Parent, ModuleGetter) \
    FC_DEFINE_ABSTRACT_CLASS_NAMED(Class, #Class, Parent, ModuleGetter, FcClass)

// offsetof on classes with virtual functions is what reflection needs here
// (single, non-virtual inheritance); the compiler's portability note is
// silenced around the one statement that takes it.
#define FC_FIELD_AS(member, ...)                                                                  \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")       \
    AddReflectedField<__VA_ARGS__, decltype(ThisClass::member)>(                                  \
        fields, #member, offsetof(ThisClass, member), FcObjectPartOffset<ThisClass>());           \
    _Pragma("GCC diagnostic pop")

#define FC_FIELD(member) FC_FIELD_AS(member, FcFieldTypeOf<decltype(ThisClass::member)>)
