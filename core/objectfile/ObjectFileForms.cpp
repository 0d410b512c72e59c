/*
 * Picks the binary or the text reader for a top object and reduces their two report types to one
 * message. An open file is judged by its first four bytes, a named one by its extension alone.
 */
#include "core/objectfile/ObjectFileForms.h"

#include "core/files/FiInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcXmlObjectReader.h"

#include <cstring>
#include <strings.h>

FiObject* ReadObjectOfEitherForm(FiInputFile* file, FiClass* expected, const char* name, FcString& message)
{
    const u32 start = file->Tell();
    char magic[4] = {};
    const bool binary = file->Read(magic, 4) && std::memcmp(magic, "FAR4", 4) == 0;
    // Goes back to the caller's position, not to 0, so the chosen reader meets these four bytes
    // again. A file too short for the magic counts as text.
    file->Seek(start);
    if (binary) {
        FsObjectLoadReport report;
        FiObject* object = ReadBinaryObject(file, expected, report);
        if (object == nullptr && !report.message.IsEmpty()) {
            message = FcString(name) + ": " + report.message;
        }
        return object;
    }
    FsXmlLoadReport report;
    FiObject* object = ReadXmlObject(expected, file, report, name);
    message = report.message;
    return object;
}

FiObject* LoadObjectFileOfEitherForm(const char* name, FiClass* expected, FcString& message)
{
    const size_t length = std::strlen(name);
    // The length test keeps the pointer inside the name: "a.x" has 3 characters and goes to the
    // binary loader.
    if (length >= 4 && strcasecmp(name + length - 4, ".xml") == 0) {
        FsXmlLoadReport report;
        FiObject* object = LoadXmlObjectFile(name, expected, report);
        message = report.message;
        return object;
    }
    FsObjectLoadReport report;
    FiObject* object = LoadBinaryObjectFile(name, expected, report);
    message = report.message;
    return object;
}
