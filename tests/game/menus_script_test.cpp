// The automation runner plays through the menus from a fresh start: main menu, level list, the
// first puzzle solved, and back to the main menu, with screenshots of both menus.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/Protocol.h"
#include "support/ScriptHarness.h"
#include "support/TempDir.h"

namespace {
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
    std::string errors;
    ASSERT_EQ(runScriptFile("menus_first_puzzle.txt", data.path(), out.path(), errors), 0)
        << errors;

    rapidjson::Document levels;
    ASSERT_TRUE(readDump(out.path() + "level_list.json", levels));
    EXPECT_EQ(levels["scene"].GetInt(), protocol::kLevelScene);
    std::vector<std::string> percents, titles;
    textsNamed(levels["tree"], "Percent", percents);
    textsNamed(levels["tree"], "Title", titles);
    ASSERT_FALSE(percents.empty());
    ASSERT_FALSE(titles.empty());
    // One of the fifteen packaged puzzles of level 1 is solved.
    EXPECT_EQ(titles[0], "Level 1");
    EXPECT_EQ(percents[0], "6%");

    rapidjson::Document menu;
    ASSERT_TRUE(readDump(out.path() + "main_menu.json", menu));
    EXPECT_EQ(menu["scene"].GetInt(), protocol::kMainMenuScene);
    ASSERT_EQ(menu["stack"].Size(), 1u);
    EXPECT_EQ(menu["stack"][0].GetInt(), protocol::kMainMenuScene);
    EXPECT_EQ(codes(menu), (std::vector<int>{
                               protocol::kMainMenuShownRequest, protocol::kLevelListShownRequest,
                               protocol::kPuzzleShownRequest, protocol::kPuzzleSolvedRequest,
                               protocol::kLevelListShownRequest, protocol::kMainMenuShownRequest}));
    for (const char* shot : {"main_menu.png", "level_list.png", "level_list_after.png"}) {
        EXPECT_TRUE(std::filesystem::exists(out.path() + shot)) << shot;
    }
}
