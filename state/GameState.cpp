/*
 * Fills the progress globals and the puzzle catalogue from the settings store and a plist, and
 * answers lookups into them. loadQuizData() runs the sequence: the catalogue is read and filtered,
 * the first-run values or the open counter are written, the progress is read, and a position
 * outside the catalogue is corrected last. Lookups take 1-based numbers and rely on puzzleCount()
 * and puzzleAt() for their bounds. The readers of stored numbers repair a bad value only for their
 * caller and do not write it back.
 */
#include "state/GameState.h"

#include <climits>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "state/CoinLedger.h"
#include "state/SettingsKeys.h"

// The four progress globals start with the same values that loadQuizData() falls back to when the
// store has no such key.
int mTotalCoinCount = keys::kDefaultCoins;
int mTotalLevelSolved = 1;
int mCurrentPuzzleLevel = 1;
int mCurrentPuzzleIndex = 1;
int mLevelListScrollFlag = 0;
int mFirstNewLevel = 0;
bool puzzlechanging = false;
engine::ValueVector mPuzzleLevels;

int mShopItemClickedAt = 0;
int mBonusItemClickedAt = 0;
int mHelpItemClickedAt = 0;
int mShareItemClickedAt = 0;

namespace GameState {

namespace {
engine::SettingsStore& store() {
    return engine::SettingsStore::getInstance();
}

// An integer key as stored, kept between low and high: a damaged value is logged and read as the
// nearer bound.
int storedInRange(const char* key, int fallback, int low, int high) {
    int value = store().getIntegerForKey(key, fallback);
    if (value >= low && value <= high)
        return value;
    // For bounds 0 and 1000000000, a stored -5 is read as 0 and 2000000000 as 1000000000.
    int kept = value < low ? low : high;
    engine::log("%s %d is out of range; it is read as %d", key, value, kept);
    return kept;
}

void runFirstRunBlock() {
    auto& s = store();
    s.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
    // Reading with a default and writing the result back keeps a value that is already stored and
    // fills in a missing one.
    s.setBoolForKey(keys::SOUND_ENABLED, s.getBoolForKey(keys::SOUND_ENABLED, true));
    s.setBoolForKey(keys::USER_FINISHED_GAME, false);
    s.setIntegerForKey(keys::USER_PURCHASE_COUNTER,
                       s.getIntegerForKey(keys::USER_PURCHASE_COUNTER, 0));
    // Written without reading the old value, unlike the progress keys below: a balance already in
    // the store is replaced by the default.
    s.setIntegerForKey(keys::TOTAL_COIN_COUNT, keys::kDefaultCoins);
    s.setIntegerForKey(keys::CURRENT_PUZZLE_LEVEL,
                       s.getIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, 1));
    s.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, s.getIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 1));
    s.setIntegerForKey(keys::CURRENT_PUZZLE_INDEX,
                       s.getIntegerForKey(keys::CURRENT_PUZZLE_INDEX, 1));
}
}  // namespace

void loadPuzzleCatalogue() {
    auto& files = engine::FileService::getInstance();
    std::string folder = store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "");
    std::string path;
    if (folder.empty()) {
        path = files.fullPathForFilename("puzzlelist.plist");
    } else {
        path = files.getWritablePath() + folder + "/" + "puzzlelist.plist";
    }
    engine::ValueVector levels =
        path.empty() ? engine::ValueVector{} : files.getValueVectorFromFile(path);
    // The old levels are gone after this assignment, so a pointer obtained from puzzleAt() must
    // not be kept across a reload.
    mPuzzleLevels = playableLevels(std::move(levels));
}

const char* unplayableReason(const engine::Value& puzzle) {
    if (!puzzle.isMap())
        return "not a puzzle";
    const engine::ValueMap& entry = puzzle.asValueMap();
    auto answer = entry.find("answer");
    int letters = 0;
    if (answer != entry.end()) {
        // Spaces and underscores take no place in the pool, so "NEW YORK" counts as 7 letters. A
        // missing answer leaves the count at 0 and is refused like one made only of blanks.
        for (const std::string& c : engine::utf8Characters(answer->second.asString()))
            letters += c == " " || c == "_" ? 0 : 1;
    }
    if (letters == 0)
        return "the answer has no letters";
    if (letters > kMaxAnswerLetters)
        return "the answer has more letters than the pool's twenty";
    auto images = entry.find("questionimages");
    // The order of these tests matters: each one makes the next possible, and front() is reached
    // only for a vector that has an element.
    if (images == entry.end() || !images->second.isVector() ||
        images->second.asValueVector().empty() ||
        images->second.asValueVector().front().asString().empty()) {
        return "no picture name";
    }
    return nullptr;
}

engine::ValueVector playableLevels(engine::ValueVector levels) {
    engine::ValueVector kept;
    kept.reserve(levels.size());
    for (size_t l = 0; l < levels.size(); ++l) {
        engine::ValueVector puzzles;
        // A level that is not an array leaves puzzles empty and is dropped below like a level
        // without playable puzzles.
        if (levels[l].isVector()) {
            engine::ValueVector& all = levels[l].asValueVector();
            puzzles.reserve(all.size());
            for (size_t p = 0; p < all.size(); ++p) {
                if (const char* reason = unplayableReason(all[p])) {
                    // The logged numbers are positions in the catalogue as read. In memory the
                    // later entries move up: when puzzle 2 is skipped, puzzle 3 is played as
                    // puzzle 2.
                    engine::log("Catalogue level %d puzzle %d cannot be played (%s); skipped",
                                static_cast<int>(l + 1), static_cast<int>(p + 1), reason);
                    continue;
                }
                puzzles.push_back(std::move(all[p]));
            }
        }
        if (puzzles.empty()) {
            engine::log("Catalogue level %d has no playable puzzle; skipped",
                        static_cast<int>(l + 1));
            continue;
        }
        kept.emplace_back(std::move(puzzles));
    }
    return kept;
}

