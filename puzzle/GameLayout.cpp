// The puzzle screen's scene, construction and element layout, stage hooks, requests, the back
// button and key, and the coin label.
//
//   scene() / create() / init()        the scene with its dialog layers; construction order
//   buildFrame / buildHintButtons      background, panel, picture frame; the six hint buttons
//   buildTopBar                        back, store, top bar, level badge
//   buildWinLayer / buildCoinPopup     the win overlay and its buttons; the purchase pop-up
//   stage hooks, keys, back, requests
#include <cstdio>

#include "engine/actions/ActionManager.h"
#include "engine/actions/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"
#include "puzzle/Game.h"
#include "puzzle/GameParts.h"
#include "shell/JniURL.h"
#include "state/CoinLedger.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/ButtonBackground.h"
#include "ui/Format.h"
#include "ui/Pictures.h"
#include "ui/QZXNodeAnimator.h"
#include "ui/Sound.h"
#include "ui/Utils.h"

using namespace engine;

namespace {
// The animator knows the swelling buttons by this name: init adds them under it, and cleanup or
// the destructor clears the group with it.
constexpr const char* kSpecialButtons = "SpecialButtons";

// A hint button: white titles on the named background, "ic_pressed.png" when pressed or
// disabled, all three slices at 0.6, no background adjustment, no zoom.
ControlButton* hintButton(const std::string& title, const std::string& background, int size) {
    NineSliceSprite* normal = GameParts::slice(background);
    NineSliceSprite* pressed = GameParts::slice("ic_pressed.png");
    NineSliceSprite* disabled = GameParts::slice("ic_pressed.png");
    for (NineSliceSprite* s : {normal, pressed, disabled}) {
        if (s)
            s->setScale(0.6f);
    }
    ControlButton* button =
        GameParts::button(title, normal, pressed, disabled, Color3B::WHITE, Color3B::WHITE, size);
    ui::keepBackgroundSize(button);
    button->setZoomOnTouchDown(false);
    return button;
}

// An icon (and for the paid hints a coin) on a hint button; `size` is the button size the icon
// positions come from.
void decorateHintButton(ControlButton* button, const std::string& icon, float iconScale,
                        bool withCoin, Size size) {
    if (Sprite* sprite = Sprite::create(icon)) {
        // The icon sits a sixth of the width in from the left and the coin a sixth in from the
        // right. On a 180 by 60 button that is (30, 30) and (150, 30).
        sprite->setPosition(size.width / 6, size.height / 2);
        sprite->setScale(iconScale);
        button->addChild(sprite);
    }
    if (!withCoin)
        return;
    if (Sprite* coin = Sprite::create("c1.png")) {
        coin->setPosition(size.width - size.width / 6, size.height / 2);
        button->addChild(coin);
    }
}

// The price is read once, when the button is built. The hints read the stored price again when
// they check and charge it, so a price changed in between needs a new title as well.
std::string costTitle(const char* key, int fallback) {
    return ui::format("%d", SettingsStore::getInstance().getIntegerForKey(key, fallback));
}
}  // namespace

Scene* Game::scene() {
    Scene* scene = Scene::create();
    if (!scene)
        return nullptr;
    scene->setTag(kSceneTag);
    // The layer must stay a direct child of the scene, because onBackBtn compares its parent with
    // the scene on top of the stack. If the layer cannot be created, the scene is still returned,
    // with the dialogs alone.
    if (Game* layer = Game::create())
        scene->addChild(layer, 0, kLayerTag);
    addDialogLayers(scene);
    return scene;
}

// The list is built on the first call and kept from then on, so the returned reference stays valid
// after the call.
const std::vector<std::string>& Game::screenPictures() {
    static const std::vector<std::string> pictures{
        "picback.png",           "transbg.png",   "ic_status_bg.png", "ic_ans_bg_nml.png",
        "ic_option_nml.png",     "solve_bg.png",  "solve_ic_bg.png",  "reveal_bg.png",
        "reveal_ic_bg.png",      "remove_bg.png", "remove_ic_bg.png", "ic_skip.png",
        "ic_action_bg_act.png",  "coin_bg.png",   "c1.png",           "c5_2.png",
        "ic_back_arrow_nml.png", "fut_w_60.png"};
    return pictures;
}

