#pragma once

#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Field type "FtNat32": a u32 member.
FC_FIELD_TYPE(FtNat32, u32, "FtNat32");
