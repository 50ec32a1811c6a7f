// The parts of the assets manager that every platform shares: the queue its results go through,
// the error report, the storage path and the starts of the settings request and the pack
// download. How a request runs (a worker thread with libcurl, or the browser's fetch) is the
// platform's own file.
#include "update/QZXAssetsManager.h"

#include "engine/runtime/MainQueue.h"

void QZXAssetsManager::post(std::function<void()> task) {
    if (engine::MainQueue* queue = mQueue.load())
        queue->post(std::move(task));
}

void QZXAssetsManager::reportError(ErrorCode code) {
    // Every error ends the download. The flag is clear before the report can run, so the main
    // menu, told of the failure, finds the manager idle and offers Update again.
    mDownloading = false;
    post([this, code] {
        if (mDownloaderDelegate)
            mDownloaderDelegate->onError(code);
    });
}

void QZXAssetsManager::setStoragePath(const std::string& path) {
    mStoragePath = path;
    if (!mStoragePath.empty() && mStoragePath.back() != '/')
        mStoragePath += '/';
}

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

void QZXAssetsManager::update() {
    if (mDownloading.exchange(true))
        return;
    if (mPackageUrl.empty()) {
        mDownloading = false;
        return;
    }
    mCancelRequested = false;
    if (!startWorker(&QZXAssetsManager::downloadAndUncompress))
        reportError(ErrorCode::DownloadError);
}