Game* Game::create() {
    return makeRef<Game>();
}

Game::~Game() {
    // The ledger's callback captures this object, so it must be gone before the object is. For a
    // screen that went through cleanup this is a second removal.
    CoinLedger::removeListener(this);
    // A screen that never reached the stage was never cleaned up; its buttons must not stay in
    // the animator's group.
    if (!mCleanedUp)
        QZXNodeAnimator::getInstance()->onClearNodesForKey(kSpecialButtons);
}

// The order of the steps matters. The metrics come first because the builders place everything by
// them, the buttons must exist before the offer check and the animator use them, and the stored
// coin count is loaded once its label is there.
bool Game::init() {
    if (!Layer::init())
        return false;
    mMetrics = ui::ScreenMetrics::current();
    mIsBusy = mIsCapturing = mIsWinShown = mIsSolving = mIsContinuing = false;
    // The coin label follows every change of the balance; a coin flying to it refreshes it when
    // it lands.
    CoinLedger::addListener(this, [this](int, CoinLedger::Refresh refresh) {
        if (refresh == CoinLedger::Refresh::Now)
            updateCoinLabel();
    });
    // While this is set, tapRefused turns down hints, dialogs and the back button, so nothing can
    // act on a half-built screen.
    mIsSettingUp = true;
    // Stored progress outside the catalogue starts at its first puzzle instead.
    GameState::keepProgressInsideCatalogue();

    buildFrame();
    buildHintButtons();
    buildTopBar();

    onResetProbableSolutionString();
    mLetterPool = Node::create();
    mLetterPool->setPosition(0, 0);
    addChild(mLetterPool, 1);
    onSetLetterBoxForQuestion();

    mAnswer = GameState::answerOf(mCurrentPuzzleLevel, mCurrentPuzzleIndex);
    mAnswerRow = Node::create();
    mAnswerRow->setPosition(0, 0);
    addChild(mAnswerRow, 3);
    onSetBlankBoxForSolution();
    // Levels and puzzles count from one here, but the call takes both less one: level 1, puzzle 1
    // is passed as 0, 0.
    onChangePuzzleImage(mCurrentPuzzleLevel - 1, mCurrentPuzzleIndex - 1, false);

    buildWinLayer();
    // Cleared a second time so that a flag raised while the screen was being built does not
    // outlast the building.
    mIsBusy = mIsWinShown = mIsCapturing = false;

    auto& store = SettingsStore::getInstance();
    // All seven flags must be set before the Free button goes dark. A flag that was never stored
    // reads as false, so a new player finds the button enabled.
    bool allOffersDone = store.getBoolForKey(keys::SAW_VIDEO_AD, false) &&
                         store.getBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, false) &&
                         store.getBoolForKey(keys::GAME_RATE_GIVEN, false) &&
                         store.getBoolForKey(keys::LIKED_ON_FB, false) &&
                         store.getBoolForKey(keys::FOLLOWED_ON_TWT, false) &&
                         store.getBoolForKey(keys::GPLUS_SHARE_DONE, false) &&
                         store.getBoolForKey(keys::SUBSCRIBE_US_DONE, false);
    mFreeBtn->setEnabled(!allOffersDone);

    buildCoinPopup();

    QZXNodeAnimator* animator = QZXNodeAnimator::getInstance();
    // Only Help, Free and Skip swell; Solve, Reveal and Remove are left out of the group.
    animator->addNodeForKey(kSpecialButtons, mHelpBtn);
    animator->addNodeForKey(kSpecialButtons, mFreeBtn);
    animator->addNodeForKey(kSpecialButtons, mSkipBtn);
    // One round is two seconds of waiting, the swell, and two more seconds, so the swells start
    // about 2, 6 and 10 seconds in. cleanup ends the loop through stopAllActions.
    runAction(RepeatForever::create(Sequence::create(
        DelayTime::create(2.0f), CallFunc::create([this] {
            // On a screen too narrow for the buttons they rest smaller, and swell about that.
            if (mHintScale < 1.0f) {
                QZXNodeAnimator::getInstance()->animateInSwellAbout(kSpecialButtons, 1.0f,
                                                                    mHintScale);
            } else {
                QZXNodeAnimator::getInstance()->animateInSwell(kSpecialButtons, 1.0f, 1.0f);
            }
        }),
        DelayTime::create(2.0f))));

    if (ParticleSystem* firework = ParticleSystem::create("ExpandingUniverse1.plist")) {
        mFirework = firework;
        // Stopped straight away so that the effect does not play just because it was loaded.
        firework->stopSystem();
        addChild(firework, 10);
    }

    // Must follow buildTopBar: it reads the stored balance and replaces the text the coin label
    // was created with.
    onUpdateGameData();

    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](KeyCode key, Event* event) { onKeyPressed(key, event); };
    listener->onKeyReleased = [this](KeyCode key, Event* event) { onKeyReleased(key, event); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                          this);
    return true;
}

