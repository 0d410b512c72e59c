#pragma once

#include "core/maths/FcCurve.h"
#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Field type "FcCurve": a FcCurve member.
FC_FIELD_TYPE(FtCurve, FcCurve, "FcCurve");
