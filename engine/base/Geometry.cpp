/*
 * Implements the longer operations of the affine transform: rotation, bounding boxes, chaining and
 * inversion.
 */
#include "engine/base/Geometry.h"

#include <numbers>

namespace engine {

AffineTransform AffineTransform::rotation(float degrees) {
    // The minus makes positive angles clockwise when y points up: 90 degrees takes (1, 0) to (0,
    // -1).
    float radians = -degrees * std::numbers::pi_v<float> / 180.0f;
    float cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

Rect AffineTransform::apply(const Rect& r) const {
    // Under rotation any corner can become the extreme one, so all four are mapped.
    Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
                 apply(Vec2(r.getMinX(), r.getMaxY())), apply(Vec2(r.getMaxX(), r.getMaxY()))};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::after(const AffineTransform& f) const {
    // f's translation passes through this transform's linear part: moving by (3, 0) and then
    // scaling by 2 gives tx = 6.
    return {a * f.a + c * f.b, b * f.a + d * f.b,        a * f.c + c * f.d,
            b * f.c + d * f.d, a * f.tx + c * f.ty + tx, b * f.tx + d * f.ty + ty};
}

AffineTransform AffineTransform::inverse() const {
    float det = a * d - b * c;
    // A determinant of 0 means the plane is flattened and cannot be restored; the result is then
    // the identity.
    if (det == 0)
        return {};
    float inv = 1.0f / det;
    // Scale 2 with tx = 6 inverts to scale 0.5 with tx = -3.
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

}  // namespace engine
