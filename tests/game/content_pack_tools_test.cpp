// The content-pack builder (tools/make-pack) and the example pack it built
// (server/packs/pack1.zip), read back with minizip as the game reads a downloaded pack.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ToolRunner.h"

namespace fs = std::filesystem;
using tooltest::quote;
using tooltest::run;
using tooltest::RunResult;
using tooltest::TempDir;
using tooltest::ZipEntry;

namespace {

const fs::path kImages = fs::path(QUIZ_ASSETS_DIR) / "graphics" / "images";

std::vector<std::string> namesOf(const std::vector<ZipEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) {
        names.push_back(e.name);
    }
    return names;
}

class MakePack : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(pictures);
        tooltest::writePng(pictures / "pz_kite.png", 16, 16);
        fs::copy_file(kImages / "pz_owl.webp", pictures / "pz_night_bird.webp");
        tooltest::writePng(pictures / "pz_unused.png", 16, 16);
    }

    RunResult makePack(const std::string& csv, const std::string& extra = "",
                       const std::string& name = "pack9") {
        tooltest::writeFile(dir / "levels.csv", csv);
        return run(tooltest::tool("make-pack") + " --pictures " + quote(pictures) + " --csv " +
                   quote(dir / "levels.csv") + " --name " + quote(name) + " --out " + quote(out) +
                   " " + extra);
    }

    // Unpacks the pack and checks its catalogue as the game would see it after the install.
    RunResult checkUnpacked(const std::vector<fs::path>& moreDirs = {}) {
        fs::path into = dir / "unpacked";
        tooltest::extractZip(tooltest::readZip(out), into);
        std::string command =
            tooltest::tool("check-catalogue") + " --pictures " + quote(into / "pack9");
        for (const auto& d : moreDirs) {
            command += " --pictures " + quote(d);
        }
        return run(command + " " + quote(into / "pack9" / "puzzlelist.plist"));
    }

    TempDir dir;
    fs::path pictures = dir / "pictures";
    fs::path out = dir / "out" / "pack.zip";
};

// The archive holds one folder with the catalogue and exactly the pictures it names, which is
// the layout the game's unpacker records as a search path and a catalogue folder.
TEST_F(MakePack, BuildsOneFolderWithTheCatalogueAndItsPictures) {
    RunResult result = makePack(
        "level,answer,picture\n"
        "1,KITE,pz_kite\n"
        "2,NIGHT BIRD,pz_night_bird\n"
        "1,\"RED_KITE\",pz_kite\n");
    ASSERT_EQ(result.status, 0) << result.output;

    std::vector<ZipEntry> entries = tooltest::readZip(out);
    EXPECT_EQ(namesOf(entries),
              (std::vector<std::string>{"pack9/", "pack9/puzzlelist.plist", "pack9/pz_kite.png",
                                        "pack9/pz_night_bird.webp"}));
    RunResult unpacked = checkUnpacked();
    EXPECT_EQ(unpacked.status, 0) << unpacked.output;
    EXPECT_NE(unpacked.output.find("2 levels, 3 puzzles"), std::string::npos) << unpacked.output;
    // Puzzles keep their CSV order within their level (the picture warning names the second).
    EXPECT_NE(unpacked.output.find("level 1, puzzle 2 (\"RED_KITE\")"), std::string::npos)
        << unpacked.output;
}

TEST_F(MakePack, RefusesABadPackAndWritesNothing) {
    struct Case {
        const char* csv;
        const char* name;
        const char* message;
    } const cases[] = {
        {"1,KITE,pz_kite\n1,ABCDEFGHIJKLMNOPQRSTU,pz_kite\n", "pack9",
         "level 1, puzzle 2 (\"ABCDEFGHIJKLMNOPQRSTU\"): the answer has 21 letters"},
        {"1,KITE,pz_kite\n2,MOON,pz_moon\n", "pack9", "level 2, puzzle 1 (\"MOON\"): no picture"},
        {"1,KITE,pz_kite\n3,OWL,pz_night_bird\n", "pack9", "without gaps"},
        {"one,KITE,pz_kite\n", "pack9", "header must name level, answer and picture"},
        {"0,KITE,pz_kite\n", "pack9", "is not a number from 1"},
        {"1,KITE\n", "pack9", "expected level, answer and picture"},
        {"", "pack9", "no puzzles"},
        {"1,KITE,pz_kite\n", "../escape", "must be a plain name"},
    };
    for (const auto& c : cases) {
        RunResult result = makePack(c.csv, "", c.name);
        EXPECT_EQ(result.status, 1) << c.csv << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.csv << "\n"
                                                                    << result.output;
        EXPECT_FALSE(fs::exists(out)) << c.csv;
    }
}

