// The content update as a player meets it on the main menu, against the reference server: the
// settings check two seconds after start, the rope, the Update button and the install of the
// example pack; failures that leave everything as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "dialogs/ExtraLayer.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "host/automation/GameSession.h"
#include "host/automation/SceneDump.h"
#include "host/automation/ScreenView.h"
#include "menus/MainMenu.h"
#include "shell/Protocol.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "support/ContentServer.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"
#include "ui/Utils.h"
#include "update/DownloadProgressDialog.h"
#include "update/QZXAssetsManager.h"

using namespace engine;

namespace {

const std::string kPacks = std::string(QUIZ_SOURCE_DIR) + "/server/packs";

// Stands in the message dialog's place (protocol::kExtraTag) and records what the menu asks of it.
class RecordingDialog : public Layer, public DownloadProgressDialog {
public:
    static RecordingDialog* create() { return makeRef<RecordingDialog>(); }
    void onInitDialogForDownloadProgress(const std::string& text) override { message = text; }
    void onOpenExtraLayer() override {
        ++opened;
        setVisible(true);
    }
    void onDownloadProgress(int percent) override {
        progress.push_back(percent);
        if (percent > 99)
            setVisible(false);
    }
    void onDownloadFailed() override { failed = true; }

    std::string message;
    int opened = 0;
    std::vector<int> progress;
    bool failed = false;
};

class UpdateMenu : public ::testing::Test {
protected:
    // With `recording` false the scene keeps its own message dialog layer.
    void start(const ContentServer& server, bool recording = true) {
        SessionOptions options;
        options.assetsDir = QUIZ_ASSETS_DIR;
        std::filesystem::create_directories(dataDir());
        options.dataDir = dataDir();
        options.serverUrl = server.url();
        options.render = false;
        mSession = std::make_unique<GameSession>(options);
        mSession->start();
        mSession->frame();
        if (recording) {
            Scene* scene = Director::getInstance()->getRunningScene();
            scene->removeChildByTag(protocol::kExtraTag);
            mDialog = RecordingDialog::create();
            mDialog->setVisible(false);
            scene->addChild(mDialog, protocol::kMenuExtraZ, protocol::kExtraTag);
        }
        // Pack downloads stalled below 1 byte/s are given up after 1 s.
        menu()->getAssetsManager()->setLimits({.lowSpeedTime = 1, .packLowSpeedTime = 1});
    }
    // Past the settings check at 2 s and its answer.
    void awaitSettings() {
        mSession->advance(2.1f);
        mSession->waitForNetwork();
    }
    // Taps the middle of the Update button, as a finger would.
    void tapUpdate(bool wait = true) {
        Node* button = screenView(menu()).updateButton();
        ASSERT_NE(button, nullptr);
        Rect box = SceneDump::worldBounds(button);
        mButtonAt = Vec2(box.getMidX(), box.getMidY());
        ASSERT_TRUE(Director::getInstance()->getVisibleRect().containsPoint(mButtonAt));
        mSession->tap(mButtonAt);
        if (wait)
            mSession->waitForNetwork();
    }
    MainMenu* menu() {
        return static_cast<MainMenu*>(
            Director::getInstance()->getRunningScene()->getChildByTag(protocol::kMainMenuLayer));
    }
    SettingsStore& store() { return mSession->store(); }
    // The game's data folder, one level inside the test's own: what a hostile pack writes above
    // it stays inside the test's folder, where the test can look for it.
    std::string dataDir() const { return mData.path() + "data/"; }
    void TearDown() override { mSession.reset(); }

    TempDir mData;
    std::unique_ptr<GameSession> mSession;
    RecordingDialog* mDialog = nullptr;
    // Where the last tapped Update button hung.
    Vec2 mButtonAt;
};

}  // namespace

