/*
 * Loads an object file in a load scope of its own, released before returning so the result
 * outlives it, and words the error for a load without an object.
 */
#include "core/objectfile/CheckedObjectLoad.h"

#include "core/objectfile/FcBinaryObjectReader.h"

FiObject* LoadOwnedBinaryObjectFile(const char* name, FiClass* expected)
{
    FcObjectLoadScope own;
    FiObject* object = LoadBinaryObjectFile(name, expected);
    own.Release(object);
    return object;
}

FcString NoObjectError(const char* name, const FcString& message)
{
    return message.IsEmpty() ? FcString(name) + ": no object in the file" : message;
}
