/*
 * Every draw here comes from one engine, created and seeded on first use.
 */
#include "engine/base/Random.h"

namespace engine {

std::mt19937& randomEngine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

void seedRandomEngine(std::uint32_t seed) {
    randomEngine().seed(seed);
}

int randomInt(int min, int max) {
    if (max < min)
        return min;
    return std::uniform_int_distribution<int>(min, max)(randomEngine());
}

float random01() {
    // The factor turns a draw rounded up to 1.0 into 0.99999994, keeping the result below 1.
    return std::generate_canonical<float, 24>(randomEngine()) * 0.99999994f;
}

float randomMinus1To1() {
    return random01() * 2.0f - 1.0f;
}

}  // namespace engine
