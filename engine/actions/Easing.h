#pragma once
// Easing curves: pure functions that reshape the progress t of a timed action. They are the
// standard Penner curves written for a unit duration; every curve maps 0 to 0 and 1 to 1
// exactly, and progress outside [0, 1] is clamped first.
namespace engine {

enum class Curve {
    Linear,
    QuadraticIn,
    QuadraticOut,
    QuadraticInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    ExponentialIn,
    ExponentialOut,
    ExponentialInOut,
    SineIn,
    SineOut,
    SineInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut,
    BackIn,
    BackOut,
    BackInOut,
};

// The period of the elastic curves when none is given.
inline constexpr float kDefaultElasticPeriod = 0.3f;

// The eased progress. `period` is used by the elastic curves only; a period that is not
// positive falls back to the default, since the curve divides by it.
float ease(Curve curve, float t, float period = kDefaultElasticPeriod);

// The curve that plays this one backwards in time: an ease-in becomes the matching ease-out and
// the other way round; linear and in-out curves are their own mirror.
constexpr Curve mirrored(Curve curve) {
    switch (curve) {
        case Curve::QuadraticIn:
            return Curve::QuadraticOut;
        case Curve::QuadraticOut:
            return Curve::QuadraticIn;
        case Curve::CubicIn:
            return Curve::CubicOut;
        case Curve::CubicOut:
            return Curve::CubicIn;
        case Curve::ExponentialIn:
            return Curve::ExponentialOut;
        case Curve::ExponentialOut:
            return Curve::ExponentialIn;
        case Curve::SineIn:
            return Curve::SineOut;
        case Curve::SineOut:
            return Curve::SineIn;
        case Curve::BounceIn:
            return Curve::BounceOut;
        case Curve::BounceOut:
            return Curve::BounceIn;
        case Curve::ElasticIn:
            return Curve::ElasticOut;
        case Curve::ElasticOut:
            return Curve::ElasticIn;
        case Curve::BackIn:
            return Curve::BackOut;
        case Curve::BackOut:
            return Curve::BackIn;
        default:
            return curve;
    }
}

}  // namespace engine
