#include "graphics/interfaces/FsProjector.h"

#include <cmath>

void FsProjector::Set(FsProjector& out, const FcVector& up, const FcVector& direction, const FcVector& position,
                      float width, float height, float near, float far)
{
    out.transform.scaling = FcVector{1.0f, 1.0f, 1.0f};
    FcVector s = up.Cross(direction);
    const float length = s.Length();
    // An up along the viewing direction (a shadow cast straight along the
    // up axis) leaves no side axis, and a lens without area or depth has no
    // projection: such a projector is left empty, without width, and casts
    // nothing rather than filling the texture matrix with NaNs.
    if (!(length > 1e-6f) || !std::isfinite(length) || !(width > 0.0f) || !(height > 0.0f) || !(far > near) ||
        !std::isfinite(width) || !std::isfinite(height) || !std::isfinite(near) || !std::isfinite(far)) {
        out.transform.rotation = FcMatrix3x3{};
        out.transform.translation = FcVector{};
        for (float& m : out.projection) {
            m = 0.0f;
        }
        out.near = 0.0f;
        out.far = 0.0f;
        out.width = 0.0f;
        out.aspect = 0.0f;
        out.position = position;
        out.radius = 0.0f;
        return;
    }
    s = s * (1.0f / length);
    const FcVector u = direction.Cross(s);
    // Row i holds component i of the side, up and viewing axes.
    FcMatrix3x3& r = out.transform.rotation;
    r.m00 = s.x;
    r.m01 = u.x;
    r.m02 = direction.x;
    r.m10 = s.y;
    r.m11 = u.y;
    r.m12 = direction.y;
    r.m20 = s.z;
    r.m21 = u.z;
    r.m22 = direction.z;
    out.transform.translation = FcVector{-s.Dot(position), -u.Dot(position), -direction.Dot(position)};

    const float q = far / (far - near);
    float* m = out.projection;
    for (int i = 0; i < 16; ++i) {
        m[i] = 0.0f;
    }
    m[0] = 2.0f / width;
    m[5] = -2.0f / height;
    m[10] = q;
    m[14] = -q * near;
    m[15] = 1.0f;

    out.near = near;
    out.far = far;
    out.width = width;
    out.aspect = width / height;
    out.position = position;
    const float halfWidth = width * 0.5f;
    out.radius = std::sqrt(2.0f * far * far * halfWidth * halfWidth);
}

bool FsProjector::IsBoxOutside(const FsProjector& projector, const FcBoundingBox& box,
                               const FcTransform& boxTransform)
{
    if (!box.valid) {
        return false;
    }
    // An empty projector (see Set) reaches nothing.
    if (!(projector.width > 0.0f) || !(projector.aspect > 0.0f)) {
        return true;
    }
    FcTransform m;
    ComposeTransforms(m, boxTransform, projector.transform);
    const float h = projector.width * 0.5f;
    const float k = h / projector.aspect;
    bool allNear = true;
    bool allFar = true;
    bool allLeft = true;
    bool allRight = true;
    bool allBelow = true;
    bool allAbove = true;
    for (int corner = 0; corner < 8; ++corner) {
        const FcVector local{(corner & 1) ? box.xmax : box.xmin, (corner & 2) ? box.ymax : box.ymin,
                             (corner & 4) ? box.zmax : box.zmin};
        const FcVector p = m.TransformPoint(local);
        allNear = allNear && p.z < projector.near;
        allFar = allFar && p.z > projector.far;
        allLeft = allLeft && p.x < -h;
        allRight = allRight && p.x > h;
        allBelow = allBelow && p.y < -k;
        allAbove = allAbove && p.y > k;
    }
    return allNear || allFar || allLeft || allRight || allBelow || allAbove;
}
