// The game in a real window under Xvfb, played with xdotool as a player plays it.
#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/io/FileService.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "support/DesktopSupport.h"
#include "support/GameWindow.h"

using namespace xsession;

namespace {

const std::string kGame = std::string(QUIZ_BINARY_DIR) + "/quizgame";
// Pictures of the window are kept here for a person to look at.
const std::string kShots = std::string(QUIZ_BINARY_DIR) + "/desktop-shots/";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing = VirtualDisplay::missingTools();
        if (!missing.empty())
            GTEST_SKIP() << "the window test needs " << missing << " (tools/setup installs them)";
        ASSERT_TRUE(display.start(folder / "xvfb.log")) << "Xvfb did not start";
        std::filesystem::create_directories(kShots);
    }
    // Pictures decoded here are handed to reference counting, which no frame drains.
    void TearDown() override { engine::AutoreleasePool::drain(); }
    void start(const std::vector<std::string>& extra = {}) {
        ASSERT_TRUE(game.start(kGame, extra)) << "no window:\n" << game.log();
    }
    engine::Texture* shot(const std::string& name) {
        std::string path = kShots + name + ".png";
        if (!game.screenshot(path))
            return nullptr;
        auto bytes = engine::FileService::getInstance().getDataFromFile(path);
        return engine::decodeImage(bytes, path);
    }
    bool onScene(int tag) { return game.waitForScene(tag, dump); }

    desktop_test::TempDir folder;
    VirtualDisplay display;
    GameWindow game{display, folder.path()};
    rapidjson::Document dump;
};

bool hostCalled(const rapidjson::Document& d, int code) {
    for (const auto& call : d["host"].GetArray()) {
        if (std::string(call["method"].GetString()) == "onSetTypeCall" &&
            call["arg"].GetInt() == code)
            return true;
    }
    return false;
}

}  // namespace

TEST_F(WindowTest, MainMenuFillsThePortraitWindowAndTheBackKeyAsksToLeave) {
    start();
    ASSERT_TRUE(onScene(100)) << game.log();
    ASSERT_TRUE(game.waitForStill("Play").found) << game.log();
    engine::RefPtr<engine::Texture> picture = shot("main-menu");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getPixelsWide(), GameWindow::kWidth);
    EXPECT_EQ(picture->getPixelsHigh(), GameWindow::kHeight);
    // The background covers the window to its corners: no black bars.
    for (auto [x, y] :
         {std::pair{1, 1}, std::pair{574, 1}, std::pair{1, 766}, std::pair{574, 766}}) {
        engine::Color4B c = picture->colorAt(x, y);
        EXPECT_GT(c.r + c.g + c.b, 60) << x << "," << y;
    }

    game.key("Escape");
    std::string box;
    ASSERT_TRUE(waitFor(
        [&] {
            box = display.windowTitled("Leave the game");
            return !box.empty();
        },
        20))
        << "no exit question:\n"
        << game.log();
    // Return picks the box's default button, Leave.
    display.run("xdotool windowfocus --sync " + box + " key Return");
    EXPECT_EQ(game.process().wait(30), 0) << game.log();
    ASSERT_TRUE(game.readDump(dump)) << "the dump is written on exit";
    EXPECT_TRUE(hostCalled(dump, 989));
    EXPECT_NE(game.log().find("Button choosen: 1"), std::string::npos) << game.log();
}

TEST_F(WindowTest, ClosingTheWindowEndsTheGameAndWritesTheDump) {
    start();
    ASSERT_TRUE(onScene(100)) << game.log();
    // The window manager's close and a terminal's interrupt both arrive as the end of the game.
    game.process().signal(SIGTERM);
    EXPECT_EQ(game.process().wait(30), 0) << game.log();
    ASSERT_TRUE(game.readDump(dump));
    EXPECT_EQ(dump["scene"].GetInt(), 100);
    EXPECT_TRUE(hostCalled(dump, 100));
}
