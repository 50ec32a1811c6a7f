// The game in a real window under Xvfb, played with xdotool as a player plays it.
#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/io/FileService.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "puzzle/GameRecords.h"
#include "puzzle/PuzzleRules.h"
#include "shell/Protocol.h"
#include "state/GameState.h"
#include "support/DesktopSupport.h"
#include "support/GameWindow.h"

using namespace xsession;

namespace {

// The pool letters carry the tags 11 to 30.
constexpr int kLastLetterTag = 30;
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
    // The message box of the title once it is shown (within `seconds`); empty when none came.
    std::string boxTitled(const std::string& title, double seconds = 20) {
        std::string box;
        waitFor(
            [&] {
                box = display.windowTitled(title);
                return !box.empty();
            },
            seconds);
        return box;
    }

    desktop_test::TempDir folder;
    VirtualDisplay display;
    GameWindow game{display, folder.path()};
    rapidjson::Document dump;
};

// The mean brightness (0..255) of a design rectangle centred on a node, in a picture of the window.
double brightness(engine::Texture* picture, const ShownNode& node) {
    int x0, y0, x1, y1;
    GameWindow::toWindow(node.x - node.w / 4, node.y + node.h / 4, x0, y0);
    GameWindow::toWindow(node.x + node.w / 4, node.y - node.h / 4, x1, y1);
    double sum = 0;
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            engine::Color4B c = picture->colorAt(x, y);
            sum += (c.r + c.g + c.b) / 3.0;
            ++count;
        }
    }
    return count ? sum / count : -1;
}

int coins(const rapidjson::Document& d) {
    return d["settings"]["TOTAL_COIN_COUNT"].GetInt();
}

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
    ASSERT_TRUE(onScene(protocol::kMainMenuScene)) << game.log();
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
    const std::string box = boxTitled("Leave the game");
    ASSERT_FALSE(box.empty()) << "no exit question:\n" << game.log();
    // Return picks the box's default button, Leave.
    display.run("xdotool windowfocus --sync " + box + " key Return");
    EXPECT_EQ(game.process().wait(30), 0) << game.log();
    ASSERT_TRUE(game.readDump(dump)) << "the dump is written on exit";
    EXPECT_TRUE(hostCalled(dump, protocol::kExitRequest));
    EXPECT_NE(game.log().find("Button choosen: 1"), std::string::npos) << game.log();
}

TEST_F(WindowTest, ClosingTheWindowEndsTheGameAndWritesTheDump) {
    start();
    ASSERT_TRUE(onScene(protocol::kMainMenuScene)) << game.log();
    // The window manager's close and a terminal's interrupt both arrive as the end of the game.
    game.process().signal(SIGTERM);
    EXPECT_EQ(game.process().wait(30), 0) << game.log();
    ASSERT_TRUE(game.readDump(dump));
    EXPECT_EQ(dump["scene"].GetInt(), protocol::kMainMenuScene);
    EXPECT_TRUE(hostCalled(dump, protocol::kMainMenuShownRequest));
}