void Game::buildFrame() {
    const Vec2 center = mMetrics.center();
    mBackground = ImageView::create("game_bg.jpg");
    mBackground->setPosition(center);
    addChild(mBackground, -10);

    if (NineSliceSprite* panel = GameParts::slice("transbg.png")) {
        // The panel is at least 768 wide and 160 taller than half the screen. At a visible height
        // of 1136 it is 728 high and placed 284 above the bottom; taken as its middle, that lets
        // it reach 80 past the half line and 80 below the edge.
        panel->setContentSize(Size(std::max(mMetrics.visibleSize().width, 768.0f),
                                   mMetrics.visibleSize().height * 0.5f + 160));
        Vec2 bottom = mMetrics.bottom();
        panel->setPosition(bottom.x, bottom.y + mMetrics.visibleSize().height * 0.25f);
        addChild(panel, -10);
        mBottomPanel = panel;
    }

    mPictureFrame = ui::sliceOrEmpty("picback.png");
    // Taken from the original size because the next line overwrites the content size, and the
    // position below still needs the picture's own height.
    float h0 = mPictureFrame->getOriginalSize().height;
    mPictureFrame->setContentSize(Size(mMetrics.visibleSize().width, h0 - 100));
    mPictureFrame->setColor(Color3B::WHITE);
    // Leaves 90 free above the frame. With a visible height of 1136 and h0 of 600, the frame is
    // 500 high and its middle is at 1136 - 90 - 250 = 796, so its top edge is at 1046.
    mPictureFrame->setPosition(center.x, mMetrics.visibleSize().height - 90 - (h0 - 100) * 0.5f);
    addChild(mPictureFrame, 3);
}

