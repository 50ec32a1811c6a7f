/*
 * Fades opacity and tints colour over time. Each action reads the node's current value when it
 * starts, not when it is created, and works out every frame from that stored start, so rounding
 * does not build up from frame to frame. The "To" actions keep an end value and derive the
 * difference; TintBy keeps signed differences. Copies take over the duration and the end value or
 * differences, not the recorded start.
 */
#include "engine/actions/ColorActions.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {
namespace {

std::uint8_t toByte(float value) {
    // Rounds to the nearest whole number, then clamps before narrowing: 300 becomes 255, where the
    // bare cast would wrap to 44, and -20 becomes 0.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

std::uint8_t channelAt(std::uint8_t from, float delta, float t) {
    // From 200 with a delta of -100, a progress of 0.25 gives 175.
    return toByte(static_cast<float>(from) + delta * t);
}

}  // namespace

// --- FadeTo / FadeIn / FadeOut ------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, std::uint8_t opacity) {
    return makeRef<FadeTo>([&](FadeTo& a) { return a.init(duration, opacity); });
}

bool FadeTo::init(float duration, std::uint8_t opacity) {
    mTo = opacity;
    return initWithDuration(duration);
}

FadeTo* FadeTo::clone() const {
    return FadeTo::create(mDuration, mTo);
}

FadeTo* FadeTo::reverse() const {
    // The opacity to return to is known only once an action runs, so the reverse is a copy heading
    // for the same end value.
    return clone();
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The target is read without a check, so it must not be null.
    mFrom = target->getOpacity();
}

void FadeTo::update(float t) {
    // Once stopped, the action has no target and further updates change nothing.
    if (mTarget != nullptr) {
        mTarget->setOpacity(channelAt(mFrom, static_cast<float>(mTo) - mFrom, t));
    }
}

FadeIn* FadeIn::create(float duration) {
    return makeRef<FadeIn>([&](FadeIn& a) { return a.init(duration, 255); });
}

FadeIn* FadeIn::clone() const {
    return FadeIn::create(mDuration);
}

FadeTo* FadeIn::reverse() const {
    return FadeOut::create(mDuration);
}

FadeOut* FadeOut::create(float duration) {
    return makeRef<FadeOut>([&](FadeOut& a) { return a.init(duration, 0); });
}

FadeOut* FadeOut::clone() const {
    return FadeOut::create(mDuration);
}

FadeTo* FadeOut::reverse() const {
    return FadeIn::create(mDuration);
}

// --- TintTo / TintBy ----------------------------------------------------------------------------

TintTo* TintTo::create(float duration, const Color3B& color) {
    return makeRef<TintTo>([&](TintTo& a) { return a.init(duration, color); });
}

TintTo* TintTo::create(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return create(duration, Color3B{red, green, blue});
}

bool TintTo::init(float duration, const Color3B& color) {
    mTo = color;
    return initWithDuration(duration);
}

TintTo* TintTo::clone() const {
    return TintTo::create(mDuration, mTo);
}

TintTo* TintTo::reverse() const {
    return clone();
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mFrom = target->getColor();
}

void TintTo::update(float t) {
    if (mTarget == nullptr) {
        return;
    }
    // The difference is signed: going from 255 down to 55 gives -200.
    auto delta = [](std::uint8_t to, std::uint8_t from) {
        return static_cast<float>(to) - static_cast<float>(from);
    };
    mTarget->setColor({channelAt(mFrom.r, delta(mTo.r, mFrom.r), t),
                       channelAt(mFrom.g, delta(mTo.g, mFrom.g), t),
                       channelAt(mFrom.b, delta(mTo.b, mFrom.b), t)});
}

TintBy* TintBy::create(float duration, std::int16_t red, std::int16_t green, std::int16_t blue) {
    return makeRef<TintBy>([&](TintBy& a) { return a.init(duration, red, green, blue); });
}

bool TintBy::init(float duration, std::int16_t red, std::int16_t green, std::int16_t blue) {
    mDeltaR = red;
    mDeltaG = green;
    mDeltaB = blue;
    return initWithDuration(duration);
}

TintBy* TintBy::clone() const {
    return TintBy::create(mDuration, mDeltaR, mDeltaG, mDeltaB);
}

// Negated differences undo the tint only where no channel hit a limit: 200 plus 100 stops at 255,
// and taking 100 off again leaves 155.
TintBy* TintBy::reverse() const {
    auto back = [](std::int16_t d) { return static_cast<std::int16_t>(-d); };
    return TintBy::create(mDuration, back(mDeltaR), back(mDeltaG), back(mDeltaB));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mFrom = target->getColor();
}

void TintBy::update(float t) {
    if (mTarget != nullptr) {
        mTarget->setColor({channelAt(mFrom.r, mDeltaR, t), channelAt(mFrom.g, mDeltaG, t),
                           channelAt(mFrom.b, mDeltaB, t)});
    }
}

}  // namespace engine
