#pragma once

#include "core/archive/FcRecordField.h"
#include "core/archive/FiOutputArchive.h"
#include "core/containers/FcArray.h"

#include <type_traits>

// The writing side of a record's field list (FcRecordField.h): each field
// goes out with the archive operation of its type, in the list's order. The
// writer does not name the fields (the text form keeps record members
// unnamed) unless the list asks for it with Named.
class FcRecordWriter {
public:
    explicit FcRecordWriter(FiOutputArchive& archive) : m_archive(archive) {}

    // Numbers, flags and strings in the archive's own form; a fixed array of
    // numbers as one array; a fixed array of records entry by entry; any
    // other type through its own Write.
    template <typename T>
    void operator()(const char* name, const T& value)
    {
        Put(value);
    }
    template <typename Wire, typename Member>
    void operator()(const char* name, FcStoredAsField<Wire, Member> field)
    {
        Put(static_cast<Wire>(field.member));
    }
    // A field whose stored form carries its name on both sides.
    template <typename T>
    void Named(const char* name, const T& value)
    {
        m_archive.FieldName(name);
        Put(value);
    }
    // A field with serialisers of its own: write(archive, value) here,
    // read(archive, value) on the reading side.
    template <typename T, typename Write, typename Read>
    void With(const char* name, const T& value, Write write, Read read)
    {
        write(m_archive, value);
    }
    // A stored value that is no member but made from the record: get(record)
    // here, set(record, value) on the reading side.
    template <typename Record, typename Get, typename Set>
    void Computed(const char* name, const Record& record, Get get, Set set)
    {
        Put(get(record));
    }
    // A reference to an object of class T or one derived from it.
    template <typename T>
    void Reference(const char* name, T* const& object)
    {
        m_archive.Object(T::GetStaticClass(), object);
    }

private:
    template <typename T>
    void Put(const T& value)
    {
        if constexpr (!std::is_array_v<T>) {
            WriteContainerValue(m_archive, value);
        } else if constexpr (FcHasArchiveArray<std::remove_extent_t<T>>) {
            FcArchiveNumberArray(m_archive, value);
        } else {
            for (const auto& item : value) {
                Put(item);
            }
        }
    }

    FiOutputArchive& m_archive;
};

// The record's fields without a block of their own.
template <typename Record, typename Fields>
FiOutputArchive& FcWriteFields(FiOutputArchive& archive, const Record& record, const Fields& fields)
{
    FcRecordWriter writer(archive);
    fields(writer, record);
    return archive;
}

// Block typeName holding the record's fields.
template <typename Record, typename Fields>
FiOutputArchive& FcWriteRecord(FiOutputArchive& archive, const char* typeName, const Record& record,
                               const Fields& fields)
{
    archive.BeginBlock(typeName);
    FcWriteFields(archive, record, fields);
    archive.EndBlock();
    return archive;
}
