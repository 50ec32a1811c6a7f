// The downloader object on a worker thread with libcurl. Sections: workers; the settings
// request; the pack download and its progress; the install on the main thread. The parts every
// platform shares are in QZXAssetsManagerShared.cpp, the unpack in QZXAssetsManagerUnpack.cpp.
#include "update/QZXAssetsManager.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/MainQueue.h"
#include "ui/Format.h"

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

bool startsWithNoCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

std::string trimmed(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

std::string sha256OfFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return "";
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> block(1 << 16);
    while (ok) {
        std::size_t read = std::fread(block.data(), 1, block.size(), file);
        if (read == 0)
            break;
        ok = EVP_DigestUpdate(context, block.data(), read) == 1;
    }
    ok = ok && !std::ferror(file);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1;
    EVP_MD_CTX_free(context);
    std::fclose(file);
    if (!ok)
        return "";
    std::string hex;
    for (unsigned i = 0; i < length; ++i)
        hex += ui::format("%02x", digest[i]);
    return hex;
}

}  // namespace

// --- one pack transfer ---------------------------------------------------------------------------

// The temporary archive, the resume record beside it and what the answer's headers said. A kept
// download is resumed with a range request made conditional on the entity tag it was served with
// (If-Range): a server whose archive changed, or that serves no ranges, answers with the whole
// archive, which then replaces the kept bytes.
struct PackTransfer {
    QZXAssetsManager& manager;
    std::string path, recordPath;
    std::FILE* file = nullptr;
    std::int64_t offset = 0;   // bytes kept from an interrupted download
    std::int64_t written = 0;  // bytes of the archive in the file
    long status = 0;
    std::string etag;
    std::int64_t rangeStart = -1;

    PackTransfer(QZXAssetsManager& m, std::string p, std::string r)
        : manager(m), path(std::move(p)), recordPath(std::move(r)) {}

    bool openFile() {
        std::ifstream in(recordPath);
        std::string url, tag;
        std::getline(in, url);
        std::getline(in, tag);
        struct stat info {};
        if (url == manager.mPackageUrl && !tag.empty() && ::stat(path.c_str(), &info) == 0 &&
            info.st_size > 0) {
            file = std::fopen(path.c_str(), "r+b");
            if (file && std::fseek(file, 0, SEEK_END) == 0) {
                offset = info.st_size;
                etag = tag;
            }
        }
        if (offset == 0) {
            if (file)
                std::fclose(file);
            std::remove(recordPath.c_str());
            file = std::fopen(path.c_str(), "wb");
        }
        manager.mResumeOffset = offset;
        return file != nullptr;
    }

    void startAfresh() {
        std::remove(recordPath.c_str());
        truncate();
    }

    void truncate() {
        std::fflush(file);
        if (::ftruncate(fileno(file), 0) != 0)
            log("can not empty %s", path.c_str());
        std::fseek(file, 0, SEEK_SET);
        offset = 0;
        manager.mResumeOffset = 0;
    }

    bool closeFile() { return std::fclose(file) == 0; }

    CURLcode perform() {
        CURL* curl = curl_easy_init();
        if (!curl) {
            // Reported, so that the progress dialog can offer its close button.
            log("can not init curl");
            return CURLE_FAILED_INIT;
        }
        const QZXAssetsManager::Limits& limits = manager.mLimits;
        setCommonOptions(curl, manager.mPackageUrl, limits);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.packLowSpeedLimit);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.packLowSpeedTime);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.packConnectTimeout);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // A server error is a failed download, not an archive to unpack.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(limits.maxPackBytes));
        curl_slist* headers = nullptr;
        const std::string range = std::to_string(offset) + "-";
        if (offset > 0) {
            curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
            headers = curl_slist_append(headers, ("If-Range: " + etag).c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        }
        written = offset;
        CURLcode result = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
        return result;
    }

    // The end of a final answer's headers: keep the bytes for a range answer that starts where
    // they end, start afresh for a whole archive, and note the tag a later resume will need.
    bool onHeadersEnd() {
        if (status == 206) {
            if (offset == 0 || rangeStart != offset) {
                log("the server sent a range from %lld, not from %lld",
                    static_cast<long long>(rangeStart), static_cast<long long>(offset));
                return false;
            }
        } else if (offset > 0) {
            truncate();
            written = 0;
        }
        if (etag.empty()) {
            std::remove(recordPath.c_str());
            return true;
        }
        std::ofstream out(recordPath, std::ios::trunc);
        out << manager.mPackageUrl << "\n" << etag << "\n";
        return true;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<PackTransfer*>(user);
        const std::size_t bytes = size * count;
        const std::string line(data, bytes);
        if (startsWithNoCase(line, "HTTP/")) {
            // Each answer of a redirect chain starts its own headers.
            std::size_t space = line.find(' ');
            self->status = space == std::string::npos ? 0 : std::atol(line.c_str() + space + 1);
            self->etag.clear();
            self->rangeStart = -1;
        } else if (startsWithNoCase(line, "ETag:")) {
            std::string tag = trimmed(line.substr(5));
            // A weak tag cannot make a range request conditional.
            if (tag.rfind("W/", 0) != 0)
                self->etag = tag;
        } else if (startsWithNoCase(line, "Content-Range:")) {
            std::string value = trimmed(line.substr(14));
            if (startsWithNoCase(value, "bytes "))
                self->rangeStart = std::atoll(value.c_str() + 6);
        } else if (trimmed(line).empty() && (self->status == 200 || self->status == 206)) {
            if (!self->onHeadersEnd())
                return 0;
        }
        return bytes;
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<PackTransfer*>(user);
        std::size_t bytes = size * count;
        self->written += static_cast<std::int64_t>(bytes);
        if (self->written > self->manager.mLimits.maxPackBytes) {
            log("pack larger than %lld bytes, abandoned",
                static_cast<long long>(self->manager.mLimits.maxPackBytes));
            return 0;
        }
        return std::fwrite(data, 1, bytes, self->file);
    }

    static int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* self = static_cast<PackTransfer*>(user);
        if (gCancelling.load() || self->manager.mCancelRequested.load())
            return 1;
        return QZXAssetsManagerProgressFunc(&self->manager, static_cast<double>(total),
                                            static_cast<double>(now), 0, 0);
    }
};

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

