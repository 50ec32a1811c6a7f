// The unpack and install of a downloaded pack: the layouts a pack may have and the folders it
// records; the hostile archives and names it must refuse, with the player's progress, the pack
// installed before and everything outside the writable path untouched; and the recovery of an
// install interrupted part-way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "state/SettingsKeys.h"
#include "support/TempDir.h"
#include "support/UpdateRecorder.h"
#include "support/ZipWriter.h"
#include "update/PackArchive.h"
#include "update/PackCommit.h"
#include "update/PackInstall.h"
#include "update/PackUnpack.h"
#include "update/QZXAssetsManager.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

const std::string kCatalogue = catalogueXml("CAT:cat,DOG:dog|OWL:cat");
// The pictures kCatalogue names, in the pack's folder.
std::vector<ZipItem> withPictures(const std::string& folder, std::vector<ZipItem> items) {
    items.push_back({.name = folder + "/cat.png", .content = "png-cat"});
    items.push_back({.name = folder + "/dog.jpg", .content = "jpg-dog", .deflate = true});
    return items;
}

class Unpack : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(storage());
        FileService::resetInstance();
        FileService::getInstance().setWritablePath(storage());
        FileService::getInstance().setSearchPaths({storage()});
        // The live store sits in the writable path, where a pack must never reach it.
        openStore();
        store().setIntegerForKey(keys::TOTAL_COIN_COUNT, 4321);
        store().setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 3);
        store().flush();
        mManager = QZXAssetsManager::create("", storage());
    }
    void TearDown() override {
        mManager = nullptr;
        AutoreleasePool::drain();
        SettingsStore::getInstance().close();
        FileService::resetInstance();
    }
    void openStore() { SettingsStore::getInstance().open(storage() + "settings.sqlite"); }
    std::string storage() const { return mRoot.path() + "data/"; }
    // Unpacks into the staging folder and, when that succeeds, installs.
    bool install(const std::vector<ZipItem>& items) {
        writeZip(storage() + QZXAssetsManager::kTempPackageName, items);
        return mManager->uncompress() && mManager->installStaged();
    }
    SettingsStore& store() { return SettingsStore::getInstance(); }
    // Steps the unpack until it is done or has failed (at most 1000 steps); how it ended and
    // the steps it took.
    static PackUnpack::Step stepToTheEnd(PackUnpack& unpack, int& steps) {
        PackUnpack::Step step = PackUnpack::Step::More;
        for (steps = 0; step == PackUnpack::Step::More && steps < 1000; ++steps)
            step = unpack.step();
        return step;
    }
    std::string folderRecord(int n) {
        return store().getStringForKey(keys::numbered(keys::DOWNLOADED_FOLDER_PREFIX, n), "");
    }
    std::string read(const std::string& relative) {
        return FileService::getInstance().getStringFromFile(storage() + relative);
    }
    // The player's progress as the next start reads it from the file.
    void expectProgressIntact() {
        SettingsStore::getInstance().close();
        openStore();
        EXPECT_EQ(store().getIntegerForKey(keys::TOTAL_COIN_COUNT), 4321);
        EXPECT_EQ(store().getIntegerForKey(keys::TOTAL_LEVEL_SOLVED), 3);
        for (const auto& entry : fs::directory_iterator(storage()))
            EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos);
    }
    // Every path under the test's folder, relative to it, outside the writable path.
    std::vector<std::string> filesOutsideStorage() {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(mRoot.path())) {
            std::string rel = fs::relative(entry.path(), mRoot.path()).string();
            if (rel.rfind("data", 0) != 0)
                found.push_back(rel);
        }
        return found;
    }

    TempDir mRoot;
    RefPtr<QZXAssetsManager> mManager;
};

}  // namespace

