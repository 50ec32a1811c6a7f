// The automation runner plays the puzzle screen: from the start through the menus, the first
// three puzzles of level 1 solved from a script, with screenshots before, during and after a win.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <vector>

#include "shell/Protocol.h"
#include "support/ScriptHarness.h"
#include "support/TempDir.h"

TEST(PuzzleScript, SolvesTheFirstThreePuzzlesOfLevelOne) {
    TempDir data, out;
    std::string errors;
    EXPECT_EQ(runScriptFile("puzzle_first_three.txt", data.path(), out.path(), errors), 0)
        << errors;

    rapidjson::Document dump;
    ASSERT_TRUE(readDump(out.path() + "puzzle.json", dump));
    EXPECT_EQ(dumpSetting(dump, "TOTAL_COIN_COUNT"), 115);
    EXPECT_EQ(dumpSetting(dump, "CURRENT_PUZZLE_INDEX"), 4);
    EXPECT_EQ(dumpSetting(dump, "LEVEL_1"), 3);
    // The puzzle screen was reached through the main menu and the level list.
    ASSERT_TRUE(dump["stack"].IsArray());
    std::vector<int> stack;
    for (const auto& tag : dump["stack"].GetArray())
        stack.push_back(tag.GetInt());
    EXPECT_EQ(stack, (std::vector<int>{protocol::kMainMenuScene, protocol::kLevelScene,
                                       protocol::kPuzzleScene}));
    for (const char* shot :
         {"puzzle_before.png", "puzzle_during.png", "puzzle_won.png", "puzzle_after.png"}) {
        EXPECT_TRUE(std::filesystem::exists(out.path() + shot)) << shot;
    }
}
