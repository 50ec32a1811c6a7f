// The automation runner spends and buys coins from a fresh start: five skips spend the first
// 100 coins, the sixth opens the shop, the 250 pack is bought, Solve finishes the sixth puzzle.
// The main menu's script pictures the shop and the share dialog; the puzzle script pictures
// the shop, the free-coins and the help dialogs on their screen.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>

#include "support/ScriptHarness.h"
#include "support/TempDir.h"

namespace {
// Where the pictures go: DIALOGS_SHOTS when set (to look at them), else the test's own folder.
std::string shotsDir(const TempDir& out) {
    const char* keep = std::getenv("DIALOGS_SHOTS");
    return keep && *keep ? std::string(keep) : out.path().substr(0, out.path().size() - 1);
}

// Runs a script of tests/game/scripts on a fresh game with @OUT@ standing for `outDir`, and reads
// the dump it wrote.
void runScript(const std::string& name, const std::string& outDir, rapidjson::Document& dump) {
    TempDir data;
    std::string errors;
    ASSERT_EQ(runScriptFile(name, data.path(), outDir, errors), 0) << errors;
    ASSERT_TRUE(readDump(outDir + "/dump.json", dump));
}
}  // namespace

TEST(DialogsScript, FiveSkipsThenThe250PackThenSolveOnTheSixthPuzzle) {
    TempDir out;
    rapidjson::Document dump;
    runScript("dialogs_skip_buy_solve.txt", shotsDir(out), dump);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(dumpSetting(dump, "TOTAL_COIN_COUNT"), 215);
    EXPECT_EQ(dumpSetting(dump, "CURRENT_PUZZLE_INDEX"), 7);
    EXPECT_EQ(dumpSetting(dump, "USER_PURCHASE_COUNTER"), 1);
    EXPECT_EQ(dumpSetting(dump, "USER_PURCHASE_ATTEMPT"), 1);
    for (const char* shot :
         {"puzzle_shop.png", "puzzle_free_coins.png", "puzzle_help.png", "puzzle_solving.png"}) {
        EXPECT_TRUE(std::filesystem::exists(shotsDir(out) + "/" + shot)) << shot;
    }
}

TEST(DialogsScript, MainMenuShopAndShareDialogs) {
    TempDir out;
    rapidjson::Document dump;
    runScript("dialogs_main_menu.txt", shotsDir(out), dump);
    if (HasFatalFailure())
        return;
    for (const char* shot : {"menu_shop.png", "menu_share.png"})
        EXPECT_TRUE(std::filesystem::exists(shotsDir(out) + "/" + shot)) << shot;
    // The share went out after the dialog closed, for the row tapped.
    bool shared = false;
    for (const auto& call : dump["host"].GetArray()) {
        if (call.IsObject() && call.HasMember("arg") && call["arg"].IsString() &&
            std::string(call["arg"].GetString()) == "TWT")
            shared = true;
    }
    EXPECT_TRUE(shared);
}
