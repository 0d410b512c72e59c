#pragma once

#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Field type "FtNat8": a u8 member.
FC_FIELD_TYPE(FtNat8, u8, "FtNat8");
