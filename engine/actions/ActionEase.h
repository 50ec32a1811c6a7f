#pragma once
// Easing wrappers: an interval action whose progress is reshaped by an easing curve before it
// reaches the wrapped action. `EaseCurve` takes any curve; the named wrappers fix one curve,
// e.g. EaseExponentialOut::create(MoveBy::create(1.0f, {768, 0})) or
// EaseElasticInOut::create(ScaleTo::create(0.5f, 1.0f), 0.5f).
#include "engine/actions/Action.h"
#include "engine/actions/Easing.h"
#include "engine/base/Ref.h"

namespace engine {

class EaseCurve : public ActionInterval {
public:
    static EaseCurve* create(ActionInterval* action, Curve curve,
                             float period = kDefaultElasticPeriod);
    bool init(ActionInterval* action, Curve curve, float period);

    EaseCurve* clone() const override;
    // The reversed action under the mirrored curve: an ease-in played backwards is an ease-out.
    EaseCurve* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

    ActionInterval* getInnerAction() const { return mInner.get(); }
    Curve getCurve() const { return mCurve; }
    float getPeriod() const { return mPeriod; }

protected:
    RefPtr<ActionInterval> mInner;
    Curve mCurve = Curve::Linear;
    float mPeriod = kDefaultElasticPeriod;
};

// A wrapper with its curve fixed by type. The period matters to the elastic curves only.
template <Curve kCurve>
class EaseWith : public EaseCurve {
public:
    static EaseWith* create(ActionInterval* action, float period = kDefaultElasticPeriod) {
        return makeRef<EaseWith>([&](EaseWith& a) { return a.init(action, kCurve, period); });
    }

    EaseWith* clone() const override {
        ActionInterval* inner = mInner->clone();
        return inner == nullptr ? nullptr : EaseWith::create(inner, mPeriod);
    }

    EaseWith<mirrored(kCurve)>* reverse() const override {
        ActionInterval* inner = mInner->reverse();
        return inner == nullptr ? nullptr : EaseWith<mirrored(kCurve)>::create(inner, mPeriod);
    }
};

using EaseExponentialIn = EaseWith<Curve::ExponentialIn>;
using EaseExponentialOut = EaseWith<Curve::ExponentialOut>;
using EaseExponentialInOut = EaseWith<Curve::ExponentialInOut>;
using EaseSineIn = EaseWith<Curve::SineIn>;
using EaseSineOut = EaseWith<Curve::SineOut>;
using EaseSineInOut = EaseWith<Curve::SineInOut>;
using EaseBounceIn = EaseWith<Curve::BounceIn>;
using EaseBounceOut = EaseWith<Curve::BounceOut>;
using EaseBounceInOut = EaseWith<Curve::BounceInOut>;
using EaseElasticIn = EaseWith<Curve::ElasticIn>;
using EaseElasticOut = EaseWith<Curve::ElasticOut>;
using EaseElasticInOut = EaseWith<Curve::ElasticInOut>;
using EaseBackIn = EaseWith<Curve::BackIn>;
using EaseBackOut = EaseWith<Curve::BackOut>;
using EaseBackInOut = EaseWith<Curve::BackInOut>;
using EaseQuadraticIn = EaseWith<Curve::QuadraticIn>;
using EaseQuadraticOut = EaseWith<Curve::QuadraticOut>;
using EaseQuadraticInOut = EaseWith<Curve::QuadraticInOut>;
using EaseCubicIn = EaseWith<Curve::CubicIn>;
using EaseCubicOut = EaseWith<Curve::CubicOut>;
using EaseCubicInOut = EaseWith<Curve::CubicInOut>;

}  // namespace engine
