// The downloader object. Sections: workers and posting; setters; the settings request; the pack
// download and its progress; the install on the main thread. The unpack is in
// QZXAssetsManagerUnpack.cpp.
#include "update/QZXAssetsManager.h"

#include <curl/curl.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/MainQueue.h"

using engine::log;

namespace {

std::mutex gWorkersMutex;
std::condition_variable gWorkersIdle;
int gWorkers = 0;
// Shared by every download of the process and never reset: a new download reports its first
// percentage only when it differs from the last one reported.
std::atomic<int> gLastReportedPercent{0};
// Set while the process is shutting its transfers down; every progress call then aborts.
std::atomic<bool> gCancelling{false};

int abortWhenCancelling(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return gCancelling.load() ? 1 : 0;
}

void initCurlOnce() {
    // The global set-up of libcurl is not thread-safe; it runs on the main thread before the
    // first worker exists.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Options both requests share: no signals (worker threads), the low-speed limit, web protocols
// only, certificate checks on.
void setCommonOptions(CURL* curl, const std::string& url, const QZXAssetsManager::Limits& limits) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedLimit);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedTime);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
}

struct TextSink {
    std::string text;
    std::size_t cap;
};

std::size_t appendToText(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<TextSink*>(user);
    std::size_t bytes = size * count;
    if (sink->text.size() + bytes > sink->cap) {
        log("settings answer larger than %zu bytes, abandoned", sink->cap);
        return 0;
    }
    try {
        sink->text.append(data, bytes);
    } catch (const std::bad_alloc&) {
        std::printf("not enough memory (realloc returned NULL)\n");
        return 0;
    }
    return bytes;
}

struct FileSink {
    std::FILE* file;
    std::int64_t written;
    std::int64_t cap;
};

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    std::size_t bytes = size * count;
    sink->written += static_cast<std::int64_t>(bytes);
    if (sink->written > sink->cap) {
        log("pack larger than %lld bytes, abandoned", static_cast<long long>(sink->cap));
        return 0;
    }
    return std::fwrite(data, 1, bytes, sink->file);
}

int progressAdapter(void* manager, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    if (gCancelling.load())
        return 1;
    return QZXAssetsManagerProgressFunc(manager, static_cast<double>(total),
                                        static_cast<double>(now), 0, 0);
}

}  // namespace

// --- workers and posting -------------------------------------------------------------------------

QZXAssetsManager* QZXAssetsManager::create(const std::string& packageUrl,
                                           const std::string& storagePath) {
    initCurlOnce();
    return engine::makeRef<QZXAssetsManager>([&](QZXAssetsManager& manager) {
        manager.mPackageUrl = packageUrl;
        manager.setStoragePath(storagePath);
        return manager.init();
    });
}

bool QZXAssetsManager::startWorker(void (QZXAssetsManager::*body)()) {
    mQueue = engine::Director::getInstance()->getMainQueue();
    {
        std::lock_guard<std::mutex> lock(gWorkersMutex);
        ++gWorkers;
    }
    try {
        std::thread([this, body] {
            (this->*body)();
            std::lock_guard<std::mutex> lock(gWorkersMutex);
            --gWorkers;
            gWorkersIdle.notify_all();
        }).detach();
        return true;
    } catch (const std::system_error& error) {
        log("can not start a worker thread: %s", error.what());
        std::lock_guard<std::mutex> lock(gWorkersMutex);
        --gWorkers;
        gWorkersIdle.notify_all();
        return false;
    }
}

void QZXAssetsManager::waitForWorkers() {
    std::unique_lock<std::mutex> lock(gWorkersMutex);
    gWorkersIdle.wait(lock, [] { return gWorkers == 0; });
}

void QZXAssetsManager::cancelAllAndWait() {
    gCancelling = true;
    waitForWorkers();
    gCancelling = false;
}

void QZXAssetsManager::post(std::function<void()> task) {
    if (engine::MainQueue* queue = mQueue.load())
        queue->post(std::move(task));
}

void QZXAssetsManager::reportError(ErrorCode code) {
    post([this, code] {
        if (mDownloaderDelegate)
            mDownloaderDelegate->onError(code);
    });
}

int QZXAssetsManager::lastReportedPercent() {
    return gLastReportedPercent.load();
}