void Game::buildHintButtons() {
    using std::placeholders::_1;
    using std::placeholders::_2;
    mSolveBtn =
        hintButton(costTitle(keys::SOLVE_COST_VALUE, keys::kDefaultSolveCost), "solve_bg.png", 22);
    mRevealBtn = hintButton(costTitle(keys::REVEAL_COST_VALUE, keys::kDefaultRevealCost),
                            "remove_bg.png", 22);
    mRemoveBtn = hintButton(costTitle(keys::REMOVE_COST_VALUE, keys::kDefaultRemoveCost),
                            "solve_bg.png", 22);
    mHelpBtn = hintButton("     Help", "solve_bg.png", 26);
    mFreeBtn = hintButton("     Free!", "reveal_bg.png", 26);
    mSkipBtn =
        hintButton(costTitle(keys::SKIP_COST_VALUE, keys::kDefaultSkipCost), "remove_bg.png", 22);

    // Help and Free take their icon positions from the Remove button's size, not from their own,
    // so resizing Remove moves their icons too.
    const Size removeSize = mRemoveBtn->getContentSize();
    decorateHintButton(mSolveBtn, "solve_ic_bg.png", 0.8f, true, mSolveBtn->getContentSize());
    decorateHintButton(mRevealBtn, "reveal_ic_bg.png", 0.8f, true, mRevealBtn->getContentSize());
    decorateHintButton(mRemoveBtn, "remove_ic_bg.png", 0.8f, true, removeSize);
    decorateHintButton(mHelpBtn, "c5_2.png", 1.0f, false, removeSize);
    decorateHintButton(mFreeBtn, "c5_2.png", 1.0f, false, removeSize);
    decorateHintButton(mSkipBtn, "ic_skip.png", 0.8f, true, mSkipBtn->getContentSize());

    // These handlers have overloads, such as onSolveBtn with and without arguments; the parameter
    // type of `handler` picks the one that takes a sender and an event.
    auto on = [this](ControlButton* button, void (Game::*handler)(Ref*, EventType)) {
        button->addTargetWithActionForControlEvents(std::bind(handler, this, _1, _2),
                                                    EventType::TOUCH_UP_INSIDE);
    };
    on(mSolveBtn, &Game::onSolveBtn);
    on(mRevealBtn, &Game::onRevealBtn);
    on(mRemoveBtn, &Game::onRemoveBtn);
    on(mHelpBtn, &Game::onOpenHelp);
    on(mFreeBtn, &Game::onOpenBonus);
    on(mSkipBtn, &Game::onSkipBtn);

    // Comes before the loop below, which reads mHintScale and mHintBtnPos for each button.
    computeHintPositions();

    // Every button starts at P1 and the others spread out to their places.
    struct Placement {
        ControlButton* button;
        int target;
    };
    // The numbers are indexes into mHintBtnPos and do not follow the order of creation: Help is
    // made fourth but goes to place 5, after Free at 3 and Skip at 4.
    const Placement placements[] = {{mSolveBtn, 0}, {mRevealBtn, 1}, {mRemoveBtn, 2},
                                    {mFreeBtn, 3},  {mSkipBtn, 4},   {mHelpBtn, 5}};
    for (const Placement& p : placements) {
        p.button->setScale(mHintScale);
        p.button->setPosition(mHintBtnPos[1]);
        addChild(p.button, 1);
        // Reveal belongs at place 1, where all of them start, so it gets no move. Solve, for
        // example, slides from place 1 to place 0 in one second.
        if (p.target != 1) {
            Action* move = MoveTo::create(1.0f, mHintBtnPos[p.target]);
            // The tag tells this move apart from other actions on the same button.
            move->setTag(kHintMoveTag);
            p.button->runAction(move);
        }
    }
}

