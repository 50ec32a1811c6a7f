// The packaged catalogue and the catalogue checker (tools/check-catalogue), run as a program on
// real files.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/FileService.h"
#include "support/ToolRunner.h"

namespace fs = std::filesystem;
using tooltest::catalogueXml;
using tooltest::quote;
using tooltest::run;
using tooltest::RunResult;
using tooltest::TempDir;

namespace {

const fs::path kImages = fs::path(QUIZ_ASSETS_DIR) / "graphics" / "images";

RunResult check(const fs::path& catalogue, const std::vector<fs::path>& pictureDirs = {}) {
    std::string command = tooltest::tool("check-catalogue");
    for (const auto& dir : pictureDirs) {
        command += " --pictures " + quote(dir);
    }
    return run(command + " " + quote(catalogue));
}

// The lines of the checker's output that mention a given entry ("level 2, puzzle 1 ").
std::string linesAbout(const std::string& output, const std::string& where) {
    std::string found;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        std::string line = output.substr(start, end - start);
        if (line.find(where) != std::string::npos) {
            found += line + "\n";
        }
        start = end + 1;
    }
    return found;
}

struct SourceRow {
    int level;
    std::string answer, picture, format;
};

// tools/catalogue/puzzles.csv: level, answer, code point, picture, format (no quoted fields).
std::vector<SourceRow> readSourceTable() {
    std::istringstream in(
        tooltest::readFile(fs::path(QUIZ_SOURCE_DIR) / "tools" / "catalogue" / "puzzles.csv"));
    std::vector<SourceRow> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) {
            cells.push_back(cell);
        }
        if (cells.size() == 5) {
            rows.push_back({std::stoi(cells[0]), cells[1], cells[3], cells[4]});
        }
    }
    return rows;
}

// The game reads the catalogue through the file service's search paths; what it reads must be
// the source table, and each picture must resolve, in the lookup order, to the generated file.
TEST(PackagedCatalogue, ReadsThroughTheFileServiceAsTheSourceTableSays) {
    engine::FileService::resetInstance();
    engine::FileService& files = engine::FileService::getInstance();
    files.setResourceRoot(QUIZ_ASSETS_DIR);
    files.setSearchPaths({"graphics/assets", "fonts", "sounds", "graphics/images",
                          "graphics/assets/particles", "graphics/assets/shaders"});
    engine::ValueVector levels = files.getValueVectorFromFile("puzzlelist.plist");

    std::vector<SourceRow> table = readSourceTable();
    ASSERT_FALSE(table.empty());
    ASSERT_EQ(static_cast<int>(levels.size()), table.back().level);
    size_t row = 0;
    for (size_t li = 0; li < levels.size(); ++li) {
        for (const engine::Value& puzzle : levels[li].asValueVector()) {
            ASSERT_LT(row, table.size());
            const SourceRow& want = table[row++];
            const engine::ValueMap& dict = puzzle.asValueMap();
            EXPECT_EQ(static_cast<int>(li) + 1, want.level) << want.answer;
            EXPECT_EQ(dict.at("answer").asString(), want.answer);
            const engine::ValueVector& images = dict.at("questionimages").asValueVector();
            ASSERT_EQ(images.size(), 1u) << want.answer;
            std::string found;
            for (const char* ext : {".png", ".jpg", ".webp"}) {
                found = files.fullPathForFilename(images[0].asString() + ext);
                if (!found.empty()) {
                    break;
                }
            }
            EXPECT_EQ(fs::path(found), kImages / (want.picture + "." + want.format));
        }
    }
    EXPECT_EQ(row, table.size());
    engine::FileService::resetInstance();
}

TEST(PackagedCatalogue, PassesEveryCheckWithoutWarnings) {
    RunResult result = check(kImages / "puzzlelist.plist");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find("warning:"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("no errors"), std::string::npos) << result.output;
}

