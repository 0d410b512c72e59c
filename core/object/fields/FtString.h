#pragma once

#include "core/string/FcString.h"
#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Field type "FcString": a FcString member.
FC_FIELD_TYPE(FtString, FcString, "FcString");
