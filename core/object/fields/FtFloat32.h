#pragma once

#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Field type "FtFloat32": a float member.
FC_FIELD_TYPE(FtFloat32, float, "FtFloat32");