TEST_F(UpdateMenu, TheSettingsArriveAfterTwoSecondsAndDropTheSwingingRope) {
    ContentServer server({"--packs", kPacks});
    start(server);
    mSession->advance(1.9f);
    QZXAssetsManager::waitForWorkers();
    mSession->frame();
    EXPECT_FALSE(store().hasKey("REVEAL_COST_VALUE"));
    EXPECT_FALSE(screenView(menu()).updateRope()->isVisible());

    awaitSettings();
    EXPECT_EQ(store().getIntegerForKey("REVEAL_COST_VALUE"), 8);
    EXPECT_EQ(store().getStringForKey("DISCOUNT_MSG_STRING"),
              "Weekend sale\n20% more coins in every pack");
    EXPECT_EQ(store().getStringForKey(keys::RESOURCE_DOWNLOAD_LINK),
              server.url() + "/packs/pack1.zip");
    EXPECT_EQ(store().getStringForKey(keys::RESOURCE_DOWNLOAD_MESSAGE),
              "Downloading new puzzles, please wait...");
    Sprite* rope = screenView(menu()).updateRope();
    EXPECT_TRUE(rope->isVisible());
    Vec2 dropped = screenView(menu()).ropeHiddenPos() + screenView(menu()).ropeDropBy();
    mSession->advance(2.1f);
    EXPECT_NEAR(rope->getPosition().x, dropped.x, 0.01f);
    EXPECT_NEAR(rope->getPosition().y, dropped.y, 0.01f);
    // The button hangs inside the visible area once the rope is down.
    Rect box = SceneDump::worldBounds(screenView(menu()).updateButton());
    Rect visible = Director::getInstance()->getVisibleRect();
    EXPECT_TRUE(visible.containsPoint(box.origin) &&
                visible.containsPoint(Vec2(box.getMaxX(), box.getMaxY())));
    float turn = rope->getRotation3D().y;
    mSession->advance(0.3f);
    EXPECT_NE(rope->getRotation3D().y, turn);
    EXPECT_LE(std::abs(rope->getRotation3D().y), 5.0f);
}

TEST_F(UpdateMenu, UpdateInstallsThePackAndItsCatalogueReplacesThePackagedOne) {
    ContentServer server({"--packs", kPacks});
    start(server);
    int packagedLevels = GameState::levelCount();
    std::vector<std::string> before = FileService::getInstance().getSearchPaths();
    awaitSettings();
    mSession->advance(2.5f);
    tapUpdate();

    EXPECT_EQ(mDialog->opened, 1);
    EXPECT_EQ(mDialog->message, "Downloading new puzzles, please wait...");
    ASSERT_FALSE(mDialog->progress.empty());
    EXPECT_EQ(mDialog->progress.back(), 100);
    EXPECT_FALSE(mDialog->failed);
    EXPECT_EQ(store().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1), 2);
    EXPECT_EQ(store().getStringForKey(keys::RESOURCE_DOWNLOAD_LINK), "");
    EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "pack1");
    EXPECT_EQ(store().getIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT), 1);
    EXPECT_EQ(GameState::levelCount(), packagedLevels + 3);
    EXPECT_EQ(GameState::pictureOf(GameState::levelCount(), 1), "pz_violin");

    // The pack's folder, then the storage path, then the list as it was.
    std::vector<std::string> expected = {dataDir() + "pack1/", dataDir()};
    expected.insert(expected.end(), before.begin(), before.end());
    auto& files = FileService::getInstance();
    EXPECT_EQ(files.getSearchPaths(), expected);
    EXPECT_EQ(files.fullPathForFilename("pz_violin.webp"), dataDir() + "pack1/pz_violin.webp");
    EXPECT_FALSE(files.isFileExist(dataDir() + QZXAssetsManager::kTempPackageName));

    // The rope went away with the tap: where its button hung, a tap opens nothing.
    EXPECT_FALSE(screenView(menu()).updateRope()->isVisible());
    EXPECT_EQ(screenView(menu()).updateRope()->getPosition(), screenView(menu()).ropeHiddenPos());
    mSession->tap(mButtonAt);
    mSession->advance(1.1f);
    EXPECT_EQ(mDialog->opened, 1);
    EXPECT_FALSE(menu()->getAssetsManager()->isDownloading());
    EXPECT_FALSE(screenView(menu()).updateRope()->isVisible());

    // The next start asks for version 3, which the server does not have: no rope.
    mSession.reset();
    start(server);
    awaitSettings();
    mSession->advance(2.5f);
    EXPECT_FALSE(screenView(menu()).updateRope()->isVisible());
    EXPECT_EQ(GameState::levelCount(), packagedLevels + 3);
}

