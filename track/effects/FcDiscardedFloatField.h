#pragma once

#include "graphics/xbox/resources/FtDiscarded.h"

// Field type "unknown" of a float that object files still carry but the
// class no longer uses: read and dropped (the member stays 0), written as
// 0.0, no text form.
class FcDiscardedFloatField final : public TcDiscardedField<float, false> {
public:
    using TcDiscardedField::TcDiscardedField;
    const char* TypeName() const override { return "unknown"; }
};
