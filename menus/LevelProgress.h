#pragma once
// The rules of the level list that do not depend on its nodes: which levels are open, the
// percentage a row shows, where the list scrolls to, whether a finished touch opens a level and
// at which puzzle. Levels and puzzles are 1-based here, as in the settings keys and the labels.
#include <cstdint>

namespace LevelProgress {

// Level n is open while n is at most TOTAL_LEVEL_SOLVED; a completed level is always open.
bool isOpen(int level, int totalLevelSolved, bool levelComplete = false);

// The percentage of a level shown by its row: solved / total x 100 in single precision,
// truncated toward zero. A level without puzzles shows 0, and a stored count outside
// 0..total (a catalogue that changed under the progress) is kept inside 0..100.
int percentSolved(int solved, int total);

// The vertical scroll target in percent for a list of `levelCount` rows whose first incomplete
// level is `firstIncomplete` (0 when every level is complete): 100 / L x (F - 1), plus F - 4
// for F in 16..20 and plus 24 from F = 21 on. An empty list scrolls to the top.
float scrollTarget(int levelCount, int firstIncomplete);

// What a finished touch on the list knows when it decides.
struct Selection {
    int selectedIndex = -1;            // the list's selected row, 0-based; -1 for none
    int totalLevelSolved = 1;          // TOTAL_LEVEL_SOLVED
    int levelCount = 0;                // levels in the catalogue now
    std::int64_t touchStartClock = 0;  // touch clock at the selection start
    std::int64_t lastScrollClock = 0;  // touch clock at the list's latest scrolling event
    bool changingScene = false;        // a level was already chosen on this visit
    bool levelComplete = false;        // LEVEL_COMPLETE_ of the selected level
};

// The milliseconds from the touch's start to the list's latest scroll; below 0 when the list
// has not scrolled since the touch began.
double scrollCompleteTime(std::int64_t touchStartClock, std::int64_t lastScrollClock);

// A level opens only for a selected row of an open level that exists in the catalogue, when the
// list has not scrolled since the touch began and no level was chosen yet on this visit.
bool mayOpenLevel(const Selection& selection);

// The 1-based puzzle a chosen level opens at: the stored LEVEL_ value + 1, except that a
// completed level whose stored value points at its last puzzle is replayed from puzzle 1. A
// stored value that points outside the level's puzzles also starts at puzzle 1.
int puzzleIndexToOpen(int storedIndex, int puzzleCount, bool levelComplete);

}  // namespace LevelProgress
