// The level list screen.
//
// Sections: scene and construction, the row template, entering and refreshing, choosing a level,
// leaving.
#include "menus/LevelLayer.h"

#include <cstdarg>
#include <cstdio>

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/Transition.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"
#include "menus/LevelProgress.h"
#include "menus/MenuSounds.h"
#include "menus/TouchClock.h"
#include "shell/JniURL.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/VisibleRect.h"

using namespace engine;

namespace {
constexpr int kShownCode = 200;
constexpr float kPuzzleTransition = 0.2f;
constexpr float kScrollTime = 0.2f;
constexpr float kRowMargin = 20.0f;
constexpr const char* kTitleFont = "fut_b_60.fnt";

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* format, ...) {
    char buffer[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}
}  // namespace

// --- scene and construction ----------------------------------------------------------------------

Scene* LevelLayer::scene() {
    Scene* scene = Scene::create();
    LevelLayer* layer = LevelLayer::create();
    if (!scene || !layer)
        return nullptr;
    scene->setTag(kSceneTag);
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

LevelLayer* LevelLayer::create() {
    return makeRef<LevelLayer>();
}

bool LevelLayer::init() {
    if (!Layer::init())
        return false;
    Director* director = Director::getInstance();
    mVisibleSize = director->getVisibleSize();
    mVisibleOrigin = director->getVisibleOrigin();
    // Frames that are not a whole multiple of the design width scale the bars with the width.
    int frameWidth = static_cast<int>(director->getFrameSize().width);
    mScaleFactor = frameWidth % 768 != 0 ? mVisibleSize.width / 768.0f : 1.0f;

    onAddBackground();
    onAddBackButton();

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](KeyCode key, Event* event) { onKeyPressed(key, event); };
    keys->onKeyReleased = [this](KeyCode key, Event* event) { onKeyReleased(key, event); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void LevelLayer::onAddBackground() {
    if (ImageView* background = ImageView::create("game_bg.jpg")) {
        background->setPosition(VisibleRect::center());
        addChild(background, -10);
    }
}

void LevelLayer::onAddBackButton() {
    Sprite* normal = Sprite::create("ic_back_arrow_nml.png");
    Sprite* pressed = Sprite::create("ic_back_arrow_act.png");
    if (!normal || !pressed) {
        log("The back arrow pictures are missing; the back key still leaves the level list");
        return;
    }
    auto* item =
        MenuItemSprite::create(normal, pressed, [this](Ref* sender) { onBackBtn(sender); });
    if (!item)
        return;
    Size itemSize = item->getContentSize();
    Vec2 left = VisibleRect::left();
    Vec2 top = VisibleRect::top();
    item->setPosition(left.x + 5 + itemSize.width / 2, top.y - (0.75f * itemSize.height - 6));
    if (Label* caption = Label::createWithBMFont("fut_w_60.fnt", "Back", TextHAlignment::CENTER)) {
        caption->setScale(28 * mFontUnit);
        caption->setAnchorPoint({0.5f, 0.65f});
        caption->setColor(Color3B::BLACK);
        caption->setPosition(itemSize.width / 2 + 5, itemSize.height / 2);
        item->addChild(caption);
    }
    Menu* menu = Menu::create(item);
    if (!menu)
        return;
    menu->setPosition(0, 0);
    addChild(menu, 1);
}

// --- entering and refreshing
// -----------------------------------------------------------------------

void LevelLayer::onEnter() {
    onCallNativeMethod(kShownCode);
    mIsChangingScene = false;
    Layer::onEnter();
}

// --- choosing a level
// ------------------------------------------------------------------------------

void LevelLayer::onOpenLevel(int index) {
    log("change to game screen");
    mIsChangingScene = true;
    MenuSounds::playClick();
    SettingsStore& store = SettingsStore::getInstance();
    int level = index + 1;
    int stored = store.getIntegerForKey(keys::numbered(keys::LEVEL_PREFIX, level).c_str(), 0);
    bool complete =
        store.getBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, level).c_str(), false);
    mCurrentPuzzleLevel = level;
    mCurrentPuzzleIndex =
        LevelProgress::puzzleIndexToOpen(stored, GameState::puzzleCount(level), complete);
    store.setIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, mCurrentPuzzleLevel);
    store.setIntegerForKey(keys::CURRENT_PUZZLE_INDEX, mCurrentPuzzleIndex);
    store.flush();
    mCurrentPuzzleLevel = store.getIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, 1);
    mCurrentPuzzleIndex = store.getIntegerForKey(keys::CURRENT_PUZZLE_INDEX, 1);
    log("Selected mCurrentPuzzleLevel : %d", mCurrentPuzzleLevel);
    log("Selected mCurrentPuzzleIndex : %d", mCurrentPuzzleIndex);

    Scene* puzzle = createPuzzleScene();
    if (!puzzle) {
        log("The puzzle screen could not be built; staying on the level list");
        mIsChangingScene = false;
        return;
    }
    Director::getInstance()->pushScene(TransitionCrossFade::create(kPuzzleTransition, puzzle));
}

Scene* LevelLayer::createPuzzleScene() {
    // Until the puzzle screen is built, the chosen level opens an empty scene in its place.
    Scene* scene = Scene::create();
    if (scene)
        scene->setTag(300);
    return scene;
}

// --- leaving
// ---------------------------------------------------------------------------------------

void LevelLayer::onBackBtn(Ref*) {
    // Only the level list on top of the stack leaves: a second Back in the same frame would
    // otherwise pop the main menu too, which ends the game without asking.
    Director* director = Director::getInstance();
    std::size_t depth = director->getSceneStackSize();
    if (depth < 2 || director->getSceneAt(depth - 1) != getParent())
        return;
    MenuSounds::playClick();
    director->popScene();
}

void LevelLayer::onKeyPressed(KeyCode key, Event*) {
    log("Key with keycode %d pressed", static_cast<int>(key));
}

void LevelLayer::onKeyReleased(KeyCode key, Event*) {
    log("Key with keycode %d released", static_cast<int>(key));
    if (key == KeyCode::KEY_BACK || key == KeyCode::KEY_BACKSPACE)
        onBackBtn(this);
}

void LevelLayer::onCallNativeMethod(int code) {
    if (code != kShownCode || miOSBridge == nullptr)
        return;
    miOSBridge->onNativeCall(&LevelLayer::onCleanUp, nullptr, code);
}

void LevelLayer::onCleanUp(void*) {}
