#pragma once

#include "core/CoreTypes.h"

#include <string>

class FcMemoryOutputFile;
class FiObject;

// Writes one object file of the content tree: dir + "/" + name.
using tContentWriter = bool (*)(const std::string& dir, const std::string& name, FiObject* object);

// Writes bytes as DIR/name (folders made as needed); false, with the reason
// and the path on standard error, when it cannot.
bool WriteContentFile(const std::string& dir, const std::string& name, const FcMemoryOutputFile& bytes);

// The object tree as a binary object file DIR/name; false (reported) when it
// cannot be written.
bool WriteObjectFile(const std::string& dir, const std::string& name, FiObject* object);
// The same as a text object file.
bool WriteTextObjectFile(const std::string& dir, const std::string& name, FiObject* object);

// Writes an object just made (null when making it ran out of memory, which
// is reported) and destroys it; false when it could not be written.
bool WriteAndDestroy(const std::string& dir, const char* name, FiObject* object, tContentWriter write);