// One catalogue holding one fault of each kind next to sound puzzles: every fault is listed
// with its level and puzzle, and the sound puzzles are not mentioned.
TEST(CheckCatalogue, ListsEveryOffendingEntry) {
    TempDir dir;
    tooltest::writePng(dir / "cat.png", 8, 8);
    tooltest::writePng(dir / "dog.png", 8, 8);
    tooltest::writeFile(dir / "puzzlelist.plist",
                        catalogueXml({
                            {{"CAT", "cat"}, {"ABCDEFGHIJKLMNOPQRSTU", "dog"}, {"DOG", "missing"}},
                            {},
                            {{"C A T", "dog"}},
                        }));
    RunResult result = check(dir / "puzzlelist.plist");

    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(linesAbout(result.output, "level 1, puzzle 1 "), "");
    EXPECT_NE(linesAbout(result.output, "level 1, puzzle 2 ").find("21 letters"), std::string::npos)
        << result.output;
    EXPECT_NE(linesAbout(result.output, "level 1, puzzle 3 ")
                  .find("no picture found (tried missing.png, missing.jpg, missing.webp)"),
              std::string::npos)
        << result.output;
    EXPECT_NE(linesAbout(result.output, "level 2: ").find("no puzzles"), std::string::npos)
        << result.output;
    // The same letters with spaces between them are the same answer to the player.
    EXPECT_NE(linesAbout(result.output, "level 3, puzzle 1 ").find("repeats level 1, puzzle 1"),
              std::string::npos)
        << result.output;
}

struct AnswerCase {
    const char* answer;
    int status;
    const char* message;  // a part of the reported line, or "" when nothing is reported
};

