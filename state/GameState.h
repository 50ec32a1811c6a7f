#pragma once
// The process-wide progress globals, the puzzle catalogue in memory, and the load sequence that
// fills them from the settings store (the first-run block, the open counter, the progress).
// Main thread only. Levels and puzzles are 1-based in globals, keys and labels, 0-based in the
// catalogue arrays.
#include <string>

#include "engine/base/Value.h"

extern int mTotalCoinCount;
extern int mTotalLevelSolved;
extern int mCurrentPuzzleLevel;
extern int mCurrentPuzzleIndex;
extern int mLevelListScrollFlag;
// The first level the last installed pack added (1-based), until the level list has shown it;
// 0 when there is none to show.
extern int mFirstNewLevel;
extern bool puzzlechanging;
extern engine::ValueVector mPuzzleLevels;

// The item last chosen in each dialog (0 when none).
extern int mShopItemClickedAt;
extern int mBonusItemClickedAt;
extern int mHelpItemClickedAt;
extern int mShareItemClickedAt;

namespace GameState {

// The load sequence: the catalogue, then the first-run block or the open counter, a flush, and
// the four progress globals. `reloaded` is true after a content pack was installed.
void loadQuizData(bool reloaded);

// Reads the catalogue: the packaged one through the search paths, or exactly the one of the
// newest pack when DOWNLOADED_PLIST_FILE_DIR is set. A file that cannot be read gives an empty
// catalogue. Puzzles that cannot be played and levels left without puzzles are skipped, each
// with a log line, so that every level in memory holds at least one playable puzzle.
void loadPuzzleCatalogue();

// The pool holds twenty letters: an answer needs between one and twenty.
inline constexpr int kMaxAnswerLetters = 20;
// Why a catalogue entry cannot be played (no answer letters, more letters than the pool holds,
// no picture name, not a puzzle at all); null when it can.
const char* unplayableReason(const engine::Value& puzzle);
// The catalogue as read, without the puzzles that cannot be played and the levels left empty.
engine::ValueVector playableLevels(engine::ValueVector levels);

// Safe views of the catalogue; nothing here indexes outside it.
int levelCount();
int puzzleCount(int level);
// The puzzle's dictionary, or null when level or index lie outside the catalogue.
const engine::ValueMap* puzzleAt(int level, int index);
// The `answer` string and the picture base name (element 0 of `questionimages`); empty when the
// puzzle or the key is missing.
std::string answerOf(int level, int index);
std::string pictureOf(int level, int index);

// When the stored progress points outside a non-empty catalogue, the game starts at the first
// puzzle of the first level, the first playable one, (with a log line) instead of indexing
// outside the arrays. Returns true when it had to correct the globals.
bool keepProgressInsideCatalogue();

// The highest unlocked level as stored, never below 1: level 1 is always open, whatever a damaged
// store holds (a value below 1 is logged).
int storedTotalLevelSolved();
// Unlocks up to the level: TOTAL_LEVEL_SOLVED is written only when the level lies above the
// stored value (never the global, which other screens refresh when they like), so it never goes
// down. The global follows. The caller flushes.
void raiseTotalLevelSolved(int level);
// LEVEL_COMPLETE_ + level as stored.
bool isLevelComplete(int level);

// The coin balance as stored, kept between 0 and kMaxCoins: a damaged store can hold neither a
// debt nor a balance so near the largest int that the next reward would wrap it round.
inline constexpr int kMaxCoins = 1000000000;
int storedCoinCount();

// A coin pack's amount or an offer's reward as stored, used only when it lies in 1..kMaxCoins: a
// value that is not positive or is absurd (from a store written before the settings document's
// were refused) is logged and the default pays instead.
int storedReward(const std::string& key, int fallback);

// The number of installed pack folders as stored, kept between 0 and kMaxPackFolders: a damaged
// count is logged and read as the nearer bound, so no loop over the folders runs for ever.
inline constexpr int kMaxPackFolders = 65536;
int storedPackFolderCount();

}  // namespace GameState
