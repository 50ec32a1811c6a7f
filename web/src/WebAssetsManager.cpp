// The downloader object of the web build: the same object as on the other platforms, with the
// browser's fetch in place of libcurl and worker threads. Requests run asynchronously on the
// page's one thread; their callbacks post to the main-thread queue as the workers do, so the
// listeners see the same order of events. The unpack (QZXAssetsManagerUnpack.cpp, shared) and the
// install (PackCommit, shared) run in slices between frames (WebUnpack.h).
//
// Sections: requests and their watchdog; setters; the settings request; the pack download; the
// install on the main thread.
#include <emscripten.h>
#include <emscripten/fetch.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/platform/web/WebStorage.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/MainQueue.h"
#include "update/QZXAssetsManager.h"
#include "web/src/WebDigest.h"
#include "web/src/WebMarks.h"
#include "web/src/WebPackStream.h"
#include "web/src/WebUnpack.h"

using engine::log;

namespace {

std::atomic<int> gLastReportedPercent{0};
// The transfers under way, so that the end of the page's life can abandon them.
std::set<emscripten_fetch_t*> gOpen;

constexpr const char* kRequestFailed = "the request failed";

bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ||
           (!url.empty() && url[0] == '/');
}

// One GET into memory, with the game's transfer limits: a byte cap and a low-speed window
// checked by a watchdog between progress events.
struct Transfer {
    QZXAssetsManager* manager = nullptr;
    std::int64_t cap = 0;
    double lastProgressMs = 0;
    std::uint64_t lastBytes = 0;
    long lowSpeedLimit = 1, lowSpeedTime = 5;
    long watchdog = 0;
    bool abandoned = false;
    // Set while the player may end the transfer (the progress dialog's Cancel).
    std::atomic<bool>* cancel = nullptr;
    std::function<void(emscripten_fetch_t*, bool ok, const char* why)> done;
};

void finish(emscripten_fetch_t* fetch, bool ok, const char* why) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    gOpen.erase(fetch);
    if (t->watchdog)
        emscripten_clear_interval(t->watchdog);
    t->done(fetch, ok, why);
    emscripten_fetch_close(fetch);
    delete t;
}

// Abandons a transfer from inside one of its own callbacks or the watchdog.
void abandon(emscripten_fetch_t* fetch, const char* why) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    if (t->abandoned)
        return;
    t->abandoned = true;
    finish(fetch, false, why);
}

void onWatchdog(void* data) {
    auto* fetch = static_cast<emscripten_fetch_t*>(data);
    auto* t = static_cast<Transfer*>(fetch->userData);
    double now = emscripten_get_now();
    if (t->cancel && t->cancel->load())
        abandon(fetch, "cancelled");
    else if (now - t->lastProgressMs > t->lowSpeedTime * 1000.0)
        abandon(fetch, "the transfer stood still");
}

void onProgress(emscripten_fetch_t* fetch);

emscripten_fetch_t* startGet(const std::string& url, Transfer* t) {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.userData = t;
    attr.onsuccess = [](emscripten_fetch_t* f) { finish(f, true, nullptr); };
    attr.onerror = [](emscripten_fetch_t* f) { finish(f, false, kRequestFailed); };
    attr.onprogress = onProgress;
    t->lastProgressMs = emscripten_get_now();
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    if (fetch) {
        gOpen.insert(fetch);
        t->watchdog = emscripten_set_interval(onWatchdog, 1000, fetch);
    }
    return fetch;
}

}  // namespace

int QZXAssetsManagerProgressFunc(void* data, double total, double now, double, double) {
    auto* manager = static_cast<QZXAssetsManager*>(data);
    if (!(total > 0) || now < 0)
        return 0;
    double ratio = now > total ? 1.0 : now / total;
    int percent = static_cast<int>(ratio * 100);
    if (gLastReportedPercent.exchange(percent) != percent) {
        if (percent == 100)
            manager->mReportedEnd = true;
        manager->post([manager, percent] {
            if (manager->mDownloaderDelegate)
                manager->mDownloaderDelegate->onProgress(percent);
        });
    }
    return 0;
}

