#pragma once

#include "core/string/FcString.h"

// Path helpers for the names given to file volumes ('/' between folders).

// In place: every '\' becomes '/' and 'A' to 'Z' become lower case; every
// other byte (0x80 to 0xFF included) stays. Null does nothing.
void NormalisePath(char* path);

// The characters before the last '/'; empty when there is no '/' or the only
// one is the first character. Null gives the empty string.
FcString DirectoryOfPath(const char* path);

// The name without its last '.' and what follows it (even when that '.' is in
// a folder name); the whole name when it has no '.'.
FcString StripExtension(const FcString& name);
