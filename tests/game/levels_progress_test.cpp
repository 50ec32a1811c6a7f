/*
 * Checks the arithmetic and the decisions behind a level list with tables of plain values, without
 * a scene or driver. The functions turn solved counts into a percentage, pick a scroll target,
 * decide whether a touched row may open its level and choose the puzzle to start. That touch
 * decision compares two clock values strictly, and the last test checks that clock readings never
 * tie.
 */
#include <gtest/gtest.h>

#include <vector>

#include "menus/LevelProgress.h"
#include "menus/TouchClock.h"

using namespace LevelProgress;

TEST(LevelProgress, PercentIsTruncatedSinglePrecisionAndStaysInsideTheBar) {
    struct Case {
        // The limit to 0..100 has to come before the conversion to int: 2147483647 of 1 is a
        // percentage no int can hold.
        int solved, total, percent;
    };
    const std::vector<Case> cases = {
        {3, 10, 30},
        {2, 3, 66},
        {1, 3, 33},
        {0, 10, 0},
        {10, 10, 100},
        // Single precision: 29 / 50 x 100 reads 58, where double precision would give 57.
        {29, 50, 58},
        // A level without puzzles and counts a changed catalogue left outside the level.
        {0, 0, 0},
        {4, 0, 0},
        {15, 10, 100},
        {-3, 10, 0},
        {2147483647, 1, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percentSolved(c.solved, c.total), c.percent) << c.solved << " of " << c.total;
    }
}

TEST(LevelProgress, ScrollTargetsOfAFortyLevelCatalogue) {
    struct Case {
        int firstIncomplete;
        float target;
    };
    // Each target is (F - 1) x 100 / 40 plus an extra: none up to row 15, 12 at 16, 13 at 17, 16
    // at 20, and 24 at 21, 25 and 40. So 16 gives 37.5 + 12 = 49.5.
    const std::vector<Case> cases = {
        {1, 0.0f},
        {2, 2.5f},
        {15, 35.0f},
        {16, 49.5f},
        {17, 53.0f},
        {20, 63.5f},
        {21, 74.0f},
        {25, 84.0f},
        {40, 121.5f},
        // Every level complete: the target lies above the top and goes to the list unchanged.
        {0, -2.5f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(scrollTarget(40, c.firstIncomplete), c.target)
            << "F = " << c.firstIncomplete;
    }
    EXPECT_FLOAT_EQ(scrollTarget(12, 0), -100.0f / 12);
    // An empty catalogue must give 0 rather than divide by its count.
    EXPECT_FLOAT_EQ(scrollTarget(0, 0), 0.0f);
}

TEST(LevelProgress, OnlyAnOpenUnchosenRowTouchedWithoutScrollingOpensALevel) {
    // An accepted selection: index 1 is below both counts and the touch began after the last
    // scroll.
    Selection base{.selectedIndex = 1,
                   .totalLevelSolved = 2,
                   .levelCount = 12,
                   .touchStartClock = 5000,
                   .lastScrollClock = 4000,
                   .changingScene = false};
    EXPECT_TRUE(mayOpenLevel(base));

    struct Case {
        const char* what;
        Selection selection;
    };
    // Changes one field in a copy of the accepted selection, so each refusal below has a single
    // cause.
    auto with = [&](auto change) {
        Selection s = base;
        change(s);
        return s;
    };
    const std::vector<Case> refused = {
        {"no row selected", with([](Selection& s) { s.selectedIndex = -1; })},
        {"a locked level", with([](Selection& s) { s.selectedIndex = 2; })},
        {"a row past the catalogue", with([](Selection& s) { s.levelCount = 1; })},
        {"scrolled after the touch began", with([](Selection& s) { s.lastScrollClock = 5001; })},
        {"scrolled at the touch's start", with([](Selection& s) { s.lastScrollClock = 5000; })},
        {"a level already chosen", with([](Selection& s) { s.changingScene = true; })},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(mayOpenLevel(c.selection)) << c.what;

    // Clock readings far beyond 32 bits compare exactly as small ones do.
    Selection late = base;
    late.touchStartClock = 5'000'000'000'000LL;
    // One unit apart at this size is lost in single precision, so the comparison must stay in
    // integers.
    late.lastScrollClock = late.touchStartClock - 1;
    EXPECT_TRUE(mayOpenLevel(late));
    late.lastScrollClock = late.touchStartClock + 1;
    EXPECT_FALSE(mayOpenLevel(late));
    // The difference is divided by 1000: 2,500,000 becomes 2500.
    EXPECT_DOUBLE_EQ(scrollCompleteTime(1'000'000, 3'500'000), 2500.0);
}

TEST(LevelProgress, PuzzleToOpenFollowsTheStoredIndexAndReplaysACompletedLevel) {
    struct Case {
        // The stored index counts from 0 and the result from 1, so 4 opens puzzle 5.
        int stored, count;
        bool complete;
        int index;
    };
    const std::vector<Case> cases = {
        {4, 10, false, 5},
        {0, 10, false, 1},
        {9, 10, false, 10},
        // A completed level whose stored index points at its last puzzle starts again.
        {9, 10, true, 1},
        {4, 10, true, 5},
        {0, 1, true, 1},
        // Stored values outside the level's puzzles start at its first puzzle.
        {10, 10, true, 1},
        {25, 10, false, 1},
        {-4, 10, false, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(puzzleIndexToOpen(c.stored, c.count, c.complete), c.index)
            << c.stored << " of " << c.count << (c.complete ? " complete" : "");
    }
}

TEST(TouchClock, EveryReadingIsLaterThanTheOneBefore) {
    std::int64_t previous = TouchClock::now();
    // Readings taken back to back may fall within one tick of a coarse clock, yet they must still
    // differ.
    for (int i = 0; i < 1000; ++i) {
        std::int64_t reading = TouchClock::now();
        ASSERT_GT(reading, previous);
        previous = reading;
    }
}