// After an install the level list opens at the first level the pack brought; later visits
// open at the first level not yet complete, as before.
TEST_F(UpdateMenu, AfterAnInstallTheLevelListOpensAtTheFirstNewLevel) {
    ContentServer server({"--packs", kPacks});
    start(server);
    const int packagedLevels = GameState::levelCount();
    awaitSettings();
    mSession->advance(2.5f);
    tapUpdate();
    ASSERT_EQ(GameState::levelCount(), packagedLevels + 3);
    mSession->advance(1.5f);

    auto rowShown = [&](int level) {
        Node* list = nullptr;
        for (Node* child : Director::getInstance()
                               ->getRunningScene()
                               ->getChildByTag(protocol::kLevelLayer)
                               ->getChildren()) {
            if (std::string(child->getTypeName()) == "ListView")
                list = child;
        }
        Node* title = mSession->findText("Level " + std::to_string(level));
        if (!list || !title)
            return false;
        Rect box = SceneDump::worldBounds(title), view = SceneDump::worldBounds(list);
        return view.containsPoint(Vec2(box.getMidX(), box.getMidY()));
    };
    const int firstNew = packagedLevels + 1;
    ASSERT_TRUE(mSession->tapText("Play"));
    mSession->advance(1.0f);
    EXPECT_EQ(Director::getInstance()->getRunningScene()->getTag(), protocol::kLevelScene);
    EXPECT_TRUE(rowShown(firstNew)) << "the first new level is in view";
    EXPECT_FALSE(rowShown(1));

    mSession->pressBack();
    mSession->advance(1.0f);
    ASSERT_TRUE(mSession->tapText("Play"));
    mSession->advance(1.0f);
    EXPECT_TRUE(rowShown(1)) << "the next visit opens at the first incomplete level";
    EXPECT_FALSE(rowShown(firstNew));
}

TEST_F(UpdateMenu, AFailedDownloadShowsTheFailureAndChangesNothingUntilTheNextTry) {
    ContentServer server(
        {"--packs", kPacks, "--fault", "cut", "--fault-on", "packs", "--fault-times", "1"});
    start(server);
    int packagedLevels = GameState::levelCount();
    awaitSettings();
    mSession->advance(2.5f);
    tapUpdate();
    EXPECT_TRUE(mDialog->failed);
    EXPECT_EQ(store().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1), 1);
    EXPECT_NE(store().getStringForKey(keys::RESOURCE_DOWNLOAD_LINK), "");
    EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "");
    EXPECT_EQ(GameState::levelCount(), packagedLevels);
    // The rope went up at the tap and drops in again after the failure.
    mSession->advance(2.5f);
    EXPECT_TRUE(screenView(menu()).updateRope()->isVisible());

    // With the dialog still open the button does nothing; once it is closed, it downloads again.
    tapUpdate(false);
    EXPECT_EQ(mDialog->opened, 1);
    EXPECT_FALSE(menu()->getAssetsManager()->isDownloading());
    mDialog->setVisible(false);
    mDialog->failed = false;
    tapUpdate();
    EXPECT_EQ(mDialog->opened, 2);
    EXPECT_FALSE(mDialog->failed);
    EXPECT_EQ(store().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1), 2);
    EXPECT_EQ(GameState::levelCount(), packagedLevels + 3);
}

TEST_F(UpdateMenu, TheProgressDialogShowsAFailureAndItsCloseButtonThenClosesAtTheEndOfARetry) {
    ContentServer server(
        {"--packs", kPacks, "--fault", "cut", "--fault-on", "packs", "--fault-times", "1"});
    start(server, false);
    awaitSettings();
    mSession->advance(2.5f);
    tapUpdate();
    mSession->advance(1.0f);
    auto* dialog = dynamic_cast<ExtraLayer*>(Utils::layerWithTag(protocol::kExtraTag));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_NE(dialog->percentLabel(), nullptr);
    EXPECT_EQ(dialog->percentLabel()->getString(), ExtraLayer::kFailureText);
    ASSERT_TRUE(dialog->closeButton()->isVisible());
    // Back does nothing while the dialog shows; its close button is the way out.
    mSession->pressBack();
    EXPECT_TRUE(dialog->isVisible());
    Rect close = SceneDump::worldBounds(dialog->closeButton());
    mSession->tap(Vec2(close.getMidX(), close.getMidY()));
    mSession->advance(1.0f);
    EXPECT_FALSE(dialog->isVisible());

    tapUpdate();
    mSession->advance(1.0f);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(store().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1), 2);
}