void Game::buildTopBar() {
    const Vec2 left = mMetrics.left(), right = mMetrics.right();
    const Vec2 top = mMetrics.top(), center = mMetrics.center();

    // Stays 0 if the back item cannot be created. The store button then sits 8 below the top edge;
    // with a back item 80 high it sits 48 below.
    float backHeight = 0;
    MenuItemSprite* back = MenuItemSprite::create(ui::spriteOrEmpty("ic_back_arrow_nml.png"),
                                                  ui::spriteOrEmpty("ic_back_arrow_act.png"),
                                                  [this](Ref* sender) { onBackBtn(sender); });
    if (back) {
        const Size s = back->getContentSize();
        backHeight = s.height;
        Label* label = GameParts::label("fut_w_60.fnt", "Back", mMetrics.font(28));
        label->setColor(Color3B::BLACK);
        label->setPosition(s.width / 2 + 5, s.height / 2);
        back->addChild(label);
        // For an item 80 high this is 40 - 6 + 20 = 54 below the top edge.
        back->setPosition(left.x + 5 + s.width / 2, top.y - (s.height / 2 - 6 + s.height / 4));
        mBackItem = back;
        Menu* menu = Menu::createWithItem(back);
        menu->setPosition(0, 0);
        addChild(menu, -9);
    }

    // Both states use the same picture, so the button keeps its look while pressed.
    NineSliceSprite* coinNormal = GameParts::slice("coin_bg.png");
    NineSliceSprite* coinPressed = GameParts::slice("coin_bg.png");
    ControlButton* store =
        GameParts::button("", coinNormal, coinPressed, nullptr, Color3B::WHITE, Color3B::WHITE, 1);
    ui::keepBackgroundSize(store);
    const Size storeSize = store->getContentSize();
    mCoinLabel =
        GameParts::label("fut_w_60.fnt", ui::format("%d", mTotalCoinCount), mMetrics.font(28));
    mCoinLabel->setPosition(storeSize.width / 3, storeSize.height / 2);
    // The label must stay a direct child of the store button: onPurchaseSuccessfull takes the
    // label's parent as the target of the flying pop-up.
    store->addChild(mCoinLabel);
    store->setPosition(right.x - storeSize.width / 2, top.y - (backHeight / 2 + 8));
    store->addTargetWithActionForControlEvents(
        [this](Ref* sender, EventType event) { onOpenStore(sender, event); },
        EventType::TOUCH_UP_INSIDE);
    addChild(store, 3);
    mStoreBtn = store;

    Sprite* topBar = ui::spriteOrEmpty("ic_action_bg_act.png");
    const Size bar = topBar->getContentSize();
    mIndexLabel =
        GameParts::label("fut_w_60.fnt", ui::format("%d", mCurrentPuzzleIndex), mMetrics.font(40));
    mIndexLabel->setPosition(bar.width / 2, bar.height / 2);
    topBar->addChild(mIndexLabel);
    topBar->setPosition(center.x, top.y - (bar.height / 2 + 8));
    addChild(topBar, 3);
    mTopBar = topBar;

    mStatusBadge = ui::spriteOrEmpty("ic_status_bg.png");
    const Size badge = mStatusBadge->getContentSize();
    // The caption reads at least 10 pixels high on the smallest phones (at nominal size 20 under
    // the badge's 0.6 it was 7), and the number sits below it instead of under it.
    Label* levelWord = GameParts::label("fut_w_60.fnt", "LEVEL", mMetrics.font(28));
    levelWord->setPosition(badge.width / 2, badge.height - 34);
    mStatusBadge->addChild(levelWord);
    mLevelLabel = GameParts::label("fut_w_60.fnt", ui::format("%d", mCurrentPuzzleLevel),
                                   mMetrics.layoutScale());
    mLevelLabel->setPosition(badge.width / 2, badge.height * 0.4f);
    mStatusBadge->addChild(mLevelLabel);
    mStatusBadge->setScale(0.6f);

    // The three places are in the top bar's own coordinates, as the badge is its child. A bar of
    // 400 by 100 gives (40, 48), (200, 48) and (360, 48).
    mBadgePosLeft = Vec2(bar.width / 10, bar.height / 2 - 2);
    mBadgePosMid = Vec2(bar.width / 2, bar.height / 2 - 2);
    mBadgePosRight = Vec2(bar.width - bar.width / 10, bar.height / 2 - 2);
    // The badge changes sides with the puzzle number: puzzle 1 starts on the left, puzzle 2 on the
    // right.
    mStatusBadge->setPosition(mCurrentPuzzleIndex % 2 != 0 ? mBadgePosLeft : mBadgePosRight);
    topBar->addChild(mStatusBadge, 0, 1);
}

void Game::onEnter() {
    onCallNativeMethod(protocol::kPuzzleShownRequest);
    // The pause below has to come after this call, which would otherwise undo it.
    Layer::onEnter();
    // Entering the stage resumes every action; the Rate button's pulse waits for the overlay.
    if (!mWinLayer->isVisible())
        pauseRatePulse(true);
}

// This holds or resumes every action running on the Rate button, so another action added to that
// button would stop and go with the pulse.
void Game::pauseRatePulse(bool pause) {
    ActionManager* actions = Director::getInstance()->getActionManager();
    if (pause) {
        actions->pauseTarget(mRateUsBtn);
    } else {
        actions->resumeTarget(mRateUsBtn);
    }
}

void Game::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
}
void Game::onExit() {
    Layer::onExit();
}
void Game::onExitTransitionDidStart() {
    Layer::onExitTransitionDidStart();
}

void Game::cleanup() {
    // The swell loop's callback belongs to this layer and must not run once the screen is torn
    // down.
    stopAllActions();
    unscheduleAllCallbacks();
    QZXNodeAnimator::getInstance()->onClearNodesForKey(kSpecialButtons);
    CoinLedger::removeListener(this);
    // Tells the destructor that the animator group is already cleared. The group's name is the
    // same for every puzzle screen, so clearing it again later could drop the buttons of a newer
    // one.
    mCleanedUp = true;
    Layer::cleanup();
}

