/*
 * Maps linear progress to eased progress with one formula per curve. ease() settles the ends and a
 * bad period first, so the formulas work from a t strictly between 0 and 1 and a period above
 * zero; some of them miss 0 slightly on their own and rely on this. The elastic and back curves
 * leave the range 0..1 on the way, so a caller must cope with such values. No state is kept
 * between calls.
 */
#include "engine/actions/Easing.h"

#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// How far the back curves pull behind the start before they go forward.
constexpr float kBackOvershoot = 1.70158f;

// The factor 7.5625 is 2.75 squared, so the first arc reaches 1 at t = 1 / 2.75. The second is
// centred on 1.5 / 2.75 at height 0.75, and its half-width of 0.5 / 2.75 adds the missing 0.25.
float bounceOut(float t) {
    // Four parabolic arcs, each lower than the last, meeting the line y = 1 at their ends.
    if (t < 1 / 2.75f) {
        return 7.5625f * t * t;
    }
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float bounceIn(float t) {
    return 1 - bounceOut(1 - t);
}

// The quarter-period shift makes the sine -1 at t = 1, so the result is 1 there.
float elasticIn(float t, float period) {
    float shift = period / 4;
    t -= 1;
    return -std::pow(2.0f, 10 * t) * std::sin((t - shift) * 2 * kPi / period);
}

float elasticOut(float t, float period) {
    float shift = period / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - shift) * 2 * kPi / period) + 1;
}

float elasticInOut(float t, float period) {
    float shift = period / 4;
    t = t * 2 - 1;
    float wave = std::sin((t - shift) * 2 * kPi / period);
    if (t < 0) {
        return -0.5f * std::pow(2.0f, 10 * t) * wave;
    }
    return 0.5f * std::pow(2.0f, -10 * t) * wave + 1;
}

float exponentialInOut(float t) {
    t *= 2;
    if (t < 1) {
        return 0.5f * std::pow(2.0f, 10 * (t - 1));
    }
    return 0.5f * (2 - std::pow(2.0f, -10 * (t - 1)));
}

float backInOut(float t) {
    // Halves of half height would dip only about 0.05 with the plain factor; the raised one, about
    // 2.595, brings the dip back to the 0.1 of BackIn.
    const float s = kBackOvershoot * 1.525f;
    t *= 2;
    if (t < 1) {
        return 0.5f * t * t * ((s + 1) * t - s);
    }
    t -= 2;
    return 0.5f * (t * t * ((s + 1) * t + s) + 2);
}

// With power 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875; the halves meet at 0.5.
float polynomialInOut(float t, float power) {
    if (t < 0.5f) {
        return 0.5f * std::pow(2 * t, power);
    }
    return 1 - 0.5f * std::pow(2 - 2 * t, power);
}

}  // namespace

float ease(Curve curve, float t, float period) {
    // The ends are pinned so that an eased action lands exactly on its target value.
    if (!(t > 0)) {
        // The negated test also sends NaN here.
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    if (!(period > 0)) {
        period = kDefaultElasticPeriod;
    }
    switch (curve) {
        case Curve::Linear:
            return t;
        case Curve::QuadraticIn:
            return t * t;
        case Curve::QuadraticOut:
            return t * (2 - t);
        case Curve::QuadraticInOut:
            return polynomialInOut(t, 2);
        case Curve::CubicIn:
            return t * t * t;
        case Curve::CubicOut:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Curve::CubicInOut:
            return polynomialInOut(t, 3);
        case Curve::ExponentialIn:
            return std::pow(2.0f, 10 * (t - 1));
        case Curve::ExponentialOut:
            return 1 - std::pow(2.0f, -10 * t);
        case Curve::ExponentialInOut:
            return exponentialInOut(t);
        case Curve::SineIn:
            return 1 - std::cos(t * kPi / 2);
        case Curve::SineOut:
            return std::sin(t * kPi / 2);
        case Curve::SineInOut:
            return 0.5f * (1 - std::cos(t * kPi));
        case Curve::BounceIn:
            return bounceIn(t);
        case Curve::BounceOut:
            return bounceOut(t);
        case Curve::BounceInOut:
            return t < 0.5f ? 0.5f * bounceIn(2 * t) : 0.5f * bounceOut(2 * t - 1) + 0.5f;
        case Curve::ElasticIn:
            return elasticIn(t, period);
        case Curve::ElasticOut:
            return elasticOut(t, period);
        case Curve::ElasticInOut:
            return elasticInOut(t, period);
        case Curve::BackIn:
            return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot);
        case Curve::BackOut: {
            float u = t - 1;
            return u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1;
        }
        case Curve::BackInOut:
            return backInOut(t);
    }
    // Reached only by a value that is no named enumerator; progress stays linear.
    return t;
}

}  // namespace engine
