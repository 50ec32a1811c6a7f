/*
 * Scales and rotates a node by interpolating from a value read when the action starts. init stores
 * the goal or the turn, startWithTarget reads the node and prepares the start and the change, and
 * update writes start + change * t, so a start has to come before the first update. Unlike the
 * additive moves, an update overwrites the scale or angle, and a change made to it by someone else
 * in between is lost.
 */
#include "engine/actions/TransformActions.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {
namespace {

// The signed turn from `from` to `to` that is at most half a turn long.
float shortestTurn(float from, float to) {
    // std::remainder subtracts the nearest whole number of turns, leaving -180 to 180: from 350 to
    // 10 the difference of -340 becomes 20. On an exact tie it takes the even number of turns, so
    // 180 stays 180 but 540 becomes -180.
    return std::remainder(to - from, 360.0f);
}

// The second argument is the change, not the end value.
Vec3 lerp(const Vec3& start, const Vec3& delta, float t) {
    return {start.x + delta.x * t, start.y + delta.y * t, start.z + delta.z * t};
}

}  // namespace

// --- ScaleTo / ScaleBy --------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return makeRef<ScaleTo>([&](ScaleTo& a) { return a.init(duration, scaleX, scaleY); });
}

bool ScaleTo::init(float duration, float scaleX, float scaleY) {
    mEndX = scaleX;
    mEndY = scaleY;
    return initWithDuration(duration);
}

ScaleTo* ScaleTo::clone() const {
    return ScaleTo::create(mDuration, mEndX, mEndY);
}

ScaleTo* ScaleTo::reverse() const {
    return clone();
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mStartX = target->getScaleX();
    mStartY = target->getScaleY();
    // Going from 0.5 to 2 gives a change of 1.5, so t = 0.5 sets 1.25.
    mDeltaX = mEndX - mStartX;
    mDeltaY = mEndY - mStartY;
}

void ScaleTo::update(float t) {
    if (mTarget != nullptr) {
        mTarget->setScale(mStartX + mDeltaX * t, mStartY + mDeltaY * t);
    }
}

ScaleBy* ScaleBy::create(float duration, float factor) {
    return create(duration, factor, factor);
}

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
    // The factors are kept where ScaleTo keeps its end scale.
    return makeRef<ScaleBy>([&](ScaleBy& a) { return a.init(duration, factorX, factorY); });
}

ScaleBy* ScaleBy::clone() const {
    return ScaleBy::create(mDuration, mEndX, mEndY);
}

ScaleBy* ScaleBy::reverse() const {
    // Zero on either axis is enough for a copy, since both factors would be inverted together.
    if (mEndX == 0 || mEndY == 0) {
        return clone();
    }
    return ScaleBy::create(mDuration, 1 / mEndX, 1 / mEndY);
}

void ScaleBy::startWithTarget(Node* target) {
    // The base call comes first because it reads the start scale. It also computes deltas as if
    // the factors were end scales, and the lines below replace those.
    ScaleTo::startWithTarget(target);
    // A start scale of 2 with factor 3 gives 6 - 2 = 4, so the action ends at 6.
    mDeltaX = mStartX * mEndX - mStartX;
    mDeltaY = mStartY * mEndY - mStartY;
}

// --- RotateTo -----------------------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float degrees) {
    return makeRef<RotateTo>([&](RotateTo& a) {
        // The 2D angle travels in z, and the flag makes update pass z alone to setRotation.
        return a.init(duration, Vec3{0, 0, degrees}, false);
    });
}

RotateTo* RotateTo::create(float duration, const Vec3& degrees) {
    return makeRef<RotateTo>([&](RotateTo& a) { return a.init(duration, degrees, true); });
}

bool RotateTo::init(float duration, const Vec3& degrees, bool is3D) {
    mEnd = degrees;
    m3D = is3D;
    return initWithDuration(duration);
}

RotateTo* RotateTo::clone() const {
    // m3D picks the overload, so the copy drives the same kind of rotation.
    return m3D ? RotateTo::create(mDuration, mEnd) : RotateTo::create(mDuration, mEnd.z);
}

RotateTo* RotateTo::reverse() const {
    return clone();
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Start from the current angle folded into one turn, so a node that has spun many times
    // does not unwind all of them.
    Vec3 current = target->getRotation3D();
    // fmod keeps the sign: 730 becomes 10 and -730 becomes -10. With an end of 350, a start of 10
    // gets a delta of -20 and finishes at -10, which faces the same way as 350 but is a different
    // number.
    mStart = {std::fmod(current.x, 360.0f), std::fmod(current.y, 360.0f),
              std::fmod(current.z, 360.0f)};
    mDelta = {shortestTurn(mStart.x, mEnd.x), shortestTurn(mStart.y, mEnd.y),
              shortestTurn(mStart.z, mEnd.z)};
    if (!m3D) {
        // The 2D form does not turn about x and y, so their angles stay as found and the deltas
        // measured against the zeros in mEnd are dropped.
        mStart.x = current.x;
        mStart.y = current.y;
        mDelta.x = mDelta.y = 0;
    }
}

void RotateTo::update(float t) {
    if (mTarget == nullptr) {
        return;
    }
    if (m3D) {
        mTarget->setRotation3D(lerp(mStart, mDelta, t));
    } else {
        mTarget->setRotation(mStart.z + mDelta.z * t);
    }
}

// --- RotateBy -----------------------------------------------------------------------------------

RotateBy* RotateBy::create(float duration, float degrees) {
    return makeRef<RotateBy>([&](RotateBy& a) {
        return a.init(duration, Vec3{0, 0, degrees}, false);
    });
}

RotateBy* RotateBy::create(float duration, const Vec3& degrees) {
    return makeRef<RotateBy>([&](RotateBy& a) { return a.init(duration, degrees, true); });
}

bool RotateBy::init(float duration, const Vec3& degrees, bool is3D) {
    mDelta = degrees;
    m3D = is3D;
    return initWithDuration(duration);
}

RotateBy* RotateBy::clone() const {
    return m3D ? RotateBy::create(mDuration, mDelta) : RotateBy::create(mDuration, mDelta.z);
}

RotateBy* RotateBy::reverse() const {
    Vec3 back{-mDelta.x, -mDelta.y, -mDelta.z};
    return m3D ? RotateBy::create(mDuration, back) : RotateBy::create(mDuration, back.z);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The angle is not folded as in RotateTo: a node at 730 turned by 90 ends at 820.
    mStart = target->getRotation3D();
}

void RotateBy::update(float t) {
    if (mTarget == nullptr) {
        return;
    }
    if (m3D) {
        mTarget->setRotation3D(lerp(mStart, mDelta, t));
    } else {
        mTarget->setRotation(mStart.z + mDelta.z * t);
    }
}

}  // namespace engine
