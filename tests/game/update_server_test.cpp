// The downloader object against the reference server on 127.0.0.1: the settings request, the pack
// download and install, and every fault switch ending in its failure path with nothing changed.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "state/SettingsKeys.h"
#include "support/ContentServer.h"
#include "support/DownloaderFixture.h"
#include "support/TempDir.h"
#include "support/UpdateRecorder.h"
#include "support/ZipWriter.h"
#include "update/QZXAssetsManager.h"
#include "update/SettingsDocument.h"

using namespace engine;
namespace fs = std::filesystem;
using Code = QZXAssetsManagerErrorCode;

namespace {

// The size matters as well as the content: it puts pack1.zip above the 100000-byte cap set in the
// oversize test. The replaced archive in the resume test uses another length and seed, so its
// picture cannot be mistaken for this one.
const std::string kPicture = noiseBytes(300000, 7);

// Starts no server itself: each test starts its own, because fault and pacing switches are fixed
// when a server starts. A typical test serves the pack folder, calls download() or checkUpdate()
// with finish(), then compares mRecorder, the settings store and the storage folder with what it
// expects.
class ServerTest : public DownloaderFixture {
protected:
    void SetUp() override {
        DownloaderFixture::SetUp();
        fs::create_directories(packs());
        // The archive is named pack1 but its top folder is pack7, so a stored folder name of
        // "pack7" shows that the name was taken from the archive's entries and not from the
        // address.
        writeZip(packs() + "pack1.zip",
                 {zipFolder("pack7/"),
                  {.name = "pack7/puzzlelist.plist", .content = catalogueXml("CAT:a|OWL:a")},
                  {.name = "pack7/img/a.png", .content = kPicture}});
        auto& files = FileService::getInstance();
        // Storage is listed behind the built-in assets on purpose: an install has to move it to
        // the front, which a test could not see if it were there already.
        files.setSearchPaths({"graphics/assets", storage()});
        // Transfers stalled below 1 byte/s are given up after 1 s instead of 5.
        mManager->setLimits({.lowSpeedTime = 1, .packLowSpeedTime = 1});
        // Read back from the service instead of repeating the literals, so later comparisons use
        // the form in which the service returns its paths.
        mSearchPaths = files.getSearchPaths();
    }
    std::string packs() const { return mDir.path() + "packs/"; }
    // Puts the pack folder before the test's own switches: serve({"--rate", "500"}) gives --packs,
    // the folder, --rate, 500. The list is taken by value, so the caller's copy stays as it was.
    std::vector<std::string> serve(std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), {"--packs", packs()});
        return extra;
    }
    // Waits for the worker and lets the main thread receive what it posted.
    void finish() {
        // The order is the check: once the worker has ended, the recorder must still be empty, and
        // only the step may deliver results. A test therefore has to reset mRecorder before each
        // further request, or the results of the previous one fail the expectation here.
        QZXAssetsManager::waitForWorkers();
        EXPECT_TRUE(mRecorder.empty()) << "a result arrived outside the main-thread queue";
        mDriver.step();
    }
    // Blocks until the worker has ended and its results have been delivered, so expectations can
    // follow directly.
    void download(const std::string& url) {
        mManager->setResourceUrl(url);
        mManager->update();
        finish();
    }
    // Compares with the state of a test that has installed nothing so far: a folder count of 0, an
    // empty folder name and the search paths kept by SetUp. After a successful install in the same
    // test it fails, even if the latest download changed nothing.
    void expectNothingInstalled() {
        auto& store = SettingsStore::getInstance();
        EXPECT_EQ(mRecorder.installs, 0);
        EXPECT_EQ(store.getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 0);
        EXPECT_EQ(store.getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "");
        EXPECT_EQ(FileService::getInstance().getSearchPaths(), mSearchPaths);
        EXPECT_FALSE(mManager->isDownloading());
    }

    std::vector<std::string> mSearchPaths;
};

}  // namespace

TEST_F(ServerTest, TheSettingsAnswerOffersThePackOfTheNextVersion) {
    ContentServer server(serve());
    ASSERT_TRUE(server.running());
    // Both expectations below compare two booleans, so they test absence as well as presence: for
    // stored version 1 the message and the link must be found, for version 2 neither may be.
    for (int stored : {1, 2}) {
        mRecorder = {};
        mManager->setUpdateCheckUrl(SettingsDocument::requestUrl(server.url(), stored));
        mManager->checkUpdate();
        finish();
        ASSERT_EQ(mRecorder.texts.size(), 1u);
        const std::string& text = mRecorder.texts[0];
        // Version 2 is pack1.zip, which exists; version 3 would be pack2.zip, which does not.
        EXPECT_EQ(text.find("\"v2_message\"") != std::string::npos, stored == 1);
        EXPECT_EQ(text.find(server.url() + "/packs/pack1.zip") != std::string::npos, stored == 1);
    }
}

