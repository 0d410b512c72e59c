// objfile: shows an object file as indented text, or converts it between the
// binary form (".fab") and the text form (".xml").
#include "ObjectDump.h"

#include "core/objectfile/FcObjectLoadScope.h"

#include "core/files/FcHostFolderMount.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/object/FiObject.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "core/objectfile/FiRecordFileForm.h"
#include "platform/files/HostFile.h"
#include "services/storage/fcSignedSaveFile.h"
#include "platform/settings/PlatformSettings.h"
#include "platform/settings/ProgramOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "objfile";

const char* const kUsage =
    "usage: objfile [option...] dump FILE\n"
    "       objfile [option...] convert IN OUT\n";

const char* const kAbout =
    "\n"
    "dump     prints the object tree of FILE as indented text: each object with its\n"
    "         number, class and name, its fields, and references to objects met before.\n"
    "convert  loads IN and saves its object tree as OUT; the form of each file follows\n"
    "         its extension: \".xml\" text, \".fab\" binary. A file read under another\n"
    "         name (\".pai\", say) is taken by its first bytes: \"FAR4\" binary, '<' text;\n"
    "         OUT is written under such a name in the form IN has.\n"
    "\n"
    "Some files hold one record instead of an object tree (the AI's tables):\n"
    "a file that one of the record forms below reads and writes back unchanged\n"
    "is taken as that form, and --record FORM names the form outright (for a\n"
    "file edited by hand, say); dump then prints the record's text form.\n"
    "\n"
    "Files are host paths. The files that an object file includes are found below\n"
    "the setting content-dir, by default the folder of the file read. Errors go to\n"
    "standard error with the file (and line) at fault; the exit status is then\n"
    "non-zero.\n"
    "\n"
    "A save's data file (\"save.dat\", any name ending in \".dat\") is read through\n"
    "its signed container: its length and signature are checked, then its object\n"
    "tree is dumped or converted like a \".fab\" file.\n";

enum class Form { Text, Binary, Unknown };

Form FormOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return Form::Unknown;
    }
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension == "xml" ? Form::Text : extension == "fab" ? Form::Binary : Form::Unknown;
}

bool CheckForm(const std::string& path, Form form)
{
    if (form == Form::Unknown) {
        std::fprintf(stderr, "objfile: %s: unknown extension (expected .xml or .fab)\n", path.c_str());
        return false;
    }
    return true;
}

// The file's bytes; false (reported, unless quiet) when they cannot be had.
bool ReadHostFile(const std::string& path, std::vector<char>& bytes, bool quiet = false)
{
    platform::HostFile file;
    if (!file.Open(path, platform::HostFile::Mode::Read)) {
        if (!quiet) {
            std::fprintf(stderr, "objfile: %s: cannot open the file\n", path.c_str());
        }
        return false;
    }
    const std::uint64_t size = file.Size();
    if (size > 0xFFFFFFFFu) {
        if (!quiet) {
            std::fprintf(stderr, "objfile: %s: the file is too large\n", path.c_str());
        }
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    if (size != 0 && !file.Read(bytes.data(), size)) {
        if (!quiet) {
            std::fprintf(stderr, "objfile: %s: cannot read the file\n", path.c_str());
        }
        return false;
    }
    return true;
}

// The form of a file whose name does not tell it (".pai" and the like), by
// its first bytes: the binary magic "FAR4", else text that opens with '<'.
Form FormOfBytes(const std::vector<char>& bytes)
{
    if (bytes.size() >= 4 && bytes[0] == 'F' && bytes[1] == 'A' && bytes[2] == 'R' && bytes[3] == '4') {
        return Form::Binary;
    }
    size_t at = 0;
    // A byte-order mark, then blanks.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
        at = 3;
    }
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n')) {
        ++at;
    }
    return at < bytes.size() && bytes[at] == '<' ? Form::Text : Form::Unknown;
}

// The form of a file to read: by its extension, else by its first bytes;
// false (reported) when neither tells, or the file cannot be read.
bool ReadForm(const std::string& path, Form& form, std::vector<char>& bytes, bool quiet = false)
{
    if (!ReadHostFile(path, bytes, quiet)) {
        return false;
    }
    form = FormOf(path);
    if (form == Form::Unknown) {
        form = FormOfBytes(bytes);
    }
    if (form == Form::Unknown && !quiet) {
        std::fprintf(stderr,
                     "objfile: %s: neither a text object file (it would open with '<') nor a binary one (\"FAR4\"), "
                     "and its extension is not .xml or .fab\n",
                     path.c_str());
    }
    return form != Form::Unknown;
}

bool WriteHostFile(const std::string& path, const FcMemoryOutputFile& bytes)
{
    platform::HostFile file;
    if (!file.Open(path, platform::HostFile::Mode::Write) ||
        (bytes.GetSize() != 0 && !file.Write(bytes.GetData(), bytes.GetSize())) || !file.Commit()) {
        std::fprintf(stderr, "objfile: %s: cannot write the file (%s)\n", path.c_str(), std::strerror(file.GetError()));
        return false;
    }
    return true;
}