// The progress dialog is made while the Update button is offered (its layer closed), and the tap
// opens that one; after a failure it is thrown away with its layer's closing, and the retry's tap
// makes a fresh one, at 0% again.
TEST_F(UpdateMenu, TheProgressDialogIsMadeWhileUpdateIsOfferedAndFreshForEachOpening) {
    ContentServer server(
        {"--packs", kPacks, "--fault", "cut", "--fault-on", "packs", "--fault-times", "1"});
    start(server, false);
    awaitSettings();
    auto* dialog = dynamic_cast<ExtraLayer*>(Utils::layerWithTag(protocol::kExtraTag));
    ASSERT_NE(dialog, nullptr);
    Node* madeAhead = dialog->panel();
    ASSERT_NE(madeAhead, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    mSession->advance(2.5f);
    tapUpdate();
    EXPECT_EQ(dialog->panel(), madeAhead);
    mSession->advance(1.0f);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->percentLabel()->getString(), ExtraLayer::kFailureText);
    Rect close = SceneDump::worldBounds(dialog->closeButton());
    mSession->tap(Vec2(close.getMidX(), close.getMidY()));
    mSession->advance(1.0f);
    ASSERT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->panel(), nullptr);
    // The retry's tap makes a fresh panel, showing no failure.
    tapUpdate(false);
    ASSERT_NE(dialog->panel(), nullptr);
    EXPECT_EQ(dialog->percentLabel()->getString(), "0%");
    EXPECT_FALSE(dialog->closeButton()->isVisible());
    mSession->waitForNetwork();
    mSession->advance(1.0f);
    EXPECT_EQ(store().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1), 2);
}

// The frame changes size while the pack comes: the progress dialog stays up in the new
// rectangle with its percentage, and the download goes on to its install.
TEST_F(UpdateMenu, AResizeDuringTheDownloadKeepsTheProgressDialogAndTheDownload) {
    ContentServer server({"--packs", kPacks, "--pack-seconds", "1.5"});
    start(server, false);
    awaitSettings();
    mSession->advance(2.5f);
    tapUpdate(false);
    mSession->advance(0.6f);
    auto* dialog = dynamic_cast<ExtraLayer*>(Utils::layerWithTag(protocol::kExtraTag));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_TRUE(menu()->getAssetsManager()->isDownloading()) << "still coming";
    const std::string shown = dialog->percentLabel()->getString();

    mSession->resize(450, 975);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->percentLabel()->getString().empty(), shown.empty());
    const Rect visible = Director::getInstance()->getVisibleRect();
    const Rect panel = SceneDump::worldBounds(dialog->panel());
    EXPECT_GE(panel.getMinX(), visible.getMinX());
    EXPECT_LE(panel.getMaxX(), visible.getMaxX());
    EXPECT_GE(panel.getMinY(), visible.getMinY());
    EXPECT_LE(panel.getMaxY(), visible.getMaxY());

    mSession->waitForNetwork();
    mSession->advance(1.0f);
    EXPECT_EQ(store().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1), 2) << "installed";
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(UpdateMenu, AHostilePackIsRefusedAndThePackagedCatalogueStaysInUse) {
    TempDir packs;
    writeZip(packs.path() + "pack1.zip",
             {zipFolder("evil/"),
              {.name = "evil/puzzlelist.plist", .content = catalogueXml("EVIL:evil")},
              {.name = "evil/../../escape.txt", .content = "x"}});
    ContentServer server({"--packs", packs.path()});
    start(server);
    int packagedLevels = GameState::levelCount();
    std::string packagedFirst = GameState::answerOf(1, 1);
    awaitSettings();
    mSession->advance(2.5f);
    tapUpdate();
    // The download itself went through: the dialog reached 100 % and closed.
    EXPECT_EQ(mDialog->progress.back(), 100);
    EXPECT_EQ(store().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1), 1);
    EXPECT_NE(store().getStringForKey(keys::RESOURCE_DOWNLOAD_LINK), "");
    EXPECT_EQ(store().getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR), "");
    EXPECT_EQ(GameState::levelCount(), packagedLevels);
    EXPECT_EQ(GameState::answerOf(1, 1), packagedFirst);
    // Nothing climbed out of the data folder.
    for (const auto& entry : std::filesystem::directory_iterator(mData.path()))
        EXPECT_EQ(entry.path().filename(), "data");
    // Update is offered again.
    mSession->advance(2.5f);
    EXPECT_TRUE(screenView(menu()).updateRope()->isVisible());
}

