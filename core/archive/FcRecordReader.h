#pragma once

#include "core/archive/FcRecordField.h"
#include "core/archive/FiInputArchive.h"
#include "core/containers/FcArray.h"
#include "core/object/FiObject.h"

#include <type_traits>

// The reading side of a record's field list (FcRecordField.h): each field is
// named (FieldName) and then read with the archive operation of its type,
// in the list's order, exactly the operations FcRecordWriter issues. Every
// field is read even after a failure: the archive's owner discards what a
// failed archive produced.
class FcRecordReader {
public:
    // inBlock: the record has a block of its own, which took the name it was
    // given; its first member goes unnamed as the others do.
    FcRecordReader(FiInputArchive& archive, bool inBlock) : m_archive(archive), m_first(!inBlock) {}

    // Names the field, then reads what FcRecordWriter writes for it; a fixed
    // array of records names each entry.
    template <typename T>
    void operator()(const char* name, T& value)
    {
        Take(name, value);
    }
    template <typename Wire, typename Member>
    void operator()(const char* name, FcStoredAsField<Wire, Member> field)
    {
        Wire wire = static_cast<Wire>(field.member);
        Take(name, wire);
        field.member = static_cast<Member>(wire);
    }
    template <typename T>
    void Named(const char* name, T& value)
    {
        // Written under its own name, also as the first member.
        m_first = false;
        Take(name, value);
    }
    template <typename T, typename Write, typename Read>
    void With(const char* name, T& value, Write write, Read read)
    {
        Name(name);
        read(m_archive, value);
    }
    // The value starts from get(record), so that an archive without the
    // field hands back what the record held.
    template <typename Record, typename Get, typename Set>
    void Computed(const char* name, Record& record, Get get, Set set)
    {
        auto wire = get(static_cast<const Record&>(record));
        Take(name, wire);
        set(record, wire);
    }
    // An object of another class reads as null.
    template <typename T>
    void Reference(const char* name, T*& object)
    {
        Name(name);
        FiObject* reference = object;
        m_archive.Object(T::GetStaticClass(), &reference);
        object = CastObject<T>(reference);
    }

private:
    template <typename T>
    void Take(const char* name, T& value)
    {
        if constexpr (!std::is_array_v<T>) {
            Name(name);
            ReadContainerValue(m_archive, value);
        } else if constexpr (FcHasArchiveArray<std::remove_extent_t<T>>) {
            Name(name);
            FcArchiveNumberArray(m_archive, value);
        } else {
            for (auto& item : value) {
                Take(name, item);
            }
        }
    }

    // A record without a block writes its first member under the name the
    // record was given (the field that holds it, say; FcRecordWriter names
    // no member), and the text form finds an object's fields by that name:
    // the name still pending is the first member's. Every other member is
    // named.
    void Name(const char* name)
    {
        if (m_first) {
            m_first = false;
            return;
        }
        m_archive.FieldName(name);
    }

    FiInputArchive& m_archive;
    bool m_first = true;
};

// The record's fields without a block of their own.
template <typename Record, typename Fields>
FiInputArchive& FcReadFields(FiInputArchive& archive, Record& record, const Fields& fields)
{
    FcRecordReader reader(archive, false);
    fields(reader, record);
    return archive;
}

// Block typeName holding the record's fields. False, with the record as it
// was, when the archive has no such block.
template <typename Record, typename Fields>
bool FcReadBlock(FiInputArchive& archive, const char* typeName, Record& record, const Fields& fields)
{
    if (!archive.BeginBlock(typeName)) {
        return false;
    }
    FcRecordReader reader(archive, true);
    fields(reader, record);
    archive.EndBlock();
    return true;
}

// The same, for a Read that has nothing to do after it.
template <typename Record, typename Fields>
FiInputArchive& FcReadRecord(FiInputArchive& archive, const char* typeName, Record& record, const Fields& fields)
{
    FcReadBlock(archive, typeName, record, fields);
    return archive;
}
