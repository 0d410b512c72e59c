#pragma once

#include "core/object/fields/FcChannelField.h"
#include "core/object/fields/FtBool.h"
#include "core/object/fields/FtColour.h"
#include "core/object/fields/FtCurve.h"
#include "core/object/fields/FtFloat32.h"
#include "core/object/fields/FtInt32.h"
#include "core/object/fields/FtNat32.h"
#include "core/object/fields/FtNat8.h"
#include "core/object/fields/FtObjectArray.h"
#include "core/object/fields/FtObjectPointer.h"
#include "core/object/fields/FtRecord.h"
#include "core/object/fields/FtString.h"
#include "core/object/fields/FtUnitCurve.h"
#include "core/object/fields/FtVector.h"

#include <type_traits>

// The field type that a member's type implies (FC_FIELD): the named types for
// bool, float, u8, u32, s32, FcString, FcVector, FcColour, FcCurve,
// FcUnitCurve and FcChannel; FtObjectPointer for a pointer to a registered
// class; FtObjectArray for an FcPOD32Array of such pointers; FtRecord for any
// other record or array, which must have its own Read and Write.
template <typename M>
struct FcFieldTypeFor {
    static_assert(!std::is_arithmetic_v<M> && !std::is_enum_v<M>,
                  "no field type for this number type: name one with FC_FIELD_AS");
    using Type = FtRecord<M>;
};

template <typename T>
struct FcFieldTypeFor<T*> {
    static_assert(std::is_base_of_v<FiObject, T>, "a reflected pointer must point to a registered class");
    using Type = FtObjectPointer<T>;
};

template <typename T>
struct FcFieldTypeFor<FcPOD32Array<T*>> {
    static_assert(std::is_base_of_v<FiObject, T>, "a reflected reference array must hold registered objects");
    using Type = FtObjectArray<T>;
};

template <> struct FcFieldTypeFor<bool> { using Type = FtBool; };
template <> struct FcFieldTypeFor<float> { using Type = FtFloat32; };
template <> struct FcFieldTypeFor<u8> { using Type = FtNat8; };
template <> struct FcFieldTypeFor<u32> { using Type = FtNat32; };
template <> struct FcFieldTypeFor<s32> { using Type = FtInt32; };
template <> struct FcFieldTypeFor<FcString> { using Type = FtString; };
template <> struct FcFieldTypeFor<FcVector> { using Type = FtVector; };
template <> struct FcFieldTypeFor<FcColour> { using Type = FtColour; };
template <> struct FcFieldTypeFor<FcCurve> { using Type = FtCurve; };
template <> struct FcFieldTypeFor<FcUnitCurve> { using Type = FtUnitCurve; };
template <> struct FcFieldTypeFor<FcChannel> { using Type = FcChannelField; };

template <typename M>
using FcFieldTypeOf = typename FcFieldTypeFor<M>::Type;
