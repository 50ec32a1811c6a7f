// The automation runner with the content server, run as a player's session would be: the quizgame
// program started with --server, driven by a script, its state read back from its dumps.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ContentServer.h"
#include "support/ScriptHarness.h"
#include "support/TempDir.h"

namespace {

// Every (image, text) pair of the dump's node tree, depth first.
void collect(const rapidjson::Value& node, std::vector<std::string>& images,
             std::vector<std::string>& texts) {
    if (node.HasMember("image") && node["image"].IsString())
        images.push_back(node["image"].GetString());
    if (node.HasMember("text") && node["text"].IsString())
        texts.push_back(node["text"].GetString());
    if (node.HasMember("children")) {
        for (const auto& child : node["children"].GetArray())
            collect(child, images, texts);
    }
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

TEST(UpdateScript, ANewPlayerGetsTheServersPricesAndInstallsTheExamplePack) {
    // Packs go at about 600 kB/s, so the progress dialog is on screen for the screenshot.
    ContentServer server(
        {"--packs", std::string(QUIZ_SOURCE_DIR) + "/server/packs", "--rate", "600000"});
    ASSERT_TRUE(server.running());
    TempDir data, out;
    std::string script = scriptText("update_install.txt", out.path());
    ASSERT_FALSE(script.empty());
    std::string scriptFile = out.path() + "script.txt";
    std::ofstream(scriptFile) << script;

    std::string command = std::string(QUIZ_BINARY_DIR) + "/quizgame --headless --data " +
                          data.path() + " --server " + server.url() + " --script " + scriptFile +
                          " > " + out.path() + "answers.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(out.path() + "answers.txt");

    rapidjson::Document prices, installed, pack;
    ASSERT_TRUE(readDump(out.path() + "prices.json", prices));
    ASSERT_TRUE(readDump(out.path() + "installed.json", installed));
    ASSERT_TRUE(readDump(out.path() + "pack_puzzle.json", pack));

    // The hint buttons show the server's prices (reveal 8, remove 4, solve 35, skip 18).
    std::vector<std::string> images, texts;
    collect(prices["tree"], images, texts);
    for (const char* price : {"8", "4", "35", "18"})
        EXPECT_TRUE(contains(texts, price)) << price;
    EXPECT_FALSE(contains(texts, "10"));

    const auto& settings = installed["settings"];
    EXPECT_EQ(settings["RESOURCE_VERSION_CODE"].GetInt(), 2);
    EXPECT_STREQ(settings["RESOURCE_DOWNLOAD_LINK"].GetString(), "");
    EXPECT_STREQ(settings["DOWNLOADED_PLIST_FILE_DIR"].GetString(), "pack1");
    EXPECT_EQ(installed["searchPaths"][0].GetString(), data.path() + "pack1/");

    // Level 13 exists only in the pack's catalogue; its first picture comes from the pack.
    images.clear();
    texts.clear();
    collect(pack["tree"], images, texts);
    EXPECT_TRUE(contains(images, "pz_gorilla.png"));
    EXPECT_TRUE(contains(texts, "13"));
    for (const char* shot : {"update_rope.png", "update_progress.png", "pack_puzzle.png"}) {
        EXPECT_TRUE(std::filesystem::exists(out.path() + shot)) << shot;
    }
}
