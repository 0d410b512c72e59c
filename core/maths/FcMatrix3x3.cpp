/*
 * Builds, inverts and multiplies 3×3 matrices that act on row vectors, and stores them in
 * archives. With the vector on the left, a product a·b applies a first and b second, and the
 * rotation builders place their sines to suit. Multiply works row by row through Row and the
 * vector product, while Write and Read must agree on the identity flag and the element order.
 */
#include "core/maths/FcMatrix3x3.h"

#include "core/archive/FiArchive.h"

#include <cmath>
#include <initializer_list>

// There is no tolerance: a rotation off by one rounding step, or a matrix holding a NaN, returns
// false, and Write then stores all nine elements.
bool FcMatrix3x3::IsIdentity() const
{
    return m00 == 1.0f && m11 == 1.0f && m22 == 1.0f && m01 == 0.0f && m02 == 0.0f && m10 == 0.0f &&
           m12 == 0.0f && m20 == 0.0f && m21 == 0.0f;
}

void FcMatrix3x3::Invert()
{
    // Expansion along the first row, the minus of the middle term folded into its bracket. The
    // diagonal matrix 2, 4, 8 gives 64, so r is 1/64 and m00 becomes 32/64 = 0.5.
    const float det = m00 * (m11 * m22 - m21 * m12) + m01 * (m20 * m12 - m10 * m22) +
                      m02 * (m10 * m21 - m20 * m11);
    const float r = 1.0f / det;
    // The copy is needed because the cofactors below still use elements that earlier assignments
    // have overwritten.
    const FcMatrix3x3 o = *this;
    m00 = r * (o.m11 * o.m22 - o.m21 * o.m12);
    m01 = r * (o.m21 * o.m02 - o.m01 * o.m22);
    m02 = r * (o.m01 * o.m12 - o.m02 * o.m11);
    m10 = r * (o.m20 * o.m12 - o.m10 * o.m22);
    m11 = r * (o.m00 * o.m22 - o.m20 * o.m02);
    m12 = r * (o.m10 * o.m02 - o.m00 * o.m12);
    m20 = r * (o.m10 * o.m21 - o.m20 * o.m11);
    m21 = r * (o.m20 * o.m01 - o.m21 * o.m00);
    m22 = r * (o.m11 * o.m00 - o.m10 * o.m01);
}

// The braced list is a complete temporary before it is assigned, so no element is read after it
// has changed.
void FcMatrix3x3::Transpose()
{
    *this = {m00, m10, m20, m01, m11, m21, m02, m12, m22};
}

// When pitch is a positive quarter turn, c2 vanishes and only roll minus heading still counts, so
// different angle pairs give the same matrix.
void FcMatrix3x3::SetFromAngles(float heading, float pitch, float roll)
{
    const float c1 = std::cos(heading), s1 = std::sin(heading);
    const float c2 = std::cos(pitch), s2 = std::sin(pitch);
    const float c3 = std::cos(roll), s3 = std::sin(roll);
    m00 = c3 * c1 + s3 * s2 * s1;
    m01 = s3 * c2;
    m02 = s3 * s2 * c1 - c3 * s1;
    m10 = c3 * s2 * s1 - s3 * c1;
    m11 = c3 * c2;
    m12 = s3 * s1 + c3 * s2 * c1;
    m20 = c2 * s1;
    m21 = -s2;
    m22 = c2 * c1;
}

// For the axis (0, 0, 1) this reduces to SetRotationZ: m01 = s, m10 = -s and m22 = t + c = 1.
void FcMatrix3x3::SetFromAxisAngle(const FcVector& a, float angle)
{
    // The transpose of the familiar column-vector form.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    m00 = t * a.x * a.x + c;
    m01 = t * a.x * a.y + s * a.z;
    m02 = t * a.x * a.z - s * a.y;
    m10 = t * a.x * a.y - s * a.z;
    m11 = t * a.y * a.y + c;
    m12 = t * a.y * a.z + s * a.x;
    m20 = t * a.x * a.z + s * a.y;
    m21 = t * a.y * a.z - s * a.x;
    m22 = t * a.z * a.z + c;
}

void FcMatrix3x3::SetRotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = {1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c};
}

// A positive angle turns z towards x, which puts the minus in the first row, unlike the X and Z
// rotations.
void FcMatrix3x3::SetRotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
}

void FcMatrix3x3::SetRotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = {c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f};
}

FcVector FcMatrix3x3::Row(int i) const
{
    switch (i) {
    case 0:
        return {m00, m01, m02};
    case 1:
        return {m10, m11, m12};
    default:
        return {m20, m21, m22};
    }
}

FcVector& FcMatrix3x3::TransformVector(FcVector& out, const FcVector& v, const FcMatrix3x3& m)
{
    out = v * m;
    return out;
}

FcMatrix3x3& FcMatrix3x3::Multiply(FcMatrix3x3& out, const FcMatrix3x3& a, const FcMatrix3x3& b)
{
    // Row i of a·b is row i of a transformed by b.
    const FcVector r0 = a.Row(0) * b;
    const FcVector r1 = a.Row(1) * b;
    const FcVector r2 = a.Row(2) * b;
    out = {r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z};
    return out;
}

void FcMatrix3x3::MultiplyInPlace(const FcMatrix3x3& b)
{
    Multiply(*this, *this, b);
}

FiOutputArchive& Write(FiOutputArchive& archive, const FcMatrix3x3& m)
{
    archive.BeginBlock("FcMatrix3x3");
    // One flag stands in for nine floats. A negative zero passes as zero here, so Read restores it
    // as a positive one.
    const bool identity = m.IsIdentity();
    archive.Bool(identity);
    if (!identity) {
        for (float value : {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22}) {
            archive.Float32(value);
        }
    }
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcMatrix3x3& m)
{
    if (!archive.BeginBlock("FcMatrix3x3")) {
        return archive;
    }
    bool identity = false;
    archive.FieldName("identity");
    archive.Bool(&identity);
    if (identity) {
        m.SetIdentity();
    } else {
        struct Element {
            const char* name;
            float* value;
        };
        // Each name is paired with the address of its element, so values are read straight into
        // the caller's matrix.
        const Element elements[] = {{"m00", &m.m00}, {"m01", &m.m01}, {"m02", &m.m02},
                                    {"m10", &m.m10}, {"m11", &m.m11}, {"m12", &m.m12},
                                    {"m20", &m.m20}, {"m21", &m.m21}, {"m22", &m.m22}};
        for (const Element& e : elements) {
            archive.FieldName(e.name);
            archive.Float32(e.value);
        }
    }
    archive.EndBlock();
    return archive;
}
