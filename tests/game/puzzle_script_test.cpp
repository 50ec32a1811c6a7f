// The automation runner plays the puzzle screen: from the start through the menus, the first
// three puzzles of level 1 solved from a script, with screenshots before, during and after a win.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/automation/GameSession.h"
#include "host/automation/ScriptRunner.h"
#include "support/TempDir.h"

namespace {
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int setting(const rapidjson::Document& dump, const char* key) {
    const auto& settings = dump["settings"];
    if (settings.IsObject()) {
        auto found = settings.FindMember(key);
        return found == settings.MemberEnd() ? -1 : found->value.GetInt();
    }
    for (const auto& entry : settings.GetArray()) {
        if (std::string(entry["key"].GetString()) == key)
            return entry["value"].GetInt();
    }
    return -1;
}
}  // namespace

TEST(PuzzleScript, SolvesTheFirstThreePuzzlesOfLevelOne) {
    TempDir data, out;
    SessionOptions options;
    options.assetsDir = QUIZ_ASSETS_DIR;
    options.dataDir = data.path();
    GameSession session(options);
    session.start();
    ScriptRunner runner(session);

    std::string script =
        readFile(std::string(QUIZ_SOURCE_DIR) + "/tests/game/scripts/puzzle_first_three.txt");
    ASSERT_FALSE(script.empty());
    for (size_t at; (at = script.find("@OUT@")) != std::string::npos;) {
        script.replace(at, 5, out.path().substr(0, out.path().size() - 1));
    }
    std::istringstream in(script);
    std::ostringstream answers, errors;
    EXPECT_EQ(runner.run(in, answers, errors), 0) << errors.str();

    rapidjson::Document dump;
    dump.Parse(readFile(out.path() + "puzzle.json").c_str());
    ASSERT_FALSE(dump.HasParseError());
    EXPECT_EQ(setting(dump, "TOTAL_COIN_COUNT"), 115);
    EXPECT_EQ(setting(dump, "CURRENT_PUZZLE_INDEX"), 4);
    EXPECT_EQ(setting(dump, "LEVEL_1"), 3);
    // The puzzle screen was reached through the main menu and the level list.
    ASSERT_TRUE(dump["stack"].IsArray());
    std::vector<int> stack;
    for (const auto& tag : dump["stack"].GetArray())
        stack.push_back(tag.GetInt());
    EXPECT_EQ(stack, (std::vector<int>{100, 200, 300}));
    for (const char* shot :
         {"puzzle_before.png", "puzzle_during.png", "puzzle_won.png", "puzzle_after.png"}) {
        EXPECT_TRUE(std::filesystem::exists(out.path() + shot)) << shot;
    }
}