TEST(PackArchiveNames, RefusesNamesThatCouldLeaveTheStoragePathOrReachTheGamesOwnFiles) {
    struct Case {
        std::string name;
        PackArchive::NameProblem problem;
    };
    using P = PackArchive::NameProblem;
    const std::vector<Case> cases = {
        {"pack7/img/a.png", P::None},
        {"pack7/", P::None},
        {"..pack/a..b/x.png", P::None},
        {"./pack7//img/./a.png", P::None},
        {"pack7/settings.sqlite", P::None},
        {"settings.sqlite.d.png", P::Reserved},
        {"", P::Empty},
        {"/etc/passwd", P::Absolute},
        {"../escape.png", P::ParentFolder},
        {"./../escape.png", P::ParentFolder},
        {"pack7/../../escape.png", P::ParentFolder},
        {"pack7/..", P::ParentFolder},
        {"pack7\\..\\escape.png", P::Backslash},
        {"C:/escape.png", P::DriveLetter},
        {"c:escape.png", P::DriveLetter},
        {"settings.sqlite", P::Reserved},
        {"./settings.sqlite", P::Reserved},
        {".//settings.sqlite-wal", P::Reserved},
        {"././settings.sqlite-shm", P::Reserved},
        {"settings.sqlite-journal", P::Reserved},
        {"Settings.SQLite", P::Reserved},
        {"settings.sqlite/inside", P::Reserved},
        {"./settings.sqlite/", P::Reserved},
        {QZXAssetsManager::kTempPackageName, P::Reserved},
        {std::string("./") + QZXAssetsManager::kResumeRecordName, P::Reserved},
        {"quizgame.png", P::Reserved},
        {"./QUIZGAME.PNG", P::Reserved},
        {"stagekit-update-staging/new/pack7/a.png", P::Reserved},
        {"./stagekit-update-staging", P::Reserved},
        {std::string(511, 'a'), P::None},
        {std::string(512, 'a'), P::TooLong},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackArchive::checkEntryName(c.name, c.name.size()), c.problem) << c.name;
    }
    // A stored name longer than the text read back holds a zero byte.
    EXPECT_EQ(PackArchive::checkEntryName("a.png", 12), P::EmbeddedZero);
    EXPECT_EQ(PackArchive::checkEntryName(std::string(511, 'a'), 700), P::TooLong);
    EXPECT_EQ(PackArchive::normalise(".//pack7/./img//"), "pack7/img/");
    EXPECT_EQ(PackArchive::normalise("./"), "");
}

TEST_F(Unpack, RecordsEveryFolderOnceWithOrWithoutFolderEntriesAndOnReinstall) {
    struct Layout {
        const char* what;
        std::vector<ZipItem> items;
    };
    const std::vector<Layout> layouts = {
        {"with folder entry",
         {zipFolder("pack7/"),
          {.name = "pack7/puzzlelist.plist", .content = kCatalogue},
          {.name = "pack7/img/cat.png", .content = "png-cat", .deflate = true},
          {.name = "pack7/img/dog.png", .content = "png-dog"}}},
        {"without folder entry, spelled loosely",
         {{.name = "./pack7//puzzlelist.plist", .content = kCatalogue, .deflate = true},
          {.name = "pack7/./img/cat.png", .content = "png-cat"},
          {.name = "pack7/img/dog.png", .content = "png-dog"}}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        fs::remove_all(storage() + "pack7");
        // Two packs were installed before.
        store().setIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT, 2);
        store().setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "");
        store().setIntegerForKey(keys::RESOURCE_VERSION_CODE, 1);
        ASSERT_TRUE(install(layout.items));
        EXPECT_EQ(store().getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 4);
        EXPECT_EQ(folderRecord(3), "pack7");
        EXPECT_EQ(folderRecord(4), "pack7/img");
        EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "pack7");
        EXPECT_EQ(store().getIntegerForKey(keys::RESOURCE_VERSION_CODE), 2);
        EXPECT_EQ(read("pack7/img/cat.png"), "png-cat");
        EXPECT_FALSE(fs::exists(PackInstall::stagingPath(storage())));
    }
    // The same pack again records nothing new; a folder left unrecorded (by an install of an
    // older game killed part-way) is recorded by the install that brings it.
    ASSERT_TRUE(install(layouts[0].items));
    EXPECT_EQ(store().getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 4);
    store().setIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT, 2);
    ASSERT_TRUE(install(layouts[0].items));
    EXPECT_EQ(store().getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 4);
    EXPECT_EQ(folderRecord(4), "pack7/img");
    expectProgressIntact();
}

