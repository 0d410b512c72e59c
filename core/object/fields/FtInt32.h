#pragma once

#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Field type "FtInt32": a s32 member.
FC_FIELD_TYPE(FtInt32, s32, "FtInt32");