TEST_F(UpdateMenu, UpdateDuringADownloadOpensNoSecondDialog) {
    ContentServer server({"--packs", kPacks, "--fault", "stall", "--fault-on", "packs"});
    start(server);
    awaitSettings();
    mSession->advance(2.5f);
    tapUpdate(false);
    ASSERT_TRUE(menu()->getAssetsManager()->isDownloading());
    // The dialog is gone (as after 100 % while the pack unpacks); the rope left with the tap.
    mDialog->setVisible(false);
    mSession->tap(mButtonAt);
    EXPECT_EQ(mDialog->opened, 1);
    mSession->waitForNetwork();
    // A failure reported while the dialog is closed shows nothing.
    EXPECT_FALSE(mDialog->failed);
    EXPECT_EQ(store().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1), 1);
}

TEST_F(UpdateMenu, LeavingTheGameAbandonsAStalledDownloadAtOnce) {
    ContentServer server({"--packs", kPacks, "--fault", "stall", "--fault-on", "packs"});
    start(server);
    // No low-speed window small enough to end the stall soon: only the cancel can.
    menu()->getAssetsManager()->setLimits({.lowSpeedTime = 600, .packLowSpeedTime = 600});
    awaitSettings();
    mSession->advance(2.5f);
    tapUpdate(false);
    // The one downloader outlives the session.
    QZXAssetsManager* manager = menu()->getAssetsManager();
    ASSERT_TRUE(manager->isDownloading());
    mSession.reset();
    EXPECT_FALSE(manager->isDownloading());
}

TEST_F(UpdateMenu, TheRopeNeedsALinkOfMoreThanOneCharacterAndSurvivesBadAnswers) {
    TempDir files;
    std::string emptyLink =
        files.write("settings.json", R"({"entries": [{"resource_download_link": ""}]})");
    struct Case {
        const char* link;
        std::vector<std::string> server;
        bool rope;
    };
    const std::vector<Case> cases = {
        {"x", {"--packs", "/nonexistent"}, false},
        {"ab", {"--packs", "/nonexistent"}, true},
        // An answer that is no document, or no answer at all, keeps the stored link's rope.
        {"http://old/pack.zip", {"--fault", "500"}, true},
        {"http://old/pack.zip", {"--fault", "refuse"}, true},
        {"", {"--fault", "500"}, false},
        // A document whose link entry is empty keeps the link offered before.
        {"http://old/pack.zip", {"--settings", emptyLink, "--packs", "/nonexistent"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " " + c.server[0] + " " + c.server[1]);
        TempDir data;
        {
            SettingsStore::getInstance().open(data.path() + "settings.sqlite");
            SettingsStore::getInstance().setStringForKey(keys::RESOURCE_DOWNLOAD_LINK, c.link);
            SettingsStore::getInstance().close();
        }
        ContentServer server(c.server);
        SessionOptions options;
        options.assetsDir = QUIZ_ASSETS_DIR;
        options.dataDir = data.path();
        options.serverUrl = server.url();
        options.render = false;
        GameSession session(options);
        session.start();
        session.advance(2.1f);
        session.waitForNetwork();
        auto* layer = static_cast<MainMenu*>(
            Director::getInstance()->getRunningScene()->getChildByTag(protocol::kMainMenuLayer));
        EXPECT_EQ(screenView(layer).updateRope()->isVisible(), c.rope);
        EXPECT_EQ(session.store().getStringForKey(keys::RESOURCE_DOWNLOAD_LINK), c.link);
    }
}

TEST_F(UpdateMenu, CancelEndsTheDownloadAtOnceAndLeavesTheMenuUsable) {
    ContentServer server({"--packs", kPacks, "--fault", "stall", "--fault-on", "packs"});
    start(server, false);
    // No low-speed window ends this stall: only Cancel does.
    menu()->getAssetsManager()->setLimits({.lowSpeedTime = 1, .packLowSpeedTime = 600});
    awaitSettings();
    mSession->advance(2.5f);
    tapUpdate(false);
    mSession->advance(0.5f);
    auto* dialog = dynamic_cast<ExtraLayer*>(Utils::layerWithTag(protocol::kExtraTag));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    Node* cancel = dialog->cancelButton();
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->isVisible());
    Rect box = SceneDump::worldBounds(cancel);
    Rect panel = SceneDump::worldBounds(dialog->panel());
    EXPECT_TRUE(panel.containsPoint(Vec2(box.getMinX(), box.getMinY())));
    EXPECT_TRUE(panel.containsPoint(Vec2(box.getMaxX(), box.getMaxY())));
    // Back does nothing while the dialog shows; Cancel is the way out.
    mSession->pressBack();
    EXPECT_TRUE(dialog->isVisible());
    mSession->tap(Vec2(box.getMidX(), box.getMidY()));
    mSession->waitForNetwork();
    EXPECT_FALSE(menu()->getAssetsManager()->isDownloading());
    mSession->advance(1.0f);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(store().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1), 1);
    // The rope is offered again, and the menu's buttons answer.
    mSession->advance(2.5f);
    EXPECT_TRUE(screenView(menu()).updateRope()->isVisible());
    tapUpdate(false);
    mSession->advance(0.5f);
    EXPECT_TRUE(dialog->isVisible());
    mSession->tap(Vec2(box.getMidX(), box.getMidY()));
    mSession->waitForNetwork();
}

