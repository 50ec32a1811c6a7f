#pragma once
// Actions that change a node's opacity and colour. Values in between are rounded to the nearest
// byte and kept within 0..255, so an overshooting ease never wraps around.
#include <cstdint>

#include "engine/actions/Action.h"
#include "engine/base/Color.h"

namespace engine {

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, std::uint8_t opacity);
    bool init(float duration, std::uint8_t opacity);

    FadeTo* clone() const override;
    // A fade to a fixed opacity has no opposite; the reverse is a copy.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    std::uint8_t mTo = 255;
    std::uint8_t mFrom = 255;
};

// Fades to fully opaque; its reverse is a fade-out.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;
};

// Fades to fully transparent; its reverse is a fade-in.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const Color3B& color);
    static TintTo* create(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    bool init(float duration, const Color3B& color);

    TintTo* clone() const override;
    // A tint to a fixed colour has no opposite; the reverse is a copy.
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Color3B mTo;
    Color3B mFrom;
};

// Adds signed amounts to the colour channels over the duration.
class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, std::int16_t red, std::int16_t green, std::int16_t blue);
    bool init(float duration, std::int16_t red, std::int16_t green, std::int16_t blue);

    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    std::int16_t mDeltaR = 0, mDeltaG = 0, mDeltaB = 0;
    Color3B mFrom;
};

}  // namespace engine
