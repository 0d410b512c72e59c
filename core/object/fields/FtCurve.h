#pragma once

#include "core/maths/FcCurve.h"
#include "core/object/fields/TcTextRecordField.h"

// Field type "FcCurve": an FcCurve member, in the record's own archive and
// text forms.
class FtCurve final : public TcTextRecordField<FcCurve> {
public:
    using TcTextRecordField::TcTextRecordField;
    const char* TypeName() const override { return "FcCurve"; }
};