TEST_F(Unpack, ACatalogueAtTheTopLevelSetsNoCatalogueFolder) {
    store().setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "older");
    ASSERT_TRUE(install({{.name = "puzzlelist.plist", .content = kCatalogue},
                         {.name = "cat.png", .content = "png"},
                         {.name = "dog.webp", .content = "webp"},
                         {.name = "top.png", .content = "png"}}));
    EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "older");
    EXPECT_EQ(store().getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 0);
    EXPECT_EQ(read("top.png"), "png");
}

// A picture the pack does not bring counts where the search paths find it, as the game would load
// it: in the game's own folders, under a folder its name gives, through a link; not in a folder
// the pack replaces, nor as a folder of that name, nor when it is nowhere.
TEST_F(Unpack, APictureThePackDoesNotBringIsLookedForAlongTheSearchPaths) {
    const std::string game = mRoot.path() + "game/";
    fs::create_directories(game + "sub");
    fs::create_directories(game + "hollow.png");
    std::ofstream(game + "owl.png") << "png";
    std::ofstream(game + "sub/bat.jpg") << "jpg";
    std::ofstream(mRoot.path() + "real.webp") << "webp";
    fs::create_symlink(mRoot.path() + "real.webp", game + "linked.webp");
    struct Case {
        const char* picture;
        bool accepted;
    };
    const Case cases[] = {
        {"owl", true},     {"sub/bat", true},  {"linked", true},
        {"dog", false},  // only in the installed pack7, which the new one replaces
        {"hollow", false}, {"nowhere", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        ASSERT_TRUE(install(
            withPictures("pack7", {{.name = "pack7/puzzlelist.plist", .content = kCatalogue}})));
        FileService::getInstance().setSearchPaths({storage() + "pack7/", storage(), game});
        const std::string catalogue = catalogueXml("CAT:cat|OWL:" + std::string(c.picture));
        EXPECT_EQ(install({{.name = "pack7/puzzlelist.plist", .content = catalogue},
                           {.name = "pack7/cat.png", .content = "png-cat"}}),
                  c.accepted);
        EXPECT_EQ(fs::exists(storage() + "pack7/dog.jpg"), !c.accepted);
    }
}

// Letters are counted as the pool counts them, one per UTF-8 character: twenty accented capitals
// (forty bytes) fill the pool exactly.
TEST_F(Unpack, AnAnswerOfTwentyAccentedLettersIsAccepted) {
    std::string answer;
    for (int i = 0; i < 20; ++i)
        answer += "\xc3\x89";
    EXPECT_TRUE(install(withPictures(
        "pack7", {{.name = "pack7/puzzlelist.plist", .content = catalogueXml(answer + ":cat")}})));
}

TEST_F(Unpack, HostileArchivesAreRefusedWithProgressAndTheInstalledPackUntouched) {
    ASSERT_TRUE(install(
        withPictures("pack7", {{.name = "pack7/puzzlelist.plist", .content = kCatalogue}})));
    const std::string installedCatalogue = read("pack7/puzzlelist.plist");
    const std::vector<SettingsEntry> keysBefore = store().allEntries();
    // A new version of the same pack: its catalogue first, then the hostile part.
    const ZipItem catalogue{.name = "pack7/puzzlelist.plist", .content = catalogueXml("NEW:cat")};
    const ZipItem picture{.name = "pack7/cat.png", .content = "png-new"};
    auto hostile = [&](std::vector<ZipItem> tail) {
        std::vector<ZipItem> items{catalogue, picture};
        items.insert(items.end(), tail.begin(), tail.end());
        return items;
    };
    const std::string data(20000, 'x');
    struct Case {
        const char* what;
        std::vector<ZipItem> items;
        QZXAssetsManager::Limits limits = {};
    };
    const std::vector<Case> cases = {
        {"the store, spelled with ./", hostile({{.name = "./settings.sqlite", .content = "x"}})},
        {"the store's log", hostile({{.name = "./settings.sqlite-wal", .content = "x"}})},
        {"the store's shared memory", hostile({{.name = "settings.sqlite-shm", .content = "x"}})},
        {"the store's journal", hostile({{.name = ".//settings.sqlite-journal", .content = "x"}})},
        {"the store in capitals", hostile({{.name = "SETTINGS.SQLITE", .content = "x"}})},
        {"through the store", hostile({{.name = "settings.sqlite/x.png", .content = "x"}})},
        {"the archive", hostile({{.name = "./stagekit-update-temp-package.zip", .content = "x"}})},
        {"the screenshot", hostile({{.name = "quizgame.png", .content = "x"}})},
        {"the staging folder",
         hostile({{.name = "stagekit-update-staging/journal", .content = "x"}})},
        {"parent folder", hostile({{.name = "../escape.txt", .content = "x"}})},
        {"parent folder after ./", hostile({{.name = "./../escape.txt", .content = "x"}})},
        {"deep parent folder", hostile({{.name = "pack7/../../escape.txt", .content = "x"}})},
        {"absolute", hostile({{.name = mRoot.path() + "escape.txt", .content = "x"}})},
        {"backslash", hostile({{.name = "..\\escape.txt", .content = "x"}})},
        {"drive letter", hostile({{.name = "C:escape.txt", .content = "x"}})},
        {"symlink then write through it",
         hostile({{.name = "pack7/link", .content = "../..", .symlink = true},
                  {.name = "pack7/link/escape.txt", .content = "x"}})},
        {"512-byte name", hostile({{.name = std::string(512, 'n'), .content = "x"}})},
        {"longer name", hostile({{.name = "pack7/" + std::string(900, 'n'), .content = "x"}})},
        {"crc error", hostile({{.name = "pack7/b.png", .content = data, .crc = 1234}})},
        {"crc error deflated",
         hostile({{.name = "pack7/b.png", .content = data, .deflate = true, .crc = 99}})},
        {"sizes far above the data", hostile({{.name = "pack7/b.png",
                                               .content = "tiny",
                                               .compressedSize = 900000000,
                                               .uncompressedSize = 900000000}})},
        {"deflated size far above the data", hostile({{.name = "pack7/b.png",
                                                       .content = data,
                                                       .deflate = true,
                                                       .uncompressedSize = 2000000000}})},
        {"data beyond the size declared",
         hostile(
             {{.name = "pack7/b.png", .content = data, .deflate = true, .uncompressedSize = 100}})},
        {"inflates more than 1,000 times", hostile({{.name = "pack7/zeros.png",
                                                     .content = std::string(4 << 20, '\0'),
                                                     .deflate = true,
                                                     .level = 9}})},
        {"above the unpacked cap",
         hostile({{.name = "pack7/b.png", .content = data}}),
         {.maxUnpackedBytes = 10000}},
        {"no room on the disk",
         hostile({{.name = "pack7/b.png", .content = data}}),
         {.freeSpaceMargin = std::uint64_t{1} << 62}},
        {"unreadable catalogue", {{.name = "pack7/puzzlelist.plist", .content = "<plist"}}},
        {"a list of strings",
         {picture,
          {.name = "pack7/puzzlelist.plist",
           .content = "<plist><array><string>a</string></array></plist>"}}},
        {"an empty level",
         {picture,
          {.name = "pack7/puzzlelist.plist", .content = catalogueXml("CAT:cat||OWL:cat")}}},
        {"no level", {{.name = "pack7/puzzlelist.plist", .content = "<plist><array/></plist>"}}},
        {"no entry at all", {}},
        {"an unplayable catalogue at the top level",
         {{.name = "puzzlelist.plist", .content = catalogueXml("OWL:owl")}}},
        {"a missing picture",
         {picture, {.name = "pack7/puzzlelist.plist", .content = catalogueXml("CAT:cat,OWL:owl")}}},
        {"a blank answer",
         {picture, {.name = "pack7/puzzlelist.plist", .content = catalogueXml("_ _:cat")}}},
        {"an answer of 21 letters",
         {picture,
          {.name = "pack7/puzzlelist.plist",
           .content = catalogueXml(std::string(21, 'A') + ":cat")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mManager->setLimits(c.limits);
        EXPECT_FALSE(install(c.items));
        EXPECT_EQ(store().allEntries(), keysBefore);
        EXPECT_EQ(read("pack7/puzzlelist.plist"), installedCatalogue);
        EXPECT_EQ(read("pack7/cat.png"), "png-cat");
        EXPECT_EQ(read("pack7/dog.jpg"), "jpg-dog");
        EXPECT_FALSE(fs::exists(storage() + "quizgame.png"));
        EXPECT_FALSE(fs::exists(PackInstall::stagingPath(storage())));
        EXPECT_EQ(filesOutsideStorage(), std::vector<std::string>{});
        expectProgressIntact();
    }
}

TEST_F(Unpack, ADiskThatFillsPartWayLeavesTheInstalledPack) {
    ASSERT_TRUE(install(
        withPictures("pack7", {{.name = "pack7/puzzlelist.plist", .content = kCatalogue}})));
    writeZip(storage() + QZXAssetsManager::kTempPackageName,
             withPictures("pack7", {{.name = "pack7/puzzlelist.plist", .content = kCatalogue},
                                    {.name = "pack7/big.png", .content = noiseBytes(300000, 3)}}));
    // Writes past 100 kB fail as on a full disk.
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);
    bool unpacked = mManager->uncompress();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(unpacked);
    EXPECT_EQ(read("pack7/cat.png"), "png-cat");
    EXPECT_FALSE(fs::exists(storage() + "pack7/big.png"));
    EXPECT_FALSE(fs::exists(PackInstall::stagingPath(storage())));
    expectProgressIntact();
}

TEST_F(Unpack, TooManyFoldersAreRefused) {
    std::vector<ZipItem> items =
        withPictures("pack7", {{.name = "pack7/puzzlelist.plist", .content = kCatalogue}});
    for (int i = 0; i < 999; ++i)
        items.push_back(zipFolder("pack7/f" + std::to_string(i) + "/"));
    ASSERT_TRUE(install(items));
    EXPECT_EQ(store().getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 1000);
    items.push_back(zipFolder("pack7/one-too-many/"));
    EXPECT_FALSE(install(items));
    EXPECT_EQ(store().getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 1000);
}

TEST_F(Unpack, AnInstallInterruptedBeforeItsKeysIsUndoneAtTheNextStart) {
    ASSERT_TRUE(install(
        withPictures("pack7", {{.name = "pack7/puzzlelist.plist", .content = kCatalogue}})));
    const std::vector<SettingsEntry> keysBefore = store().allEntries();
    writeZip(storage() + QZXAssetsManager::kTempPackageName,
             {{.name = "pack7/puzzlelist.plist", .content = catalogueXml("NEW:new")},
              {.name = "pack7/new.png", .content = "png-new"},
              {.name = "extra/x.png", .content = "x"}});
    ASSERT_TRUE(mManager->uncompress());
    // What a kill leaves after the journal and both moves, before the store transaction: the old
    // pack7 aside, the new pack7 and extra in place.
    const std::string staging = PackInstall::stagingPath(storage());
    std::ofstream(staging + "journal") << "quiz-pack-journal 1\n3\n5 1 pack7\n5 0 extra\n";
    fs::create_directories(staging + "old");
    fs::rename(storage() + "pack7", staging + "old/pack7");
    fs::rename(PackInstall::stagedTreePath(storage()) + "pack7", storage() + "pack7");
    fs::rename(PackInstall::stagedTreePath(storage()) + "extra", storage() + "extra");

    EXPECT_TRUE(PackInstall::recover(storage()));
    EXPECT_EQ(read("pack7/cat.png"), "png-cat");
    EXPECT_FALSE(fs::exists(storage() + "pack7/new.png"));
    EXPECT_FALSE(fs::exists(storage() + "extra"));
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_EQ(store().allEntries(), keysBefore);
    // Once the keys are committed the new pack stays and only the leftovers go.
    fs::create_directories(staging + "old/pack7");
    std::ofstream(staging + "journal") << "quiz-pack-journal 1\n2\n5 1 pack7\n";
    EXPECT_TRUE(PackInstall::recover(storage()));
    EXPECT_EQ(read("pack7/cat.png"), "png-cat");
    EXPECT_FALSE(fs::exists(staging));
}

TEST_F(Unpack, ATruncatedOrMissingArchiveFailsWithoutRecords) {
    std::string bytes = buildZip(withPictures(
        "pack9", {zipFolder("pack9/"), {.name = "pack9/puzzlelist.plist", .content = kCatalogue}}));
    for (std::size_t keep : {std::size_t{0}, bytes.size() / 2, bytes.size() - 10}) {
        SCOPED_TRACE(keep);
        std::ofstream(storage() + QZXAssetsManager::kTempPackageName, std::ios::binary)
            << bytes.substr(0, keep);
        EXPECT_FALSE(mManager->uncompress());
        EXPECT_EQ(store().getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 0);
        EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "");
        EXPECT_FALSE(fs::exists(storage() + "pack9"));
    }
    fs::remove(storage() + QZXAssetsManager::kTempPackageName);
    EXPECT_FALSE(mManager->uncompress());
}

// The web runs the unpack in steps between frames: the steps stage exactly what the whole run
// stages, a bad level is refused at its own step, and an unpack abandoned part-way (the page
// closed, a cancelled install) leaves nothing staged and the installed pack as it was.
TEST_F(Unpack, AnUnpackInStepsStagesTheSamePackAndAnAbandonedOneLeavesNothing) {
    const std::string staging = PackInstall::stagingPath(storage());
    writeZip(storage() + QZXAssetsManager::kTempPackageName,
             withPictures("pack7", {{.name = "pack7/puzzlelist.plist", .content = kCatalogue}}));
    {
        PackUnpack unpack(storage(), mManager->getLimits());
        int steps = 0;
        ASSERT_EQ(stepToTheEnd(unpack, steps), PackUnpack::Step::Done);
        // The archive opened, its check, one step an entry, one to read the catalogue, one a
        // level.
        EXPECT_EQ(steps, 1 + 1 + 3 + 1 + 2 + 1);
        EXPECT_EQ(unpack.entriesWritten(), 3u);
        mManager->setStagedPlan(unpack.takePlan());
    }
    ASSERT_TRUE(mManager->installStaged());
    EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "pack7");
    EXPECT_EQ(read("pack7/cat.png"), "png-cat");

    // The second level names a picture the pack does not bring: refused at the level's step.
    writeZip(storage() + QZXAssetsManager::kTempPackageName,
             {{.name = "pack8/puzzlelist.plist", .content = catalogueXml("CAT:cat|OWL:owl")},
              {.name = "pack8/cat.png", .content = "png-cat-8"}});
    {
        PackUnpack unpack(storage(), mManager->getLimits());
        int steps = 0;
        EXPECT_EQ(stepToTheEnd(unpack, steps), PackUnpack::Step::Failed);
        EXPECT_EQ(steps, 1 + 1 + 2 + 1 + 2);
        EXPECT_FALSE(fs::exists(staging));
    }
    // Abandoned after its first entry.
    writeZip(storage() + QZXAssetsManager::kTempPackageName,
             withPictures("pack9", {{.name = "pack9/puzzlelist.plist", .content = kCatalogue}}));
    {
        PackUnpack unpack(storage(), mManager->getLimits());
        ASSERT_EQ(unpack.step(), PackUnpack::Step::More);
        ASSERT_EQ(unpack.step(), PackUnpack::Step::More);
        EXPECT_TRUE(fs::exists(staging));
    }
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(storage() + "pack9"));
    EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "pack7");
    EXPECT_EQ(read("pack7/cat.png"), "png-cat");
    expectProgressIntact();
}

