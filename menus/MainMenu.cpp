// The main menu screen.
//
// Sections: scene and construction, entering the stage, requests to the host, buttons, back key.
// The dialogs' part is in MainMenuDialogs.cpp, the content update's in MainMenuUpdate.cpp.
#include "menus/MainMenu.h"

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/Transition.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/ImageView.h"
#include "menus/LevelLayer.h"
#include "puzzle/Game.h"
#include "shell/JniURL.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/ButtonBackground.h"
#include "ui/Pictures.h"
#include "ui/Sound.h"
#include "ui/Utils.h"

using namespace engine;

namespace {
// The back key sends this code as the exit request, and onExitApp compares it with the bridge's
// type before it acts on an answer.
constexpr int kExitCode = protocol::kExitRequest;
constexpr float kPlayTransition = 0.5f;

}  // namespace

// --- scene and construction ----------------------------------------------------------------------

Scene* MainMenu::scene() {
    // Returns nullptr when either the scene or the layer could not be created, so a caller must
    // check the result before running the scene.
    Scene* scene = Scene::create();
    MainMenu* layer = MainMenu::create();
    if (!scene || !layer)
        return nullptr;
    scene->setTag(kSceneTag);
    scene->addChild(layer, 0, kLayerTag);
    addDialogLayers(scene);
    return scene;
}

MainMenu* MainMenu::create() {
    return makeRef<MainMenu>();
}

bool MainMenu::init() {
    if (!Layer::init())
        return false;
    // Must come before the onAdd calls below: the logo, the buttons and the coin popup all take
    // their positions from mMetrics.center().
    mMetrics = ui::ScreenMetrics::current();
    onRecoverPackInstall();
    onLoadQuizData(false);
    onAddGameLogo();
    onAddButtons();
    onAddCoinPopup();

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key, Event* event) { onKeyReleased(key, event); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys,
                                                                                          this);
    scheduleOnce([this](float dt) { onCheckForUpdate(dt); }, kUpdateCheckDelay, "onCheckForUpdate");
    // Once the menu stands, the level list's and the puzzle screen's pictures are decoded while
    // it waits for the player (on worker threads, or between frames on the page), so that the
    // taps on Play and on a level do not decode them in their frames.
    scheduleOnce(
        [](float) {
            // The list holds pointers, so neither vector is copied. The level list's pictures are
            // queued first because Play leads there before any puzzle is shown.
            for (const auto* screen : {&LevelLayer::screenPictures(), &Game::screenPictures()}) {
                for (const std::string& picture : *screen)
                    TextureCache::getInstance()->decodeSoon(picture);
            }
        },
        kNextScreensDelay, "decodeNextScreens");
    return true;
}

const std::vector<std::string>& MainMenu::firstFramePictures() {
    // Built once on the first call and then kept, so the returned reference stays valid for the
    // rest of the run.
    static const std::vector<std::string> pictures{
        "fut_b_60.png",    "game_bg.jpg",   "game_logo.png", "button_nml.png",
        "tgup_bg_nml.png", "tg_bg_nml.png", "sh_ic.png"};
    return pictures;
}

void MainMenu::onAddGameLogo() {
    // A picture that cannot be loaded is left out and the menu still builds. The z-orders -10 and
    // -9 keep the background under the logo and both under the buttons, which are added at 1.
    if (ImageView* background = ImageView::create("game_bg.jpg")) {
        background->setPosition(mMetrics.center());
        addChild(background, -10);
    }
    if (ImageView* logo = ImageView::create("game_logo.png")) {
        Vec2 center = mMetrics.center();
        logo->setPosition(center.x, center.y + 250);
        addChild(logo, -9);
    }
}