// Pairs each request code with the callback handed to the bridge. Without a bridge nothing is
// sent, and a code not listed here is dropped, so a new request needs its own case.
void Game::onCallNativeMethod(int code) {
    if (miOSBridge == nullptr)
        return;
    switch (code) {
        case protocol::kPuzzleSolvedRequest:
        case protocol::kPuzzleShownRequest:
            miOSBridge->onNativeCall(&Game::onCleanUp, nullptr, code);
            break;
        case protocol::kRateWithRewardRequest:
            miOSBridge->onNativeCall(&Game::onRateForCoin, nullptr, code);
            break;
        case protocol::kRateRequest:
            miOSBridge->onNativeCall(&Game::onRateForNoCoin, nullptr, code);
            break;
        default:
            break;
    }
}

// Stands as the callback for the shown and solved requests, which need nothing done when they come
// back.
void Game::onCleanUp(void*) {}

// The win overlay counts as a dialog here, though closeFirstVisibleDialog does not close it. The
// extra layer is not asked about, so it does not block taps through this check.
bool Game::isAnyDialogLayerVisible() {
    if (mWinLayer && mWinLayer->isVisible())
        return true;
    for (int tag : {kShopTag, kBonusTag, kHelpTag}) {
        Node* layer = Utils::layerWithTag(tag);
        if (layer && layer->isVisible())
            return true;
    }
    return false;
}

// The common guard for hints, dialogs and the back button. mIsBusy covers letters in flight, so
// whatever sets it must clear it when its action ends, or the screen stops answering.
bool Game::tapRefused() {
    return isAnyDialogLayerVisible() || mIsBusy || mIsSettingUp || mIsCapturing;
}

void Game::onBackBtn(Ref*) {
    if (tapRefused())
        return;
    // Only the puzzle scene on top of the stack leaves: a second back in the same frame would
    // otherwise pop the level list as well.
    Director* director = Director::getInstance();
    const std::size_t depth = director->getSceneStackSize();
    // With the level list at 0 and the puzzle at 1, the depth is 2 and the scene at index 1 must
    // be this layer's parent. The depth test comes first: it keeps the last scene from being
    // popped and the index from wrapping below zero.
    if (depth < 2 || director->getSceneAt(depth - 1) != getParent())
        return;
    ui::playEffect("click.wav");
    director->popScene();
}

void Game::onKeyPressed(KeyCode, Event*) {}

// Back acts on release. A visible shop, free-coins or help dialog uses up the press; otherwise
// onBackBtn decides, and it still refuses while the win overlay is up or a letter is moving.
void Game::onKeyReleased(KeyCode key, Event*) {
    if (key != KeyCode::KEY_BACK && key != KeyCode::KEY_BACKSPACE)
        return;
    if (closeFirstVisibleDialog())
        return;
    onBackBtn(nullptr);
}

// Overwrites the count in memory with the stored one, so a change that has not been stored yet is
// lost here.
void Game::onUpdateGameData() {
    mTotalCoinCount = GameState::storedCoinCount();
    if (mCoinLabel)
        mCoinLabel->setString(ui::format("%d", mTotalCoinCount));
}

// Shows the count already in memory, without reading the store as onUpdateGameData does.
void Game::onUpdateCoinStatusLebel() {
    // A reward still on show is hidden, put back at its start and emptied, so the next one does
    // not begin with old children.
    if (mRewardFly && mRewardFly->isVisible()) {
        mRewardFly->setVisible(false);
        mRewardFly->setPosition(mMetrics.center().x, Utils::getY(0));
        mRewardFly->removeAllChildren();
    }
    if (mCoinLabel)
        mCoinLabel->setString(ui::format("%d", mTotalCoinCount));
}

// Ends the busy state as the last step of an action, as when sendBoxLetterHome has brought a
// letter back to the pool; from then on taps count again unless another guard holds.
void Game::onFinishTask() {
    mIsBusy = false;
}