TEST_F(WindowTest, PlayThenALevelThenTheFirstAnswerShowsTheWinOverlayAndPaysFiveCoins) {
    // The answer of the first puzzle, read from the packaged catalogue.
    mPuzzleLevels = engine::FileService::getInstance().getValueVectorFromFile(
        std::string(QUIZ_ASSETS_DIR) + "/graphics/images/puzzlelist.plist");
    std::string letters = PuzzleRules::lettersOf(GameState::answerOf(1, 1));
    ASSERT_FALSE(letters.empty());

    start();
    ASSERT_TRUE(onScene(protocol::kMainMenuScene)) << game.log();
    int coinsBefore = coins(dump);
    ShownNode play = game.waitForStill("Play", false, "ControlButton");
    ASSERT_TRUE(play.found) << game.log();
    ASSERT_TRUE(game.clickForScene(play, protocol::kLevelScene, dump)) << game.log();
    ShownNode row = game.waitForStill("Level 1");
    ASSERT_TRUE(row.found) << game.log();
    engine::RefPtr<engine::Texture> levels = shot("level-list");
    ASSERT_TRUE(game.clickForScene(row, protocol::kPuzzleScene, dump)) << game.log();
    // The twenty letters pop in one after another, after the hint buttons have slid in: the last
    // one standing at full size means the screen is ready.
    ASSERT_TRUE(game.waitForTagStill(kLastLetterTag, "ControlButton").found) << game.log();
    // The hint buttons slide apart into their places; Solve (priced 40) does not swell as Help,
    // Free! and Skip do, so it standing still means the row is in place.
    ASSERT_TRUE(game.waitForStill("40", false, "ControlButton").found);
    // A pool letter that is not in the answer stays in its slot: the win overlay dims it.
    ShownNode filler;
    for (char c = 'A'; c <= 'Z' && !filler.found; ++c) {
        if (letters.find(c) == std::string::npos) {
            filler = game.waitForStill(std::string(1, c), false, "ControlButton", 1);
        }
    }
    ASSERT_TRUE(filler.found) << "no filler letter in the pool";
    engine::RefPtr<engine::Texture> puzzle = shot("puzzle");
    ASSERT_TRUE(puzzle);
    std::string answer = GameState::answerOf(1, 1);
    for (std::size_t i = 0; i < answer.size(); ++i) {
        if (PuzzleRules::isGap(answer[i]))
            continue;
        std::string c(1, letters[PuzzleRules::lettersOf(answer.substr(0, i)).size()]);
        ShownNode letter = game.waitForStill(c, false, "ControlButton");
        ASSERT_TRUE(letter.found) << "no pool letter " << c << "\n" << game.log();
        game.click(letter);
        // The letter flies into its box, whose label then shows it; the next tap waits for that.
        int label = (kFirstBoxTag + static_cast<int>(i)) * 2;
        ASSERT_TRUE(waitFor(
            [&] { return game.dump(dump) && findTag(dump["tree"], label, "Label").text == c; }, 20))
            << "letter " << c << " did not land\n"
            << (shot("letter-" + c), game.log());
    }

    // The overlay's buttons fly in from below the screen; Continue standing inside it means the
    // win is shown and the reward paid.
    ShownNode proceed;
    ASSERT_TRUE(waitFor(
        [&] {
            proceed = game.waitForStill("Continue", false, "ControlButton", 5);
            return proceed.found && proceed.y - proceed.h / 2 > 0;
        },
        30))
        << "no win overlay\n"
        << game.log();
    // The window shows the overlay once the display server has drawn what the game sent it; on
    // a loaded machine that can come a little after the scene holds it, so the window is
    // pictured again until it does (or 30 s have passed).
    double before = brightness(puzzle.get(), filler), after = -1, shownButton = 0;
    engine::RefPtr<engine::Texture> win;
    waitFor(
        [&] {
            win = shot("win");
            if (!win)
                return false;
            after = brightness(win.get(), filler);
            shownButton =
                std::abs(brightness(win.get(), proceed) - brightness(puzzle.get(), proceed));
            engine::AutoreleasePool::drain();
            return after < 0.8 * before && shownButton > 20;
        },
        30);
    ASSERT_TRUE(win);
    EXPECT_LT(after, 0.8 * before) << "the overlay dims the pool: " << before << " -> " << after;
    EXPECT_GT(shownButton, 20) << "the Continue button is drawn where the dump puts it";
    ASSERT_TRUE(game.dump(dump));
    EXPECT_TRUE(hostCalled(dump, protocol::kPuzzleSolvedRequest))
        << "the host hears of the solved puzzle";

    game.process().signal(SIGTERM);
    EXPECT_EQ(game.process().wait(30), 0) << game.log();
    ASSERT_TRUE(game.readDump(dump));
    EXPECT_EQ(coins(dump), coinsBefore + 5);
    EXPECT_EQ(dump["settings"]["CURRENT_PUZZLE_INDEX"].GetInt(), 2);
}

TEST_F(WindowTest, AShopPackBoughtInTheHostsMessageBoxCreditsItsCoins) {
    start();
    ASSERT_TRUE(onScene(protocol::kMainMenuScene)) << game.log();
    int coinsBefore = coins(dump);
    ShownNode store = game.waitForStill("Store", false, "ControlButton");
    ASSERT_TRUE(store.found) << game.log();
    game.click(store);
    ShownNode pack = game.waitForStill("250");
    ASSERT_TRUE(pack.found) << "no coin shop\n" << game.log();
    ASSERT_TRUE(game.waitForStill("$1.99").found);
    engine::RefPtr<engine::Texture> shop = shot("shop");
    ASSERT_TRUE(shop);
    game.click(pack);

    const std::string box = boxTitled("Coin shop");
    ASSERT_FALSE(box.empty()) << "no purchase question\n" << game.log();
    display.run("import -window " + box + " " + kShots + "purchase-question.png");
    // Return picks Buy, the box's default button.
    display.run("xdotool windowfocus --sync " + box + " key Return");
    ASSERT_TRUE(waitFor([&] { return game.dump(dump) && coins(dump) == coinsBefore + 250; }, 20))
        << game.log();
    EXPECT_NE(game.log().find("host: request 188 answered 1"), std::string::npos) << game.log();
    shot("shop-bought");

    game.process().signal(SIGTERM);
    EXPECT_EQ(game.process().wait(30), 0) << game.log();
    ASSERT_TRUE(game.readDump(dump));
    EXPECT_EQ(coins(dump), coinsBefore + 250) << "the purchase is stored";
    bool asked = false;
    for (const auto& call : dump["host"].GetArray()) {
        if (std::string(call["method"].GetString()) == "onPerformNativeAction" &&
            call["arg"].IsString() &&
            std::string(call["arg"].GetString()) == "com.pinwheelapp.games.vuvaroviza.coin2") {
            asked = true;
        }
    }
    EXPECT_TRUE(asked) << "the host was asked for the 250-coin product";
}