namespace {
// Every background of the menu's buttons is a nine-slice picture shown at 0.8.
NineSliceSprite* buttonBackground(const char* picture) {
    // Each call makes a new sprite. A button needs a separate one for every state, even where two
    // states show the same picture.
    NineSliceSprite* sprite = ui::sliceOrEmpty(picture);
    sprite->setScale(0.8f);
    return sprite;
}

// A button's unscaled height and width; a button that could not be built takes no room.
Size sizeOf(const ControlButton* button) {
    return button ? button->getContentSize() : Size();
}

// The next row down: four thirds of the upper button's height below it.
float rowBelow(float y, const ControlButton* upper) {
    // With the upper button at y 600 and 90 high, the next row lies at 600 - (90 + 30) = 480. A
    // missing button has height 0, so the next row moves up into its place.
    float h = sizeOf(upper).height;
    return y - (h + h / 3);
}

// A round button with an icon in its middle (Share, Sound).
ControlButton* iconButton(const char* icon, Sprite** iconOut) {
    ControlButton* button = Utils::standardButtonWithTitle(
        "", buttonBackground("tg_bg_nml.png"), buttonBackground("tg_bg_act.png"), nullptr,
        Color3B::BLACK, Color3B::GRAY, 1);
    // Leaves *iconOut untouched on failure; the caller has to clear its own pointer, as
    // onAddButtons does for mSoundIcon.
    if (!button)
        return nullptr;
    button->setZoomOnTouchDown(false);
    ui::keepBackgroundSize(button);
    Sprite* sprite = ui::spriteOrEmpty(icon);
    Size size = button->getContentSize();
    sprite->setPosition(size.width / 2, size.height / 2);
    button->addChild(sprite);
    // The pointer is only borrowed: the icon is a child of the button and must not be used once
    // the button is gone.
    if (iconOut)
        *iconOut = sprite;
    return button;
}
}  // namespace

ControlButton* MainMenu::addMenuButton(ControlButton* button, Vec2 position,
                                       std::function<void()> handler) {
    // Passes a failed build through as nullptr, so callers can nest the factory call inside this
    // one and test only the final result.
    if (!button)
        return nullptr;
    ui::keepBackgroundSize(button);
    button->setPosition(position);
    // The handler runs when the finger lifts inside the button; sliding off before letting go
    // cancels the tap.
    button->addTargetWithActionForControlEvents([handler](Ref*, Control::EventType) { handler(); },
                                                Control::EventType::TOUCH_UP_INSIDE);
    addChild(button, 1);
    return button;
}

ControlButton* MainMenu::textButton(const char* title, float titleScale) {
    return Utils::standardButtonWithTitleWithBMFont(
        "fut_b_60.fnt", title, buttonBackground("button_nml.png"),
        buttonBackground("button_nml.png"), nullptr, titleScale);
}

