#pragma once

#include "core/CoreTypes.h"

class FiInputArchive;
class FiOutputArchive;

// An axis-aligned box; the coordinates mean something only while valid.
struct FcBoundingBox {
    float xmin = 0.0f;
    float ymin = 0.0f;
    float zmin = 0.0f;
    float xmax = 0.0f;
    float ymax = 0.0f;
    float zmax = 0.0f;
    bool valid = false;

    FcBoundingBox() = default;
    FcBoundingBox(const FcBoundingBox& other) = default;
    // Copies the flag, and the coordinates only when the source is valid.
    FcBoundingBox& operator=(const FcBoundingBox& other);

    // Marks the box invalid; the coordinates are kept.
    void Clear() { valid = false; }
    // A minimum above its maximum makes the box invalid and keeps the old
    // coordinates; otherwise stores them and makes it valid.
    void Set(float x0, float y0, float z0, float x1, float y1, float z1);
    // Grows the box to hold the point; an invalid box becomes the point.
    void Include(float x, float y, float z);

    bool operator==(const FcBoundingBox&) const = default;
};

// Value form: block "FcBoundingBox" with xmin, xmax, ymin, ymax, zmin, zmax
// (each axis in turn, unlike the record's order) and valid.
FiOutputArchive& Write(FiOutputArchive& archive, const FcBoundingBox& box);
// Leaves the box as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcBoundingBox& box);
