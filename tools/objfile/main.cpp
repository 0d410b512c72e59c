// objfile: shows an object file as indented text, or converts it between the
// binary form (".fab") and the text form (".xml").
#include "ObjectDump.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/object/FiObject.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "platform/files/HostFile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: objfile dump FILE\n"
    "       objfile convert IN OUT\n"
    "\n"
    "dump     prints the object tree of FILE as indented text: each object with its\n"
    "         number, class and name, its fields, and references to objects met before.\n"
    "convert  loads IN and saves its object tree as OUT; the form of each file follows\n"
    "         its extension: \".xml\" text, \".fab\" binary.\n"
    "\n"
    "Files are host paths. Errors go to standard error with the file (and line)\n"
    "at fault; the exit status is then non-zero.\n";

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
    if (form == Form::Binary) {
        std::fprintf(stderr, "objfile: %s: binary object files (.fab) are not supported by this build yet\n",
                     path.c_str());
        return false;
    }
    return true;
}

bool ReadHostFile(const std::string& path, std::vector<char>& bytes)
{
    platform::HostFile file;
    if (!file.Open(path, platform::HostFile::Mode::Read)) {
        std::fprintf(stderr, "objfile: %s: cannot open the file\n", path.c_str());
        return false;
    }
    const std::uint64_t size = file.Size();
    if (size > 0xFFFFFFFFu) {
        std::fprintf(stderr, "objfile: %s: the file is too large\n", path.c_str());
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    if (size != 0 && !file.Read(bytes.data(), size)) {
        std::fprintf(stderr, "objfile: %s: cannot read the file\n", path.c_str());
        return false;
    }
    return true;
}

// The object tree of the file; false (reported) when it cannot be had.
bool Load(const std::string& path, FiObject*& root)
{
    root = nullptr;
    if (!CheckForm(path, FormOf(path))) {
        return false;
    }
    std::vector<char> bytes;
    if (!ReadHostFile(path, bytes)) {
        return false;
    }
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    FsXmlLoadMessages messages;
    root = ReadXmlObject(FiObject::GetStaticClass(), &file, &messages, path.c_str());
    if (messages.warnings != 0) {
        std::fprintf(stderr, "objfile: warning: %s", messages.warning.GetChars());
        if (messages.warnings > 1) {
            std::fprintf(stderr, " (and %u more)", messages.warnings - 1);
        }
        std::fprintf(stderr, "\n");
    }
    if (!messages.error.IsEmpty()) {
        std::fprintf(stderr, "objfile: %s\n", messages.error.GetChars());
        return false;
    }
    // A null root is a file of its own; a root passed over is a failure.
    if (root == nullptr && messages.warnings != 0) {
        std::fprintf(stderr, "objfile: %s: the root object could not be made\n", path.c_str());
        return false;
    }
    return true;
}

bool Save(const std::string& path, FiObject* root)
{
    if (!CheckForm(path, FormOf(path))) {
        return false;
    }
    FcMemoryOutputFile text;
    if (!WriteXmlObject(&text, root, FiObject::GetStaticClass())) {
        std::fprintf(stderr, "objfile: %s: out of memory while writing\n", path.c_str());
        return false;
    }
    platform::HostFile file;
    if (!file.Open(path, platform::HostFile::Mode::Write) ||
        (text.GetSize() != 0 && !file.Write(text.GetData(), text.GetSize()))) {
        std::fprintf(stderr, "objfile: %s: cannot write the file\n", path.c_str());
        return false;
    }
    file.Close();
    return true;
}

int Usage(const char* problem)
{
    std::fprintf(stderr, "objfile: %s\n%s", problem, kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        arguments.emplace_back(argv[i]);
    }
    if (arguments.empty()) {
        return Usage("no command given");
    }
    const std::string& command = arguments[0];
    FiObject* root = nullptr;
    bool ok;
    if (command == "dump") {
        if (arguments.size() != 2) {
            return Usage("dump takes one file");
        }
        ok = Load(arguments[1], root);
        if (ok) {
            std::fputs(ObjectDump::Of(root).c_str(), stdout);
        }
    } else if (command == "convert") {
        if (arguments.size() != 3) {
            return Usage("convert takes an input and an output file");
        }
        ok = Load(arguments[1], root) && Save(arguments[2], root);
    } else {
        return Usage(("unknown command '" + command + "'").c_str());
    }
    // The tree belongs to its root.
    if (root != nullptr) {
        root->Destroy();
    }
    return ok ? 0 : 1;
}
