/*
 * Turns an object tree into a binary or text object file on disk. The tree is first written to
 * memory and only then put in place as a whole file, so a tree that cannot be written leaves an
 * existing file as it was. The two public writers share one signature, which lets callers choose
 * the form by passing a function.
 */
#include "tools/mkcontent/common/ContentFiles.h"

#include "core/files/FcMemoryOutputFile.h"
#include "core/object/FiObject.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "platform/files/HostFile.h"
#include "platform/files/ReplacingFile.h"

#include <cstdio>

bool WriteContentFile(const std::string& dir, const std::string& name, const FcMemoryOutputFile& bytes)
{
    const std::string path = dir + "/" + name;
    // The "/" added above means a last slash is always found. With dir "out" and name "a/b.fab"
    // the folder made is "out/a".
    if (!platform::HostFile::MakeDirectories(path.substr(0, path.find_last_of('/'))) ||
        !platform::ReplaceFileContents(path, bytes.GetData(), bytes.GetSize())) {
        std::fprintf(stderr, "mkcontent: %s: cannot write the file\n", path.c_str());
        return false;
    }
    return true;
}

namespace {

bool WriteTree(const std::string& dir, const std::string& name, FiObject* object, bool text)
{
    FcMemoryOutputFile bytes;
    const bool made = text ? WriteXmlObject(&bytes, object, object->GetClass())
                           : WriteBinaryObject(&bytes, object, object->GetClass());
    if (!made) {
        std::fprintf(stderr, "mkcontent: %s: the object file could not be written (out of memory)\n", name.c_str());
        return false;
    }
    return WriteContentFile(dir, name, bytes);
}

} // namespace

bool WriteObjectFile(const std::string& dir, const std::string& name, FiObject* object)
{
    return WriteTree(dir, name, object, false);
}

bool WriteTextObjectFile(const std::string& dir, const std::string& name, FiObject* object)
{
    return WriteTree(dir, name, object, true);
}

bool WriteAndDestroy(const std::string& dir, const char* name, FiObject* object, tContentWriter write)
{
    if (object == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", name);
        return false;
    }
    const bool written = write(dir, name, object);
    // Destroyed whether or not the write succeeded, so the caller must not use the object again.
    object->Destroy();
    return written;
}
