/*
 * Checks how GameState turns catalogue files and stored settings into the current game state.
 * Tests write a compact catalogue text, where commas part puzzles, bars part levels and a colon
 * parts answer from picture, then load it and compare the stored keys, the mTotalCoinCount and
 * mCurrentPuzzle globals, and the 1-based accessors. FileService and SettingsStore are singletons,
 * so the fixture rebuilds their setup around each test. The globals are not reset there, so a test
 * has to load before it reads them.
 */
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "support/TempDir.h"

using engine::FileService;
using engine::SettingsStore;

namespace {

class GameStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The paths have to be set before the store opens, and file names are appended straight to
        // path(), which must therefore end in a separator.
        FileService::resetInstance();
        auto& files = FileService::getInstance();
        files.setResourceRoot(packaged.path());
        files.setWritablePath(writable.path());
        // Order matters: the packaged folder is searched ahead of the writable one.
        files.setSearchPaths({"graphics/images", writable.path()});
        SettingsStore::getInstance().open(writable.path() + "settings.sqlite");
    }
    void TearDown() override {
        // Closed here because the temporary folders, being members, are destroyed only after
        // TearDown, and the database file lies in one of them.
        SettingsStore::getInstance().close();
        FileService::resetInstance();
    }
    SettingsStore& store() { return SettingsStore::getInstance(); }

    TempDir packaged, writable;
};

}  // namespace

TEST_F(GameStateTest, FirstLaunchInitialisesProgressAndTheSecondCountsTheOpening) {
    packaged.write("graphics/images/puzzlelist.plist", catalogueXml("CAT:cat,DOG:dog|SUN:sun"));
    store().setIntegerForKey(keys::TOTAL_COIN_COUNT, 7);  // overwritten by the first run
    GameState::loadQuizData(false);

    // The fallbacks in these reads differ from the expected values, so a key that was not written
    // fails the check.
    EXPECT_TRUE(store().getBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, false));
    EXPECT_TRUE(store().getBoolForKey(keys::SOUND_ENABLED, false));
    EXPECT_EQ(store().getIntegerForKey(keys::TOTAL_COIN_COUNT, 0), 100);
    for (const char* key :
         {keys::CURRENT_PUZZLE_LEVEL, keys::CURRENT_PUZZLE_INDEX, keys::TOTAL_LEVEL_SOLVED}) {
        EXPECT_EQ(store().getIntegerForKey(key, 0), 1) << key;
    }
    EXPECT_TRUE(store().hasKey(keys::USER_PURCHASE_COUNTER));
    // The first run leaves the open counter absent; the second load below brings it to 1.
    EXPECT_FALSE(store().hasKey(keys::USER_APP_OPEN_COUNTER));
    EXPECT_EQ(mTotalCoinCount, 100);
    EXPECT_EQ(GameState::levelCount(), 2);
    EXPECT_EQ(GameState::puzzleCount(1), 2);

    // The player turned sound off and earned coins; the next launch keeps both.
    store().setBoolForKey(keys::SOUND_ENABLED, false);
    store().setIntegerForKey(keys::TOTAL_COIN_COUNT, 135);
    // Flushing and reopening the same file acts as a restart, so the second load starts from saved
    // values.
    store().flush();
    SettingsStore::getInstance().open(writable.path() + "settings.sqlite");
    GameState::loadQuizData(false);
    EXPECT_EQ(store().getIntegerForKey(keys::USER_APP_OPEN_COUNTER, 0), 1);
    EXPECT_FALSE(store().getBoolForKey(keys::SOUND_ENABLED, true));
    EXPECT_EQ(mTotalCoinCount, 135);
}

TEST_F(GameStateTest, AReloadAfterAPackClearsTheFinishedFlagAndKeepsProgress) {
    packaged.write("graphics/images/puzzlelist.plist", catalogueXml("CAT:cat,DOG:dog|SUN:sun"));
    GameState::loadQuizData(false);
    store().setBoolForKey(keys::USER_FINISHED_GAME, true);
    // Level 2 holds one puzzle and the stored index is still 1 from the first load, so 2/1 is a
    // valid position and must survive the reload.
    store().setIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, 2);
    GameState::loadQuizData(true);
    EXPECT_FALSE(store().getBoolForKey(keys::USER_FINISHED_GAME, true));
    EXPECT_EQ(mCurrentPuzzleLevel, 2);
    EXPECT_EQ(mCurrentPuzzleIndex, 1);
}

TEST_F(GameStateTest, ThePackagedCatalogueWinsUntilAPackIsRecordedThenOnlyThePackIsRead) {
    packaged.write("graphics/images/puzzlelist.plist", catalogueXml("CAT:cat"));
    writable.write("pack1/puzzlelist.plist", catalogueXml("OWL:owl,FOX:fox|BEE:bee"));
    writable.write("puzzlelist.plist", catalogueXml("ANT:ant"));
    // The pack's folder is already on the search paths for the first load, yet CAT must win: a
    // search path alone does not select a pack.
    FileService::getInstance().addSearchPath(writable.path() + "pack1");

    GameState::loadPuzzleCatalogue();
    EXPECT_EQ(GameState::answerOf(1, 1), "CAT");

    // Recording the folder name is what switches the source. The loose ANT catalogue in the
    // writable root must not be picked up either.
    store().setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "pack1");
    GameState::loadPuzzleCatalogue();
    EXPECT_EQ(GameState::levelCount(), 2);
    EXPECT_EQ(GameState::answerOf(1, 2), "FOX");
    EXPECT_EQ(GameState::pictureOf(2, 1), "bee");

    // A recorded folder without a readable catalogue gives an empty one, never the packaged.
    store().setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "missing");
    GameState::loadPuzzleCatalogue();
    EXPECT_EQ(GameState::levelCount(), 0);
}