// A save's data file: a name ending in ".dat".
bool IsSaveDataName(const std::string& path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".dat") == 0;
}

// The object file a save's data file holds: its signed container's payload,
// once the length and the signature are found sound; false (reported)
// otherwise.
bool ReadSavePayload(const std::string& path, std::vector<char>& payload)
{
    std::vector<char> raw;
    if (!ReadHostFile(path, raw)) {
        return false;
    }
    FcMemoryInputFile file(raw.data(), static_cast<u32>(raw.size()));
    fcSignedSaveFile::Header header;
    if (!fcSignedSaveFile::ReadHeader(file, header)) {
        std::fprintf(stderr, "objfile: %s: not a save's data file: its length word does not match its size\n",
                     path.c_str());
        return false;
    }
    FcArray<u8> block;
    if (!fcSignedSaveFile::ReadVerified(file, header, block)) {
        std::fprintf(stderr, "objfile: %s: the save is damaged: its signature does not match\n", path.c_str());
        return false;
    }
    payload.assign(block.begin(), block.end());
    return true;
}

// The object tree of the file; false (reported) when it cannot be had, and,
// when whole, also when a text file had elements the reader passed over (a
// conversion would lose them).
bool Load(const std::string& path, FiObject*& root, bool whole = false)
{
    root = nullptr;
    Form form = Form::Unknown;
    std::vector<char> bytes;
    if (IsSaveDataName(path)) {
        if (!ReadSavePayload(path, bytes)) {
            return false;
        }
        form = Form::Binary;
    } else if (!ReadForm(path, form, bytes)) {
        return false;
    }
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    if (form == Form::Binary) {
        FsObjectLoadReport report;
        root = ReadBinaryObject(&file, FiObject::GetStaticClass(), report);
        if (report.status != FsObjectLoadReport::kLoaded) {
            std::fprintf(stderr, "objfile: %s: %s\n", path.c_str(), report.message.GetChars());
            return false;
        }
        return true;
    }
    FsXmlLoadReport report;
    root = ReadXmlObject(FiObject::GetStaticClass(), &file, report, path.c_str());
    if (report.warnings != 0) {
        std::fprintf(stderr, "objfile: warning: %s", report.warning.GetChars());
        if (report.warnings > 1) {
            std::fprintf(stderr, " (and %u more)", report.warnings - 1);
        }
        std::fprintf(stderr, "\n");
    }
    if (whole && report.status == FsObjectLoadReport::kLoaded && report.warnings != 0) {
        std::fprintf(stderr, "objfile: %s: not converted: the reader passed over what the file holds\n", path.c_str());
        return false;
    }
    if (report.status != FsObjectLoadReport::kLoaded) {
        std::fprintf(stderr, "objfile: %s\n", report.message.GetChars());
        return false;
    }
    // A null root is a file of its own; a root passed over is a failure.
    if (root == nullptr && report.warnings != 0) {
        std::fprintf(stderr, "objfile: %s: the root object could not be made\n", path.c_str());
        return false;
    }
    return true;
}

// The form to write a file in: its extension's, else (a ".pai" name, say)
// the form of the file it comes from.
Form OutputForm(const std::string& path, Form inputForm)
{
    const Form form = FormOf(path);
    return form != Form::Unknown ? form : inputForm;
}

bool Save(const std::string& path, FiObject* root, Form inputForm)
{
    const Form form = OutputForm(path, inputForm);
    if (!CheckForm(path, form)) {
        return false;
    }
    FcMemoryOutputFile bytes;
    const bool made = form == Form::Binary ? WriteBinaryObject(&bytes, root, FiObject::GetStaticClass())
                                           : WriteXmlObject(&bytes, root, FiObject::GetStaticClass());
    if (!made) {
        std::fprintf(stderr, "objfile: %s: the object tree cannot be written (out of memory, or nested too deeply)\n",
                     path.c_str());
        return false;
    }
    return WriteHostFile(path, bytes);
}

// A record file: read into the form, or written from it; false (reported)
// when that cannot be done.
bool LoadRecord(const std::string& path, FiRecordFileForm& record)
{
    Form form = Form::Unknown;
    std::vector<char> bytes;
    if (!ReadForm(path, form, bytes)) {
        return false;
    }
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    FcString error;
    const bool read = form == Form::Binary ? ReadBinaryRecord(&file, record, error)
                                           : ReadXmlRecord(&file, path.c_str(), record, error);
    if (!read) {
        std::fprintf(stderr, "objfile: %s: %s\n", path.c_str(), error.GetChars());
    }
    return read;
}

