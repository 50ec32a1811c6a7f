#pragma once
// A timed action that jitters its node around the place it had when the action started and puts
// it back exactly there when the action ends or is stopped. Each frame picks a fresh offset of
// up to the strength on each axis; the amplitude does not fade. The puzzle screen shakes the
// answer boxes with it when a full answer is wrong.
#include "engine/actions/Action.h"

class Shake : public engine::ActionInterval {
public:
    static Shake* actionWithDuration(float duration, float strengthX, float strengthY);
    static Shake* actionWithDuration(float duration, float strength);

    using engine::ActionInterval::initWithDuration;
    // False only when the interval part refuses the duration.
    bool initWithDuration(float duration, float strengthX, float strengthY);

    Shake* clone() const override;
    // Shaking has no direction: the reverse is the same shake.
    Shake* reverse() const override;
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    void stop() override;

    float getStrengthX() const { return mStrengthX; }
    float getStrengthY() const { return mStrengthY; }

private:
    float mInitialX = 0, mInitialY = 0;
    float mStrengthX = 0, mStrengthY = 0;
};
