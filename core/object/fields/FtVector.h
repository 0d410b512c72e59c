#pragma once

#include "core/maths/FcVector.h"
#include "core/object/fields/TcTextRecordField.h"

// Field type "FcVector": an FcVector member, in the record's own archive and
// text forms.
class FtVector final : public TcTextRecordField<FcVector> {
public:
    using TcTextRecordField::TcTextRecordField;
    const char* TypeName() const override { return "FcVector"; }
};