void loadQuizData(bool reloaded) {
    loadPuzzleCatalogue();
    auto& s = store();
    // Read before the first-run block sets the flag, so the load that runs the block leaves the
    // open counter alone.
    bool firstRunDone = s.getBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, false);
    if (reloaded) {
        s.setBoolForKey(keys::USER_FINISHED_GAME, false);
    }
    if (!firstRunDone) {
        runFirstRunBlock();
    } else {
        // The counter stops at the largest int instead of wrapping round.
        int opened = s.getIntegerForKey(keys::USER_APP_OPEN_COUNTER, 0);
        s.setIntegerForKey(keys::USER_APP_OPEN_COUNTER, opened < INT_MAX ? opened + 1 : opened);
    }
    s.flush();

    mCurrentPuzzleLevel = s.getIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, 1);
    mCurrentPuzzleIndex = s.getIntegerForKey(keys::CURRENT_PUZZLE_INDEX, 1);
    mTotalLevelSolved = storedTotalLevelSolved();
    mTotalCoinCount = storedCoinCount();
    // The balance just read is the starting point for the totals, so coins counted before this
    // load are dropped.
    CoinLedger::resetTotals();
    // Must come last, since it compares the level and index read above with the catalogue. It
    // corrects the globals only; the store keeps its old position until something else writes it.
    keepProgressInsideCatalogue();
}

int levelCount() {
    return static_cast<int>(mPuzzleLevels.size());
}

int puzzleCount(int level) {
    // The check comes before the cast below: level 0 would turn into a huge unsigned index.
    if (level < 1 || level > levelCount())
        return 0;
    return static_cast<int>(mPuzzleLevels[static_cast<size_t>(level - 1)].asValueVector().size());
}

const engine::ValueMap* puzzleAt(int level, int index) {
    // puzzleCount() gives 0 for a level outside the catalogue, so every index fails here and the
    // level needs no test of its own.
    if (index < 1 || index > puzzleCount(level))
        return nullptr;
    const auto& puzzles = mPuzzleLevels[static_cast<size_t>(level - 1)].asValueVector();
    const engine::Value& puzzle = puzzles[static_cast<size_t>(index - 1)];
    return puzzle.isMap() ? &puzzle.asValueMap() : nullptr;
}

std::string answerOf(int level, int index) {
    const auto* puzzle = puzzleAt(level, index);
    if (!puzzle)
        return {};
    auto found = puzzle->find("answer");
    return found == puzzle->end() ? std::string() : found->second.asString();
}

std::string pictureOf(int level, int index) {
    const auto* puzzle = puzzleAt(level, index);
    if (!puzzle)
        return {};
    auto found = puzzle->find("questionimages");
    if (found == puzzle->end() || found->second.asValueVector().empty())
        return {};
    return found->second.asValueVector().front().asString();
}

bool keepProgressInsideCatalogue() {
    // There is no position to correct to, since level 1 would lie outside as well, so the globals
    // keep what was read.
    if (levelCount() == 0) {
        engine::log("The puzzle catalogue is empty; nothing can be played");
        return false;
    }
    if (puzzleCount(mCurrentPuzzleLevel) > 0 && mCurrentPuzzleIndex >= 1 &&
        mCurrentPuzzleIndex <= puzzleCount(mCurrentPuzzleLevel)) {
        return false;
    }
    engine::log(
        "Stored progress level %d puzzle %d lies outside the catalogue; starting at level "
        "1 puzzle 1",
        mCurrentPuzzleLevel, mCurrentPuzzleIndex);
    // The position is not moved to the nearest puzzle: with 10 puzzles in level 3, a stored index
    // of 11 also leads back to level 1 puzzle 1.
    mCurrentPuzzleLevel = 1;
    mCurrentPuzzleIndex = 1;
    return true;
}

int storedTotalLevelSolved() {
    return storedInRange(keys::TOTAL_LEVEL_SOLVED, 1, 1, INT_MAX);
}

void raiseTotalLevelSolved(int level) {
    const int stored = storedTotalLevelSolved();
    if (level > stored)
        store().setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, level);
    // The global takes the higher of the two: with 7 stored, a call with 5 writes nothing and sets
    // the global to 7.
    mTotalLevelSolved = level > stored ? level : stored;
}

bool isLevelComplete(int level) {
    return store().getBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, level), false);
}

int storedCoinCount() {
    return storedInRange(keys::TOTAL_COIN_COUNT, keys::kDefaultCoins, 0, kMaxCoins);
}

int storedReward(const std::string& key, int fallback) {
    const int value = store().getIntegerForKey(key, fallback);
    // A bad value gives the fallback and not the nearer bound, which would turn -1 into a reward
    // of 1 coin and 2000000000 into one of kMaxCoins. With a fallback of 50, both pay 50.
    if (value >= 1 && value <= kMaxCoins)
        return value;
    engine::log("%s %d is no coin amount; %d is used", key.c_str(), value, fallback);
    return fallback;
}

int storedPackFolderCount() {
    return storedInRange(keys::DOWNLOADED_FOLDER_COUNT, 0, 0, kMaxPackFolders);
}

}  // namespace GameState