TEST_F(ServerTest, SettingsFaultsEndInTheCheckErrorOrAnUnusableBody) {
    struct Case {
        std::vector<std::string> fault;
        bool checkError;  // else a body arrives and is not a settings document
    };
    // An HTTP error status still completes the transfer, so the bodies of 404 and 500 arrive as
    // texts and are turned down only by SettingsDocument::apply. The other four never deliver a
    // complete answer and end in CheckError. Pack downloads differ: there 404 and 500 are download
    // errors too.
    const std::vector<Case> cases = {
        {{"--fault", "refuse"}, true}, {{"--fault", "stall"}, true}, {{"--fault", "drip"}, true},
        {{"--fault", "cut"}, true},    {{"--fault", "404"}, false},  {{"--fault", "500"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault[1]);
        mRecorder = {};
        ContentServer server(serve(c.fault));
        mManager->setUpdateCheckUrl(SettingsDocument::requestUrl(server.url(), 1));
        mManager->checkUpdate();
        finish();
        if (c.checkError) {
            EXPECT_EQ(mRecorder.checkErrors, std::vector<Code>{Code::CheckError});
            EXPECT_TRUE(mRecorder.texts.empty());
        } else {
            ASSERT_EQ(mRecorder.texts.size(), 1u);
            EXPECT_EQ(SettingsDocument::apply(mRecorder.texts[0], 1, SettingsStore::getInstance()),
                      SettingsDocument::Outcome::Unusable);
        }
    }
    // Nothing listening at all, and an answer above the size cap.
    mRecorder = {};
    mManager->setUpdateCheckUrl("http://127.0.0.1:1/x");
    mManager->checkUpdate();
    finish();
    EXPECT_EQ(mRecorder.checkErrors, std::vector<Code>{Code::CheckError});
    ContentServer server(serve());
    mRecorder = {};
    // The braces build a whole Limits object in which unnamed fields take their defaults, so the
    // short stall time has to be given again beside the 64-byte cap.
    mManager->setLimits({.lowSpeedTime = 1, .maxSettingsBytes = 64});
    mManager->setUpdateCheckUrl(SettingsDocument::requestUrl(server.url(), 1));
    mManager->checkUpdate();
    finish();
    EXPECT_EQ(mRecorder.checkErrors, std::vector<Code>{Code::CheckError});
}

TEST_F(ServerTest, AnEmptyCheckUrlOrPackageUrlStartsNothing) {
    mManager->checkUpdate();
    mManager->update();
    // Asked before finish(), while a download started by mistake would still be marked as running.
    // The wait that follows gives a stray worker the time to report something.
    EXPECT_FALSE(mManager->isDownloading());
    finish();
    EXPECT_TRUE(mRecorder.empty());
}

TEST_F(ServerTest, ADownloadUnpacksReportsRisingPercentagesAndHeadsTheSearchPaths) {
    ContentServer server(serve());
    download(server.url() + "/packs/pack1.zip");
    EXPECT_TRUE(mRecorder.errors.empty());
    ASSERT_EQ(mRecorder.installs, 1);
    ASSERT_FALSE(mRecorder.progress.empty());
    EXPECT_EQ(mRecorder.progress.back(), 100);
    // The comparison is strict, so a repeated percentage fails as well as a falling one: 40, 40 is
    // as wrong as 40, 39.
    for (std::size_t i = 1; i < mRecorder.progress.size(); ++i) {
        EXPECT_LT(mRecorder.progress[i - 1], mRecorder.progress[i]);
    }
    auto& files = FileService::getInstance();
    EXPECT_EQ(files.getSearchPaths().front(), storage());
    EXPECT_FALSE(fs::exists(storage() + QZXAssetsManager::kTempPackageName));
    EXPECT_EQ(files.getStringFromFile(storage() + "pack7/img/a.png"), kPicture);
    auto& store = SettingsStore::getInstance();
    EXPECT_EQ(store.getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "pack7");
    // A single install takes the count from 0 to 2, so it is not a count of installs.
    EXPECT_EQ(store.getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 2);
    EXPECT_FALSE(mManager->isDownloading());
}

// Paced to take about a second whatever its size, the pack arrives in tenths: the progress
// climbs through many steps, as a player watching the dialog sees it.
TEST_F(ServerTest, APackPacedToASecondArrivesInManySteps) {
    ContentServer server(serve({"--pack-seconds", "1"}));
    download(server.url() + "/packs/pack1.zip");
    EXPECT_TRUE(mRecorder.errors.empty());
    EXPECT_EQ(mRecorder.installs, 1);
    ASSERT_FALSE(mRecorder.progress.empty());
    EXPECT_EQ(mRecorder.progress.back(), 100);
    // Six is a lower bound well under the ten blocks, so the test does not need a separate
    // percentage from every block.
    EXPECT_GE(mRecorder.progress.size(), 6u) << "ten blocks give several percentages";
}

TEST_F(ServerTest, PackFaultsEndInTheDownloadErrorWithNothingInstalled) {
    for (const char* fault : {"refuse", "stall", "drip", "cut", "404", "500"}) {
        SCOPED_TRACE(fault);
        mRecorder = {};
        // The fault is limited to pack requests. Each round needs a new server because the fault
        // is chosen at its start.
        ContentServer server(serve({"--fault", fault, "--fault-on", "packs"}));
        download(server.url() + "/packs/pack1.zip");
        EXPECT_EQ(mRecorder.errors, std::vector<Code>{Code::DownloadError});
        expectNothingInstalled();
    }
}

TEST_F(ServerTest, UnsafeOrOversizedDownloadsAreRefused) {
    ContentServer server(serve());
    // Each call wraps the address it is given, so the outermost redirect is answered first. Two
    // rounds on an address A give /redirect?to=(server)/redirect?to=A, and six rounds mean six
    // redirects before the archive is reached.
    auto redirect = [&](const std::string& to) { return server.url() + "/redirect?to=" + to; };
    std::string chain = server.url() + "/packs/pack1.zip";
    for (int i = 0; i < 6; ++i)
        chain = redirect(chain);
    struct Case {
        const char* what;
        std::string url;
        // Every case carries its full limits, so none inherits the size cap of another.
        QZXAssetsManager::Limits limits;
    };
    const std::vector<Case> cases = {
        {"a file address",
         "file://" + packs() + "pack1.zip",
         {.lowSpeedTime = 1, .packLowSpeedTime = 1}},
        {"a redirect to a file",
         redirect("file://" + packs() + "pack1.zip"),
         {.lowSpeedTime = 1, .packLowSpeedTime = 1}},
        {"six redirects", chain, {.lowSpeedTime = 1, .packLowSpeedTime = 1}},
        {"above the size cap",
         server.url() + "/packs/pack1.zip",
         {.lowSpeedTime = 1, .maxPackBytes = 100000, .packLowSpeedTime = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mRecorder = {};
        mManager->setLimits(c.limits);
        download(c.url);
        EXPECT_EQ(mRecorder.errors, std::vector<Code>{Code::DownloadError});
        expectNothingInstalled();
    }
    // The size cap holds without a Content-Length too.
    ContentServer unsized(serve({"--fault", "no-length"}));
    mRecorder = {};
    // The limits of the last case above, with its cap of 100000 bytes, are still in force here.
    // Moving that case away from the end of the list would leave this download without the cap it
    // tests.
    download(unsized.url() + "/packs/pack1.zip");
    EXPECT_EQ(mRecorder.errors, std::vector<Code>{Code::DownloadError});
    // Five redirects are followed.
    mRecorder = {};
    // Lifts the 100000-byte cap, which would otherwise refuse the archive whatever the number of
    // redirects. Together with the six-redirect case this fixes the boundary: five pass, six fail.
    mManager->setLimits({.lowSpeedTime = 1, .packLowSpeedTime = 1});
    std::string five = server.url() + "/packs/pack1.zip";
    for (int i = 0; i < 5; ++i)
        five = redirect(five);
    download(five);
    EXPECT_EQ(mRecorder.installs, 1);
}

TEST_F(ServerTest, WithoutASizeNoPercentageIsShownUntilTheDownloadEnds) {
    ContentServer server(serve({"--fault", "no-length"}));
    download(server.url() + "/packs/pack1.zip");
    // The whole list is compared, so an earlier guess or a second 100 would fail too.
    EXPECT_EQ(mRecorder.progress, std::vector<int>{100});
    EXPECT_EQ(mRecorder.installs, 1);
}

TEST_F(ServerTest, ASecondDownloadAfterAFailureFirstReportsANewPercentageAndInstalls) {
    // The fault is used up by the first pack request; the second is served normally.
    ContentServer server(serve({"--fault", "cut", "--fault-on", "packs", "--fault-times", "1"}));
    download(server.url() + "/packs/pack1.zip");
    ASSERT_EQ(mRecorder.errors, std::vector<Code>{Code::DownloadError});
    // The value is static and outlives the download, so it has to be read before the second
    // download overwrites it.
    int lastOfFailed = QZXAssetsManager::lastReportedPercent();
    // A cut transfer leaves its partial archive in place, which is what a later download can
    // resume from.
    EXPECT_TRUE(fs::exists(storage() + QZXAssetsManager::kTempPackageName));

    mRecorder = {};
    download(server.url() + "/packs/pack1.zip");
    EXPECT_TRUE(mRecorder.errors.empty());
    EXPECT_EQ(mRecorder.installs, 1);
    ASSERT_FALSE(mRecorder.progress.empty());
    EXPECT_NE(mRecorder.progress.front(), lastOfFailed);
    EXPECT_EQ(mRecorder.progress.back(), 100);
}

TEST_F(ServerTest, UpdateWhileADownloadRunsIsIgnoredAndAnUnwritableStorageIsATempFileError) {
    // The stall keeps the first download running until the one-second limit, so the second
    // update() surely meets a running one. Had it started another worker, the error list would
    // hold two entries instead of one.
    ContentServer server(serve({"--fault", "stall", "--fault-on", "packs"}));
    mManager->setResourceUrl(server.url() + "/packs/pack1.zip");
    mManager->update();
    EXPECT_TRUE(mManager->isDownloading());
    mManager->update();
    finish();
    EXPECT_EQ(mRecorder.errors, std::vector<Code>{Code::DownloadError});

    mRecorder = {};
    // The folder does not exist, so the temporary file cannot be created there. The expected code
    // differs from the DownloadError that the same stalled address gave above.
    mManager->setStoragePath(mDir.path() + "missing/folder");
    download(server.url() + "/packs/pack1.zip");
    EXPECT_EQ(mRecorder.errors, std::vector<Code>{Code::TempFileError});
    EXPECT_FALSE(mManager->isDownloading());
}

TEST_F(ServerTest, EveryFinishedDownloadReportsItsEndEvenWhenTheLastOneEndedAt100) {
    // A small pack that downloads in one block and fails to unpack: the dialog closed at 100 %,
    // and the retry's only percentage is 100 again.
    writeZip(packs() + "tiny.zip", {{.name = "../escape.txt", .content = "x"}});
    ContentServer server(serve());
    // The second round begins with 100 as the last reported percentage. Merely suppressing repeats
    // of the last value would leave its progress list empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        mRecorder = {};
        download(server.url() + "/packs/tiny.zip");
        EXPECT_EQ(mRecorder.errors, std::vector<Code>{Code::UnpackError});
        ASSERT_FALSE(mRecorder.progress.empty());
        EXPECT_EQ(mRecorder.progress.back(), 100);
    }
}

TEST_F(ServerTest, TheDownloadingFlagStaysSetUntilTheInstallTaskHasRun) {
    ContentServer server(serve());
    mManager->setResourceUrl(server.url() + "/packs/pack1.zip");
    mManager->update();
    // The worker is done and the install task waits in the queue: an Update in this frame (taps
    // come before posted tasks) starts no second download.
    QZXAssetsManager::waitForWorkers();
    EXPECT_TRUE(mManager->isDownloading());
    mManager->update();
    // This step runs the install task. The wait and the step after it let a second download, had
    // one been started, deliver its result, which would raise the install count to 2.
    mDriver.step();
    QZXAssetsManager::waitForWorkers();
    mDriver.step();
    EXPECT_EQ(mRecorder.installs, 1);
    EXPECT_FALSE(mManager->isDownloading());
    auto& store = SettingsStore::getInstance();
    EXPECT_EQ(store.getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1), 2);
    // The default "x" tells a link stored as empty from a key that is missing.
    EXPECT_EQ(store.getStringForKey(keys::RESOURCE_DOWNLOAD_LINK, "x"), "");
    EXPECT_FALSE(fs::exists(storage() + "stagekit-update-staging"));
}

TEST_F(ServerTest, CancelEndsAStalledDownloadAtOnceAndATrickleEndsAtTheLowSpeedLimit) {
    {
        // The inner block ends this server before the trickling one is started.
        ContentServer stalled(serve({"--fault", "stall", "--fault-on", "packs"}));
        // No low-speed window would end this stall soon: only the cancel does.
        mManager->setLimits({.packLowSpeedTime = 600});
        mManager->setResourceUrl(stalled.url() + "/packs/pack1.zip");
        mManager->update();
        // The cancel may reach the worker before or after the transfer has begun, and both must
        // end it. It is reported as an ordinary DownloadError, with no code of its own.
        mManager->cancelDownload();
        finish();
        EXPECT_EQ(mRecorder.errors, std::vector<Code>{Code::DownloadError});
        expectNothingInstalled();
    }
    // 500 bytes a second is far above the settings request's 1 byte a second but below the
    // pack's 1 KB a second.
    mRecorder = {};
    mManager->setLimits({.packLowSpeedTime = 1});
    // At 500 bytes a second an archive of more than 100000 bytes would need over 200 seconds, so
    // only the low-speed limit can end this download early.
    ContentServer trickle(serve({"--rate", "500"}));
    download(trickle.url() + "/packs/pack1.zip");
    EXPECT_EQ(mRecorder.errors, std::vector<Code>{Code::DownloadError});
    expectNothingInstalled();
}

TEST_F(ServerTest, AnInterruptedDownloadResumesWhereItStoppedWhileTheArchiveIsUnchanged) {
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "archive replaced" : "archive unchanged");
        mRecorder = {};
        // Both rounds share one fixture, so the first round's files and folder count are cleared.
        // Otherwise the second could find a picture that it did not install.
        fs::remove_all(storage() + "pack7");
        SettingsStore::getInstance().setIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT, 0);
        // A new server for each round starts the fault count again, so the first download of both
        // rounds is cut.
        ContentServer server(
            serve({"--fault", "cut", "--fault-on", "packs", "--fault-times", "1"}));
        download(server.url() + "/packs/pack1.zip");
        ASSERT_EQ(mRecorder.errors, std::vector<Code>{Code::DownloadError});
        EXPECT_TRUE(fs::exists(storage() + QZXAssetsManager::kResumeRecordName));
        if (replaced) {
            // A new archive at the same address has a new entity tag: the kept half is of no use.
            writeZip(packs() + "pack1.zip",
                     {{.name = "pack7/puzzlelist.plist", .content = catalogueXml("NEW:a")},
                      {.name = "pack7/img/a.png", .content = noiseBytes(200000, 9)}});
        }
        mRecorder = {};
        download(server.url() + "/packs/pack1.zip");
        EXPECT_TRUE(mRecorder.errors.empty());
        ASSERT_EQ(mRecorder.installs, 1);
        ASSERT_FALSE(mRecorder.progress.empty());
        // A resumed download counts the half it kept from its first percentage on; a replaced
        // archive is downloaded whole, or its entries would not read back.
        if (!replaced) {
            // The cut comes about halfway; 49 instead of 50 leaves room for rounding down.
            EXPECT_GE(mRecorder.progress.front(), 49);
        }
        EXPECT_EQ(FileService::getInstance().getStringFromFile(storage() + "pack7/img/a.png"),
                  replaced ? noiseBytes(200000, 9) : kPicture);
        EXPECT_FALSE(fs::exists(storage() + QZXAssetsManager::kResumeRecordName));
    }
}

