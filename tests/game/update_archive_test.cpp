// The unpack of a downloaded pack: the layouts a pack may have, the folders it records, and the
// archives it must refuse without writing anything outside the writable path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "state/SettingsKeys.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"
#include "update/PackArchive.h"
#include "update/QZXAssetsManager.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

const std::string kCatalogue = catalogueXml("CAT:cat,DOG:dog|OWL:owl");

class Unpack : public ::testing::Test {
protected:
    void SetUp() override {
        FileService::resetInstance();
        FileService::getInstance().setWritablePath(mRoot.path() + "data/");
        SettingsStore::getInstance().open(mRoot.path() + "settings.sqlite");
        mManager = QZXAssetsManager::create("", storage());
    }
    void TearDown() override {
        mManager = nullptr;
        AutoreleasePool::drain();
        SettingsStore::getInstance().close();
        FileService::resetInstance();
    }
    std::string storage() const { return mRoot.path() + "data/"; }
    bool unpack(const std::vector<ZipItem>& items) {
        writeZip(storage() + QZXAssetsManager::kTempPackageName, items);
        return mManager->uncompress();
    }
    SettingsStore& store() { return SettingsStore::getInstance(); }
    std::string folderRecord(int n) {
        return store().getStringForKey(keys::numbered(keys::DOWNLOADED_FOLDER_PREFIX, n), "");
    }
    // Every path under the test's folder, relative to it, but the store's files.
    std::vector<std::string> filesOutsideStorage() {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(mRoot.path())) {
            std::string rel = fs::relative(entry.path(), mRoot.path()).string();
            if (rel.rfind("data", 0) == 0 || rel.rfind("settings.sqlite", 0) == 0)
                continue;
            found.push_back(rel);
        }
        return found;
    }

    TempDir mRoot;
    RefPtr<QZXAssetsManager> mManager;
};

}  // namespace

TEST(PackArchiveNames, RefusesNamesThatCouldLeaveTheStoragePath) {
    struct Case {
        std::string name;
        PackArchive::NameProblem problem;
    };
    using P = PackArchive::NameProblem;
    const std::vector<Case> cases = {
        {"pack7/img/a.png", P::None},
        {"pack7/", P::None},
        {"..pack/a..b/x.png", P::None},
        {"", P::Empty},
        {"/etc/passwd", P::Absolute},
        {"../escape.png", P::ParentFolder},
        {"pack7/../../escape.png", P::ParentFolder},
        {"pack7/..", P::ParentFolder},
        {"pack7\\..\\escape.png", P::Backslash},
        {"C:/escape.png", P::DriveLetter},
        {"c:escape.png", P::DriveLetter},
        {"settings.sqlite", P::Reserved},
        {"settings.sqlite-wal", P::Reserved},
        {QZXAssetsManager::kTempPackageName, P::Reserved},
        {"pack7/settings.sqlite", P::None},
        {std::string(511, 'a'), P::None},
        {std::string(512, 'a'), P::TooLong},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackArchive::checkEntryName(c.name, c.name.size()), c.problem) << c.name;
    }
    // A stored name longer than the text read back holds a zero byte.
    EXPECT_EQ(PackArchive::checkEntryName("a.png", 12), P::EmbeddedZero);
    EXPECT_EQ(PackArchive::checkEntryName(std::string(511, 'a'), 700), P::TooLong);
}

TEST_F(Unpack, RecordsEveryFolderItCreatesWithOrWithoutFolderEntries) {
    struct Layout {
        const char* what;
        std::vector<ZipItem> items;
    };
    const std::vector<Layout> layouts = {
        {"with folder entry",
         {zipFolder("pack7/"),
          {.name = "pack7/puzzlelist.plist", .content = kCatalogue},
          {.name = "pack7/img/a.png", .content = "png-a", .deflate = true}}},
        {"without folder entry",
         {{.name = "pack7/puzzlelist.plist", .content = kCatalogue, .deflate = true},
          {.name = "pack7/img/a.png", .content = "png-a"}}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        fs::remove_all(storage() + "pack7");
        // Two packs were installed before.
        store().setIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT, 2);
        store().setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "");
        ASSERT_TRUE(unpack(layout.items));
        EXPECT_EQ(store().getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 4);
        EXPECT_EQ(folderRecord(3), "pack7");
        EXPECT_EQ(folderRecord(4), "pack7/img");
        EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "pack7");
        EXPECT_EQ(FileService::getInstance().getStringFromFile(storage() + "pack7/img/a.png"),
                  "png-a");
        EXPECT_EQ(FileService::getInstance()
                      .getValueVectorFromFile(storage() + "pack7/puzzlelist.plist")
                      .size(),
                  2u);
    }
}

