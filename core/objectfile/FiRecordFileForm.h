#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

class FiInputArchive;
class FiInputFile;
class FiOutputArchive;
class FiOutputFile;

// A file that holds one record rather than an object tree: in the binary
// form the header of a binary object file (no objects, no tables but the
// empty ones) with the record's values straight after it; in the text form
// the record's elements at the top of the file. The AI's tuning tables are
// such files. A form knows its record's serialisers and holds one record;
// forms registered by name let the object-file tool convert these files.
class FiRecordFileForm {
public:
    virtual ~FiRecordFileForm() = default;
    // Reads the record; the archive's failure tells whether it was whole.
    virtual void Read(FiInputArchive& archive) = 0;
    virtual void Write(FiOutputArchive& archive) const = 0;
};

using qtRecordFileFormMaker = FiRecordFileForm* (*)();

// Registers a form under a name (from a static initialiser); false when the
// name is taken or the table is full.
bool RegisterRecordFileForm(const char* name, const char* description, qtRecordFileFormMaker make);
// A new form of that name (the caller deletes it); null for an unknown name.
FiRecordFileForm* MakeRecordFileForm(const char* name);
// The registered forms, for listings.
u32 GetRecordFileFormCount();
const char* GetRecordFileFormName(u32 index);
const char* GetRecordFileFormDescription(u32 index);

// The binary form from a stream at its position; false (with the reason and
// the byte it was met at) when the stream holds no binary object file or the
// record is incomplete.
bool ReadBinaryRecord(FiInputFile* file, FiRecordFileForm& form, FcString& error);
// The binary form; false when a write failed.
bool WriteBinaryRecord(FiOutputFile* file, const FiRecordFileForm& form);
// The text form; the name goes into messages. False (with the file, line
// and reason) when the text is malformed or the record incomplete.
bool ReadXmlRecord(FiInputFile* file, const char* name, FiRecordFileForm& form, FcString& error);
bool WriteXmlRecord(FiOutputFile* file, const FiRecordFileForm& form);
