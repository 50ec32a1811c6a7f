#pragma once
// The 4x4 transform of scene nodes (needed for the perspective of 3D rotations) and the plane
// projection the renderer and hit-testing derive from it.
#include "engine/base/Geometry.h"

namespace engine {

struct Vec3 {
    // Spelled out so that Vec3(x, y, z) also builds with compilers without parenthesised
    // aggregate initialisation (the fuzz build uses clang).
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    float x = 0, y = 0, z = 0;
};

// Column-major 4x4 matrix acting on column vectors (x, y, z, 1).
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 translation(float x, float y, float z = 0);
    static Mat4 scale(float sx, float sy, float sz = 1);
    // Rotations in degrees. rotationZ turns clockwise (the engine's rotation), rotationX and
    // rotationY follow the right-hand rule about their axes.
    static Mat4 rotationX(float degrees);
    static Mat4 rotationY(float degrees);
    static Mat4 rotationZ(float degrees);
    static Mat4 fromAffine(const AffineTransform& t);

    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    Mat4 operator*(const Mat4& o) const;
    Vec3 transformPoint(Vec3 p) const;
    Vec2 transformPoint(Vec2 p) const {
        Vec3 r = transformPoint(Vec3{p.x, p.y, 0});
        return {r.x, r.y};
    }
    // True when the matrix keeps the z = 0 plane flat (no 3D rotation anywhere in the chain).
    bool isPlanar() const;
    // The 2D part (ignores any z terms).
    AffineTransform toAffine() const;
    bool inverse(Mat4& out) const;
    bool operator==(const Mat4&) const = default;
};

// A projective map of the plane: (x, y) -> ((h0 x + h1 y + h2) / w, (h3 x + h4 y + h5) / w) with
// w = h6 x + h7 y + h8. Row-major.
struct Homography {
    double h[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // The map from a node's plane (z = 0 in node space) to the screen plane for an eye looking down
    // the z axis from (eyeX, eyeY, eyeDistance). Points of the plane at z = 0 stay where they are.
    static Homography project(const Mat4& nodeToWorld, Vec2 eye, float eyeDistance);

    // Returns the mapped point; sets *behindEye when w <= 0 (the point is at or behind the eye).
    Vec2 apply(Vec2 p, bool* behindEye = nullptr) const;
    bool inverse(Homography& out) const;
    bool isAffine() const { return h[6] == 0 && h[7] == 0 && h[8] == 1; }
};

}  // namespace engine
