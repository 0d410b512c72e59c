#pragma once

// Small fixtures of the camera tests: a blade's node under a parent node
// with a camera on it, the shared random sequence, and vector checks.

#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"

#include <gtest/gtest.h>

inline void ExpectNear(const FcVector& actual, const FcVector& expected, float tolerance, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The shared generator restarted from a known seed (after the global handle
// exists: making it re-seeds the generator).
inline void RestartRandom(u32 seed = 7)
{
    FcRandom::Global();
    FcRandomGenerator::Shared().Reset(seed);
}

// How many numbers were drawn from the shared generator since
// RestartRandom(seed), up to limit: the next number drawn tells.
inline int DrawsSinceRestart(u32 seed = 7, int limit = 16)
{
    const u32 next = FcRandomGenerator::Shared().NextU32();
    FcRandomGenerator reference;
    reference.Reset(seed);
    for (int n = 0; n <= limit; ++n) {
        if (reference.NextU32() == next) {
            return n;
        }
    }
    return -1;
}

// A parent node at the origin with a velocity node (the blade) below it,
// placed at position with axes rotation, and an item of T on the blade.
template <typename T>
struct BladeRig {
    FcSceneNode* root = FcSceneNode::Create();
    FcVelocityNode* blade = FcVelocityNode::Create();
    T* item = T::Create();

    BladeRig(const FcVector& position = {}, const FcMatrix3x3& rotation = {})
    {
        blade->transform.translation = position;
        blade->transform.rotation = rotation;
        FiSceneNode::AddChild(root, blade);
        FiSceneNode::AddItem(blade, item);
        Update(0.0f);
    }
    ~BladeRig() { root->Destroy(); }
    BladeRig(const BladeRig&) = delete;
    BladeRig& operator=(const BladeRig&) = delete;

    void Update(float dt)
    {
        FsSceneUpdateContext context;
        context.time_step = dt;
        root->Update(context);
    }
};
