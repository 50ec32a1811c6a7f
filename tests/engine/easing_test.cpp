#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/actions/Easing.h"

using engine::Curve;
using engine::ease;

namespace {

struct CurvePoints {
    const char* name;
    Curve curve;
    float period;
    // The curve at t = 0.25, 0.5 and 0.75, worked out from the closed forms (unit duration):
    // exponential 2^(10(t-1)), sine 1-cos(t pi/2), bounce four parabolas of 7.5625 t^2,
    // elastic -2^(10(t-1)) sin((t-1-p/4) 2pi/p), back t^2 ((s+1) t - s) with s = 1.70158.
    float quarter, half, threeQuarters;
};

const std::vector<CurvePoints> kCurvePoints = {
    {"Linear", Curve::Linear, 0.3f, 0.25f, 0.5f, 0.75f},
    {"QuadraticIn", Curve::QuadraticIn, 0.3f, 0.0625f, 0.25f, 0.5625f},
    {"QuadraticInOut", Curve::QuadraticInOut, 0.3f, 0.125f, 0.5f, 0.875f},
    {"CubicOut", Curve::CubicOut, 0.3f, 0.578125f, 0.875f, 0.984375f},
    {"ExponentialIn", Curve::ExponentialIn, 0.3f, 0.005524f, 0.03125f, 0.176777f},
    {"ExponentialOut", Curve::ExponentialOut, 0.3f, 0.823223f, 0.96875f, 0.994476f},
    {"ExponentialInOut", Curve::ExponentialInOut, 0.3f, 0.015625f, 0.5f, 0.984375f},
    {"SineIn", Curve::SineIn, 0.3f, 0.076120f, 0.292893f, 0.617317f},
    {"SineOut", Curve::SineOut, 0.3f, 0.382683f, 0.707107f, 0.923880f},
    {"SineInOut", Curve::SineInOut, 0.3f, 0.146447f, 0.5f, 0.853553f},
    {"BounceIn", Curve::BounceIn, 0.3f, 0.027344f, 0.234375f, 0.527344f},
    {"BounceOut", Curve::BounceOut, 0.3f, 0.472656f, 0.765625f, 0.972656f},
    {"BounceInOut", Curve::BounceInOut, 0.3f, 0.117188f, 0.5f, 0.882812f},
    {"ElasticIn", Curve::ElasticIn, 0.3f, -0.005524f, -0.015625f, 0.088388f},
    {"ElasticOut", Curve::ElasticOut, 0.3f, 0.911612f, 1.015625f, 1.005524f},
    {"ElasticInOut", Curve::ElasticInOut, 0.3f, -0.007813f, 0.5f, 1.007812f},
    {"ElasticInOutPeriodHalf", Curve::ElasticInOut, 0.5f, 0.015625f, 0.5f, 0.984375f},
    {"BackIn", Curve::BackIn, 0.3f, -0.064137f, -0.087698f, 0.182590f},
    {"BackOut", Curve::BackOut, 0.3f, 0.817410f, 1.087697f, 1.064137f},
};

// Every curve with its mirror in time.
const std::vector<std::pair<Curve, Curve>> kInOutPairs = {
    {Curve::QuadraticIn, Curve::QuadraticOut},
    {Curve::CubicIn, Curve::CubicOut},
    {Curve::ExponentialIn, Curve::ExponentialOut},
    {Curve::SineIn, Curve::SineOut},
    {Curve::BounceIn, Curve::BounceOut},
    {Curve::ElasticIn, Curve::ElasticOut},
    {Curve::BackIn, Curve::BackOut},
};

}  // namespace

TEST(Easing, CurvesMatchTheirClosedFormsAndHitBothEndsExactly) {
    for (const auto& c : kCurvePoints) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ease(c.curve, 0.0f, c.period), 0.0f);
        EXPECT_NEAR(ease(c.curve, 0.25f, c.period), c.quarter, 2e-6f);
        EXPECT_NEAR(ease(c.curve, 0.5f, c.period), c.half, 2e-6f);
        EXPECT_NEAR(ease(c.curve, 0.75f, c.period), c.threeQuarters, 2e-6f);
        EXPECT_EQ(ease(c.curve, 1.0f, c.period), 1.0f);
        // Progress outside the unit range is clamped, never extrapolated.
        EXPECT_EQ(ease(c.curve, -0.5f, c.period), 0.0f);
        EXPECT_EQ(ease(c.curve, 1.5f, c.period), 1.0f);
    }
}

TEST(Easing, OutCurvesMirrorInCurvesAndInOutJoinsThemAtTheMiddle) {
    const Curve inOut[] = {Curve::QuadraticInOut, Curve::CubicInOut,  Curve::ExponentialInOut,
                           Curve::SineInOut,      Curve::BounceInOut, Curve::ElasticInOut};
    const Curve in[] = {Curve::QuadraticIn, Curve::CubicIn,  Curve::ExponentialIn,
                        Curve::SineIn,      Curve::BounceIn, Curve::ElasticIn};
    for (float t = 0.05f; t < 1.0f; t += 0.05f) {
        for (auto [curveIn, curveOut] : kInOutPairs) {
            EXPECT_NEAR(ease(curveOut, t), 1 - ease(curveIn, 1 - t), 1e-5f) << "t=" << t;
        }
        // The first half of an in-out curve is its in curve at double speed, halved.
        for (std::size_t i = 0; i < std::size(inOut); ++i) {
            if (t < 0.5f) {
                EXPECT_NEAR(ease(inOut[i], t), 0.5f * ease(in[i], 2 * t), 1e-5f)
                    << "curve " << i << " t=" << t;
            }
        }
    }
}

TEST(Easing, ElasticPeriodSetsWhereTheOscillationCrossesTheTarget) {
    // An elastic ease-out crosses its end value at t = p/4 + k p/2.
    for (float period : {0.3f, 0.5f, 1.0f}) {
        for (int k = 0; period / 4 + k * period / 2 < 1.0f; ++k) {
            float t = period / 4 + k * period / 2;
            EXPECT_NEAR(ease(Curve::ElasticOut, t, period), 1.0f, 1e-5f)
                << "period " << period << " k " << k;
        }
    }
    // A period that is not positive would divide by zero; it falls back to the default.
    EXPECT_EQ(ease(Curve::ElasticOut, 0.4f, 0.0f), ease(Curve::ElasticOut, 0.4f));
    EXPECT_EQ(ease(Curve::ElasticIn, 0.4f, -1.0f), ease(Curve::ElasticIn, 0.4f));
}

TEST(Easing, MirroredSwapsInAndOut) {
    for (auto [curveIn, curveOut] : kInOutPairs) {
        EXPECT_EQ(engine::mirrored(curveIn), curveOut);
        EXPECT_EQ(engine::mirrored(curveOut), curveIn);
    }
    EXPECT_EQ(engine::mirrored(Curve::Linear), Curve::Linear);
    EXPECT_EQ(engine::mirrored(Curve::ElasticInOut), Curve::ElasticInOut);
}
