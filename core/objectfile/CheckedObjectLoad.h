#pragma once

#include "core/object/FiObject.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/string/FcString.h"

// Loads a binary object file whose objects belong to the caller alone, also
// when another load is open around this one (an object that loads what it
// needs while its own file is read): should the enclosing load fail, what
// this load made is not destroyed with it. Null when the load fails.
FiObject* LoadOwnedBinaryObjectFile(const char* name, FiClass* expected);

// The error of a load that found no object: the reader's own words when it
// gave any, else that the file held none.
FcString NoObjectError(const char* name, const FcString& message);

// Loads the top object of one file inside a load scope of its own and hands
// it over only once it is a T and check accepts it; else everything the load
// made is destroyed again and error says why, after the file's name.
//   read (FcString& message) -> FiObject*: reads the top object, null with
//     the reason in message (empty when the file held no object);
//   check (const T& top, const FcObjectLoadScope& made, FcString& reason) -> bool: judges
//     what was read (made tells how many objects the load made);
//   what: the kind of object, for "the top object is not <what>".
template <typename T, typename Read, typename Check>
T* LoadCheckedTopObject(const char* name, const char* what, Read read, Check check, FcString& error)
{
    FcObjectLoadScope made;
    FcString message;
    FiObject* top = read(message);
    if (top == nullptr) {
        error = NoObjectError(name, message);
        return nullptr;
    }
    T* object = CastObject<T>(top);
    FcString reason;
    if (object == nullptr) {
        reason = FcString("the top object is not ") + what;
    } else if (check(*object, made, reason)) {
        made.Commit(object);
        return object;
    }
    error = FcString(name) + ": " + reason;
    return nullptr;
}
