#pragma once

// A registered class with one member of every field type, for the tests of
// field descriptors and the fuzz target of their text forms.
#include "core/maths/FcBoundingBox.h"
#include "core/object/ClassRegistration.h"

// An enumeration, reflected as the 32-bit integer it is stored as.
enum class tMode : s32 { Off = 0, Reverse = -7 };

class tFieldHolder : public FiObject {
    FC_DECLARE_CLASS(tFieldHolder);

    bool flag = false;
    float ratio = 0.0f;
    u8 small = 0;
    u32 count = 0;
    s32 delta = 0;
    FcString label;
    FcVector position;
    FcColour tint;
    FcCurve curve;
    FcUnitCurve unit;
    FcChannel channel;
    tFieldHolder* p_link = nullptr;
    FcPOD32Array<tFieldHolder*> links;
    FcBoundingBox bounds;
    FcArray<float> weights;
    tMode mode = tMode::Off;
};
