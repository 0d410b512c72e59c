#pragma once

#include "core/archive/FiArchive.h"
#include "core/containers/FcArray.h"
#include "core/object/fields/FcFieldDescriptor.h"

// The block of an array whose elements are read and written in a way of
// its own (references that hold their objects, nested arrays, a ring's
// groups): block "FcArray", the count ("item_count"), then each element
// ("item"), as FcArray writes its own. The array's particulars come from an
// element reader and writer, Elements:
//
//   using Value = ...;   // what the block holds
//   u32 Count(const Value&) const;
//   void WriteItem(FiOutputArchive&, const Value&, u32 index) const;
//   // Room for n elements once the count is accepted; false when there is
//   // none, the archive failed with the reason.
//   bool Place(FiInputArchive&, Value&, u32 n) const;
//   void ReadItem(FiInputArchive&, Value&, u32 index) const;
//
// and where it differs from the usual form:
//
//   // Whether a count read can be taken (CheckReadCount otherwise); false
//   // with the archive failed.
//   bool CheckCount(FiInputArchive&, u32 n) const;
//   // The count and the elements are written with their names, as they
//   // are read (a text file then names them).
//   static constexpr bool kNamesWrites = true;
template <typename Elements>
void WriteArrayBlock(FiOutputArchive& archive, const typename Elements::Value& value, const Elements& elements)
{
    constexpr bool kNamed = requires { requires Elements::kNamesWrites; };
    const u32 n = elements.Count(value);
    archive.BeginBlock("FcArray");
    if constexpr (kNamed) {
        archive.FieldName("item_count");
    }
    archive.Nat32(n);
    for (u32 i = 0; i < n; ++i) {
        if constexpr (kNamed) {
            archive.FieldName("item");
        }
        elements.WriteItem(archive, value, i);
    }
    archive.EndBlock();
}

// Reads the block into value: the count, its check, the room for it, then
// each element until one fails the archive. False when the elements were
// not read: the block is missing (value untouched, the archive as it was)
// or its count was refused or found no room (the archive failed). A block
// that was there is always closed.
template <typename Elements>
bool ReadArrayBlock(FiInputArchive& archive, typename Elements::Value& value, const Elements& elements)
{
    if (!archive.BeginBlock("FcArray")) {
        return false;
    }
    u32 n = 0;
    archive.FieldName("item_count");
    archive.Nat32(&n);
    bool accepted;
    if constexpr (requires { elements.CheckCount(archive, n); }) {
        accepted = elements.CheckCount(archive, n);
    } else {
        accepted = CheckReadCount(archive, n);
    }
    const bool placed = accepted && elements.Place(archive, value, n);
    if (placed) {
        for (u32 i = 0; i < n && !archive.Failed(); ++i) {
            archive.FieldName("item");
            elements.ReadItem(archive, value, i);
        }
    }
    archive.EndBlock();
    return placed;
}

// Field type "unknown" of a member kept as such a block; no text form. Field
// (derived from this) is the member's element reader and writer, and its
// Value the member's type.
template <typename Field>
class TcArrayField : public FcFieldDescriptor {
public:
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override {}
    // Reads over the member as it stands (the elements' Place and ReadItem
    // say what becomes of what it held).
    void Read(void* object, FiInputArchive& archive) const override
    {
        archive.FieldName(GetName());
        ReadArrayBlock(archive, Member<typename Field::Value>(object), static_cast<const Field&>(*this));
    }
    void PrintText(const void* object, FcTextSink& sink) const override {}
    void Write(const void* object, FiOutputArchive& archive) const override
    {
        WriteArrayBlock(archive, Member<typename Field::Value>(object), static_cast<const Field&>(*this));
    }
    const char* TypeName() const override { return "unknown"; }
};