TEST(CheckCatalogue, JudgesAnswersByWhatThePoolAndTheBoxesHold) {
    const AnswerCase cases[] = {
        {"HOT DOG", 0, ""},
        // An underscore joins words on one row; it takes no pool letter.
        {"T_REX", 0, ""},
        {"ABCDEFGHIJKLMNOPQRST", 0, ""},
        {"ABCDEFGHIJKLMNOPQRSTU", 1, "21 letters"},
        // Twenty letters fit the pool, but with the space there are 21 characters for the boxes.
        {"ABCDEFGHIJ KLMNOPQRST", 1, "21 characters"},
        // The lined layout (the first part is longer than nine) breaks inside the second word.
        {"FIRE EXTINGUISHER", 1, "a word is split across the two rows"},
        // Ten and four: the lined layout, but the break falls on the space.
        {"MAGNIFYING GLASS", 0, ""},
        // A single long word cannot avoid the break.
        {"ABCDEFGHIJKL", 0, ""},
        {" _ ", 1, "no letters"},
        {"", 1, "no letters"},
        {"Cat", 0, "characters other than A to Z"},
        {"CAT ", 0, "starts or ends with a space"},
        // UTF-8: one letter per character, accepted when all four fonts carry it (the upper-case
        // letters of Latin-1 and Latin Extended-A, the Dutch IJ among them).
        {"CAF\xc3\x89", 0, "characters other than A to Z"},
        {"\xc5\x81\xc3\x93"
         "D\xc5\xb9",
         0, "characters other than A to Z"},
        {"\xc4\xb2SSEL", 0, "characters other than A to Z"},
        {"\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89"
         "\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89",
         0, "characters other than A to Z"},
        // Lower-case accents, the euro sign and letters of other scripts are refused.
        {"CAF\xc3\xa9", 1, "fonts do not carry (U+00E9)"},
        {"\xe2\x82\xacURO", 1, "fonts do not carry (U+20AC)"},
        {"\xe6\x97\xa5\xe6\x9c\xac", 1, "fonts do not carry (U+65E5 U+672C)"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        tooltest::writePng(dir / "pic.png", 4, 4);
        tooltest::writeFile(dir / "puzzlelist.plist", catalogueXml({{{c.answer, "pic"}}}));
        RunResult result = check(dir / "puzzlelist.plist");
        EXPECT_EQ(result.status, c.status) << '"' << c.answer << "\"\n" << result.output;
        std::string about = linesAbout(result.output, "level 1, puzzle 1 ");
        if (*c.message == '\0') {
            EXPECT_EQ(about, "") << '"' << c.answer << '"';
        } else {
            EXPECT_NE(about.find(c.message), std::string::npos) << '"' << c.answer << "\"\n"
                                                                << result.output;
        }
    }
}

// Pictures are found as the game finds them: .png, then .jpg, then .webp, in any of the folders.
TEST(CheckCatalogue, LooksPicturesUpInTheGamesOrder) {
    TempDir dir;
    fs::path packaged = dir / "packaged";
    fs::path pack = dir / "pack";
    fs::create_directories(packaged);
    fs::create_directories(pack);
    fs::copy_file(kImages / "pz_owl.webp", pack / "only_webp.webp");
    fs::copy_file(kImages / "pz_cow.jpg", packaged / "only_jpg.jpg");
    // The PNG is taken before the JPEG, so a broken PNG hides a good JPEG.
    tooltest::writeFile(packaged / "broken.png", "not a picture");
    fs::copy_file(kImages / "pz_cow.jpg", packaged / "broken.jpg");
    // A JPEG under a PNG name is a packaging slip, even though a decoder might take it.
    fs::copy_file(kImages / "pz_cow.jpg", pack / "mislabelled.png");
    tooltest::writePng(pack / "wide.png", 8, 4);
    tooltest::writeFile(dir / "puzzlelist.plist", catalogueXml({{
                                                      {"ONE", "only_webp"},
                                                      {"TWO", "only_jpg"},
                                                      {"THREE", "broken"},
                                                      {"FOUR", "mislabelled"},
                                                      {"FIVE", "wide"},
                                                      {"SIX", "../packaged/only_jpg"},
                                                  }}));
    RunResult result = check(dir / "puzzlelist.plist", {packaged, pack});

    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(linesAbout(result.output, "puzzle 1 "), "");
    EXPECT_EQ(linesAbout(result.output, "puzzle 2 "), "");
    EXPECT_NE(linesAbout(result.output, "puzzle 3 ").find("broken.png is not a readable PNG"),
              std::string::npos)
        << result.output;
    EXPECT_NE(linesAbout(result.output, "puzzle 4 ").find("not a readable PNG"), std::string::npos)
        << result.output;
    EXPECT_NE(linesAbout(result.output, "puzzle 5 ").find("warning: level 1, puzzle 5 "),
              std::string::npos)
        << result.output;
    EXPECT_NE(linesAbout(result.output, "puzzle 6 ").find("not a plain file name"),
              std::string::npos)
        << result.output;
}

TEST(CheckCatalogue, RejectsFilesThatAreNoCatalogue) {
    TempDir dir;
    struct FileCase {
        const char* content;
        int status;
        const char* message;
    } const cases[] = {
        {"<plist version=\"1.0\"><array><array>", 2, "cannot read"},
        {"", 2, "cannot read"},
        {"<plist version=\"1.0\"><dict/></plist>", 1, "the root is not an array of levels"},
        {"<plist version=\"1.0\"><array/></plist>", 1, "the catalogue has no levels"},
        {"<plist version=\"1.0\"><array><string>x</string></array></plist>", 1,
         "level 1: the level is not an array"},
        {"<plist version=\"1.0\"><array><array><dict><key>answer</key><integer>7</integer>"
         "</dict></array></array></plist>",
         1, "answer is missing or not a string"},
    };
    for (const auto& c : cases) {
        tooltest::writeFile(dir / "puzzlelist.plist", c.content);
        RunResult result = check(dir / "puzzlelist.plist");
        EXPECT_EQ(result.status, c.status) << c.content << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.content << "\n"
                                                                    << result.output;
    }
    RunResult absent = check(dir / "absent.plist");
    EXPECT_EQ(absent.status, 2) << absent.output;
}

}  // namespace
