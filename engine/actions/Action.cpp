#include "engine/actions/Action.h"

#include <algorithm>

namespace engine {

namespace {
// Elapsed time is summed in floats frame by frame; an interval this close to its end counts as
// ended, so that 30 frames of 1/60 s finish a 0.5 s action in the 30th frame.
constexpr float kTimeEpsilon = 1e-4f;
}  // namespace

void Action::startWithTarget(Node* target) {
    mTarget = target;
    mOriginalTarget = target;
}

void Action::stop() {
    mTarget = nullptr;
}

bool ActionInterval::initWithDuration(float duration) {
    mDuration = std::max(duration, 0.0f);
    mElapsed = 0;
    mFirstTick = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    mElapsed = 0;
    mFirstTick = true;
}

void ActionInterval::step(float dt) {
    // Time counts from the first frame the action is stepped in.
    mFirstTick = false;
    mElapsed += std::max(dt, 0.0f);
    if (mElapsed < mDuration && mDuration - mElapsed <= kTimeEpsilon) {
        mElapsed = mDuration;
    }
    float t = mDuration > 0 ? std::clamp(mElapsed / mDuration, 0.0f, 1.0f) : 1.0f;
    update(t);
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    mDone = false;
}

void ActionInstant::step(float dt) {
    update(1);
    mDone = true;
}

}  // namespace engine