// An archive of many entries is read eight entries a step before anything is written, so that
// no step of the web's unpack reads the whole of a large one; an entry refused late in it, or a
// total that passes the cap only there, still refuses the pack with nothing staged.
TEST_F(Unpack, ALongArchiveIsReadOverSeveralStepsAndAnEntryRefusedLateInItRefusesThePack) {
    struct Case {
        const char* name;
        std::string lastName;  // the twentieth entry's
        bool capPassedLast;    // the cap set so that the last entry's bytes pass it
        PackUnpack::Step result;
        int steps;
    };
    // The archive opened, then 8 + 8 + 4 entries read, twenty written, the catalogue's reading
    // and its one level.
    const std::vector<Case> cases = {
        {"every entry fine", "pack8/p19.png", false, PackUnpack::Step::Done, 1 + 3 + 20 + 2 + 1},
        {"a name leaving the pack last", "../p19.png", false, PackUnpack::Step::Failed, 1 + 3},
        {"the cap passed by the last entry", "pack8/p19.png", true, PackUnpack::Step::Failed,
         1 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string catalogue = catalogueXml("CAT:p0");
        std::vector<ZipItem> items{{.name = "pack8/puzzlelist.plist", .content = catalogue}};
        // Nineteen pictures of eight bytes.
        for (int n = 0; n < 19; ++n) {
            items.push_back(
                {.name = n == 18 ? c.lastName : "pack8/p" + std::to_string(n) + ".png",
                 .content = "png-" + std::to_string(n) + std::string(n < 10 ? 3 : 2, '.')});
        }
        writeZip(storage() + QZXAssetsManager::kTempPackageName, items);
        QZXAssetsManager::Limits limits = mManager->getLimits();
        if (c.capPassedLast)
            limits.maxUnpackedBytes = catalogue.size() + 18 * 8 + 4;
        PackUnpack unpack(storage(), limits);
        int steps = 0;
        const PackUnpack::Step step = stepToTheEnd(unpack, steps);
        EXPECT_EQ(step, c.result);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(unpack.entriesWritten(), c.result == PackUnpack::Step::Done ? 20u : 0u);
        if (step == PackUnpack::Step::Failed) {
            EXPECT_FALSE(fs::exists(PackInstall::stagingPath(storage())));
        }
    }
}

// A level of a large pack is checked a few puzzles a step, so that no step of the web's unpack
// holds a frame for a whole level; a bad puzzle anywhere in it still refuses the pack.
TEST_F(Unpack, ALongLevelIsCheckedOverSeveralStepsAndABadPuzzleLateInItRefusesThePack) {
    struct Case {
        int badPuzzle;  // 1-based; 0 for none
        PackUnpack::Step result;
        int steps;
    };
    // Twenty puzzles in one level: the archive opened and checked, two entries, the catalogue's
    // reading, then four puzzles a step.
    const std::vector<Case> cases = {{0, PackUnpack::Step::Done, 1 + 1 + 2 + 1 + 5 + 1},
                                     {1, PackUnpack::Step::Failed, 1 + 1 + 2 + 1 + 1},
                                     {19, PackUnpack::Step::Failed, 1 + 1 + 2 + 1 + 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badPuzzle);
        std::string level;
        for (int n = 1; n <= 20; ++n)
            level += std::string(n > 1 ? "," : "") + "CAT:" + (n == c.badPuzzle ? "owl" : "cat");
        writeZip(storage() + QZXAssetsManager::kTempPackageName,
                 {{.name = "pack8/puzzlelist.plist", .content = catalogueXml(level)},
                  {.name = "pack8/cat.png", .content = "png-cat"}});
        PackUnpack unpack(storage(), mManager->getLimits());
        int steps = 0;
        const PackUnpack::Step step = stepToTheEnd(unpack, steps);
        EXPECT_EQ(step, c.result);
        EXPECT_EQ(steps, c.steps);
        if (step == PackUnpack::Step::Failed) {
            EXPECT_FALSE(fs::exists(PackInstall::stagingPath(storage())));
        }
    }
}

// The web moves a staged pack into place in steps between frames; a tab closed or reloaded after
// any step is a kill there. After each, the next start's recovery leaves either the pack installed
// before with its keys, or the new pack with its keys, never a mix, and the player's progress.
TEST_F(Unpack, AnInstallKilledAfterAnyOfItsStepsIsRecoveredWhollyOldOrWhollyNew) {
    // The installed pack7 holds enough pictures that its removal takes more than one step.
    std::vector<ZipItem> oldPack =
        withPictures("pack7", {{.name = "pack7/puzzlelist.plist", .content = kCatalogue}});
    for (int n = 0; n < 80; ++n)
        oldPack.push_back({.name = "pack7/filler" + std::to_string(n) + ".png", .content = "f"});
    // Its update replaces pack7 and brings two more top-level names.
    const std::vector<ZipItem> newPack = {
        {.name = "pack7/puzzlelist.plist", .content = catalogueXml("CAT:cat|NEW:new")},
        {.name = "pack7/cat.png", .content = "png-cat-2"},
        {.name = "pack7/new.png", .content = "png-new"},
        {.name = "extra/x.png", .content = "x"},
        {.name = "notes.txt", .content = "notes"}};
    const std::string staging = PackInstall::stagingPath(storage());
    // Every file and folder the writable path holds, but the store's own files.
    auto tree = [&] {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(storage())) {
            std::string rel = fs::relative(entry.path(), storage()).string();
            if (rel.rfind("settings.sqlite", 0) != 0)
                found[rel] = entry.is_directory() ? "/" : read(rel);
        }
        return found;
    };
    // The old pack installed in a fresh writable path, the new one staged.
    auto stageUpdate = [&] {
        SettingsStore::getInstance().close();
        fs::remove_all(storage());
        fs::create_directories(storage());
        openStore();
        store().setIntegerForKey(keys::TOTAL_COIN_COUNT, 4321);
        store().setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 3);
        store().flush();
        ASSERT_TRUE(install(oldPack));
        writeZip(storage() + QZXAssetsManager::kTempPackageName, newPack);
        ASSERT_TRUE(mManager->uncompress());
        fs::remove(storage() + QZXAssetsManager::kTempPackageName);
    };

    stageUpdate();
    const std::vector<SettingsEntry> keysBefore = store().allEntries();
    std::map<std::string, std::string> treeBefore;
    {
        // The old tree is what the writable path held before the staging folder appeared.
        auto all = tree();
        for (const auto& [path, what] : all) {
            if (path.rfind(PackArchive::kStagingFolder, 0) != 0)
                treeBefore[path] = what;
        }
    }
    ASSERT_TRUE(PackInstall::commit(storage(), mManager->stagedPlan()));
    const std::vector<SettingsEntry> keysAfter = store().allEntries();
    const std::map<std::string, std::string> treeAfter = tree();
    ASSERT_EQ(treeAfter.at("pack7/cat.png"), "png-cat-2");

    struct Kill {
        std::size_t afterSteps;
        const char* step;  // the last step run before the kill
        bool newPack;      // what the recovery must leave
    };
    const std::vector<Kill> kills = {
        {0, "nothing yet: only the staged pack", false},
        {1, "the journal", false},
        {2, "pack7 moved, the old one aside", false},
        {3, "extra moved", false},
        {4, "notes.txt moved", false},
        {5, "the keys recorded", true},
        {6, "the clean-up's first part", true},
    };
    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.step);
        stageUpdate();
        {
            PackCommit commit(storage(), mManager->stagedPlan());
            for (std::size_t n = 0; n < kill.afterSteps; ++n)
                ASSERT_EQ(commit.step(), PackCommit::Step::More);
        }
        // The next start: the store opened afresh, then the recovery before the catalogue.
        SettingsStore::getInstance().close();
        openStore();
        ASSERT_TRUE(PackInstall::recover(storage()));
        EXPECT_FALSE(fs::exists(staging));
        EXPECT_EQ(tree(), kill.newPack ? treeAfter : treeBefore);
        EXPECT_EQ(store().allEntries(), kill.newPack ? keysAfter : keysBefore);
        expectProgressIntact();
    }
    // The steps the table names are all there are: the last one ends the install.
    stageUpdate();
    PackCommit commit(storage(), mManager->stagedPlan());
    for (std::size_t n = 0; n < kills.back().afterSteps; ++n)
        ASSERT_EQ(commit.step(), PackCommit::Step::More);
    EXPECT_EQ(commit.step(), PackCommit::Step::Done);
    EXPECT_EQ(tree(), treeAfter);
    EXPECT_EQ(store().allEntries(), keysAfter);
}
