#include "menus/MainMenu.h"

#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "shell/JniURL.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/Utils.h"
#include "ui/VisibleRect.h"

using namespace engine;

namespace {
constexpr int kShopTag = 555;
constexpr int kShareTag = 999;
constexpr int kExtraTag = 888;
constexpr int kExitCode = 989;
}  // namespace

Scene* MainMenu::scene() {
    Scene* scene = Scene::create();
    MainMenu* layer = MainMenu::create();
    if (!scene || !layer)
        return scene;
    scene->setTag(kSceneTag);
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

MainMenu* MainMenu::create() {
    return makeRef<MainMenu>();
}

bool MainMenu::init() {
    if (!Layer::init())
        return false;
    onLoadQuizData(false);
    onAddGameLogo();
    onAddUpdateRope();
    onShowUpdateRope();

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key, Event* event) { onKeyReleased(key, event); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys,
                                                                                          this);
    scheduleOnce([this](float dt) { onCheckForUpdate(dt); }, 2.0f, "onCheckForUpdate");
    return true;
}

void MainMenu::onAddGameLogo() {
    if (Sprite* background = Sprite::create("game_bg.jpg")) {
        background->setPosition(VisibleRect::center());
        addChild(background, -10);
    }
    if (Sprite* logo = Sprite::create("game_logo.png")) {
        Vec2 center = VisibleRect::center();
        logo->setPosition(center.x, center.y + 250);
        addChild(logo, -9);
    }
}

void MainMenu::onEnter() {
    onCallNativeMethod(100);
    mIsChangingScene = false;
    mIsStoreOpening = false;
    mIsMoreRequestPending = false;
    mIsShareOpening = false;
    Layer::onEnter();
    mTotalLevelSolved = SettingsStore::getInstance().getIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 1);
}

void MainMenu::onLoadQuizData(bool reloaded) {
    GameState::loadQuizData(reloaded);
}

void MainMenu::onCallNativeMethod(int code) {
    if (miOSBridge == nullptr)
        return;
    switch (code) {
        case 20:
        case 100:
        case 244:
            miOSBridge->onNativeCall(&MainMenu::onCleanUp, nullptr, code);
            if (code == 20)
                mIsMoreRequestPending = false;
            break;
        case kExitCode:
            miOSBridge->onNativeCall(&MainMenu::onExitApp, nullptr, code);
            break;
        default:
            break;
    }
}

void MainMenu::onCleanUp(void*) {}

void MainMenu::onExitApp(void* answer) {
    if (miOSBridge == nullptr || miOSBridge->type != kExitCode || answer == nullptr)
        return;
    int button = *static_cast<int*>(answer);
    log("Button choosen: %d", button);
    if (button == 1)
        Director::getInstance()->end();
}

bool MainMenu::isAnyDialogLayerVisible() {
    for (int tag : {kShopTag, kShareTag, kExtraTag}) {
        Node* layer = Utils::layerWithTag(tag);
        if (layer && layer->isVisible())
            return true;
    }
    return false;
}

void MainMenu::onKeyReleased(KeyCode key, Event*) {
    if (key != KeyCode::KEY_BACK && key != KeyCode::KEY_BACKSPACE)
        return;
    // The dialogs are not built yet; a visible one keeps the back key for itself.
    if (isAnyDialogLayerVisible())
        return;
    onCallNativeMethod(kExitCode);
}
