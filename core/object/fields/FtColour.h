#pragma once

#include "core/maths/FcColour.h"
#include "core/object/fields/TcTextRecordField.h"

// Field type "FcColour": an FcColour member, in the record's own archive and
// text forms.
class FtColour final : public TcTextRecordField<FcColour> {
public:
    using TcTextRecordField::TcTextRecordField;
    const char* TypeName() const override { return "FcColour"; }
};