namespace {

void onProgress(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    if (t->cancel && t->cancel->load()) {
        abandon(fetch, "cancelled");
        return;
    }
    std::uint64_t now = fetch->dataOffset + fetch->numBytes;
    double nowMs = emscripten_get_now();
    // The low-speed rule: at least lowSpeedLimit bytes a second over the window.
    if (now >= t->lastBytes + static_cast<std::uint64_t>(t->lowSpeedLimit)) {
        t->lastBytes = now;
        t->lastProgressMs = nowMs;
    }
    if (t->cap > 0 && (static_cast<std::int64_t>(now) > t->cap ||
                       static_cast<std::int64_t>(fetch->totalBytes) > t->cap)) {
        log("settings answer larger than %lld bytes, abandoned", static_cast<long long>(t->cap));
        abandon(fetch, "too large");
    }
}

}  // namespace

// --- requests ------------------------------------------------------------------------------------

QZXAssetsManager* QZXAssetsManager::create(const std::string& packageUrl,
                                           const std::string& storagePath) {
    return engine::makeRef<QZXAssetsManager>([&](QZXAssetsManager& manager) {
        manager.mPackageUrl = packageUrl;
        manager.setStoragePath(storagePath);
        return manager.init();
    });
}

// No threads here: a body runs on the page's thread, its waits being the browser's callbacks.
bool QZXAssetsManager::startWorker(void (QZXAssetsManager::*body)()) {
    mQueue = engine::Director::getInstance()->getMainQueue();
    (this->*body)();
    return true;
}

void QZXAssetsManager::waitForWorkers() {}

void QZXAssetsManager::cancelAllAndWait() {
    std::set<emscripten_fetch_t*> open = gOpen;
    for (emscripten_fetch_t* fetch : open)
        abandon(fetch, "cancelled");
    WebPackStream::abandonAll();
    WebUnpack::cancel();
}

int QZXAssetsManager::lastReportedPercent() {
    return gLastReportedPercent.load();
}

// --- the settings request ------------------------------------------------------------------------

namespace {

// A tab closed part-way through a download has its storage write the folder once more as it
// closes, the archive's part among it (as large as the whole pack from the first piece on). No
// download here resumes, so whatever archive a page before left goes, and the storage forgets it.
void discardLeftArchive(const std::string& storagePath) {
    bool removed = false;
    for (const std::string& name : {std::string(QZXAssetsManager::kTempPackageName),
                                    std::string(QZXAssetsManager::kTempPackageName) + ".part"}) {
        const std::string path = storagePath + name;
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        log("the archive %s left by an earlier visit is removed", name.c_str());
        removed = engine::FileService::getInstance().removeFile(path) || removed;
    }
    if (removed)
        engine::WebStorage::persist();
}

}  // namespace

void QZXAssetsManager::onCheckUpdate() {
    // The settings are asked for a moment after the menu shows; a download this page started
    // before that (from the offer it kept) keeps its archive.
    if (!mDownloading && !mStoragePath.empty())
        discardLeftArchive(mStoragePath);
    auto failed = [this] {
        post([this] {
            if (mCheckerDelegate)
                mCheckerDelegate->onCheckUpdateError(ErrorCode::CheckError);
        });
    };
    if (!isWebAddress(mUpdateCheckUrl)) {
        log("settings request failed: only http and https are spoken");
        return failed();
    }
    auto* t = new Transfer{
        .manager = this,
        .cap = static_cast<std::int64_t>(mLimits.maxSettingsBytes),
        .lowSpeedLimit = mLimits.lowSpeedLimit,
        .lowSpeedTime = mConnectionTimeout ? long(mConnectionTimeout) : mLimits.lowSpeedTime};
    t->done = [this, failed](emscripten_fetch_t* fetch, bool ok, const char* why) {
        // As on the other platforms the HTTP status is not examined: a body that arrived is
        // handed over; a transfer abandoned or without any answer failed.
        bool answered = ok || (fetch->status != 0 && std::strcmp(why, kRequestFailed) == 0);
        if (!answered) {
            log("settings request failed: %s", why);
            return failed();
        }
        std::string text(fetch->data ? fetch->data : "", fetch->numBytes);
        post([this, text = std::move(text)] {
            if (mCheckerDelegate)
                mCheckerDelegate->onSuccess(text);
        });
    };
    if (!startGet(mUpdateCheckUrl, t)) {
        delete t;
        log("settings request failed: no request could be started");
        failed();
    }
}