TEST_F(Unpack, ACatalogueAtTheTopLevelSetsNoCatalogueFolder) {
    store().setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "older");
    ASSERT_TRUE(unpack({{.name = "puzzlelist.plist", .content = kCatalogue},
                        {.name = "top.png", .content = "png"}}));
    EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "older");
    EXPECT_EQ(store().getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 0);
    EXPECT_TRUE(fs::exists(storage() + "top.png"));
}

TEST_F(Unpack, HostileArchivesWriteNothingOutsideAndKeepThePackagedCatalogue) {
    const ZipItem catalogue{.name = "evil/puzzlelist.plist", .content = kCatalogue};
    struct Case {
        const char* what;
        std::vector<ZipItem> items;
    };
    const std::string data(20000, 'x');
    const std::vector<Case> cases = {
        {"parent folder", {catalogue, {.name = "../escape.txt", .content = "x"}}},
        {"deep parent folder", {catalogue, {.name = "evil/../../escape.txt", .content = "x"}}},
        {"absolute", {catalogue, {.name = mRoot.path() + "escape.txt", .content = "x"}}},
        {"backslash", {catalogue, {.name = "..\\escape.txt", .content = "x"}}},
        {"drive letter", {catalogue, {.name = "C:escape.txt", .content = "x"}}},
        {"symlink then write through it",
         {catalogue,
          {.name = "evil/link", .content = "../..", .symlink = true},
          {.name = "evil/link/escape.txt", .content = "x"}}},
        {"512-byte name", {catalogue, {.name = std::string(512, 'n'), .content = "x"}}},
        {"longer name", {catalogue, {.name = "evil/" + std::string(900, 'n'), .content = "x"}}},
        {"the settings store", {catalogue, {.name = "settings.sqlite", .content = "x"}}},
        {"crc error", {catalogue, {.name = "evil/a.png", .content = data, .crc = 1234}}},
        {"crc error deflated",
         {catalogue, {.name = "evil/a.png", .content = data, .deflate = true, .crc = 99}}},
        {"sizes far above the data",
         {catalogue,
          {.name = "evil/a.png",
           .content = "tiny",
           .compressedSize = 900000000,
           .uncompressedSize = 900000000}}},
        {"deflated size far above the data",
         {catalogue,
          {.name = "evil/a.png",
           .content = data,
           .deflate = true,
           .uncompressedSize = 2000000000}}},
        {"unreadable catalogue", {{.name = "evil/puzzlelist.plist", .content = "<plist"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store().setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "");
        EXPECT_FALSE(unpack(c.items));
        EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "");
        EXPECT_EQ(filesOutsideStorage(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(mRoot.path() + "escape.txt"));
    }
}

TEST_F(Unpack, ATruncatedOrMissingArchiveFailsWithoutRecords) {
    std::string bytes =
        buildZip({zipFolder("pack9/"), {.name = "pack9/puzzlelist.plist", .content = kCatalogue}});
    for (std::size_t keep : {std::size_t{0}, bytes.size() / 2, bytes.size() - 10}) {
        SCOPED_TRACE(keep);
        std::ofstream(storage() + QZXAssetsManager::kTempPackageName, std::ios::binary)
            << bytes.substr(0, keep);
        EXPECT_FALSE(mManager->uncompress());
        EXPECT_EQ(store().getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 0);
        EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "");
    }
    fs::remove(storage() + QZXAssetsManager::kTempPackageName);
    EXPECT_FALSE(mManager->uncompress());
}
