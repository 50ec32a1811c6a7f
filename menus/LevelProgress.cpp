#include "menus/LevelProgress.h"

#include <cmath>

#include "engine/base/Log.h"

namespace LevelProgress {

namespace {
constexpr double kClockTicksPerSecond = 1000000.0;
}

bool isOpen(int level, int totalLevelSolved, bool levelComplete) {
    return level >= 1 && (level <= totalLevelSolved || levelComplete);
}

int percentSolved(int solved, int total) {
    if (total <= 0)
        return 0;
    float percent = static_cast<float>(solved) / static_cast<float>(total) * 100.0f;
    // Truncation toward zero of a value kept inside 0..100, so the conversion is always defined.
    if (!(percent > 0.0f))
        return 0;
    if (percent >= 100.0f)
        return 100;
    return static_cast<int>(percent);
}

float scrollTarget(int levelCount, int firstIncomplete) {
    if (levelCount <= 0)
        return 0.0f;
    float target =
        (100.0f / static_cast<float>(levelCount)) * static_cast<float>(firstIncomplete - 1);
    // Rows further down need a little more than their share so that they land in view.
    if (firstIncomplete >= 16 && firstIncomplete <= 20) {
        target += static_cast<float>(firstIncomplete - 4);
    } else if (firstIncomplete >= 21) {
        target += 24.0f;
    }
    return target;
}

double scrollCompleteTime(std::int64_t touchStartClock, std::int64_t lastScrollClock) {
    return static_cast<double>(lastScrollClock - touchStartClock) / kClockTicksPerSecond * 1000.0;
}

bool mayOpenLevel(const Selection& s) {
    if (s.selectedIndex < 0 || s.changingScene)
        return false;
    int level = s.selectedIndex + 1;
    if (!isOpen(level, s.totalLevelSolved, s.levelComplete) || level > s.levelCount)
        return false;
    return scrollCompleteTime(s.touchStartClock, s.lastScrollClock) < 0.0;
}

int puzzleIndexToOpen(int storedIndex, int puzzleCount, bool levelComplete) {
    // A stored index at the largest int is damaged; it must not wrap round to a negative one.
    int index = storedIndex < puzzleCount ? storedIndex + 1 : puzzleCount + 1;
    if (index == puzzleCount && levelComplete)
        return 1;
    if (index < 1 || index > puzzleCount) {
        engine::log("Stored puzzle %d lies outside the level's %d puzzles; starting at puzzle 1",
                    index, puzzleCount);
        return 1;
    }
    return index;
}

}  // namespace LevelProgress