// A pack that adds levels keeps the packaged ones in front, so stored progress still points at
// the same puzzles after the install; the packaged pictures stay where they are.
TEST_F(MakePack, AddsLevelsAfterABaseCatalogue) {
    fs::path base = dir / "base";
    tooltest::writePng(base / "pz_sun.png", 16, 16);
    tooltest::writeFile(base / "puzzlelist.plist",
                        tooltest::catalogueXml({{{"SUN", "pz_sun"}}, {{"SUN RAYS", "pz_sun"}}}));
    std::string withBase = "--base " + quote(base / "puzzlelist.plist");

    RunResult numbered = makePack("1,KITE,pz_kite\n", withBase);
    EXPECT_EQ(numbered.status, 1) << numbered.output;
    EXPECT_NE(numbered.output.find("they must be 3 to 3"), std::string::npos) << numbered.output;

    RunResult result = makePack("3,KITE,pz_kite\n3,NIGHT BIRD,pz_night_bird\n", withBase);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(namesOf(tooltest::readZip(out)).size(), 4u);
    RunResult unpacked = checkUnpacked({base});
    EXPECT_EQ(unpacked.status, 0) << unpacked.output;
    EXPECT_NE(unpacked.output.find("3 levels, 4 puzzles"), std::string::npos) << unpacked.output;

    // The packaged folders are searched before the pack at every start, so a pack picture that
    // shares a packaged name would be shown only until then.
    fs::remove(out);
    tooltest::writePng(pictures / "pz_sun.png", 16, 16);
    RunResult shadowed = makePack("3,BRIGHT SUN,pz_sun\n", withBase);
    EXPECT_EQ(shadowed.status, 1) << shadowed.output;
    EXPECT_NE(shadowed.output.find("\"pz_sun\" is also packaged"), std::string::npos)
        << shadowed.output;
    EXPECT_FALSE(fs::exists(out));
}

// The example pack offered by the reference content server: one folder, a sound catalogue
// whose first levels are the packaged ones unchanged, and new pictures of its own.
TEST(ExamplePack, ExtendsThePackagedCatalogue) {
    const fs::path pack = fs::path(QUIZ_SOURCE_DIR) / "server" / "packs" / "pack1.zip";
    std::vector<ZipEntry> entries = tooltest::readZip(pack);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "pack1/");
    EXPECT_EQ(entries[1].name, "pack1/puzzlelist.plist");
    for (const auto& e : entries) {
        EXPECT_EQ(e.name.rfind("pack1/", 0), 0u) << e.name;
        EXPECT_EQ(e.name.find(".."), std::string::npos) << e.name;
        std::string file = e.name.substr(std::string("pack1/").size());
        if (!file.empty() && file != "puzzlelist.plist") {
            EXPECT_EQ(file.rfind("pz_", 0), 0u) << e.name;
            fs::path stem = fs::path(file).stem();
            for (const char* ext : {".png", ".jpg", ".webp"}) {
                EXPECT_FALSE(fs::exists(kImages / (stem.string() + ext)))
                    << e.name << " is packaged as well";
            }
        }
    }

    TempDir dir;
    tooltest::extractZip(entries, dir.path());
    RunResult result =
        run(tooltest::tool("check-catalogue") + " --pictures " + quote(dir / "pack1") +
            " --pictures " + quote(kImages) + " " + quote(dir / "pack1" / "puzzlelist.plist"));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find("warning:"), std::string::npos) << result.output;

    // Both files come from the same writer, so the packaged levels are a text prefix of the
    // pack's catalogue up to the packaged root's closing tag.
    std::string packaged = tooltest::readFile(kImages / "puzzlelist.plist");
    const std::string closing = "</array>\n</plist>\n";
    ASSERT_GT(packaged.size(), closing.size());
    ASSERT_EQ(packaged.substr(packaged.size() - closing.size()), closing);
    std::string levels = packaged.substr(0, packaged.size() - closing.size());
    EXPECT_EQ(entries[1].content.compare(0, levels.size(), levels), 0);
    EXPECT_GT(entries[1].content.size(), packaged.size());
}

}  // namespace

// tools/catalogue/build keeps the emoji set it installs in build/emoji of the checkout, not in a
// folder every user and run of the machine shares; two runs installing at the same time each
// find a whole set in place, and leave no folder of their own behind. npm is a stand-in here that
// takes a moment to install.
TEST(CatalogueBuild, KeepsTheEmojiSetInTheCheckoutAndTwoRunsNeverShareAHalfInstalledOne) {
    TempDir dir;
    tooltest::writeFile(dir / "bin" / "npm",
                        "#!/bin/sh\n"
                        "# npm install --no-save --prefix DIR PACKAGE\n"
                        "sleep 0.5\n"
                        "mkdir -p \"$4/node_modules/@twemoji/svg\"\n"
                        "echo '{}' > \"$4/node_modules/@twemoji/svg/package.json\"\n");
    fs::permissions(dir / "bin" / "npm", fs::perms::owner_all);
    const fs::path prefix = dir / "build" / "emoji";
    tooltest::writeFile(dir / "install.py",
                        "import sys\n"
                        "from importlib.machinery import SourceFileLoader\n"
                        "from pathlib import Path\n"
                        "build = SourceFileLoader('build', sys.argv[1]).load_module()\n"
                        "print('default', build.EMOJI_PREFIX == build.ROOT / 'build' / 'emoji')\n"
                        "build.EMOJI_PREFIX = Path(sys.argv[2])\n"
                        "folder = build.emoji_dir(None)\n"
                        "print('whole', (folder / 'package.json').is_file())\n");
    const std::string one =
        "PATH=" + quote(dir / "bin") + ":\"$PATH\" python3 " + quote(dir / "install.py") + " " +
        quote(fs::path(QUIZ_SOURCE_DIR) / "tools" / "catalogue" / "build") + " " + quote(prefix);
    const RunResult result = run("(" + one + ") & (" + one + ") & wait");
    ASSERT_EQ(result.status, 0) << result.output;
    for (const char* line : {"default True\n", "whole True\n"}) {
        std::size_t count = 0;
        for (std::size_t at = result.output.find(line); at != std::string::npos;
             at = result.output.find(line, at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << line << result.output;
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir / "build"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"emoji"}) << "no run's own folder stays";
}