TEST_F(GameStateTest, ProgressOutsideTheCatalogueStartsAtTheFirstPuzzle) {
    packaged.write("graphics/images/puzzlelist.plist", catalogueXml("CAT:cat,DOG:dog|SUN:sun"));
    GameState::loadQuizData(false);
    struct Case {
        int level, index;
        bool corrected;
    };
    // Level 1 has two puzzles and level 2 has one. One bad coordinate resets both: 2/-1 becomes
    // 1/1, not 2/1. The last row is the largest int, where adding one before comparing would
    // overflow.
    const Case cases[] = {{1, 2, false}, {2, 1, false}, {0, 1, true},
                          {-3, 1, true}, {3, 1, true},  {1, 0, true},
                          {1, 3, true},  {2, -1, true}, {2147483647, 2147483647, true}};
    for (const auto& c : cases) {
        // A new capture for each row keeps an earlier row's correction message from satisfying
        // this one.
        engine::CapturingLog log;
        store().setIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, c.level);
        store().setIntegerForKey(keys::CURRENT_PUZZLE_INDEX, c.index);
        GameState::loadQuizData(false);
        EXPECT_EQ(mCurrentPuzzleLevel, c.corrected ? 1 : c.level) << c.level << "/" << c.index;
        EXPECT_EQ(mCurrentPuzzleIndex, c.corrected ? 1 : c.index);
        EXPECT_EQ(log.contains("outside the catalogue"), c.corrected);
    }
}

TEST_F(GameStateTest, BrokenCataloguesGiveEmptyOrMissingValuesNeverACrash) {
    struct Case {
        const char* xml;
        int levels;
    };
    const Case cases[] = {
        {"not a plist", 0},
        {"<plist><dict><key>a</key><string>b</string></dict></plist>", 0},
        // A level that is no list, and one of entries that are no playable puzzles: skipped.
        {"<plist><array><string>level</string></array></plist>", 0},
        {"<plist><array><array><string>x</string><dict/></array></array></plist>", 0},
    };
    for (const auto& c : cases) {
        packaged.write("graphics/images/puzzlelist.plist", c.xml);
        // Only the packaged folder stays searchable, so the broken file is the sole candidate.
        FileService::getInstance().setSearchPaths({"graphics/images"});
        GameState::loadQuizData(false);
        EXPECT_EQ(GameState::levelCount(), c.levels) << c.xml;
        // Index 0 lies below the 1-based range and 1 to 3 lie past an empty catalogue; each must
        // give an empty string.
        for (int index = 0; index <= 3; ++index) {
            EXPECT_EQ(GameState::answerOf(1, index), "");
            EXPECT_EQ(GameState::pictureOf(1, index), "");
        }
    }
}

TEST_F(GameStateTest, PuzzlesThatCannotBePlayedAndLevelsLeftEmptyAreSkippedWithALogLine) {
    // Level 1: playable, no letters, only gaps, 21 letters, 20 letters, no picture name.
    // Level 2: nothing playable. Level 3: empty. Level 4: UTF-8 letters count one each.
    packaged.write("graphics/images/puzzlelist.plist",
                   catalogueXml("CAT:cat,:dog,_ _:dog,ABCDEFGHIJKLMNOPQRSTU:dog,"
                                "ABCDEFGHIJ KLMNOPQRST:dog,DOG|:x,COW||"
                                "\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89"
                                "\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89:sun"));
    engine::CapturingLog log;
    GameState::loadQuizData(false);
    // Level and puzzle numbers close up after skipping: source levels 1 and 4 become 1 and 2. The
    // log lines below keep the source numbers. These counts are asserted because the reads after
    // them depend on them.
    ASSERT_EQ(GameState::levelCount(), 2);
    ASSERT_EQ(GameState::puzzleCount(1), 2);
    EXPECT_EQ(GameState::answerOf(1, 1), "CAT");
    // Source puzzle 5 moves up to place 2. It has 21 characters but 20 letters, since the space
    // does not count, so it just fits.
    EXPECT_EQ(GameState::answerOf(1, 2), "ABCDEFGHIJ KLMNOPQRST");
    // The answer is twelve two-byte letters. Counted as 24 bytes it would exceed twenty and be
    // dropped.
    ASSERT_EQ(GameState::puzzleCount(2), 1);
    EXPECT_EQ(GameState::pictureOf(2, 1), "sun");
    const char* const lines[] = {
        "level 1 puzzle 2 cannot be played (the answer has no letters)",
        "level 1 puzzle 3 cannot be played (the answer has no letters)",
        "level 1 puzzle 4 cannot be played (the answer has more letters than the pool's twenty)",
        "level 1 puzzle 6 cannot be played (no picture name)",
        "level 2 puzzle 1 cannot be played",
        "level 2 puzzle 2 cannot be played (no picture name)",
        "level 2 has no playable puzzle; skipped",
        "level 3 has no playable puzzle; skipped",
    };
    for (const char* line : lines)
        EXPECT_TRUE(log.contains(line)) << line;
    // Guards against a false report about the accented answer, which was accepted.
    EXPECT_FALSE(log.contains("level 4"));
}
