#include "ui/Shake.h"

#include <cstdlib>

#include "engine/scene/Node.h"

namespace {

// A float in [min, max) from the process's 48-bit generator, which the game never seeds: the
// generator gives a non-negative 31-bit integer, scaled here into [0, 1).
float randomBetween(float min, float max) {
    const double r = static_cast<double>(lrand48()) * (1.0 / 2147483648.0);
    return min + (max - min) * static_cast<float>(r);
}

}  // namespace

Shake* Shake::actionWithDuration(float duration, float strengthX, float strengthY) {
    return engine::makeRef<Shake>(
        [&](Shake& shake) { return shake.initWithDuration(duration, strengthX, strengthY); });
}

Shake* Shake::actionWithDuration(float duration, float strength) {
    return actionWithDuration(duration, strength, strength);
}

bool Shake::initWithDuration(float duration, float strengthX, float strengthY) {
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    mStrengthX = strengthX;
    mStrengthY = strengthY;
    return true;
}

Shake* Shake::clone() const {
    return actionWithDuration(mDuration, mStrengthX, mStrengthY);
}

Shake* Shake::reverse() const {
    return actionWithDuration(mDuration, mStrengthX, mStrengthY);
}

void Shake::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    mInitialX = target->getPositionX();
    mInitialY = target->getPositionY();
}

void Shake::update(float t) {
    const float offsetX = randomBetween(-mStrengthX, mStrengthX);
    const float offsetY = randomBetween(-mStrengthY, mStrengthY);
    mTarget->setPosition(mInitialX + offsetX, mInitialY + offsetY);
}

void Shake::stop() {
    // The node goes back to where it was, whether the shake ran out or was cut short.
    if (mTarget != nullptr) {
        mTarget->setPosition(mInitialX, mInitialY);
    }
    ActionInterval::stop();
}
