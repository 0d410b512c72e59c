#pragma once

#include "core/maths/FcUnitCurve.h"
#include "core/object/fields/TcTextRecordField.h"

// Field type "FcUnitCurve": an FcUnitCurve member, in the record's own archive and
// text forms.
class FtUnitCurve final : public TcTextRecordField<FcUnitCurve> {
public:
    using TcTextRecordField::TcTextRecordField;
    const char* TypeName() const override { return "FcUnitCurve"; }
};
