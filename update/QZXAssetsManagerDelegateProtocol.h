#pragma once
// The two listeners of the downloader object. Every call reaches them on the main thread, through
// the main-thread queue, never from the worker thread that did the work.
#include <string>

#include "update/QZXAssetsManagerErrorCode.h"

// Receives the results of a pack download and install.
class QZXAssetsManagerDelegateProtocol {
public:
    virtual ~QZXAssetsManagerDelegateProtocol() = default;
    virtual void onError(QZXAssetsManagerErrorCode code) {}
    // A whole percentage of the download, sent only when it differs from the last one sent.
    virtual void onProgress(int percent) {}
    // The pack is unpacked and its folder heads the search paths.
    virtual void onSuccess() {}
};

// Receives the answer of the settings request.
class QZXAssetsManagerUpdateCheckerProtocol {
public:
    virtual ~QZXAssetsManagerUpdateCheckerProtocol() = default;
    virtual void onCheckUpdateError(QZXAssetsManagerErrorCode code) {}
    // The body of the answer as received, whatever the HTTP status.
    virtual void onSuccess(const std::string& text) {}
};
