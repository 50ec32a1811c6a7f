/*
 * Converts float colours to bytes, clamping each channel before scaling and rounding it: 0.5
 * becomes 128 and 1.5 becomes 255.
 */
#include "engine/base/Color.h"

#include <algorithm>
#include <cmath>

namespace engine {

Color4B Color4F::toColor4B() const {
    auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {byte(r), byte(g), byte(b), byte(a)};
}

}  // namespace engine
