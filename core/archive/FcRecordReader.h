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
    explicit FcRecordReader(FiInputArchive& archive) : m_archive(archive) {}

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
        Take(name, value);
    }
    template <typename T, typename Write, typename Read>
    void With(const char* name, T& value, Write write, Read read)
    {
        m_archive.FieldName(name);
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
        m_archive.FieldName(name);
        FiObject* reference = object;
        m_archive.Object(T::GetStaticClass(), &reference);
        object = CastObject<T>(reference);
    }

private:
    template <typename T>
    void Take(const char* name, T& value)
    {
        if constexpr (!std::is_array_v<T>) {
            m_archive.FieldName(name);
            ReadContainerValue(m_archive, value);
        } else if constexpr (FcHasArchiveArray<std::remove_extent_t<T>>) {
            m_archive.FieldName(name);
            FcArchiveNumberArray(m_archive, value);
        } else {
            for (auto& item : value) {
                Take(name, item);
            }
        }
    }

    FiInputArchive& m_archive;
};

// The record's fields without a block of their own.
template <typename Record, typename Fields>
FiInputArchive& FcReadFields(FiInputArchive& archive, Record& record, const Fields& fields)
{
    FcRecordReader reader(archive);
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
    FcReadFields(archive, record, fields);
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
