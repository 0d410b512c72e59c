#pragma once

#include "core/object/fields/FcChannel.h"
#include "core/object/fields/TcTextRecordField.h"

// Field type "FcChannel": an FcChannel member, in the record's own archive and
// text forms.
class FcChannelField final : public TcTextRecordField<FcChannel> {
public:
    using TcTextRecordField::TcTextRecordField;
    const char* TypeName() const override { return "FcChannel"; }
};
