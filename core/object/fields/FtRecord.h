#pragma once

#include "core/object/fields/TcValueField.h"

// Field type "unknown" of a record or array member (FcBoundingBox,
// FcTransform, an FcArray of any element type ...): the member's own Read
// and Write; no text form.
template <typename T>
class FtRecord final : public TcValueField<T, false> {
public:
    using TcValueField<T, false>::TcValueField;
    const char* TypeName() const override { return "unknown"; }
    u32 GetPlainSize() const override { return this->PlainSizeOfValue(); }
    FsFieldReadForm GetReadForm() const override { return this->ValueReadForm(); }
};
