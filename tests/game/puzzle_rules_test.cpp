// The puzzle's rules on their own: pool text, box and pool positions, win kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "puzzle/PuzzleRules.h"

using namespace PuzzleRules;
using engine::Vec2;

namespace {
std::string sorted(std::string text) {
    std::sort(text.begin(), text.end());
    return text;
}

// The pool holds every letter of the answer at least as often as the answer does.
bool holdsLetters(const std::string& pool, const std::string& letters) {
    std::map<char, int> counts;
    for (char c : pool)
        ++counts[c];
    for (char c : letters) {
        if (--counts[c] < 0)
            return false;
    }
    return true;
}

constexpr float kWidth = 768;
constexpr Vec2 kCenter{384, 512};
constexpr float kCol = 76.8f;
constexpr float kRowH = 70;
}  // namespace

TEST(PuzzleRules, PoolTextHoldsTheAnswerLettersAndCapitalFillers) {
    std::mt19937 generator(7);
    struct Case {
        std::string answer, letters;
    };
    const Case cases[] = {
        {"CAT", "CAT"},
        {"TOOTH", "TOOTH"},                                // repeated letters all present
        {"ICE CREAM", "ICECREAM"},                         // the space gives no pool letter
        {"a_b c", "abc"},                                  // lower case kept as stored
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},  // twenty: no filler at all
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string pool = poolText(c.answer, generator);
        ASSERT_EQ(pool.size(), 20u) << c.answer;
        EXPECT_TRUE(holdsLetters(pool, c.letters)) << c.answer << " -> " << pool;
        std::string rest = pool;
        for (char letter : c.letters)
            rest.erase(rest.find(letter), 1);
        for (char filler : rest) {
            EXPECT_NE(std::string(kFillerAlphabet).find(filler), std::string::npos) << pool;
        }
    }
    EXPECT_EQ(sorted(poolText("ABCDEFGHIJKLMNOPQRST", generator)), "ABCDEFGHIJKLMNOPQRST");
}

TEST(PuzzleRules, AnAnswerLongerThanThePoolKeepsItsFirstTwentyLetters) {
    std::mt19937 generator(1);
    std::string pool = poolText("ABCDEFGHIJKLMNOPQRSTUVWXY", generator);
    EXPECT_EQ(sorted(pool), "ABCDEFGHIJKLMNOPQRST");
}

TEST(PuzzleRules, FillersAreDrawnEvenlyAndValuesAboveTheBoundAreRedrawn) {
    std::mt19937 generator(12345);
    std::map<char, int> counts;
    for (int i = 0; i < 26000; ++i)
        ++counts[fillerLetter(generator)];
    EXPECT_EQ(counts.size(), 26u);
    for (auto [letter, count] : counts) {
        EXPECT_GT(count, 800) << letter;
        EXPECT_LT(count, 1200) << letter;
    }
    // The bucket edges, and values past the last whole bucket drawn again.
    struct Fixed {
        std::vector<std::uint32_t> values;
        size_t at = 0;
        std::uint32_t operator()() { return values.at(at++); }
    };
    Fixed edges{{0, 165191048u, 165191049u, 4294967273u}};
    EXPECT_EQ(fillerLetter(edges), 'B');
    EXPECT_EQ(fillerLetter(edges), 'B');
    EXPECT_EQ(fillerLetter(edges), 'C');
    EXPECT_EQ(fillerLetter(edges), 'U');
    Fixed above{{4294967274u, 4294967295u, 165191049u * 21}};
    EXPECT_EQ(fillerLetter(above), 'A');
    EXPECT_EQ(above.at, 3u);
}

TEST(PuzzleRules, BestSpaceIsTheOneNearestTheMiddle) {
    EXPECT_EQ(bestSpace("CAT"), 0);
    EXPECT_EQ(bestSpace("CAT DOG"), 3);
    EXPECT_EQ(bestSpace("AB CD EF"), 2);
    // Both spaces are one away from the middle: the first wins.
    EXPECT_EQ(bestSpace("AB C DEF"), 2);
    EXPECT_EQ(bestSpace("CAT_DOG"), 0);  // underscores never split
}