void MainMenu::onAddButtons() {
    // Play sits at the centre and every lower row is derived from the real height of the button
    // above it, so the buttons have to be built from top to bottom.
    Vec2 center = mMetrics.center();

    mPlayButton = addMenuButton(textButton("Play", 0.6f), center, [this] { onPlayBtn(); });
    if (mPlayButton)
        mPlayButton->setZoomOnTouchDown(true);
    float y = rowBelow(center.y, mPlayButton);

    mStoreButton =
        addMenuButton(textButton("Store", 0.6f), {center.x, y}, [this] { onOpenStore(); });
    y = rowBelow(y, mStoreButton);

    mRateUsButton =
        addMenuButton(textButton("Rate Us!!!", 0.5f), {center.x, y}, [this] { onRateUsBtn(); });
    if (mRateUsButton) {
        // One beat shrinks to 0.94 in 0.3 s and springs back to 1.0 in 0.75 s, repeated without
        // end. ScaleTo sets absolute scales, so another scale given to this button would be
        // overwritten.
        auto* pulse = Sequence::create(ScaleTo::create(0.3f, 0.94f),
                                       EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f)));
        mRateUsButton->runAction(RepeatForever::create(pulse));
    }
    // Share and Sound are centred on the left and right edges of Rate Us: with the centre at x 360
    // and a width of 300 they stand at 210 and 510.
    float rateUsHalf = sizeOf(mRateUsButton).width / 2;
    float bottomRow = rowBelow(y, mRateUsButton);

    mShareButton = addMenuButton(iconButton("sh_ic.png", nullptr),
                                 {center.x - rateUsHalf, bottomRow}, [this] { onOpenShare(); });

    ControlButton* more = Utils::standardButtonWithTitleWithBMFont(
        "fut_b_60.fnt", "More!!!", buttonBackground("tgup_bg_nml.png"),
        buttonBackground("tgup_bg_act.png"), buttonBackground("tgup_bg_act.png"), 0.4f);
    mMoreButton = addMenuButton(more, {center.x, bottomRow}, [this] { onMoreBtn(); });
    if (mMoreButton) {
        mMoreButton->setZoomOnTouchDown(false);
        mMoreButton->setScale(0.9f);
    }

    onAddUpdateRope();
    onShowUpdateRope();

    bool soundOn = ui::soundOn();
    mSoundButton =
        addMenuButton(iconButton(soundOn ? "sound_on.png" : "sound_off.png", &mSoundIcon),
                      {center.x + rateUsHalf, bottomRow}, [this] { onSoundBtn(); });
    // onSoundBtn tests this pointer before it swaps the texture, so it must be null when there is
    // no button to hold the icon.
    if (!mSoundButton)
        mSoundIcon = nullptr;
}

void MainMenu::onAddCoinPopup() {
    // The popup starts hidden, with its icon and label placed relative to the popup's own origin,
    // so moving or showing the parent node carries both along.
    mCoinPopup = Node::create();
    mCoinPopup->setPosition(mMetrics.center());
    mCoinPopup->setVisible(false);
    mCoinPopupIcon = ui::spriteOrEmpty("c1.png");
    // Shifts the icon left of the label by 0.6 of its width: a picture 50 wide goes to x = -30.
    mCoinPopupIcon->setPosition(-0.6f * mCoinPopupIcon->getContentSize().width, 0);
    mCoinPopup->addChild(mCoinPopupIcon, 0, protocol::kCoinPopupIconTag);
    mCoinPopupLabel = Label::createWithBMFont("fut_w_60.fnt", "", TextHAlignment::CENTER);
    if (mCoinPopupLabel) {
        mCoinPopupLabel->setScale(0.5f);
        mCoinPopupLabel->setColor(Color3B::WHITE);
        mCoinPopupLabel->setPosition(0, 0);
        mCoinPopup->addChild(mCoinPopupLabel, 0, protocol::kCoinPopupLabelTag);
    }
    addChild(mCoinPopup, 1);
}

// --- entering the stage -------------------------------------------------------------------------

void MainMenu::onEnter() {
    // Sent on every entry, so also when the level list is popped and the menu returns, not just at
    // the first start.
    onCallNativeMethod(protocol::kMainMenuShownRequest);
    // onPlayBtn leaves this set while the level list covers the menu. Without the reset here, Play
    // would ignore taps after the player comes back.
    mIsChangingScene = false;
    mIsStoreOpening = false;
    mIsMoreRequestPending = false;
    mIsShareOpening = false;
    Layer::onEnter();
    // Read again on each entry because puzzles may have been solved while the menu was covered.
    mTotalLevelSolved = GameState::storedTotalLevelSolved();
}

void MainMenu::onLoadQuizData(bool reloaded) {
    GameState::loadQuizData(reloaded);
}

// --- requests to the host ------------------------------------------------------------------------

