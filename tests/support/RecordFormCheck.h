#pragma once

// The check that the record tables of every folder share: a value goes out
// through its Write into memory and back through its Read, each side through
// a recording archive. The check answers "" or what differs: the number of
// bytes stored, a failed or short read, the read side's operations (names
// aside) against the write side's, or a value that came back different.
// Then the same through the text form, the value under a field's name as an
// object's field holds it: a failed read, anything the reader passed over
// (a member it asks for by name written under another), or a value that came
// back different.
// Free of any test framework.
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/archive/FcRecordingInputArchive.h"
#include "core/archive/FcRecordingOutputArchive.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "core/objectfile/FcXmlTextOutput.h"
#include "core/objectfile/FcXmlTokenizer.h"

#include <functional>
#include <string>

// One row of a record table.
struct tbRecordRow {
    const char* name;
    std::function<std::string()> check;
};

template <typename T, typename WriteFn, typename ReadFn, typename SameFn>
std::string DescribeTextTrip(const T& value, WriteFn write, ReadFn read, SameFn same)
{
    FcMemoryOutputFile text;
    {
        FcXmlTextOutput output(&text);
        {
            FcXmlObjectWriter writer(&output);
            writer.FieldName("value");
            write(static_cast<FiOutputArchive&>(writer), value);
        }
        output.Flush();
        output.ClearElements();
    }
    FcMemoryInputFile source(text.GetData(), text.GetSize());
    FcXmlTokenizer tokens(&source);
    T result{};
    std::string fault;
    {
        FcXmlObjectReader reader(&tokens, "record");
        reader.FieldName("value");
        read(static_cast<FiInputArchive&>(reader), result);
        const FsXmlLoadReport& report = reader.GetReport();
        if (reader.Failed()) {
            fault = std::string("the text form failed: ") + report.message.GetChars();
        } else if (report.warnings != 0) {
            fault = std::string("the text form lost a value: ") + report.warning.GetChars();
        }
    }
    if (!fault.empty()) {
        return fault;
    }
    return same(result, value) ? std::string() : std::string("the value read from the text form differs");
}

template <typename T, typename WriteFn, typename ReadFn, typename SameFn>
std::string DescribeRecordTrip(const T& value, u32 storedBytes, WriteFn write, ReadFn read, SameFn same)
{
    FcMemoryOutputArchive bytes;
    FcRecordingOutputArchive out(&bytes);
    write(static_cast<FiOutputArchive&>(out), value);
    if (bytes.Size() != storedBytes) {
        return "stored " + std::to_string(bytes.Size()) + " bytes, not " + std::to_string(storedBytes);
    }
    T result{};
    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    FcRecordingInputArchive in(&source);
    read(static_cast<FiInputArchive&>(in), result);
    if (in.Failed()) {
        return std::string("the read failed: ") + in.FailReason();
    }
    if (!source.AtEnd()) {
        return "the read left " + std::to_string(source.Remaining()) + " bytes";
    }
    const std::string wrote = out.Log().TextWithoutNames();
    const std::string readBack = in.CallsWithoutNames();
    if (wrote != readBack) {
        return "wrote [" + wrote + "] but read [" + readBack + "]";
    }
    if (!same(result, value)) {
        return "the value read differs";
    }
    return DescribeTextTrip(value, write, read, same);
}

// A row for a record with the usual Write and Read and operator==.
template <typename T>
tbRecordRow RecordRow(const char* name, const T& value, u32 storedBytes)
{
    return {name, [value, storedBytes] {
                return DescribeRecordTrip(
                    value, storedBytes, [](FiOutputArchive& a, const T& v) { Write(a, v); },
                    [](FiInputArchive& a, T& v) { Read(a, v); }, [](const T& a, const T& b) { return a == b; });
            }};
}

// A row for a record with serialisers of other names or no operator==:
// write(archive, value), read(archive, value), same(a, b).
template <typename T, typename WriteFn, typename ReadFn, typename SameFn>
tbRecordRow RecordRowWith(const char* name, const T& value, u32 storedBytes, WriteFn write, ReadFn read, SameFn same)
{
    return {name, [value, storedBytes, write, read, same] {
                return DescribeRecordTrip(value, storedBytes, write, read, same);
            }};
}
