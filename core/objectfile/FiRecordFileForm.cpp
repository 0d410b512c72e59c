/*
 * Keeps a fixed table of named makers and carries single records between a form and a file, in
 * binary or as text. The read and write functions share one shape: they build an archive over the
 * file, pass it to the form's Read or Write, then ask the archive how it went, since the form
 * returns nothing.
 */
#include "core/objectfile/FiRecordFileForm.h"

#include "core/files/FiInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "core/objectfile/FcXmlTextOutput.h"
#include "core/objectfile/FcXmlTokenizer.h"

#include <cstring>
#include <new>

namespace {

struct sRegisteredForm {
    const char* name;
    const char* description;
    qtRecordFileFormMaker make;
};

constexpr u32 kMaxForms = 16;
// Filled by static initialisers, so plain storage that needs no constructor.
sRegisteredForm s_forms[kMaxForms];
u32 s_formCount = 0;

} // namespace

bool RegisterRecordFileForm(const char* name, const char* description, qtRecordFileFormMaker make)
{
    if (name == nullptr || make == nullptr || s_formCount == kMaxForms) {
        return false;
    }
    for (u32 i = 0; i < s_formCount; ++i) {
        if (std::strcmp(s_forms[i].name, name) == 0) {
            return false;
        }
    }
    // Only the pointers are stored, so name and description must outlive the table, as string
    // literals do. A null description becomes empty text, which leaves null from
    // GetRecordFileFormDescription to mean a bad index.
    s_forms[s_formCount++] = {name, description != nullptr ? description : "", make};
    return true;
}

FiRecordFileForm* MakeRecordFileForm(const char* name)
{
    for (u32 i = 0; name != nullptr && i < s_formCount; ++i) {
        if (std::strcmp(s_forms[i].name, name) == 0) {
            return s_forms[i].make();
        }
    }
    return nullptr;
}

u32 GetRecordFileFormCount()
{
    return s_formCount;
}

const char* GetRecordFileFormName(u32 index)
{
    return index < s_formCount ? s_forms[index].name : nullptr;
}

const char* GetRecordFileFormDescription(u32 index)
{
    return index < s_formCount ? s_forms[index].description : nullptr;
}

bool ReadBinaryRecord(FiInputFile* file, FiRecordFileForm& form, FcString& error)
{
    FcBinaryObjectReader reader(file);
    if (reader.IsOpen()) {
        form.Read(reader);
    }
    // This test decides the result whether or not the form was read; error is written only on
    // failure.
    if (reader.Failed()) {
        error = reader.DescribeFailure();
        return false;
    }
    return true;
}

bool WriteBinaryRecord(FiOutputFile* file, const FiRecordFileForm& form)
{
    FcBinaryObjectWriter writer(file);
    form.Write(writer);
    return writer.Finish();
}

bool ReadXmlRecord(FiInputFile* file, const char* name, FiRecordFileForm& form, FcString& error)
{
    if (file == nullptr) {
        error = "no file";
        return false;
    }
    const char* display = name != nullptr ? name : file->GetName().GetChars();
    // The buffers alone take 4095 + 2045 + 2045 + 256 = 8441 bytes, so the tokenizer goes on the
    // heap, not the stack.
    FcXmlTokenizer* tokenizer = new (std::nothrow) FcXmlTokenizer(file);
    if (tokenizer == nullptr) {
        error = FcString(display) + ": out of memory for the tokenizer";
        return false;
    }
    bool read;
    {
        // The reader works on the tokenizer, so this block ends its life before the delete.
        FcXmlObjectReader reader(tokenizer, display);
        form.Read(reader);
        // The tokenizer can note an error that the reader did not take as a failure. It is turned
        // into one here, but a failure the reader already has keeps its own message.
        if (!reader.Failed() && tokenizer->HasError()) {
            reader.Fail(tokenizer->GetErrorText());
        }
        read = !reader.Failed();
        if (!read) {
            error = reader.GetReport().message;
        }
    }
    delete tokenizer;
    return read;
}

bool WriteXmlRecord(FiOutputFile* file, const FiRecordFileForm& form)
{
    if (file == nullptr) {
        return false;
    }
    FcXmlTextOutput output(file);
    bool complete;
    {
        FcXmlObjectWriter writer(&output);
        form.Write(writer);
        complete = !writer.Failed();
    }
    // Flushed even when the writer failed; folding the call into the return would skip it then.
    const bool written = output.Flush();
    output.ClearElements();
    return complete && written;
}
