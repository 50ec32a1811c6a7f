#pragma once
// Actions that change a node's position: straight moves, jumps and cubic Bezier flights.
// The "By" kinds are additive: each remembers where it last put the node and carries along any
// movement made by someone else in between, so several moves running on one node add up.
// The "To" kinds work out their offset from where the node stands when they start.
#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"

namespace engine {

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, Vec2 delta);
    bool init(float duration, Vec2 delta);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Places the target at start + offset, first moving the start by whatever the target moved
    // since this action last placed it.
    void placeAdditively(Vec2 offset);

    Vec2 mDelta;
    Vec2 mStart;
    Vec2 mPrevious;
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, Vec2 position);
    bool init(float duration, Vec2 position);

    MoveTo* clone() const override;
    // A move to a fixed place has no opposite; the reverse is a copy.
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    Vec2 mEnd;
};

// Hops `jumps` times along the way, each hop `height` points high, landing at start + delta.
class JumpBy : public MoveBy {
public:
    static JumpBy* create(float duration, Vec2 delta, float height, int jumps);
    bool init(float duration, Vec2 delta, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void update(float t) override;

protected:
    float mHeight = 0;
    int mJumps = 1;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, Vec2 position, float height, int jumps);
    bool init(float duration, Vec2 position, float height, int jumps);

    JumpTo* clone() const override;
    JumpTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    Vec2 mEnd;
};

// The two control points and the end point of a cubic Bezier flight that starts at the node.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// The points are offsets from the node's start position.
class BezierBy : public MoveBy {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    bool init(float duration, const BezierConfig& config);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void update(float t) override;

protected:
    BezierConfig mConfig;
};

// The points are in the parent's space.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    bool init(float duration, const BezierConfig& config);

    BezierTo* clone() const override;
    BezierTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    BezierConfig mAbsolute;
};

}  // namespace engine
