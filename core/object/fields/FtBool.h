#pragma once

#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Field type "FtBool": a bool member.
FC_FIELD_TYPE(FtBool, bool, "FtBool");
