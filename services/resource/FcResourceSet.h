#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/fields/TcArrayField.h"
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
// resource as an object reference of FiResource (TcArrayField). A read takes
// a reference on each resource read and releases the slots beyond the count
// read. Arrays of one kind of resource derive from it and name their element
// class.
class FtResourceArray : public TcArrayField<FtResourceArray> {
public:
    using Value = FcArray<FcResourcePtr>;
    using TcArrayField::TcArrayField;

    // The elements' reader and writer.
    u32 Count(const Value& array) const { return array.count; }
    void WriteItem(FiOutputArchive& archive, const Value& array, u32 index) const;
    bool Place(FiInputArchive& archive, Value& array, u32 n) const;
    void ReadItem(FiInputArchive& archive, Value& array, u32 index) const { ReadElement(archive, array.items[index]); }

protected:
    // The class each element is written as.
    virtual FiClass* GetElementClass() const;
    // Reads one element's reference into slot (which holds the new
    // reference, or none).
    virtual void ReadElement(FiInputArchive& archive, FcResourcePtr& slot) const;
    // The failure of a read that found no memory for the elements (a
    // string that lives as long as the program).
    virtual const char* GetNoMemoryReason() const { return "out of memory for the resources read"; }
};
