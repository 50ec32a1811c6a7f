#pragma once
// The rules of a puzzle that need no nodes: the pool text, where the answer boxes and the pool
// letters stand, the kind of a win and where the progress goes next. The screen (Game) builds
// its buttons from these; tests check them on their own.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace PuzzleRules {

// The pool always holds twenty letter buttons.
inline constexpr int kPoolSize = 20;
// Fillers: the consonants, then the vowels.
inline constexpr const char* kFillerAlphabet = "BCDFGHJKLMNPQRSTVWXYZAEIOU";

// Answers are UTF-8: each character (code point) is one letter for the pool, one answer box and
// one place in the judging. Positions and counts below are in characters, not bytes.

// The answer's letters: every "_" and then every " " removed.
std::string lettersOf(const std::string& answer);
// One string per letter (a UTF-8 character) of a text, in order.
std::vector<std::string> letterList(const std::string& text);
// True for the characters that get no box: a space or an underscore.
bool isGap(char c);
bool isGap(const std::string& character);

// One filler letter from a 32-bit generator: values are drawn until one is at most 4294967273,
// the last of 26 equal buckets of 165191049, so each letter is equally likely.
template <class Generator>
char fillerLetter(Generator& generator) {
    std::uint32_t value = 0;
    do {
        value = static_cast<std::uint32_t>(generator());
    } while (value > 4294967273u);
    return kFillerAlphabet[value / 165191049u];
}

// The pool text of an answer: its letters, topped up with fillers (always A to Z) to twenty, then
// shuffled in place, letter by letter, by the unseeded lrand48 sequence. An answer with more than
// twenty letters cannot fit the pool; its first twenty letters are used (and a log line says so).
std::string poolText(const std::string& answer, std::mt19937& generator);

// Where the answer boxes go.
struct BoxSlot {
    int charIndex = 0;
    bool isBox = false;  // false for the placeholder of a space or underscore
    engine::Vec2 position;
};
struct AnswerLayout {
    bool lined = false;          // the lined layout (rows of ten) instead of the two-word layout
    int split = 0;               // the space that opens the second row in the word layout
    std::vector<BoxSlot> slots;  // one per character, in character order
};
// The space whose position s has the smallest |len / 2 - (s + 1)| (the first on a tie); 0 when
// the answer has none. Underscores never split.
int bestSpace(const std::string& answer);
// colW is the visible width / 10; rowHeight the content height of a box.
AnswerLayout layoutAnswer(const std::string& answer, float visibleWidth, engine::Vec2 center,
                          float rowHeight);

// The home of pool letter i (two rows of ten) below the answer boxes.
engine::Vec2 poolSlot(int i, float visibleWidth, engine::Vec2 center, float rowHeight);

// Win kinds.
enum WinKind { kPuzzleWin = 1, kLevelWin = 2, kAllLevelsWin = 3 };
// From the catalogue's size: the last puzzle of the last level, the last of a level, or another.
WinKind winKindFor(int level, int index, int levelCount, int puzzlesInLevel);
// Coins paid for a win the first time its level is played through.
int rewardFor(WinKind kind);

}  // namespace PuzzleRules
