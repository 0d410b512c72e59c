#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "services/resource/FcResourcePtr.h"

// A list of resources that an object file holds (a track's resources), so
// that reading the file finds or loads every listed resource and keeps it
// alive for as long as the set lives.
class FcResourceSet : public FiObject {
    FC_DECLARE_CLASS(FcResourceSet);

public:
    FcResourceSet() = default;
    // The copy holds references of its own on the same resources.
    FcResourceSet(const FcResourceSet&) = default;

    // Each element holds one reference; the destructor releases them.
    FcArray<FcResourcePtr> resources;
};

// The field type of "resources": block "FcArray", the count, then each
// resource as an object reference of FiResource. A read takes a reference on
// each resource read and releases the slots beyond the count read.
class FtResourceArray final : public FcFieldDescriptor {
public:
    using Value = FcArray<FcResourcePtr>;
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override {}
    void Read(void* object, FiInputArchive& archive) const override;
    void PrintText(const void* object, FcTextSink& sink) const override {}
    void Write(const void* object, FiOutputArchive& archive) const override;
    const char* TypeName() const override { return "unknown"; }
};
