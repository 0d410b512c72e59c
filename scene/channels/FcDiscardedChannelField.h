#pragma once

#include "core/object/fields/FcChannel.h"
#include "core/object/fields/FcFieldDescriptor.h"

// Field type "unknown" of a FcChannel member that its class fills in code
// (the name is set by the constructor): the archive form of FcChannelField,
// but Read consumes the stored channel and keeps the member as it is, and
// Write stores an unnamed channel (0.0, 0xFFFFFFFF). No text form.
class FcDiscardedChannelField final : public FcFieldDescriptor {
public:
    using Value = FcChannel;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override {}
    void Read(void* object, FiInputArchive& archive) const override;
    void PrintText(const void* object, FcTextSink& sink) const override {}
    void Write(const void* object, FiOutputArchive& archive) const override;
    const char* TypeName() const override { return "unknown"; }
};
