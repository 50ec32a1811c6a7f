/*
 * Builds 4x4 node transforms, combines and inverts them, and reduces them to plane maps. The
 * builders start from the identity that a default Mat4 holds and write just the cells that differ.
 * A product chains node transforms; when isPlanar holds, toAffine keeps all that matters for
 * points at z = 0, and otherwise Homography::project folds the perspective divide into a 3x3 map.
 * Mat4 works in floats stored by column, Homography in doubles stored by row, so raw indices do
 * not carry over from one to the other.
 */
#include "engine/base/Matrix.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {
float radians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180.0f;
}
}  // namespace

Mat4 Mat4::translation(float x, float y, float z) {
    Mat4 r;
    r.at(0, 3) = x;
    r.at(1, 3) = y;
    r.at(2, 3) = z;
    return r;
}

Mat4 Mat4::scale(float sx, float sy, float sz) {
    Mat4 r;
    r.at(0, 0) = sx;
    r.at(1, 1) = sy;
    r.at(2, 2) = sz;
    return r;
}

// At 90 degrees c is 0 and s is 1, so (0, 1, 0) turns to (0, 0, 1).
Mat4 Mat4::rotationX(float degrees) {
    float c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    Mat4 r;
    r.at(1, 1) = c;
    r.at(1, 2) = -s;
    r.at(2, 1) = s;
    r.at(2, 2) = c;
    return r;
}

// The sine signs are mirrored against rotationX: at 90 degrees (0, 0, 1) turns to (1, 0, 0), and
// (1, 0, 0) to (0, 0, -1).
Mat4 Mat4::rotationY(float degrees) {
    float c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    Mat4 r;
    r.at(0, 0) = c;
    r.at(0, 2) = s;
    r.at(2, 0) = -s;
    r.at(2, 2) = c;
    return r;
}

Mat4 Mat4::rotationZ(float degrees) {
    // Clockwise on screen: a negative angle in the usual counter-clockwise sense.
    float c = std::cos(radians(-degrees)), s = std::sin(radians(-degrees));
    // With 90 degrees s is -1, so (1, 0) goes to (0, -1): clockwise where y points up.
    Mat4 r;
    r.at(0, 0) = c;
    r.at(0, 1) = -s;
    r.at(1, 0) = s;
    r.at(1, 1) = c;
    return r;
}

// a and b fill the first column and c and d the second, so x' = a x + c y + tx. The z row and
// column stay those of the identity, which keeps the result planar.
Mat4 Mat4::fromAffine(const AffineTransform& t) {
    Mat4 r;
    r.at(0, 0) = t.a;
    r.at(1, 0) = t.b;
    r.at(0, 1) = t.c;
    r.at(1, 1) = t.d;
    r.at(0, 3) = t.tx;
    r.at(1, 3) = t.ty;
    return r;
}

// With column vectors the right-hand matrix acts first: translation * scale scales a point and
// then moves it.
Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += at(row, k) * o.at(k, col);
            r.at(row, col) = sum;
        }
    }
    return r;
}

// Takes w as 1 and does not divide by it, so the bottom row has no effect here; perspective goes
// through Homography.
Vec3 Mat4::transformPoint(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

// The third column is not tested because it is multiplied by z, which is 0 on the plane. The
// comparisons are exact: rotationX(180) leaves a tiny sine in the z row and so does not count as
// planar.
bool Mat4::isPlanar() const {
    return at(2, 0) == 0 && at(2, 1) == 0 && at(2, 3) == 0 && at(3, 0) == 0 && at(3, 1) == 0 &&
           at(3, 3) == 1;
}

AffineTransform Mat4::toAffine() const {
    return {at(0, 0), at(1, 0), at(0, 1), at(1, 1), at(0, 3), at(1, 3)};
}

bool Mat4::inverse(Mat4& out) const {
    // Cofactor expansion (the classic 4x4 inverse).
    const float* a = m;
    // The cofactors go to a local array, so out may be the matrix being inverted.
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The first column of the matrix times the first row of the cofactor result gives the
    // determinant.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero is refused, and out is then left as it was.
    if (det == 0)
        return false;
    for (int i = 0; i < 16; ++i)
        out.m[i] = inv[i] / det;
    return true;
}

Homography Homography::project(const Mat4& w, Vec2 eye, float eyeDistance) {
    // A point (x, y) of the node plane lands at world (X, Y, Z). Seen from the eye, it projects to
    // X' = eye.x + (X - eye.x) * E / (E - Z). With q = 1 - Z / E that is X' q = X - eye.x Z / E,
    // and X, Y, Z and q are all linear in (x, y, 1).
    double e = eyeDistance;
    // The third column is skipped because node points have z = 0. Each array holds the factors of
    // x, y and 1 for one world coordinate.
    double X[3] = {w.at(0, 0), w.at(0, 1), w.at(0, 3)};
    double Y[3] = {w.at(1, 0), w.at(1, 1), w.at(1, 3)};
    double Z[3] = {w.at(2, 0), w.at(2, 1), w.at(2, 3)};
    Homography r;
    for (int i = 0; i < 3; ++i) {
        // Only the constant term carries the 1 of q = 1 - Z / E. For E = 100, eye.x = 10 and a
        // plane moved to Z = 50, h[8] is 0.5 and h[2] is -5, so x = 20 lands at (20 - 5) / 0.5 =
        // 30, twice as far from the eye's axis.
        double q = (i == 2 ? 1.0 : 0.0) - Z[i] / e;
        r.h[6 + i] = q;
        r.h[0 + i] = X[i] - eye.x * Z[i] / e;
        r.h[3 + i] = Y[i] - eye.y * Z[i] / e;
    }
    return r;
}

Vec2 Homography::apply(Vec2 p, bool* behindEye) const {
    double w = h[6] * p.x + h[7] * p.y + h[8];
    if (behindEye)
        *behindEye = w <= 1e-9;
    // The small threshold also keeps the division away from a w near zero. The origin returned
    // here is a placeholder; only the flag tells it from a point that really maps to (0, 0).
    if (w <= 1e-9)
        return {};
    return {float((h[0] * p.x + h[1] * p.y + h[2]) / w),
            float((h[3] * p.x + h[4] * p.y + h[5]) / w)};
}

bool Homography::inverse(Homography& out) const {
    const double* a = h;
    double c[9] = {a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
                   a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
                   a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]};
    double det = a[0] * c[0] + a[1] * c[3] + a[2] * c[6];
    if (det == 0)
        return false;
    // Dividing by the determinant matters although a projective map ignores scale: it makes the w
    // of the way back 1 / w, still positive for points before the eye. A negative factor left in
    // would make apply reject them.
    for (int i = 0; i < 9; ++i)
        out.h[i] = c[i] / det;
    return true;
}

}  // namespace engine
