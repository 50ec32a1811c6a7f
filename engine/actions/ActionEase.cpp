/*
 * Reshapes the progress of a wrapped interval action. The wrapper keeps the clock and passes the
 * eased progress to the inner action's update, so the inner action is started and stopped along
 * with it but not stepped here.
 */
#include "engine/actions/ActionEase.h"

namespace engine {

EaseCurve* EaseCurve::create(ActionInterval* action, Curve curve, float period) {
    return makeRef<EaseCurve>([&](EaseCurve& a) { return a.init(action, curve, period); });
}

bool EaseCurve::init(ActionInterval* action, Curve curve, float period) {
    if (action == nullptr) {
        return false;
    }
    mInner = action;
    mCurve = curve;
    mPeriod = period;
    // The duration is taken once, so changing the inner action's duration later leaves the
    // wrapper's timing as it was.
    return initWithDuration(action->getDuration());
}

EaseCurve* EaseCurve::clone() const {
    ActionInterval* inner = mInner->clone();
    return inner == nullptr ? nullptr : EaseCurve::create(inner, mCurve, mPeriod);
}

EaseCurve* EaseCurve::reverse() const {
    ActionInterval* inner = mInner->reverse();
    return inner == nullptr ? nullptr : EaseCurve::create(inner, mirrored(mCurve), mPeriod);
}

void EaseCurve::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mInner->startWithTarget(target);
}

void EaseCurve::update(float t) {
    if (mTarget != nullptr) {
        mInner->update(ease(mCurve, t, mPeriod));
    }
}

void EaseCurve::stop() {
    mInner->stop();
    ActionInterval::stop();
}

}  // namespace engine
