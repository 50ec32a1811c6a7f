#pragma once
// The game on the headless platform for the menu tests: a fresh writable folder, an optional
// catalogue of its own (installed as the newest pack's catalogue) and stored progress written
// before launch, and taps on nodes through the real touch path.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/SilentAudioEngine.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/ControlButton.h"
#include "host/automation/GameSession.h"
#include "host/automation/SceneDump.h"
#include "host/automation/ScreenProbe.h"
#include "host/automation/ScreenView.h"
#include "menus/LevelLayer.h"
#include "menus/MainMenu.h"
#include "state/SettingsKeys.h"
#include "support/TempDir.h"

class MenuSession {
public:
    // A catalogue in the compact form of catalogueXml ("A:p,B:p|C:p"), or empty for the
    // packaged one; `before` writes stored values as an earlier run would have.
    explicit MenuSession(const std::string& catalogue = "",
                         std::function<void(engine::SettingsStore&)> before = {},
                         engine::Size frame = {768, 1024}) {
        if (!catalogue.empty() || before) {
            auto& store = engine::SettingsStore::getInstance();
            store.open(data.path() + engine::SettingsStore::kFileName);
            if (!catalogue.empty()) {
                data.write("fixture/puzzlelist.plist", catalogueXml(catalogue));
                store.setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "fixture");
            }
            if (before)
                before(store);
            store.flush();
            store.close();
        }
        SessionOptions options;
        options.assetsDir = QUIZ_ASSETS_DIR;
        options.dataDir = data.path();
        options.frame = frame;
        session = std::make_unique<GameSession>(options);
        session->start();
        session->advance(0.1f);
    }

    GameSession& game() { return *session; }
    engine::Director* director() { return engine::Director::getInstance(); }
    std::vector<int> stack() { return director()->getSceneStackTags(); }
    int runningTag() {
        engine::Scene* scene = director()->getRunningScene();
        return scene ? scene->getTag() : -1;
    }

    MainMenu* menu() {
        engine::Scene* root = director()->getSceneAt(0);
        return root ? dynamic_cast<MainMenu*>(root->getChildByTag(MainMenu::kLayerTag)) : nullptr;
    }
    LevelLayer* levels() {
        engine::Scene* scene = director()->getRunningScene();
        if (!scene || scene->getTag() != LevelLayer::kSceneTag)
            return nullptr;
        return dynamic_cast<LevelLayer*>(scene->getChildByTag(LevelLayer::kLayerTag));
    }

    ScreenProbe probe() { return ScreenProbe(*session); }
    static engine::Vec2 centreOf(const engine::Node* node) {
        engine::Rect box = SceneDump::worldBounds(node);
        return {box.getMidX(), box.getMidY()};
    }
    void tap(const engine::Node* node) { probe().tap(node); }
    // Two taps whose touches all arrive within one frame, as a quick double tap can.
    void tapTwiceInOneFrame(const engine::Node* node) {
        engine::Vec2 pixel = director()->convertDesignToFramePixel(centreOf(node));
        for (int id : {1, 2}) {
            director()->injectTouchBegan(id, pixel);
            director()->injectTouchEnded(id, pixel);
        }
        session->frame();
    }
    // The Play button's tap and the 0.5 s cross-fade to the level list.
    void openLevelList() {
        tap(screenView(menu()).playButton());
        session->advance(0.6f);
    }

    std::vector<std::string> sounds() {
        auto* silent = engine::SilentAudioEngine::current();
        return silent ? silent->playedNames() : std::vector<std::string>{};
    }
    long clicks() {
        auto played = sounds();
        return std::count(played.begin(), played.end(), std::string("click.wav"));
    }
    void clearRecords() {
        session->host().clear();
        if (auto* silent = engine::SilentAudioEngine::current())
            silent->clear();
    }

    TempDir data;
    std::unique_ptr<GameSession> session;
};
