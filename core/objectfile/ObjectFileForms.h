#pragma once

#include "core/string/FcString.h"

class FiClass;
class FiInputFile;
class FiObject;

// Reads the top object of an object file in either form from where the file
// stands: the binary form when it starts with its magic word, else the text
// form. Null, with the reason in message (empty when the file simply held no
// object), when nothing was read; the caller's load scope owns what is made.
FiObject* ReadObjectOfEitherForm(FiInputFile* file, FiClass* expected, const char* name, FcString& message);

// Loads the top object of the object file called name: the text form when
// the name ends in ".xml" (in any case), else the binary form. Null, with
// the reason in message, when nothing was loaded; the caller's load scope
// owns what is made.
FiObject* LoadObjectFileOfEitherForm(const char* name, FiClass* expected, FcString& message);
