#pragma once

#include "core/maths/FcColour.h"
#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Field type "FcColour": a FcColour member.
FC_FIELD_TYPE(FtColour, FcColour, "FcColour");
