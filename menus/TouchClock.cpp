#include "menus/TouchClock.h"

#include <chrono>

namespace TouchClock {

std::int64_t now() {
    // Main thread only, like every reader of the clock.
    static std::int64_t last = 0;
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    std::int64_t reading = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    last = reading > last ? reading : last + 1;
    return last;
}

}  // namespace TouchClock
