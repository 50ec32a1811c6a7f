// What each kind of archive entry becomes when a pack is downloaded from the content server and
// installed: regular files and folders are written, a symbolic link made on Unix is refused with
// the unpack error before anything is created, and an entry made on DOS is never read as a link,
// whatever its attribute bits hold. The "version made by" field gives the host in its high byte
// and the format version in its low byte; both are varied so that a check reading the wrong byte
// shows.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "state/SettingsKeys.h"
#include "support/ContentServer.h"
#include "support/TempDir.h"
#include "support/UpdateRecorder.h"
#include "support/ZipWriter.h"
#include "update/PackArchive.h"
#include "update/QZXAssetsManager.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kUnix = 3 << 8, kDos = 0;
constexpr std::uint32_t kUnixFile = 0100644u << 16, kUnixFolder = 040755u << 16,
                        kUnixLink = 0120777u << 16;
constexpr std::uint32_t kDosFile = 0x20, kDosFolder = 0x10;

class ArchiveKinds : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(storage());
        fs::create_directories(packs());
        FileService::resetInstance();
        auto& files = FileService::getInstance();
        files.setResourceRoot(QUIZ_ASSETS_DIR);
        files.setWritablePath(storage());
        SettingsStore::getInstance().open(storage() + SettingsStore::kFileName);
        mManager = QZXAssetsManager::create("", storage());
        mManager->setDownloaderDelegate(&mRecorder);
    }
    void TearDown() override {
        QZXAssetsManager::waitForWorkers();
        mDriver.step();
        mManager = nullptr;
        AutoreleasePool::drain();
        SettingsStore::getInstance().close();
        FileService::resetInstance();
    }
    std::string storage() const { return mDir.path() + "data/"; }
    std::string packs() const { return mDir.path() + "packs/"; }
    // Serves the archive and lets the manager download and install it.
    void install(const std::vector<ZipItem>& items) {
        writeZip(packs() + "pack1.zip", items);
        ContentServer server({"--packs", packs()});
        ASSERT_TRUE(server.running());
        mManager->setResourceUrl(server.url() + "/packs/pack1.zip");
        mManager->update();
        QZXAssetsManager::waitForWorkers();
        mDriver.step();
    }
    // What the storage folder holds besides the store's own files and the downloaded archive
    // (the download's, not the pack's; it is swept before the next download).
    std::vector<std::string> created() {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(storage())) {
            std::string name = fs::relative(entry.path(), storage()).string();
            if (name.rfind(SettingsStore::kFileName, 0) != 0 &&
                name != QZXAssetsManager::kTempPackageName)
                found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    TempDir mDir;
    HeadlessDriver mDriver;
    UpdateRecorder mRecorder;
    RefPtr<QZXAssetsManager> mManager;
};

}  // namespace

TEST(ArchiveEntryKinds, OnlyAUnixModeOfALinkMarksASymbolicLink) {
    struct Case {
        const char* what;
        unsigned long madeBy, attributes;
        bool link;
    } cases[] = {
        {"Unix regular file", kUnix | 20, kUnixFile, false},
        {"Unix folder", kUnix | 20, kUnixFolder, false},
        {"Unix link", kUnix | 20, kUnixLink, true},
        {"Unix link, format 6.3", kUnix | 63, kUnixLink, true},
        {"Unix link, format 0", kUnix, kUnixLink, true},
        {"DOS file", kDos | 20, kDosFile, false},
        {"DOS folder", kDos | 20, kDosFolder, false},
        {"DOS entry with a link's mode bits", kDos | 20, kUnixLink | kDosFile, false},
        {"DOS entry of format 3 with a link's mode bits", kDos | 3, kUnixLink, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackArchive::isSymlinkEntry(c.madeBy, c.attributes), c.link) << c.what;
}

TEST_F(ArchiveKinds, ASymbolicLinkAloneIsRefusedWithTheUnpackErrorAndNothingIsCreated) {
    install({{.name = "link", .content = "/etc/passwd", .symlink = true}});
    EXPECT_EQ(mRecorder.errors,
              std::vector<QZXAssetsManagerErrorCode>{QZXAssetsManagerErrorCode::UnpackError});
    EXPECT_EQ(mRecorder.installs, 0);
    EXPECT_EQ(created(), std::vector<std::string>{});
    EXPECT_FALSE(fs::is_symlink(storage() + "link"));
}

TEST_F(ArchiveKinds, EachEntryKindIsWrittenOrRefusedBeforeAnythingIsCreated) {
    struct Case {
        const char* what;
        ZipItem entry;
        // What the pack leaves besides its catalogue folder; empty when it is refused.
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"Unix regular file",
         {.name = "kind/a.png",
          .content = "png",
          .madeBy = kUnix | 20,
          .externalAttributes = kUnixFile},
         {"kind/a.png"}},
        {"Unix folder",
         {.name = "kind/sub/", .madeBy = kUnix | 20, .externalAttributes = kUnixFolder},
         {"kind/sub"}},
        {"Unix link", {.name = "kind/a.png", .content = "../../x", .symlink = true}, {}},
        {"Unix link, format 6.3",
         {.name = "kind/a.png",
          .content = "../../x",
          .madeBy = kUnix | 63,
          .externalAttributes = kUnixLink},
         {}},
        {"DOS file",
         {.name = "kind/a.png",
          .content = "png",
          .madeBy = kDos | 20,
          .externalAttributes = kDosFile},
         {"kind/a.png"}},
        {"DOS folder",
         {.name = "kind/sub/", .madeBy = kDos | 20, .externalAttributes = kDosFolder},
         {"kind/sub"}},
        {"DOS entry with a link's mode bits",
         {.name = "kind/a.png",
          .content = "png",
          .madeBy = kDos | 20,
          .externalAttributes = kUnixLink | kDosFile},
         {"kind/a.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        fs::remove_all(storage());
        mRecorder = UpdateRecorder();
        SetUp();
        // The link comes first, so a refusal leaves nothing behind.
        // The catalogue's picture comes with it: a pack whose catalogue names a missing
        // picture is refused.
        install({c.entry,
                 {.name = "kind/puzzlelist.plist", .content = catalogueXml("CAT:cat")},
                 {.name = "kind/cat.png", .content = "png"}});
        auto& store = SettingsStore::getInstance();
        if (c.written.empty()) {
            EXPECT_EQ(mRecorder.errors, std::vector<QZXAssetsManagerErrorCode>{
                                            QZXAssetsManagerErrorCode::UnpackError});
            EXPECT_EQ(created(), std::vector<std::string>{});
            EXPECT_EQ(store.getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "");
            continue;
        }
        EXPECT_TRUE(mRecorder.errors.empty());
        EXPECT_EQ(mRecorder.installs, 1);
        EXPECT_EQ(store.getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "kind");
        for (const std::string& name : c.written) {
            fs::file_status status = fs::symlink_status(storage() + name);
            const bool folder = c.entry.name.back() == '/';
            EXPECT_EQ(status.type(), folder ? fs::file_type::directory : fs::file_type::regular)
                << name;
        }
    }
}
