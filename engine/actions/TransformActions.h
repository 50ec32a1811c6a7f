#pragma once
// Actions that scale and rotate a node. Angles are degrees, clockwise for the 2D rotation; the
// 3D forms turn about the x, y and z axes at once (a coin spinning about its vertical axis is
// a turn by (0, 360, 0)).
#include "engine/actions/Action.h"
#include "engine/base/Matrix.h"

namespace engine {

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    bool init(float duration, float scaleX, float scaleY);

    ScaleTo* clone() const override;
    // A scale to a fixed size has no opposite; the reverse is a copy.
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float mEndX = 1, mEndY = 1;
    float mStartX = 1, mStartY = 1;
    float mDeltaX = 0, mDeltaY = 0;
};

// Multiplies the node's scale by the factors over the duration.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float factor);
    static ScaleBy* create(float duration, float factorX, float factorY);

    ScaleBy* clone() const override;
    // Divides by the factors again; a factor of 0 cannot be undone, so that reverse is a copy.
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

// Turns to an angle the short way round: never more than half a turn, per axis.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    static RotateTo* create(float duration, const Vec3& degrees);
    bool init(float duration, const Vec3& degrees, bool is3D);

    RotateTo* clone() const override;
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Vec3 mEnd;
    Vec3 mStart;
    Vec3 mDelta;
    bool m3D = false;
};

// Turns by an angle, as many turns as it says.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    static RotateBy* create(float duration, const Vec3& degrees);
    bool init(float duration, const Vec3& degrees, bool is3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Vec3 mDelta;
    Vec3 mStart;
    bool m3D = false;
};

}  // namespace engine
