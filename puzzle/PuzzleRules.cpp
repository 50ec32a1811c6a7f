/*
 * Turns an answer into letters, a shuffled letter pool and screen positions, and grades a win.
 * Splitting goes through letterList, so lengths and indexes count characters and not bytes.
 * poolText drops the gaps before it fills and shuffles, while layoutAnswer keeps them so that each
 * slot still matches its character's index in the answer. layoutAnswer takes its split from
 * bestSpace, and poolSlot uses the same column width, so pool and answer share one grid pitch.
 */
#include "puzzle/PuzzleRules.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"

namespace PuzzleRules {

namespace {
constexpr int kColumns = 10;
}  // namespace

bool isGap(char c) {
    return c == ' ' || c == '_';
}

// A multi-byte character fails the size test and so counts as a letter; the same test keeps an
// empty string from being indexed.
bool isGap(const std::string& character) {
    return character.size() == 1 && isGap(character[0]);
}

std::string lettersOf(const std::string& answer) {
    std::string letters;
    letters.reserve(answer.size());
    // Going byte by byte works for UTF-8 because every byte of a multi-byte character is 128 or
    // more and cannot equal a space or an underscore.
    for (char c : answer) {
        if (!isGap(c))
            letters.push_back(c);
    }
    return letters;
}

std::vector<std::string> letterList(const std::string& text) {
    return engine::utf8Characters(text);
}

std::string poolText(const std::string& answer, std::mt19937& generator) {
    std::vector<std::string> letters = letterList(lettersOf(answer));
    if (static_cast<int>(letters.size()) > kPoolSize) {
        engine::log(
            "The answer \"%s\" has %d letters, more than the pool's %d; the pool holds "
            "the first %d",
            answer.c_str(), static_cast<int>(letters.size()), kPoolSize, kPoolSize);
        letters.resize(kPoolSize);
    }
    while (static_cast<int>(letters.size()) < kPoolSize)
        letters.emplace_back(1, fillerLetter(generator));
    // Each p swaps with a j from 0 to p, so a letter may also stay in place; at p = 3, j is one of
    // 0 to 3. Seeding the generator fixes the fillers but not this order.
    for (int p = 1; p < kPoolSize; ++p) {
        int j = static_cast<int>(lrand48() % (p + 1));
        std::swap(letters[p], letters[j]);
    }
    std::string text;
    for (const std::string& letter : letters)
        text += letter;
    return text;
}

int bestSpace(const std::string& answer) {
    const std::vector<std::string> characters = letterList(answer);
    int half = static_cast<int>(characters.size()) / 2;
    int best = 0;
    int bestDistance = -1;
    for (int s = 0; s < static_cast<int>(characters.size()); ++s) {
        if (characters[s] != " ")
            continue;
        // For "NEW YORK CITY" half is 6 and the spaces at 3 and 8 give distances 2 and 3, so 3 is
        // returned.
        int distance = std::abs(half - (s + 1));
        if (bestDistance < 0 || distance < bestDistance) {
            best = s;
            bestDistance = distance;
        }
    }
    return best;
}

AnswerLayout layoutAnswer(const std::string& answer, float visibleWidth, engine::Vec2 center,
                          float rowHeight) {
    AnswerLayout layout;
    const std::vector<std::string> characters = letterList(answer);
    const int len = static_cast<int>(characters.size());
    const float colW = visibleWidth / kColumns;
    layout.split = bestSpace(answer);
    const int rest = len - layout.split - 1;
    // "NEW YORK CITY" has split 3 and rest 9, so both parts fit a row. An answer without a space
    // has split 0 and falls to the lined layout.
    layout.lined = !(rest < kColumns && layout.split >= 1 && layout.split <= 9);
    float rowY = center.y - 90;
    float startX = 0;
    if (!layout.lined) {
        // Neighbouring boxes are one column apart, so a row of n starts (n - 1) / 2 columns left
        // of the centre: one column for "NEW", 4.5 for a full ten.
        startX = center.x - colW * (layout.split - 1) * 0.5f;
    } else {
        startX = len < 11 ? center.x - colW * (len - 1) * 0.5f : center.x - colW * 4.5f;
    }
    for (int i = 0; i < len; ++i) {
        int column = i;
        if (!layout.lined) {
            if (i == layout.split) {
                rowY -= rowHeight + 5;
                startX = center.x - colW * (rest - 1) * 0.5f;
            }
            if (i > layout.split)
                column = i - layout.split - 1;
        } else {
            // Rows of ten; a third row only for answers longer than the catalogue allows, so
            // that no box lands on another.
            if (i > 0 && i % kColumns == 0) {
                rowY -= rowHeight + 5;
                // With 23 characters the row that opens at i = 20 has 3 left and is centred on
                // those alone.
                int left = std::min(len - i, kColumns);
                startX = center.x - colW * (left - 1) * 0.5f;
            }
            column = i % kColumns;
        }
        BoxSlot slot;
        slot.charIndex = i;
        slot.isBox = !isGap(characters[i]);
        // A placeholder stands where the character index puts it; it is never seen.
        int placeholderColumn = layout.lined ? column : i;
        slot.position = {startX + colW * (slot.isBox ? column : placeholderColumn), rowY};
        layout.slots.push_back(slot);
    }
    return layout;
}

engine::Vec2 poolSlot(int i, float visibleWidth, engine::Vec2 center, float rowHeight) {
    const float colW = visibleWidth / kColumns;
    float rowY = center.y - 250;
    if (i >= kColumns)
        rowY -= rowHeight;
    // Slot 13 lands in the second row at column 3, which is 1.5 columns left of the centre.
    return {center.x - colW * 4.5f + colW * (i % kColumns), rowY};
}

WinKind winKindFor(int level, int index, int levelCount, int puzzlesInLevel) {
    // Level and index count from 1. The very last puzzle also meets the next test, so this one
    // must come first.
    if (level == levelCount && index == puzzlesInLevel)
        return kAllLevelsWin;
    if (index == puzzlesInLevel)
        return kLevelWin;
    return kPuzzleWin;
}

int rewardFor(WinKind kind) {
    switch (kind) {
        case kAllLevelsWin:
            return 30;
        case kLevelWin:
            return 10;
        default:
            return 5;
    }
}

}  // namespace PuzzleRules
