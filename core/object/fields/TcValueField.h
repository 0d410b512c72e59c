#pragma once

#include "core/containers/FcArray.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "core/string/FcString.h"

#include <type_traits>

// The record's own serialisers and text form, found by argument-dependent
// lookup where a field type is instantiated (inside a field type the names
// Read, Write, ParseText and PrintText would find its own operations).
template <typename T>
void FcParseValue(FcTextSource& source, T& value)
{
    ParseText(source, value);
}

template <typename T>
void FcPrintValue(FcTextSink& sink, const T& value)
{
    PrintText(sink, value);
}

// True for FcArray<U> itself, not for the arrays derived from it (they read
// their items in their own way).
template <typename T>
struct FcIsArrayItself : std::false_type {};
template <typename U>
struct FcIsArrayItself<FcArray<U>> : std::true_type {};

// What every value field type does: Read names the field and reads the
// member with the archive operation of its type (Bool, Float32, Nat8 ...,
// String, or a record's or array's own Read); Write writes it the same way,
// without the name. With kHasText the member's text form is parsed and
// printed (ValueText.h for plain values, the record's own ParseText and
// PrintText otherwise); without it both do nothing. A field type only names
// itself (FC_FIELD_TYPE).
template <typename T, bool kHasText = true>
class TcValueField : public FcFieldDescriptor {
public:
    using Value = T;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override
    {
        if constexpr (kHasText) {
            FcParseValue(source, Member<T>(object));
        }
    }
    void Read(void* object, FiInputArchive& archive) const override
    {
        archive.FieldName(GetName());
        ReadContainerValue(archive, Member<T>(object));
    }
    void PrintText(const void* object, FcTextSink& sink) const override
    {
        if constexpr (kHasText) {
            FcPrintValue(sink, Member<T>(object));
        }
    }
    void Write(const void* object, FiOutputArchive& archive) const override
    {
        WriteContainerValue(archive, Member<T>(object));
    }

protected:
    // For the final field types, whose Read and Write are the ones above.
    u32 PlainSizeOfValue() const { return FcPlainBinarySize<T>; }
    FsFieldReadForm ValueReadForm() const
    {
        FsFieldReadForm form;
        if constexpr (std::is_same_v<T, FcString>) {
            form.kind = FsFieldReadForm::kString;
        } else if constexpr (FcIsArrayItself<T>::value) {
            if (T::GetPlainBlockForm(form.item_size, form.beyond, form.place)) {
                form.kind = FsFieldReadForm::kPlainArray;
            }
        }
        return form;
    }
};

// A named field type of member type T.
#define FC_FIELD_TYPE(FieldType, T, Name)                                 \
    class FieldType final : public TcValueField<T> {                      \
    public:                                                               \
        using TcValueField::TcValueField;                                 \
        const char* TypeName() const override { return Name; }            \
        u32 GetPlainSize() const override { return PlainSizeOfValue(); }  \
        FsFieldReadForm GetReadForm() const override { return ValueReadForm(); } \
    }
