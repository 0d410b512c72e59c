#pragma once

#include "core/maths/FcUnitCurve.h"
#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Field type "FcUnitCurve": a FcUnitCurve member.
FC_FIELD_TYPE(FtUnitCurve, FcUnitCurve, "FcUnitCurve");
