/*
 * Moves a node along a straight line, a row of hops or a cubic curve, with each kind ending in the
 * same additive step. An update turns the progress t into an offset from the start, and
 * placeAdditively writes start plus offset to the target. startWithTarget has to run before the
 * first update, since it records the start position. The kinds with a fixed destination store it
 * apart from the offset and work the offset out afresh at each start, so one action can be started
 * again from another place.
 */
#include "engine/actions/MoveActions.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {
namespace {

// One coordinate of a cubic Bezier curve at t; the curve starts at 0.
float bezierAt(float c1, float c2, float end, float t) {
    // u is 1 at the start and 0 at the end; the start point's own term is left out because it is
    // 0. With c1 = 0, c2 = 10, end = 10 and t = 0.5 the sum is 0 + 3.75 + 1.25 = 5.
    float u = 1 - t;
    return 3 * t * u * u * c1 + 3 * t * t * u * c2 + t * t * t * end;
}

}  // namespace

// --- MoveBy / MoveTo ----------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, Vec2 delta) {
    return makeRef<MoveBy>([&](MoveBy& a) { return a.init(duration, delta); });
}

bool MoveBy::init(float duration, Vec2 delta) {
    mDelta = delta;
    return initWithDuration(duration);
}

MoveBy* MoveBy::clone() const {
    return MoveBy::create(mDuration, mDelta);
}

MoveBy* MoveBy::reverse() const {
    return MoveBy::create(mDuration, -mDelta);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both begin at the same point, so the first placement counts only movement made after this
    // start.
    mStart = mPrevious = target->getPosition();
}

void MoveBy::placeAdditively(Vec2 offset) {
    if (mTarget == nullptr) {
        return;
    }
    // Whatever the position gained since the last placement came from elsewhere, so it shifts the
    // start. Starting at x = 0 with a delta of 10, t = 0.5 places the node at 5; if another action
    // then adds 3, the start becomes 3 and t = 1 lands at 13.
    mStart += mTarget->getPosition() - mPrevious;
    mPrevious = mStart + offset;
    mTarget->setPosition(mPrevious);
}

void MoveBy::update(float t) {
    placeAdditively(mDelta * t);
}

MoveTo* MoveTo::create(float duration, Vec2 position) {
    return makeRef<MoveTo>([&](MoveTo& a) { return a.init(duration, position); });
}

bool MoveTo::init(float duration, Vec2 position) {
    // Only the destination is known here; the delta depends on where the node stands at the start.
    mEnd = position;
    return initWithDuration(duration);
}

MoveTo* MoveTo::clone() const {
    return MoveTo::create(mDuration, mEnd);
}

MoveTo* MoveTo::reverse() const {
    return clone();
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // A node at (2, 3) sent to (10, 3) gets the delta (8, 0).
    mDelta = mEnd - target->getPosition();
}

// --- JumpBy / JumpTo ----------------------------------------------------------------------------

JumpBy* JumpBy::create(float duration, Vec2 delta, float height, int jumps) {
    return makeRef<JumpBy>([&](JumpBy& a) { return a.init(duration, delta, height, jumps); });
}

bool JumpBy::init(float duration, Vec2 delta, float height, int jumps) {
    // A negative count fails before anything is stored. A count of 0 passes and gives a plain
    // straight move, as the hop fraction then stays 0.
    if (jumps < 0) {
        return false;
    }
    mHeight = height;
    mJumps = jumps;
    return MoveBy::init(duration, delta);
}

JumpBy* JumpBy::clone() const {
    return JumpBy::create(mDuration, mDelta, mHeight, mJumps);
}

JumpBy* JumpBy::reverse() const {
    // Only the delta is negated; the height keeps its sign, so the way back hops upwards too.
    return JumpBy::create(mDuration, -mDelta, mHeight, mJumps);
}

void JumpBy::update(float t) {
    // Each hop is a parabola over its share of the time, zero at both ends and `height` at its
    // middle, laid over the straight move.
    float hop = std::fmod(t * static_cast<float>(mJumps), 1.0f);
    // hop * (1 - hop) peaks at 0.25, so the factor 4 brings the peak to mHeight. With two jumps, t
    // = 0.25 gives hop 0.5 and the full height, while t = 0.5 and t = 1 give hop 0 and no lift.
    float lift = mHeight * 4 * hop * (1 - hop);
    placeAdditively({mDelta.x * t, mDelta.y * t + lift});
}

JumpTo* JumpTo::create(float duration, Vec2 position, float height, int jumps) {
    return makeRef<JumpTo>([&](JumpTo& a) { return a.init(duration, position, height, jumps); });
}

bool JumpTo::init(float duration, Vec2 position, float height, int jumps) {
    mEnd = position;
    return JumpBy::init(duration, Vec2(), height, jumps);
}

JumpTo* JumpTo::clone() const {
    return JumpTo::create(mDuration, mEnd, mHeight, mJumps);
}

JumpTo* JumpTo::reverse() const {
    return clone();
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    mDelta = mEnd - target->getPosition();
}

// --- BezierBy / BezierTo ------------------------------------------------------------------------

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    return makeRef<BezierBy>([&](BezierBy& a) { return a.init(duration, config); });
}

bool BezierBy::init(float duration, const BezierConfig& config) {
    mConfig = config;
    return MoveBy::init(duration, config.endPosition);
}

BezierBy* BezierBy::clone() const {
    return BezierBy::create(mDuration, mConfig);
}

BezierBy* BezierBy::reverse() const {
    // The same curve flown from its end: the control points swap and everything is measured
    // from the end point.
    Vec2 back = -mConfig.endPosition;
    // Points (1, 2) and (4, 2) with the end (5, 0) become (-1, 2), (-4, 2) and (-5, 0).
    return BezierBy::create(mDuration, {.controlPoint1 = mConfig.controlPoint2 + back,
                                        .controlPoint2 = mConfig.controlPoint1 + back,
                                        .endPosition = back});
}

void BezierBy::update(float t) {
    const BezierConfig& c = mConfig;
    placeAdditively({bezierAt(c.controlPoint1.x, c.controlPoint2.x, c.endPosition.x, t),
                     bezierAt(c.controlPoint1.y, c.controlPoint2.y, c.endPosition.y, t)});
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return makeRef<BezierTo>([&](BezierTo& a) { return a.init(duration, config); });
}

bool BezierTo::init(float duration, const BezierConfig& config) {
    // Kept apart from mConfig, which each start overwrites with offsets, so that a clone made
    // after a start still gets the absolute points.
    mAbsolute = config;
    return BezierBy::init(duration, config);
}

BezierTo* BezierTo::clone() const {
    return BezierTo::create(mDuration, mAbsolute);
}

BezierTo* BezierTo::reverse() const {
    return clone();
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    Vec2 from = target->getPosition();
    // Subtracting the same position from all three points keeps the shape of the curve.
    mConfig = {.controlPoint1 = mAbsolute.controlPoint1 - from,
               .controlPoint2 = mAbsolute.controlPoint2 - from,
               .endPosition = mAbsolute.endPosition - from};
    mDelta = mConfig.endPosition;
}

}  // namespace engine