// --- setters -------------------------------------------------------------------------------------

void QZXAssetsManager::setStoragePath(const std::string& path) {
    mStoragePath = path;
    if (!mStoragePath.empty() && mStoragePath.back() != '/')
        mStoragePath += '/';
}

// --- the settings request ------------------------------------------------------------------------

void QZXAssetsManager::checkUpdate() {
    if (mUpdateCheckUrl.empty())
        return;
    if (!startWorker(&QZXAssetsManager::onCheckUpdate)) {
        post([this] {
            if (mCheckerDelegate)
                mCheckerDelegate->onCheckUpdateError(ErrorCode::CheckError);
        });
    }
}

void QZXAssetsManager::onCheckUpdate() {
    CURL* curl = curl_easy_init();
    if (!curl) {
        log("can not init curl");
        return;
    }
    TextSink sink{{}, mLimits.maxSettingsBytes};
    setCommonOptions(curl, mUpdateCheckUrl, mLimits);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendToText);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (mConnectionTimeout != 0) {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(mConnectionTimeout));
    }
    // Only so that the end of the process can abandon the request.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenCancelling);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        log("settings request failed: %s", curl_easy_strerror(result));
        post([this] {
            if (mCheckerDelegate)
                mCheckerDelegate->onCheckUpdateError(ErrorCode::CheckError);
        });
        return;
    }
    // The HTTP status is not examined: whatever body arrived is handed over.
    post([this, text = std::move(sink.text)] {
        if (mCheckerDelegate)
            mCheckerDelegate->onSuccess(text);
    });
}

// --- the pack download ---------------------------------------------------------------------------

void QZXAssetsManager::update() {
    if (mDownloading.exchange(true))
        return;
    if (mPackageUrl.empty()) {
        mDownloading = false;
        return;
    }
    if (!startWorker(&QZXAssetsManager::downloadAndUncompress)) {
        mDownloading = false;
        reportError(ErrorCode::DownloadError);
    }
}

void QZXAssetsManager::downloadAndUncompress() {
    if (downLoad()) {
        if (!uncompress()) {
            reportError(ErrorCode::UnpackError);
        } else {
            post([this] {
                setSearchPath();
                engine::FileService::getInstance().removeFile(mStoragePath + kTempPackageName);
                if (mDownloaderDelegate)
                    mDownloaderDelegate->onSuccess();
            });
        }
    }
    mDownloading = false;
}

bool QZXAssetsManager::downLoad() {
    const std::string path = mStoragePath + kTempPackageName;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        log("can not create file %s", path.c_str());
        reportError(ErrorCode::TempFileError);
        return false;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        // Reported, so that the progress dialog can offer its close button.
        log("can not init curl");
        std::fclose(file);
        reportError(ErrorCode::DownloadError);
        return false;
    }
    FileSink sink{file, 0, mLimits.maxPackBytes};
    mReportedEnd = false;
    setCommonOptions(curl, mPackageUrl, mLimits);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progressAdapter);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // A server error is a failed download, not an archive to unpack.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, mLimits.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(mLimits.maxPackBytes));
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    bool closed = std::fclose(file) == 0;
    if (result != CURLE_OK || !closed) {
        log("error when download package: %s",
            result != CURLE_OK ? curl_easy_strerror(result) : "cannot write the file");
        reportError(ErrorCode::DownloadError);
        return false;
    }
    if (!mReportedEnd) {
        // Without a size, or when 100 was already the last percentage of an earlier download,
        // this one showed no end: the finished download still reports 100 so that the progress
        // dialog closes.
        gLastReportedPercent = 100;
        post([this] {
            if (mDownloaderDelegate)
                mDownloaderDelegate->onProgress(100);
        });
    }
    return true;
}

int QZXAssetsManagerProgressFunc(void* data, double total, double now, double, double) {
    auto* manager = static_cast<QZXAssetsManager*>(data);
    // Until the server has given the size there is no percentage to report.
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

// --- the install ---------------------------------------------------------------------------------

void QZXAssetsManager::setSearchPath() {
    auto& files = engine::FileService::getInstance();
    std::vector<std::string> paths = files.getSearchPaths();
    paths.insert(paths.begin(), mStoragePath);
    files.setSearchPaths(paths);
}