bool WriteRecord(const std::string& path, Form form, const FiRecordFileForm& record, FcMemoryOutputFile& bytes)
{
    const bool made = form == Form::Binary ? WriteBinaryRecord(&bytes, record) : WriteXmlRecord(&bytes, record);
    if (!made) {
        std::fprintf(stderr, "objfile: %s: the record cannot be written (out of memory)\n", path.c_str());
    }
    return made;
}

bool SaveRecord(const std::string& path, const FiRecordFileForm& record, Form inputForm)
{
    const Form form = OutputForm(path, inputForm);
    FcMemoryOutputFile bytes;
    if (!CheckForm(path, form) || !WriteRecord(path, form, record, bytes)) {
        return false;
    }
    return WriteHostFile(path, bytes);
}

bool DumpRecord(const std::string& path, const FiRecordFileForm& record)
{
    FcMemoryOutputFile bytes;
    if (!WriteRecord(path, Form::Text, record, bytes)) {
        return false;
    }
    std::fwrite(bytes.GetData(), 1, bytes.GetSize(), stdout);
    return true;
}

// The record form that a file holds, when it holds one record rather than an
// object tree: a form that reads the file whole and writes those very bytes
// back. Null when no form does (the file is then read as an object tree).
std::unique_ptr<FiRecordFileForm> DetectRecordForm(const std::string& path)
{
    Form form = Form::Unknown;
    std::vector<char> bytes;
    if (!ReadForm(path, form, bytes, true)) {
        return nullptr;
    }
    for (u32 i = 0; i < GetRecordFileFormCount(); ++i) {
        std::unique_ptr<FiRecordFileForm> record(MakeRecordFileForm(GetRecordFileFormName(i)));
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        FcString error;
        const bool read = form == Form::Binary ? ReadBinaryRecord(&file, *record, error)
                                               : ReadXmlRecord(&file, path.c_str(), *record, error);
        FcMemoryOutputFile again;
        if (read &&
            (form == Form::Binary ? WriteBinaryRecord(&again, *record) : WriteXmlRecord(&again, *record)) &&
            again.GetSize() == bytes.size() &&
            std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(again.GetData()))) {
            return record;
        }
    }
    return nullptr;
}

std::string RecordFormList()
{
    std::string text = "Record forms:\n";
    for (u32 i = 0; i < GetRecordFileFormCount(); ++i) {
        text += "  " + std::string(GetRecordFileFormName(i)) + "  " + GetRecordFileFormDescription(i) + "\n";
    }
    return text;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

int main(int argc, char** argv)
{
    platform::ProgramOptions options(kProgram, kUsage, kAbout);
    options.AcceptPlatformSettings(platform::ProgramOptions::kFileSettings);
    std::unique_ptr<FiRecordFileForm> record;
    options.AddValue("record", "FORM", "the files hold one record of this form (see below)",
                     [&](const std::string& value, std::string& why) {
                         record.reset(MakeRecordFileForm(value.c_str()));
                         why = "one of the record forms listed in the help is wanted";
                         return record != nullptr;
                     });
    options.SetEpilogue(RecordFormList());
    if (!options.Parse(argc, argv)) {
        return options.ExitStatus();
    }
    const std::vector<std::string>& arguments = options.Operands();
    if (arguments.empty()) {
        return options.Refuse("no command given");
    }
    const std::string& command = arguments[0];
    if (command != "dump" && command != "convert") {
        return options.Refuse("unknown command '" + command + "'");
    }
    if (arguments.size() != (command == "dump" ? 2u : 3u)) {
        return options.Refuse(command == "dump" ? "dump takes one file" : "convert takes an input and an output file");
    }
    // The included files' folder, reached by content names.
    FcHostFolderMount content;
    FcString error;
    const std::string folder =
        platform::PlatformSettings::Instance().Get("content-dir", FolderOf(arguments[1]));
    if (!content.Mount(folder, error)) {
        std::fprintf(stderr, "%s: content folder %s\n", kProgram, error.GetChars());
        return 1;
    }
    // Every object the load makes is destroyed with this scope: a tree does
    // not always own what it references (a track container shares its parts).
    FcObjectLoadScope loaded;
    FiObject* root = nullptr;
    bool ok;
    if (record == nullptr) {
        record = DetectRecordForm(arguments[1]);
    }
    Form inputForm = Form::Unknown;
    {
        std::vector<char> bytes;
        ReadForm(arguments[1], inputForm, bytes, true);
    }
    if (record != nullptr) {
        ok = LoadRecord(arguments[1], *record) &&
             (command == "dump" ? DumpRecord(arguments[1], *record) : SaveRecord(arguments[2], *record, inputForm));
    } else if (command == "dump") {
        ok = Load(arguments[1], root);
        if (ok) {
            std::fputs(ObjectDump::Of(root).c_str(), stdout);
        }
    } else {
        ok = Load(arguments[1], root, true) && Save(arguments[2], root, inputForm);
    }
    const bool written = platform::FinishStandardOutput(kProgram);
    return ok && written ? 0 : 1;
}
