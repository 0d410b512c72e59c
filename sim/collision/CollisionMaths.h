#pragma once

#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"

class qiRigidBodySim;

// Pieces of arithmetic that the blade-blade and blade-track responses share,
// written so that a degenerate input gives a defined value instead of NaN.

// Below this in every component a direction counts as none.
inline constexpr float kCollisionEpsilon = 0.000001f;

// v scaled to unit length; v itself when every component is below
// kCollisionEpsilon (a zero vector stays zero).
FcVector NormalisedUnlessSmall(const FcVector& v);

// v less its component along the unit axis.
FcVector WithoutComponent(const FcVector& v, const FcVector& axis);

// a / b for a positive, finite b; 0 otherwise, so that a tuning limit of 0
// (or one that is not a number) switches off what it scales.
float SafeQuotient(float a, float b);

// A speed in world units per second over a limit given in mph.
float SpeedOverLimit(float speed, float limitMph);

// A world direction expressed in the body axes of orientation q.
FcVector ToBodyAxes(const FcQuaternion& q, const FcVector& v);

// The angular momentum that makes body turn at w: R-transposed x D x R x w,
// with R its rotation and D the reciprocals of its inverse inertia's
// diagonal (an entry of 0 gives 0, a body that cannot turn about that axis).
FcVector AngularMomentumFor(const qiRigidBodySim& body, const FcVector& w);