// --- the pack download ---------------------------------------------------------------------------

// The download is streamed to the archive's file (WebPackStream.h) and ends in a callback; the
// checksum's comparison, the unpack (in slices between frames) and the install on the main thread
// follow it there.
void QZXAssetsManager::downloadAndUncompress() {
    if (!downLoad())
        mDownloading = false;
}

bool QZXAssetsManager::downLoad() {
    if (!isWebAddress(mPackageUrl)) {
        log("error when download package: only http and https are spoken");
        reportError(ErrorCode::DownloadError);
        return false;
    }
    mReportedEnd = false;
    // The browser keeps no partial download between visits: each download starts afresh.
    mResumeOffset = 0;
    // The archive is written to the temporary file the unpack reads as it arrives, and hashed as
    // it arrives; then the progress dialog learns the end of the download, the unpack runs
    // between frames, and the install follows on the main thread as on the other platforms.
    const std::string path = mStoragePath + kTempPackageName;
    auto unpack = [this] {
        if (!mReportedEnd) {
            gLastReportedPercent = 100;
            post([this] {
                if (mDownloaderDelegate)
                    mDownloaderDelegate->onProgress(100);
            });
        }
        WebUnpack::start(this, [this](bool unpacked) {
            if (!unpacked) {
                reportError(ErrorCode::UnpackError);
                return;
            }
            // The archive is of no more use (a download here always starts afresh), and the
            // storage's write of the moved pack need not carry it.
            engine::FileService::getInstance().removeFile(mStoragePath + kTempPackageName);
            WebUnpack::install(this, [this](bool installed) {
                if (installed)
                    setSearchPath();
                // The listeners hear of it in a frame of their own, the second from now: the
                // catalogue's reload and the menu's refresh share no frame with the install's
                // last step, nor follow it in the same gap between frames (a task posted while
                // the queue runs waits for the next frame).
                post([this, installed] {
                    post([this, installed] {
                        WebMarks::Span span("quiz: catalogue reload");
                        mDownloading = false;
                        if (mDownloaderDelegate && installed)
                            mDownloaderDelegate->onSuccess();
                        else if (mDownloaderDelegate)
                            mDownloaderDelegate->onError(ErrorCode::UnpackError);
                    });
                });
            });
        });
    };
    auto done = [this, path, unpack](bool ok, const char* why, int status,
                                     const std::string& sha256) {
        if (!ok && why == WebPackStream::kWriteFailed) {
            log("can not create file %s", path.c_str());
            reportError(ErrorCode::TempFileError);
            return;
        }
        if (!ok) {
            log("error when download package: %s (HTTP %d)", why, status);
            reportError(ErrorCode::DownloadError);
            return;
        }
        // The offered checksum is compared with the one of the bytes as they arrived.
        if (!mPackageSha256.empty() && !WebDigest::matches(sha256, mPackageSha256)) {
            log("the pack's SHA-256 is %s, not %s as offered", sha256.c_str(),
                mPackageSha256.c_str());
            engine::FileService::getInstance().removeFile(path);
            reportError(ErrorCode::DownloadError);
            return;
        }
        unpack();
    };
    WebPackStream::Rules rules{.cap = mLimits.maxPackBytes,
                               .lowSpeedLimit = mLimits.packLowSpeedLimit,
                               .lowSpeedTime = mLimits.packLowSpeedTime,
                               .cancel = &mCancelRequested};
    auto progress = [this](double received, double total) {
        QZXAssetsManagerProgressFunc(this, total, received, 0, 0);
    };
    if (!WebPackStream::start(mPackageUrl, path, rules, progress, done)) {
        reportError(ErrorCode::TempFileError);
        return false;
    }
    return true;
}

// --- the install ---------------------------------------------------------------------------------

bool QZXAssetsManager::installStaged() {
    return PackInstall::commit(mStoragePath, mPlan);
}

void QZXAssetsManager::setSearchPath() {
    auto& files = engine::FileService::getInstance();
    std::vector<std::string> paths = files.getSearchPaths();
    paths.insert(paths.begin(), mStoragePath);
    files.setSearchPaths(paths);
}
