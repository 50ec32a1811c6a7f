/*
 * Checks how file names are resolved through an ordered list of folders and how files are written,
 * read, renamed and removed, using real files in temporary folders. The file service is
 * process-wide, so the fixture resets it around each test and points it at a folder of its own.
 * Lookups are cached, which is why some tests change the list or the disk between two lookups of
 * one name. Failures show as return values: an empty path, empty data, -1 or false.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/TempDir.h"
#include "engine/base/Log.h"
#include "engine/io/FileService.h"

using namespace engine;
using testing_support::TempDir;

namespace {

class FileServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileService::resetInstance();
        files.setResourceRoot(root.path());
    }
    void TearDown() override { FileService::resetInstance(); }

    // Bound when the fixture is constructed, before SetUp calls resetInstance(), so it relies on
    // the reset keeping the same object in place.
    FileService& files = FileService::getInstance();
    TempDir root;
};

}  // namespace

TEST_F(FileServiceTest, FirstExistingFileInSearchPathOrderWins) {
    TempDir outside;
    root.write("fonts/a.fnt", "fonts");
    root.write("sounds/a.fnt", "sounds");
    root.write("sounds/b.wav", "sounds");
    root.write("graphics/assets/c.png", "assets");
    outside.write("c.png", "outside");
    outside.write("d.png", "outside");
    // Two names exist twice, a.fnt in fonts and sounds, c.png in the assets and outside; the
    // earlier folder in this list must win. Relative entries are joined to the resource root and
    // gain a closing slash, while the absolute one comes back unchanged.
    files.setSearchPaths({"graphics/assets", "fonts", "sounds", outside.path()});

    EXPECT_EQ(files.getSearchPaths(),
              (std::vector<std::string>{root / "graphics/assets/", root / "fonts/",
                                        root / "sounds/", outside.path()}));
    const struct {
        const char* name;
        // An empty string means not found, and so also gives the answer expected from
        // isFileExist().
        std::string expected;
    } cases[] = {
        {"a.fnt", root / "fonts/a.fnt"},
        {"b.wav", root / "sounds/b.wav"},
        {"c.png", root / "graphics/assets/c.png"},
        {"d.png", outside / "d.png"},
        {"missing.png", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files.fullPathForFilename(c.name), c.expected) << c.name;
        EXPECT_EQ(files.isFileExist(c.name), !c.expected.empty()) << c.name;
    }
}

TEST_F(FileServiceTest, ChangedListOrNewFileIsSeenDespiteTheCache) {
    root.write("packaged/x.png", "packaged");
    TempDir pack;
    pack.write("x.png", "pack");
    files.setSearchPaths({"packaged", pack.path()});
    EXPECT_EQ(files.fullPathForFilename("x.png"), root / "packaged/x.png");

    // A pack installed while the game runs goes to the front of the list.
    files.addSearchPath(pack.path(), true);
    EXPECT_EQ(files.fullPathForFilename("x.png"), pack / "x.png");

    files.setSearchPaths({"packaged"});
    EXPECT_EQ(files.fullPathForFilename("x.png"), root / "packaged/x.png");

    // Without the flag the folder goes to the end, so the packaged file keeps winning.
    files.addSearchPath(pack.path());
    EXPECT_EQ(files.getSearchPaths().back(), pack.path());
    EXPECT_EQ(files.fullPathForFilename("x.png"), root / "packaged/x.png");

    // A removed file is no longer served from the cache.
    ASSERT_TRUE(files.removeFile(root / "packaged/x.png"));
    // With the packaged copy gone, the search goes on to the next folder instead of failing.
    EXPECT_EQ(files.fullPathForFilename("x.png"), pack / "x.png");
    // A file written into an earlier folder shadows the one found before.
    ASSERT_TRUE(files.writeStringToFile("new", root / "packaged/x.png"));
    // The path found before still names an existing file in the pack, so checking only that a
    // cached file exists would give the wrong answer here.
    EXPECT_EQ(files.fullPathForFilename("x.png"), root / "packaged/x.png");
}

TEST_F(FileServiceTest, AbsoluteAndDottedNamesAndQuietMisses) {
    TempDir other;
    std::string absolute = other.write("abs.txt", "A");
    root.write("up.txt", "U");
    root.write("deep/inner/z.txt", "Z");
    files.setSearchPaths({"deep/inner"});

    CapturingLog logged;
    // An absolute name is not looked for in the search folders; it is returned as given if it
    // names a file.
    EXPECT_EQ(files.fullPathForFilename(absolute), absolute);
    EXPECT_EQ(files.fullPathForFilename(other / "none.txt"), "");
    EXPECT_EQ(files.fullPathForFilename(other.path()), "") << "a folder is not a file";
    // The name is appended to the search folder as it stands, and the dots stay in the result. Two
    // steps up from deep/inner is the root, where up.txt lies.
    EXPECT_EQ(files.fullPathForFilename("../../up.txt"), root / "deep/inner/../../up.txt");
    EXPECT_EQ(files.getStringFromFile("../../up.txt"), "U");
    EXPECT_EQ(files.fullPathForFilename("nothing.png"), "");
    EXPECT_TRUE(logged.lines().empty()) << "lookups that miss log nothing";
}

TEST_F(FileServiceTest, WritablePathEndsInSlashAndIsCreated) {
    std::string wanted = root / "a/b/writable";
    // Neither a nor a/b exists yet, so setting the path has to create the missing parents too.
    files.setWritablePath(wanted);
    EXPECT_EQ(files.getWritablePath(), wanted + "/");
    EXPECT_TRUE(files.isDirectoryExist(wanted));
    // A closing slash already present is not doubled.
    files.setWritablePath(wanted + "/");
    EXPECT_EQ(files.getWritablePath(), wanted + "/");
    // An empty or relative path is refused and the one set before stays in force.
    for (const char* bad : {"", "relative/folder"}) {
        files.setWritablePath(bad);
        EXPECT_EQ(files.getWritablePath(), wanted + "/") << bad;
    }
}

TEST_F(FileServiceTest, FilesAreWrittenWholeReadBackAndManaged) {
    std::string folder = root / "w/x/y";
    ASSERT_TRUE(files.createDirectory(folder));
    EXPECT_TRUE(files.isDirectoryExist(folder));
    EXPECT_TRUE(files.createDirectory(folder)) << "an existing folder counts as created";

    // Zero bytes at the start and in the middle show that the data is handled by length, not as
    // text that ends at the first zero.
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF, 0, 'z'};
    std::string path = folder + "/data.bin";
    ASSERT_TRUE(files.writeDataToFile(bytes, path));
    EXPECT_EQ(files.getDataFromFile(path), bytes);
    EXPECT_EQ(files.getFileSize(path), 6);

    // Five bytes over six: if the old contents were not dropped, the last byte, 'z', would still
    // follow the new text.
    ASSERT_TRUE(files.writeStringToFile("short", path));
    EXPECT_EQ(files.getStringFromFile(path), "short") << "a rewrite replaces the whole file";
    // After two writes to the same path the folder must hold data.bin and nothing else.
    std::size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(folder))
        entries += e.exists();
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";

    std::string moved = folder + "/moved.bin";
    ASSERT_TRUE(files.renameFile(path, moved));
    EXPECT_FALSE(files.isFileExist(path));
    EXPECT_EQ(files.getStringFromFile(moved), "short");
    ASSERT_TRUE(files.removeFile(moved));
    EXPECT_FALSE(files.isFileExist(moved));
}

TEST_F(FileServiceTest, UnreadableOrUnwritablePathsFailSafely) {
    CapturingLog logged;
    std::string missing = root / "no/such/file";
    EXPECT_TRUE(files.getDataFromFile(missing).empty());
    EXPECT_EQ(files.getStringFromFile(missing), "");
    // The size is -1 for a missing path and for a folder alike, which keeps 0 free for a file with
    // no contents.
    EXPECT_EQ(files.getFileSize(missing), -1);
    EXPECT_EQ(files.getFileSize(root.path()), -1);
    EXPECT_FALSE(files.removeFile(missing));
    EXPECT_FALSE(files.renameFile(missing, root / "elsewhere"));
    // Writing does not create missing parent folders; callers need createDirectory() first.
    EXPECT_FALSE(files.writeStringToFile("x", missing)) << "the folder does not exist";
    // A path that ends in a slash names no file, so there is nothing to write to.
    EXPECT_FALSE(files.writeStringToFile("x", root / "dir/"));
    EXPECT_FALSE(files.isFileExist(missing));
    // Unlike a lookup that misses, a failed write leaves a line in the log.
    EXPECT_TRUE(logged.contains("cannot write"));
}