int QZXAssetsManager::lastReportedPercent() {
    return gLastReportedPercent.load();
}

// --- the settings request ------------------------------------------------------------------------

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

void QZXAssetsManager::downloadAndUncompress() {
    // A failure has reported itself, which ends the download.
    if (!downLoad())
        return;
    if (!uncompress()) {
        reportError(ErrorCode::UnpackError);
        return;
    }
    // The downloading flag stays set until the pack is in place, so no second download of the
    // same link can start in the frames before this task runs.
    post([this] {
        bool installed = installStaged();
        if (installed) {
            setSearchPath();
            engine::FileService::getInstance().removeFile(mStoragePath + kTempPackageName);
        }
        mDownloading = false;
        if (!mDownloaderDelegate)
            return;
        if (installed)
            mDownloaderDelegate->onSuccess();
        else
            mDownloaderDelegate->onError(ErrorCode::UnpackError);
    });
}

bool QZXAssetsManager::downLoad() {
    const std::string path = mStoragePath + kTempPackageName;
    const std::string record = mStoragePath + kResumeRecordName;
    PackTransfer transfer(*this, path, record);
    if (!transfer.openFile()) {
        log("can not create file %s", path.c_str());
        reportError(ErrorCode::TempFileError);
        return false;
    }
    mReportedEnd = false;
    CURLcode result = transfer.perform();
    // A server that cannot serve the range asked for is asked once more for the whole archive.
    if (result == CURLE_HTTP_RETURNED_ERROR && transfer.status == 416 && transfer.offset > 0) {
        transfer.startAfresh();
        result = transfer.perform();
    }
    bool closed = transfer.closeFile();
    if (result != CURLE_OK || !closed) {
        log("error when download package: %s",
            result == CURLE_ABORTED_BY_CALLBACK && mCancelRequested ? "cancelled"
            : result != CURLE_OK                                    ? curl_easy_strerror(result)
                                                                    : "cannot write the file");
        reportError(ErrorCode::DownloadError);
        return false;
    }
    // The archive is whole: nothing is left to resume.
    std::remove(record.c_str());
    if (!mPackageSha256.empty() && !verifyChecksum(path)) {
        std::remove(path.c_str());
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

bool QZXAssetsManager::verifyChecksum(const std::string& path) {
    std::string actual = sha256OfFile(path);
    std::string expected = mPackageSha256;
    for (char& c : expected)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (actual == expected)
        return true;
    log("the pack's SHA-256 is %s, not %s as offered",
        actual.empty() ? "unreadable" : actual.c_str(), expected.c_str());
    return false;
}

int QZXAssetsManagerProgressFunc(void* data, double total, double now, double, double) {
    auto* manager = static_cast<QZXAssetsManager*>(data);
    // Until the server has given the size there is no percentage to report.
    if (!(total > 0) || now < 0)
        return 0;
    // A resumed download counts the bytes it kept.
    const double kept = static_cast<double>(manager->mResumeOffset);
    total += kept;
    now += kept;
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

bool QZXAssetsManager::installStaged() {
    return PackInstall::commit(mStoragePath, mPlan);
}

void QZXAssetsManager::setSearchPath() {
    auto& files = engine::FileService::getInstance();
    std::vector<std::string> paths = files.getSearchPaths();
    paths.insert(paths.begin(), mStoragePath);
    files.setSearchPaths(paths);
}
