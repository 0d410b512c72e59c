#pragma once

#include "core/archive/FcRecordField.h"
#include "core/archive/FiOutputArchive.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

#include <cstddef>
#include <type_traits>

// The writing side of a record's field list (FcRecordField.h): each field
// goes out with the archive operation of its type, in the list's order. The
// writer does not name the fields (the text form keeps record members
// unnamed) unless the list asks for it with Named.
class FcRecordWriter {
public:
    explicit FcRecordWriter(FiOutputArchive& archive) : m_archive(archive) {}

    FiOutputArchive& Archive() { return m_archive; }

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
        if constexpr (std::is_same_v<T, bool>) {
            m_archive.Bool(value);
        } else if constexpr (std::is_same_v<T, u8>) {
            m_archive.Nat8(value);
        } else if constexpr (std::is_same_v<T, s8>) {
            m_archive.Int8(value);
        } else if constexpr (std::is_same_v<T, u16>) {
            m_archive.Nat16(value);
        } else if constexpr (std::is_same_v<T, s16>) {
            m_archive.Int16(value);
        } else if constexpr (std::is_same_v<T, u32>) {
            m_archive.Nat32(value);
        } else if constexpr (std::is_same_v<T, s32>) {
            m_archive.Int32(value);
        } else if constexpr (std::is_same_v<T, float>) {
            m_archive.Float32(value);
        } else if constexpr (std::is_same_v<T, double>) {
            m_archive.Float64(&value);
        } else if constexpr (std::is_same_v<T, FcString>) {
            m_archive.String(value);
        } else if constexpr (std::is_same_v<T, FcUnicodeString>) {
            m_archive.UnicodeString(value);
        } else if constexpr (std::is_array_v<T>) {
            PutArray(value);
        } else {
            Write(m_archive, value);
        }
    }

    template <typename E, std::size_t N>
    void PutArray(const E (&items)[N])
    {
        if constexpr (std::is_same_v<E, u8>) {
            m_archive.Nat8Array(items, u32(N));
        } else if constexpr (std::is_same_v<E, u16>) {
            m_archive.Nat16Array(items, u32(N));
        } else if constexpr (std::is_same_v<E, s16>) {
            m_archive.Int16Array(items, u32(N));
        } else if constexpr (std::is_same_v<E, u32>) {
            m_archive.Nat32Array(items, u32(N));
        } else if constexpr (std::is_same_v<E, s32>) {
            m_archive.Int32Array(items, u32(N));
        } else if constexpr (std::is_same_v<E, float>) {
            m_archive.Float32Array(items, u32(N));
        } else {
            for (const E& item : items) {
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
