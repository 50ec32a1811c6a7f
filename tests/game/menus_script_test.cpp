// The automation runner plays through the menus from a fresh start: main menu, level list, the
// first puzzle solved, and back to the main menu, with screenshots of both menus.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

// The texts of the nodes named `name` in the dumped tree, in tree order.
void textsNamed(const rapidjson::Value& node, const char* name, std::vector<std::string>& out) {
    if (node.HasMember("name") && std::string(node["name"].GetString()) == name &&
        node.HasMember("text")) {
        out.push_back(node["text"].GetString());
    }
    if (node.HasMember("children")) {
        for (const auto& child : node["children"].GetArray())
            textsNamed(child, name, out);
    }
}

// The request codes the host received, in order.
std::vector<int> codes(const rapidjson::Document& dump) {
    std::vector<int> out;
    for (const auto& call : dump["host"].GetArray()) {
        if (std::string(call["method"].GetString()) == "onSetTypeCall") {
            out.push_back(call["arg"].GetInt());
        }
    }
    return out;
}
}  // namespace

TEST(MenusScript, FreshStartThroughTheLevelListToTheFirstPuzzleAndBack) {
    TempDir data, out;
    SessionOptions options;
    options.assetsDir = QUIZ_ASSETS_DIR;
    options.dataDir = data.path();
    GameSession session(options);
    session.start();
    ScriptRunner runner(session);

    std::string script =
        readFile(std::string(QUIZ_SOURCE_DIR) + "/tests/game/scripts/menus_first_puzzle.txt");
    ASSERT_FALSE(script.empty());
    std::string folder = out.path().substr(0, out.path().size() - 1);
    for (size_t at; (at = script.find("@OUT@")) != std::string::npos;) {
        script.replace(at, 5, folder);
    }
    std::istringstream in(script);
    std::ostringstream answers, errors;
    ASSERT_EQ(runner.run(in, answers, errors), 0) << errors.str();

    rapidjson::Document levels;
    levels.Parse(readFile(out.path() + "level_list.json").c_str());
    ASSERT_FALSE(levels.HasParseError());
    EXPECT_EQ(levels["scene"].GetInt(), 200);
    std::vector<std::string> percents, titles;
    textsNamed(levels["tree"], "Percent", percents);
    textsNamed(levels["tree"], "Title", titles);
    ASSERT_FALSE(percents.empty());
    ASSERT_FALSE(titles.empty());
    // One of the fifteen packaged puzzles of level 1 is solved.
    EXPECT_EQ(titles[0], "Level 1");
    EXPECT_EQ(percents[0], "6%");

    rapidjson::Document menu;
    menu.Parse(readFile(out.path() + "main_menu.json").c_str());
    ASSERT_FALSE(menu.HasParseError());
    EXPECT_EQ(menu["scene"].GetInt(), 100);
    ASSERT_EQ(menu["stack"].Size(), 1u);
    EXPECT_EQ(menu["stack"][0].GetInt(), 100);
    EXPECT_EQ(codes(menu), (std::vector<int>{100, 200, 300, 24, 200, 100}));
    for (const char* shot : {"main_menu.png", "level_list.png", "level_list_after.png"}) {
        EXPECT_TRUE(std::filesystem::exists(out.path() + shot)) << shot;
    }
}