TEST(PuzzleRules, AnswerLayoutsPlaceEachBox) {
    struct Box {
        int charIndex;
        float column;  // x = center.x + column * colW
        int row;       // y = center.y - 90 - row * (rowH + 5)
    };
    struct Case {
        std::string answer;
        bool lined;
        std::vector<Box> boxes;
    };
    const Case cases[] = {
        // Seven letters: one centred row.
        {"ELEPHAN", true, {{0, -3, 0}, {3, 0, 0}, {6, 3, 0}}},
        // Two one-letter words: one box per row, each centred.
        {"A B", false, {{0, 0, 0}, {2, 0, 1}}},
        // Two words of three: one word per row.
        {"CAT DOG", false, {{0, -1, 0}, {2, 1, 0}, {4, -1, 1}, {6, 1, 1}}},
        // Twelve letters: ten on the first row, two centred on the second.
        {"ABCDEFGHIJKL", true, {{0, -4.5f, 0}, {9, 4.5f, 0}, {10, -0.5f, 1}, {11, 0.5f, 1}}},
        // Ten and four letters: lined; the space keeps column 0 of the second row.
        {"ABCDEFGHIJ KLMN", true, {{9, 4.5f, 0}, {11, -1, 1}, {14, 2, 1}}},
        // An underscore leaves a gap in the row and never breaks it.
        {"CAT_DOG", true, {{0, -3, 0}, {2, -1, 0}, {4, 1, 0}, {6, 3, 0}}},
        // Twenty letters in two full rows.
        {"ABCDEFGHIJKLMNOPQRST", true, {{0, -4.5f, 0}, {10, -4.5f, 1}, {19, 4.5f, 1}}},
        // Longer than the catalogue allows: a third row rather than boxes on top of others.
        {"ABCDEFGHIJKLMNOPQRSTUV", true, {{20, -0.5f, 2}, {21, 0.5f, 2}}},
    };
    for (const auto& c : cases) {
        AnswerLayout layout = layoutAnswer(c.answer, kWidth, kCenter, kRowH);
        EXPECT_EQ(layout.lined, c.lined) << c.answer;
        ASSERT_EQ(layout.slots.size(), c.answer.size()) << c.answer;
        for (size_t i = 0; i < c.answer.size(); ++i) {
            EXPECT_EQ(layout.slots[i].isBox, !isGap(c.answer[i])) << c.answer << " " << i;
        }
        for (const auto& box : c.boxes) {
            const BoxSlot& slot = layout.slots[box.charIndex];
            EXPECT_NEAR(slot.position.x, kCenter.x + box.column * kCol, 0.01)
                << c.answer << " box " << box.charIndex;
            EXPECT_NEAR(slot.position.y, kCenter.y - 90 - box.row * (kRowH + 5), 0.01)
                << c.answer << " box " << box.charIndex;
        }
    }
}

TEST(PuzzleRules, PoolSlotsAreTwoRowsOfTen) {
    EXPECT_TRUE(poolSlot(0, kWidth, kCenter, 60).equals({384 - 4.5f * kCol, 262}));
    EXPECT_TRUE(poolSlot(9, kWidth, kCenter, 60).equals({384 + 4.5f * kCol, 262}));
    EXPECT_TRUE(poolSlot(10, kWidth, kCenter, 60).equals({384 - 4.5f * kCol, 202}));
    EXPECT_TRUE(poolSlot(19, kWidth, kCenter, 60).equals({384 + 4.5f * kCol, 202}));
}

TEST(PuzzleRules, WinKindsAndRewards) {
    struct Case {
        int level, index, levels, puzzles;
        WinKind kind;
        int reward;
    };
    const Case cases[] = {
        {2, 3, 12, 10, kPuzzleWin, 5},       {2, 10, 12, 10, kLevelWin, 10},
        {12, 15, 12, 15, kAllLevelsWin, 30}, {12, 14, 12, 15, kPuzzleWin, 5},
        {1, 1, 1, 1, kAllLevelsWin, 30},  // a one-puzzle catalogue
    };
    for (const auto& c : cases) {
        WinKind kind = winKindFor(c.level, c.index, c.levels, c.puzzles);
        EXPECT_EQ(kind, c.kind) << c.level << "/" << c.index;
        EXPECT_EQ(rewardFor(kind), c.reward);
    }
}