void MainMenu::onCallNativeMethod(int code) {
    // Without a bridge every request is dropped silently, the exit request included.
    if (miOSBridge == nullptr)
        return;
    switch (code) {
        case protocol::kMoreGamesRequest:
        case protocol::kMainMenuShownRequest:
        case protocol::kRateRequest:
            miOSBridge->onNativeCall(&MainMenu::onCleanUp, nullptr, code);
            // Cleared as soon as onNativeCall returns, without waiting for onCleanUp. The other
            // two codes leave the flag alone.
            if (code == protocol::kMoreGamesRequest)
                mIsMoreRequestPending = false;
            break;
        case kExitCode:
            miOSBridge->onNativeCall(&MainMenu::onExitApp, nullptr, code);
            break;
        default:
            break;
    }
}

// Serves as the callback for requests whose answer the menu does not use.
void MainMenu::onCleanUp(void*) {}

void MainMenu::onExitApp(void* answer) {
    // A static callback has no menu object, so it checks the shared bridge: an answer counts only
    // while the bridge's type is still the exit request and a value came with it.
    if (miOSBridge == nullptr || miOSBridge->type != kExitCode || answer == nullptr)
        return;
    int button = *static_cast<int*>(answer);
    log("Button choosen: %d", button);
    // Only the answer 1 ends the program; any other value leaves the menu as it is.
    if (button == 1)
        Director::getInstance()->end();
}

// --- buttons -------------------------------------------------------------------------------------

void MainMenu::onPlayBtn() {
    // The flag stops a second tap during the half-second cross-fade from pushing a second level
    // list.
    if (isAnyDialogLayerVisible() || mIsChangingScene)
        return;
    ui::playEffect("click.wav");
    mLevelListScrollFlag = 0;
    Scene* levels = LevelLayer::scene();
    if (!levels) {
        log("The level list could not be built; staying on the main menu");
        return;
    }
    // Set only once the list exists, so a failed build leaves Play usable for another try.
    mIsChangingScene = true;
    // Pushing keeps the menu on the stack beneath the list; popping the list runs onEnter again.
    Director::getInstance()->pushScene(TransitionCrossFade::create(kPlayTransition, levels));
}

void MainMenu::onRateUsBtn() {
    if (isAnyDialogLayerVisible())
        return;
    ui::playEffect("click.wav");
    onCallNativeMethod(protocol::kRateRequest);
}

void MainMenu::onMoreBtn() {
    if (isAnyDialogLayerVisible() || mIsMoreRequestPending)
        return;
    ui::playEffect("click.wav");
    // Must be set before the call, since onCallNativeMethod clears it. In the reverse order it
    // would stay set and block the button until the next onEnter.
    mIsMoreRequestPending = true;
    onCallNativeMethod(protocol::kMoreGamesRequest);
}

void MainMenu::onSoundBtn() {
    SettingsStore& store = SettingsStore::getInstance();
    // No click when sound goes off: the player asked for silence.
    bool turnOn = !ui::soundOn();
    // The new state is worked out once, before the store changes, so that the setting, the click
    // and the icon all follow the same value.
    store.setBoolForKey(keys::SOUND_ENABLED, turnOn);
    if (turnOn)
        ui::playEffect("click.wav");
    if (mSoundIcon)
        mSoundIcon->setTexture(turnOn ? "sound_on.png" : "sound_off.png");
    store.flush();
}

// --- back key -----------------------------------------------------------------------------------

bool MainMenu::isAnyDialogLayerVisible() {
    // Looks the dialogs up by tag on every call instead of keeping pointers; a layer that is not
    // found counts as hidden.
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
    Node* shop = Utils::layerWithTag(kShopTag);
    Node* share = Utils::layerWithTag(kShareTag);
    Node* extra = Utils::layerWithTag(kExtraTag);
    // One key release closes at most one dialog, the shop before the share dialog.
    if (shop && shop->isVisible()) {
        onCloseStore();
    } else if (share && share->isVisible()) {
        onCloseShare();
    } else if (extra && extra->isVisible()) {
        // The message and progress dialogs keep the back key: a download cannot be left this way.
    } else {
        // Reached only with no dialog showing. This merely asks: the program ends later, in
        // onExitApp, if the answer is 1.
        onCallNativeMethod(kExitCode);
    }
}
