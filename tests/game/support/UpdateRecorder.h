#pragma once
// Records what the downloader object reports, in order, as the main menu would receive it.
#include <string>
#include <vector>

#include "update/QZXAssetsManagerDelegateProtocol.h"

struct UpdateRecorder : QZXAssetsManagerDelegateProtocol, QZXAssetsManagerUpdateCheckerProtocol {
    std::vector<int> progress;
    std::vector<QZXAssetsManagerErrorCode> errors;
    int installs = 0;
    std::vector<std::string> texts;
    std::vector<QZXAssetsManagerErrorCode> checkErrors;

    void onError(QZXAssetsManagerErrorCode code) override { errors.push_back(code); }
    void onProgress(int percent) override { progress.push_back(percent); }
    void onSuccess() override { ++installs; }
    void onCheckUpdateError(QZXAssetsManagerErrorCode code) override {
        checkErrors.push_back(code);
    }
    void onSuccess(const std::string& text) override { texts.push_back(text); }
    bool empty() const {
        return progress.empty() && errors.empty() && installs == 0 && texts.empty() &&
               checkErrors.empty();
    }
};

// Incompressible bytes, the same for the same seed.
std::string noiseBytes(std::size_t size, unsigned seed);
