#pragma once

#include "core/maths/FcColour.h"
#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Fields a class keeps only so that its files stay readable: the value is
// read and dropped (the member goes back to its empty value, releasing
// anything it held), and written as that empty value.
template <typename T, bool kHasText>
class TcDiscardedField : public TcValueField<T, kHasText> {
public:
    using TcValueField<T, kHasText>::TcValueField;
    void Read(void* object, FiInputArchive& archive) const override
    {
        TcValueField<T, kHasText>::Read(object, archive);
        this->template Member<T>(object) = T{};
    }
    void ParseText(void* object, FcTextSource& source) const override
    {
        TcValueField<T, kHasText>::ParseText(object, source);
        this->template Member<T>(object) = T{};
    }
};

class FtDiscardedNat32 final : public TcDiscardedField<u32, true> {
public:
    using TcDiscardedField::TcDiscardedField;
    const char* TypeName() const override { return "FtNat32"; }
};

class FtDiscardedFloat32 final : public TcDiscardedField<float, true> {
public:
    using TcDiscardedField::TcDiscardedField;
    const char* TypeName() const override { return "FtFloat32"; }
};

class FtDiscardedColour final : public TcDiscardedField<FcColour, true> {
public:
    using TcDiscardedField::TcDiscardedField;
    const char* TypeName() const override { return "FcColour"; }
};

template <typename T>
class FtDiscardedRecord final : public TcDiscardedField<T, false> {
public:
    using TcDiscardedField<T, false>::TcDiscardedField;
    const char* TypeName() const override { return "unknown"; }
};