TEST_F(ServerTest, AnOfferedChecksumMustMatchTheArchive) {
    ContentServer server(serve());
    auto& store = SettingsStore::getInstance();
    mManager->setResourceSha256(std::string(64, '0'));
    download(server.url() + "/packs/pack1.zip");
    EXPECT_EQ(mRecorder.errors, std::vector<Code>{Code::DownloadError});
    expectNothingInstalled();
    // A checksum mismatch removes the archive, whereas a cut transfer keeps its part: resuming
    // from a complete but wrong archive would be of no use.
    EXPECT_FALSE(fs::exists(storage() + QZXAssetsManager::kTempPackageName));

    // The server offers the right one with the link.
    mRecorder = {};
    mManager->setUpdateCheckUrl(SettingsDocument::requestUrl(server.url(), 1));
    mManager->checkUpdate();
    finish();
    ASSERT_EQ(mRecorder.texts.size(), 1u);
    // Carries the offer into the store, from which the checksum and the link are read below. The
    // manager does not get the checksum from here: the test hands it over with setResourceSha256,
    // replacing the one that failed.
    SettingsDocument::apply(mRecorder.texts[0], 1, store);
    std::string offered = store.getStringForKey(keys::RESOURCE_SHA256, "");
    EXPECT_EQ(offered.size(), 64u);
    mRecorder = {};
    mManager->setResourceSha256(offered);
    download(store.getStringForKey(keys::RESOURCE_DOWNLOAD_LINK, ""));
    EXPECT_EQ(mRecorder.installs, 1);
    // The install clears the stored checksum along with the offer it belonged to; the default "x"
    // shows that the key holds an empty string and is not just absent.
    EXPECT_EQ(store.getStringForKey(keys::RESOURCE_SHA256, "x"), "");
}
