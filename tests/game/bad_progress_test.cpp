// Stored progress that no run of the game could have written (zero, negative, huge, or a value of
// the wrong type in every progress key) must neither crash the game nor stop the player: the
// menus open, a level opens at a puzzle inside the catalogue, and that puzzle can be solved and
// left for the next one.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <variant>
#include <vector>

#include "host/automation/ScriptRunner.h"
#include "menus_fixture.h"
#include "shell/Protocol.h"
#include "state/GameState.h"

namespace {

using Stored = std::variant<int, std::string>;

struct BadProgress {
    const char* name;
    Stored value;
};

// Every key the game reads its progress and prices from, plus the level families of level 1 and
// of a level far past the catalogue.
const char* const kProgressKeys[] = {
    keys::TOTAL_COIN_COUNT,        keys::CURRENT_PUZZLE_LEVEL,  keys::CURRENT_PUZZLE_INDEX,
    keys::TOTAL_LEVEL_SOLVED,      keys::USER_APP_OPEN_COUNTER, keys::USER_PURCHASE_COUNTER,
    keys::SOLVE_COST_VALUE,        keys::REVEAL_COST_VALUE,     keys::REMOVE_COST_VALUE,
    keys::SKIP_COST_VALUE,         keys::VIDEO_AD_REWARD_VALUE, keys::RESOURCE_VERSION_CODE,
    keys::DOWNLOADED_FOLDER_COUNT,
};

void storeEverywhere(engine::SettingsStore& store, const Stored& value) {
    std::vector<std::string> names(std::begin(kProgressKeys), std::end(kProgressKeys));
    for (int level : {1, 2, 999}) {
        names.push_back(keys::numbered(keys::LEVEL_PREFIX, level));
        names.push_back(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, level));
    }
    for (const std::string& name : names) {
        if (const int* number = std::get_if<int>(&value))
            store.setIntegerForKey(name.c_str(), *number);
        else
            store.setStringForKey(name.c_str(), std::get<std::string>(value));
    }
    store.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
}

class BadStoredProgress : public ::testing::TestWithParam<BadProgress> {};

TEST_P(BadStoredProgress, TheGameStartsAndThePlayerGoesOn) {
    MenuSession game(
        "", [](engine::SettingsStore& store) { storeEverywhere(store, GetParam().value); });
    ScriptRunner runner(game.game());
    auto run = [&runner](const std::string& line) {
        std::string error;
        EXPECT_EQ(runner.runLine(line, error), ScriptRunner::Outcome::Continue)
            << line << ": " << error;
    };
    ASSERT_EQ(game.runningTag(), MainMenu::kSceneTag);
    run("wait 1");
    run("tap-text Play");
    run("wait 1");
    ASSERT_EQ(game.runningTag(), LevelLayer::kSceneTag);
    run("tap-text Level 1");
    run("wait 2.5");
    ASSERT_EQ(game.runningTag(), protocol::kPuzzleScene) << "level 1 must open whatever was stored";

    ASSERT_GE(mCurrentPuzzleLevel, 1);
    ASSERT_LE(mCurrentPuzzleLevel, GameState::levelCount());
    ASSERT_GE(mCurrentPuzzleIndex, 1);
    ASSERT_LE(mCurrentPuzzleIndex, GameState::puzzleCount(mCurrentPuzzleLevel));
    std::string answer = GameState::answerOf(mCurrentPuzzleLevel, mCurrentPuzzleIndex);
    ASSERT_FALSE(answer.empty());
    int puzzleBefore = mCurrentPuzzleIndex;
    for (char letter : answer) {
        if (letter == ' ')
            continue;
        run(std::string("tap-letter ") + letter);
        run("wait 0.3");
    }
    run("wait 1.5");
    run("tap 384 175");
    run("wait 2");
    EXPECT_GE(mTotalCoinCount, 0);
    EXPECT_TRUE(mCurrentPuzzleIndex != puzzleBefore || mCurrentPuzzleLevel != 1)
        << "a solved puzzle moves the player on";
    EXPECT_EQ(game.runningTag(), protocol::kPuzzleScene);
}

INSTANTIATE_TEST_SUITE_P(EveryProgressKey, BadStoredProgress,
                         ::testing::Values(BadProgress{"Zero", 0}, BadProgress{"Negative", -7},
                                           BadProgress{"Huge", INT_MAX},
                                           BadProgress{"Lowest", INT_MIN},
                                           BadProgress{"WrongType", std::string("lots")}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
