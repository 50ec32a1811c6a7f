// The autoplay as a separate program, the way tools/play runs it without a display.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "shell/Protocol.h"
#include "support/DesktopSupport.h"
#include "support/XSession.h"

namespace {

const std::string kGame = std::string(QUIZ_BINARY_DIR) + "/quizgame";

std::vector<std::string> picturesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order. The pictures' names begin with a two-digit number,
    // so sorting them gives the order of those numbers.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Autoplay, PlaysPuzzlesFromTheStartAndPicturesEveryScreenItPasses) {
    desktop_test::TempDir folder;
    int status = -1;
    // The data folder lies in a fresh temporary folder, so no earlier progress or coins reach the
    // run; the "coins 100" expected below depends on that. Error output is joined to the normal
    // output so that a failure message shows both.
    std::string output = xsession::capture(
        kGame + " --headless --autoplay 3 --shots " + folder.path() + "shots --data " +
            folder.path() + "data --dump-on-exit " + folder.path() + "dump.json 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    std::smatch m;
    // An assertion that ends the test, because the groups read below exist only after a match: the
    // final coins, the frames and the number of pictures.
    ASSERT_TRUE(std::regex_search(
        output, m,
        std::regex("autoplay: 3 of 3 puzzles solved, coins 100 -> (\\d+), (\\d+) "
                   "frames, [0-9.]+ s of game time in [0-9.]+ s, (\\d+) pictures\n")))
        << output;
    // The first three puzzles of level 1 pay five coins each; the Reveal hint used on the third
    // costs its price of 10.
    int coins = std::stoi(m[1]);
    // 100 + 3 * 5 - 10 = 105.
    EXPECT_EQ(coins, 105);
    EXPECT_GT(std::stoi(m[2]), 0);
    // Two menu screens, three puzzles, three wins and the one hint make nine pictures, the count
    // the program itself must report below.
    EXPECT_EQ(
        picturesIn(folder.path() + "shots"),
        (std::vector<std::string>{"01-main-menu.png", "02-level-list.png", "03-puzzle-1-1.png",
                                  "04-win-1-1.png", "05-puzzle-1-2.png", "06-win-1-2.png",
                                  "07-puzzle-1-3.png", "08-hint-1-3.png", "09-win-1-3.png"}));
    EXPECT_EQ(m[3], "9");
    for (const std::string& name : picturesIn(folder.path() + "shots")) {
        std::ifstream in(folder.path() + "shots/" + name, std::ios::binary);
        // A PNG file starts with one non-letter byte followed by the letters PNG, so the
        // comparison skips the first byte. The zeros make a file that is too short fail the
        // comparison.
        char magic[8] = {};
        in.read(magic, 8);
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << name;
    }

    std::ifstream in(folder.path() + "dump.json");
    // The braces keep this from being read as the declaration of a function.
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    rapidjson::Document dump;
    dump.Parse(text.c_str());
    // Text that does not parse leaves no object, and the lookups below need one, so the test stops
    // here.
    ASSERT_TRUE(dump.IsObject());
    // The balance in the dumped settings must agree with the one printed in the summary line.
    EXPECT_EQ(dump["settings"]["TOTAL_COIN_COUNT"].GetInt(), coins);
    EXPECT_EQ(dump["settings"]["CURRENT_PUZZLE_INDEX"].GetInt(), 4) << "the fourth puzzle is next";
    EXPECT_EQ(dump["scene"].GetInt(), protocol::kPuzzleScene);
}

TEST(Autoplay, ProgressGivesALinePerSolvedPuzzleWithTheMemoryInUse) {
    desktop_test::TempDir folder;
    int status = -1;
    std::string output = xsession::capture(
        kGame + " --headless --autoplay 2 --progress --data " + folder.path() + "data 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    // The heap figure may be -1, so it is matched but not checked; the resident and texture sizes
    // must be above 0.
    std::regex line(
        "autoplay: (\\d+) solved, resident (\\d+) KB, heap (-1|\\d+) bytes, "
        "textures (\\d+) bytes\n");
    std::vector<int> solved;
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) {
        solved.push_back(std::stoi((*it)[1]));
        EXPECT_GT(std::stol((*it)[2]), 0) << output;
        EXPECT_GT(std::stol((*it)[4]), 0) << "the pictures on screen are cached";
    }
    // Comparing the whole list catches a missing line, a repeated one and a wrong order.
    EXPECT_EQ(solved, (std::vector<int>{1, 2})) << output;
}

TEST(Autoplay, BadRequestsAreRefusedWithAMessage) {
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--autoplay 2", "--autoplay runs on the headless platform: add --headless"},
        {"--headless --autoplay 0", "bad puzzle count: 0"},
        {"--headless --autoplay many", "bad puzzle count: many"},
        {"--headless --autoplay 2 --script x.txt", "--autoplay and --script exclude each other"},
        {"--host-policy maybe", "host policy must be approve or decline: maybe"},
        {"--headless --shots", "--shots needs a value"},
    };
    for (const Case& c : cases) {
        int status = -1;
        std::string output = xsession::capture(kGame + " " + c.arguments + " 2>&1", &status);
        // Status 2 marks a refused request, while the runs above end with 0.
        EXPECT_EQ(status, 2) << c.arguments;
        // The whole output is compared, so a refusal must print its one line and nothing before or
        // after it.
        EXPECT_EQ(output, std::string("quizgame: ") + c.message + "\n") << c.arguments;
    }
}
