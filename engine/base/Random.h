#pragma once
// The engine's shared random generator: one MT19937 for the whole process, seeded once per run
// from the random device. The game's other generator, POSIX lrand48, is left unseeded on purpose
// (its sequence is the same every run); nothing here touches it.
#include <cstdint>
#include <random>

namespace engine {

std::mt19937& randomEngine();
// Tests pin the sequence; the game never calls this.
void seedRandomEngine(std::uint32_t seed);

// A uniform integer in [min, max] and a uniform float in [0, 1), both from the shared generator.
int randomInt(int min, int max);
float random01();
// A uniform float in [-1, 1], as particle variances use.
float randomMinus1To1();

}  // namespace engine
