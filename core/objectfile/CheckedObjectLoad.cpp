#include "core/objectfile/CheckedObjectLoad.h"

FcString NoObjectError(const char* name, const FcString& message)
{
    return message.IsEmpty() ? FcString(name) + ": no object in the file" : message;
}