TEST_F(UpdateMenu, ALongDownloadMessageIsCutAndWrappedInsideThePanel) {
    ContentServer server({"--packs", kPacks, "--fault", "stall", "--fault-on", "packs"});
    start(server, false);
    awaitSettings();
    mSession->advance(2.5f);
    std::string longText;
    while (longText.size() < 900000)
        longText += "Downloading new puzzles ";
    store().setStringForKey(keys::RESOURCE_DOWNLOAD_MESSAGE, longText);
    tapUpdate(false);
    mSession->advance(0.5f);
    auto* dialog = dynamic_cast<ExtraLayer*>(Utils::layerWithTag(protocol::kExtraTag));
    ASSERT_NE(dialog, nullptr);
    ControlButton* plate = nullptr;
    for (Node* child : dialog->panel()->getChildren()) {
        if (auto* button = dynamic_cast<ControlButton*>(child)) {
            if (button->getCurrentTitle().rfind("Downloading", 0) == 0)
                plate = button;
        }
    }
    ASSERT_NE(plate, nullptr);
    Label* title = plate->getTitleLabel();
    EXPECT_EQ(title->getString(), longText.substr(0, 200) + "...");
    EXPECT_GT(title->getStringNumLines(), 1);
    // The plate is laid out around its title.
    Rect text = SceneDump::worldBounds(plate);
    Rect panel = SceneDump::worldBounds(dialog->panel());
    EXPECT_GE(text.getMinX(), panel.getMinX());
    EXPECT_LE(text.getMaxX(), panel.getMaxX());
    EXPECT_GE(text.getMinY(), panel.getMinY());
    EXPECT_LE(text.getMaxY(), panel.getMaxY());
    dialog->onCancelDownload();
    mSession->waitForNetwork();
}

TEST_F(UpdateMenu, AStagingFolderLeftByAKillIsRemovedAtStart) {
    ContentServer server({"--packs", kPacks});
    std::filesystem::create_directories(dataDir() + "stagekit-update-staging/new/pack1");
    std::ofstream(dataDir() + "stagekit-update-staging/new/pack1/puzzlelist.plist") << "x";
    start(server);
    EXPECT_FALSE(std::filesystem::exists(dataDir() + "stagekit-update-staging"));
    awaitSettings();
    mSession->advance(2.5f);
    tapUpdate();
    EXPECT_EQ(store().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1), 2);
}
