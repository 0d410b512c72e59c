#pragma once

#include "core/maths/FcVector.h"
#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Field type "FcVector": a FcVector member.
FC_FIELD_TYPE(FtVector, FcVector, "FcVector");
