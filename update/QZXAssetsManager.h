#pragma once
// The downloader object: the settings request and the pack download and install. Each runs on a
// detached worker thread with its own HTTP client handle; every result reaches the listeners as a
// task on the main-thread queue. One object lives for the whole process and is never added to a
// scene.
//
// Outside input is handled with care: only http and https are spoken (also on redirects), pack
// redirects are bounded, answers are capped in size, certificate checks stay on, and the archive
// is unpacked only under the storage path (see PackArchive.h for the entry rules).
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/scene/Node.h"
#include "update/PackInstall.h"
#include "update/QZXAssetsManagerDelegateProtocol.h"

namespace engine {
class MainQueue;
}

// libcurl's progress callback for the pack download: posts a changed whole percentage.
int QZXAssetsManagerProgressFunc(void* manager, double total, double now, double, double);

class QZXAssetsManager : public engine::Node {
public:
    using ErrorCode = QZXAssetsManagerErrorCode;
    static constexpr const char* kTempPackageName = "stagekit-update-temp-package.zip";

    // Limits of the transfers and the unpack. The defaults are the game's; tests make the
    // low-speed windows small.
    struct Limits {
        long lowSpeedLimit = 1;  // settings request: bytes per second...
        long lowSpeedTime = 5;   // ...for this many seconds, or the transfer is abandoned
        long maxRedirects = 5;
        std::int64_t maxPackBytes = std::int64_t{1} << 30;
        std::size_t maxSettingsBytes = 1 << 20;
        // The pack download gives up on a host it cannot reach and on a trickle.
        long packConnectTimeout = 10;
        long packLowSpeedLimit = 1024;
        long packLowSpeedTime = 20;
        // The unpacked total, the free space kept beside it, the inflation of one entry and the
        // folders of one pack.
        std::uint64_t maxUnpackedBytes = std::uint64_t{512} << 20;
        std::uint64_t freeSpaceMargin = std::uint64_t{32} << 20;
        std::uint64_t maxInflateRatio = 1000;
        std::size_t maxPackFolders = 1000;
    };
    // Beside the temporary archive while a download can be resumed: the link and the server's
    // entity tag of the bytes kept.
    static constexpr const char* kResumeRecordName = "stagekit-update-temp-package.zip.resume";

    static QZXAssetsManager* create(const std::string& packageUrl = "",
                                    const std::string& storagePath = "");

    // Starts the download and install unless one runs or the package URL is empty.
    virtual void update();
    // Starts the settings request when the update-check URL is set.
    virtual void checkUpdate();
    using engine::Node::update;

    void setResourceUrl(const std::string& url) { mPackageUrl = url; }
    // The archive's SHA-256 in hexadecimal; when set, a download that does not match it fails.
    void setResourceSha256(const std::string& hex) { mPackageSha256 = hex; }
    // Ends the running download at once; it reports DownloadError. Does nothing otherwise, and
    // nothing once the download has ended and the unpack runs.
    void cancelDownload() { mCancelRequested = true; }
    const std::string& getResourceUrl() const { return mPackageUrl; }
    // A "/" is appended when the path is not empty and lacks one.
    void setStoragePath(const std::string& path);
    const std::string& getStoragePath() const { return mStoragePath; }
    void setUpdateCheckUrl(const std::string& url) { mUpdateCheckUrl = url; }
    const std::string& getUpdateCheckUrl() const { return mUpdateCheckUrl; }
    // Seconds; 0 leaves libcurl's own connection timeout.
    void setConnectionTimeout(unsigned seconds) { mConnectionTimeout = seconds; }
    unsigned getConnectionTimeout() const { return mConnectionTimeout; }
    void setDownloaderDelegate(QZXAssetsManagerDelegateProtocol* d) { mDownloaderDelegate = d; }
    QZXAssetsManagerDelegateProtocol* getDownloaderDelegate() const { return mDownloaderDelegate; }
    void setUpdateCheckerDelegate(QZXAssetsManagerUpdateCheckerProtocol* d) {
        mCheckerDelegate = d;
    }
    QZXAssetsManagerUpdateCheckerProtocol* getUpdateCheckerDelegate() const {
        return mCheckerDelegate;
    }
    void setLimits(const Limits& limits) { mLimits = limits; }
    const Limits& getLimits() const { return mLimits; }

    bool isDownloading() const { return mDownloading.load(); }

    // Worker-thread bodies, public for the benchmark and for tests that run them in place. The
    // members above are read by the worker: set them before starting one, not while it runs.
    void onCheckUpdate();
    void downloadAndUncompress();
    bool downLoad();
    // Unpacks the temporary archive into the staging folder and checks it; the plan of what it
    // brings is kept for installStaged().
    bool uncompress();
    // Main thread: moves the staged pack into place and records it (PackInstall::commit).
    bool installStaged();
    // What a platform that unpacks in steps of its own (PackUnpack) staged, for installStaged().
    void setStagedPlan(PackInstall::Plan plan) { mPlan = std::move(plan); }
    const PackInstall::Plan& stagedPlan() const { return mPlan; }
    // Main thread: the storage path goes to the front of the search path list.
    void setSearchPath();

    // The last whole percentage reported, shared by every download of the process.
    static int lastReportedPercent();
    // Blocks until no worker thread of any manager runs; their results are then in the
    // main-thread queue. Drivers call it before they tear the director down.
    static void waitForWorkers();
    // Abandons every running transfer and waits for the workers to end (each reports its
    // failure as usual). For the end of the process, so that it never waits on a slow server.
    static void cancelAllAndWait();

private:
    friend int QZXAssetsManagerProgressFunc(void*, double, double, double, double);
    friend struct PackTransfer;
    // Posts to the queue captured when the worker started (the director's, on the main thread).
    void post(std::function<void()> task);
    void reportError(ErrorCode code);
    // False (with a log line) when the downloaded archive does not match the offered SHA-256.
    bool verifyChecksum(const std::string& path);
    // False (with a log line) when no thread could be started.
    bool startWorker(void (QZXAssetsManager::*body)());

    std::string mStoragePath;
    std::string mPackageUrl;
    std::string mPackageSha256;
    std::string mUpdateCheckUrl;
    unsigned mConnectionTimeout = 0;
    QZXAssetsManagerDelegateProtocol* mDownloaderDelegate = nullptr;
    QZXAssetsManagerUpdateCheckerProtocol* mCheckerDelegate = nullptr;
    std::atomic<bool> mDownloading{false};
    Limits mLimits;
    std::atomic<engine::MainQueue*> mQueue{nullptr};
    // Whether this download reported 100 itself; one that did not reports it when it ends.
    bool mReportedEnd = false;
    std::atomic<bool> mCancelRequested{false};
    // Bytes kept from an interrupted download, counted into the percentages of its resumption.
    std::atomic<std::int64_t> mResumeOffset{0};
    PackInstall::Plan mPlan;
};
