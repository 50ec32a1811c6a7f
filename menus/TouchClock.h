#pragma once
// The clock the level list reads at the start and end of a touch and at each scroll of the list:
// 1,000,000 ticks per second, 64 bits wide and monotonic, so it never wraps or jumps back however
// long the game runs. Every reading is strictly greater than the one before, which keeps the
// "scrolled since the touch began" comparison exact even for events of the same microsecond.
#include <cstdint>

namespace TouchClock {

std::int64_t now();

}  // namespace TouchClock
