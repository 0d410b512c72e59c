/*
 * Edits and cuts path names as plain bytes, without looking at any disk.
 */
#include "core/files/FilePaths.h"

#include <cstring>

void NormalisePath(char* path)
{
    if (path == nullptr) {
        return;
    }
    for (char* c = path; *c != '\0'; ++c) {
        if (*c == '\\') {
            *c = '/';
        } else if (*c >= 'A' && *c <= 'Z') {
            *c = static_cast<char>(*c - 'A' + 'a');
        }
    }
}

FcString DirectoryOfPath(const char* path)
{
    if (path == nullptr) {
        return FcString();
    }
    // Only '/' is searched for, so a path with '\' has to go through NormalisePath first.
    // "data/cars/a.txt" gives "data/cars".
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr || slash == path) {
        return FcString();
    }
    return FcString(path).Left(static_cast<u32>(slash - path));
}

FcString StripExtension(const FcString& name)
{
    const char* characters = name.GetChars();
    // i stays one above the index looked at, so the unsigned count can stop at 0. "a.b.c" gives
    // "a.b".
    for (u32 i = name.GetLength(); i > 0; --i) {
        if (characters[i - 1] == '.') {
            return name.Left(i - 1);
        }
    }
    return name;
}
