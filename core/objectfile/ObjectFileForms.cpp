#include "core/objectfile/ObjectFileForms.h"

#include "core/files/FiInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcXmlObjectReader.h"

#include <cstring>

FiObject* ReadObjectOfEitherForm(FiInputFile* file, FiClass* expected, const char* name, FcString& message)
{
    const u32 start = file->Tell();
    char magic[4] = {};
    const bool binary = file->Read(magic, 4) && std::memcmp(magic, "FAR4", 4) == 0;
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