// Where a window stands on the display and how large it is.
struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
    bool found = false;
};
Placement placementOf(const VirtualDisplay& display, const std::string& window) {
    Placement p;
    std::string text = display.run("xdotool getwindowgeometry " + window);
    p.found = std::sscanf(text.c_str() + std::min(text.find("Position:"), text.size()),
                          "Position: %d,%d", &p.x, &p.y) == 2 &&
              std::sscanf(text.c_str() + std::min(text.find("Geometry:"), text.size()),
                          "Geometry: %dx%d", &p.w, &p.h) == 2;
    return p;
}

// Share puts the share text on the clipboard and says so in a box centred over the game window;
// More hands the more-games page to the browser opener.
TEST_F(WindowTest, ShareFillsTheClipboardAndMoreOpensThePage) {
    if (findProgram("xclip").empty())
        GTEST_SKIP() << "the clipboard check needs xclip (tools/setup installs it)";
    const std::string bin = folder.path() + "bin/", opened = folder.path() + "opened.txt";
    std::filesystem::create_directories(bin);
    {
        std::ofstream opener(bin + "xdg-open");
        opener << "#!/bin/sh\nprintf '%s' \"$1\" > " << opened << "\n";
    }
    std::filesystem::permissions(bin + "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    game.setEnvironment({"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")});
    start();
    ASSERT_TRUE(onScene(protocol::kMainMenuScene)) << game.log();

    ShownNode share = game.waitForStill("sh_ic.png", true);
    ASSERT_TRUE(share.found) << game.log();
    game.click(share);
    // A click taken while the loaded machine was still zooming the dialog in is given again, as
    // a player taps again; at most three times.
    std::string box;
    for (int attempt = 0; attempt < 3 && box.empty(); ++attempt) {
        ShownNode facebook = game.waitForStill("Share On Facebook");
        if (!facebook.found)
            break;
        game.click(facebook);
        box = boxTitled("Share", 10);
    }
    if (box.empty())
        box = boxTitled("Share", 10);
    ASSERT_FALSE(box.empty()) << "no share notice\n" << game.log();
    display.run("import -window " + box + " " + kShots + "share-notice.png");
    const Placement over = placementOf(display, game.window()), notice = placementOf(display, box);
    ASSERT_TRUE(over.found && notice.found);
    EXPECT_NEAR(notice.x + notice.w / 2.0, over.x + over.w / 2.0, 2) << "centred across\n"
                                                                     << game.log();
    EXPECT_GE(notice.x, over.x) << "no wider than the window";
    EXPECT_LE(notice.x + notice.w, over.x + over.w);
    EXPECT_GE(notice.y, over.y);
    EXPECT_LE(notice.y + notice.h, over.y + over.h) << "over the window, not beside it";
    // A key pressed before the box's own process reads its keys is lost on a loaded machine:
    // pressed again, at most three times.
    bool closed = false;
    for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
        display.run("xdotool windowfocus --sync " + box + " key Return");
        closed = waitFor([&] { return display.windowTitled("Share").empty(); }, 5);
    }
    ASSERT_TRUE(closed) << game.log();
    // The game owns the clipboard and hands it over once the box is closed.
    std::string clipboard;
    ASSERT_TRUE(waitFor(
        [&] {
            clipboard = display.run("timeout 5 xclip -o -selection clipboard");
            return !clipboard.empty();
        },
        20))
        << game.log();
    EXPECT_NE(clipboard.find("https://play.google.com/store/apps/details?id="), std::string::npos)
        << clipboard;

    ShownNode more = game.waitForStill("More!!!");
    ASSERT_TRUE(more.found) << game.log();
    game.click(more);
    std::error_code absent;
    ASSERT_TRUE(
        waitFor([&] { return std::filesystem::file_size(opened, absent) > 0 && !absent; }, 20))
        << "the opener was not run\n"
        << game.log();
    std::ifstream in(opened);
    std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(page.rfind("https://play.google.com/store/search?", 0), 0u) << page;
    EXPECT_NE(game.log().find("host: more games: "), std::string::npos) << game.log();
}
