#pragma once
// A downloader object on a fresh writable folder and settings store, with a recorder as both of
// its listeners. The tear-down waits for its workers and lets their results arrive before the
// store and the file service are closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "support/TempDir.h"
#include "support/UpdateRecorder.h"
#include "update/QZXAssetsManager.h"

class DownloaderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(storage());
        engine::FileService::resetInstance();
        auto& files = engine::FileService::getInstance();
        files.setResourceRoot(QUIZ_ASSETS_DIR);
        files.setWritablePath(storage());
        files.setSearchPaths({storage()});
        engine::SettingsStore::getInstance().open(storage() + "settings.sqlite");
        mManager = QZXAssetsManager::create("", storage());
        mManager->setDownloaderDelegate(&mRecorder);
        mManager->setUpdateCheckerDelegate(&mRecorder);
    }
    void TearDown() override {
        QZXAssetsManager::waitForWorkers();
        mDriver.step();
        mManager = nullptr;
        engine::AutoreleasePool::drain();
        engine::SettingsStore::getInstance().close();
        engine::FileService::resetInstance();
    }
    std::string storage() const { return mDir.path() + "data/"; }

    TempDir mDir;
    engine::HeadlessDriver mDriver;
    UpdateRecorder mRecorder;
    engine::RefPtr<QZXAssetsManager> mManager;
};
