// The win overlay and the win flow: the overlay's build, the three kinds of win, the overlay
// buttons coming in, rewards and progress, the flying reward, Continue and the badge move.
//
//   buildWinLayer / buildWinButtons / buildCoinPopup   construction of the overlay
//   onRightAnswer                                      celebration by kind, overlay up
//   onOpenRateUsContinue / onWinMenuShown              buttons in; rewards and progress
//   onContinueNext / onWinMenuHide                     buttons out; the next puzzle
//   onUpdateCurrentQLabel / onFinishMovingSolutionLabel  the level badge moves and spins
#include "dialogs/HelpLayer.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "puzzle/Game.h"
#include "puzzle/GameParts.h"
#include "puzzle/PuzzleRules.h"
#include "state/CoinLedger.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/ButtonBackground.h"
#include "ui/Format.h"
#include "ui/Pictures.h"
#include "ui/Sound.h"
#include "ui/Utils.h"

using namespace engine;

namespace {
constexpr float kButtonMoveTime = 0.5f;
constexpr float kButtonElasticPeriod = 1.0f;

// Each call makes a new action, since one action instance cannot drive several nodes.
ActionInterval* elasticMove(Vec2 to) {
    return EaseElasticInOut::create(MoveTo::create(kButtonMoveTime, to), kButtonElasticPeriod);
}

// An overlay button: "button_nml.png" (slices at 0.8) behind black titles.
ControlButton* overlayButton(const std::string& title, int size) {
    // The two states need a sprite each, because a node can have only one parent.
    NineSliceSprite* normal = GameParts::slice("button_nml.png");
    NineSliceSprite* pressed = GameParts::slice("button_nml.png");
    for (NineSliceSprite* s : {normal, pressed}) {
        if (s)
            s->setScale(0.8f);
    }
    ControlButton* button =
        GameParts::button(title, normal, pressed, nullptr, Color3B::BLACK, Color3B::GRAY, size);
    // The slices are scaled to 0.8 of the picture, so the picture keeps its own size instead of
    // being fitted to the title (which would leave the title wider than its scaled background).
    ui::keepBackgroundSize(button);
    return button;
}

// The coin badge and reward amount on the Rate Us and Video Ad buttons.
void addRewardBadge(ControlButton* button, Node*& coin, Label*& amount, int reward,
                    float amountScale) {
    // The coin's centre stands a fourteenth of the width in from the right edge, and the number 36
    // left of it. On a button 280 wide that is 280 - 20 = 260 for the coin and 224 for the number.
    // The coin node is made even when its picture fails to load, so callers can show or hide it
    // either way.
    const Size size = button->getContentSize();
    coin = Node::create();
    if (Sprite* icon = Sprite::create("c5_2.png")) {
        icon->setAnchorPoint(Vec2(0.5f, 0.5f));
        icon->setPosition(0, 0);
        coin->addChild(icon);
    }
    coin->setPosition(size.width - size.width / 14, size.height / 2);
    coin->setScale(0.8f);
    button->addChild(coin);
    amount = GameParts::label("goldyfont.fnt", ui::format("%d", reward), amountScale);
    amount->setAnchorPoint(Vec2(0.5f, 0.5f));
    amount->setPosition(coin->getPositionX() - 36, coin->getPositionY());
    button->addChild(amount);
}
}  // namespace

void Game::buildWinLayer() {
    const Vec2 center = mMetrics.center();
    // The flying reward is a child of the screen, not of the overlay. At order 8 it passes above
    // the overlay, which uses 4 or 2, and hiding the overlay does not hide it.
    mRewardFly = Node::create();
    mRewardFly->setPosition(center.x, Utils::getY(228));
    mRewardFly->setVisible(false);
    addChild(mRewardFly, 8);

    mWinLayer = Layer::create();
    mWinLayer->setVisible(false);
    addChild(mWinLayer, 4);
    if (NineSliceSprite* dim = GameParts::slice("transbg.png")) {
        dim->setContentSize(mMetrics.visibleSize());
        dim->setPosition(center);
        mWinLayer->addChild(dim);
        // Stays unset when the picture is missing, which is why relayoutWinLayer tests it first.
        mWinDim = dim;
    }
    // The buttons have a node of their own so that the help flow can hide them while the rest of
    // the overlay stays as it is.
    mWinButtons = Node::create();
    mWinButtons->setPosition(0, 0);
    mWinLayer->addChild(mWinButtons);

    mCongratsSprite = ui::spriteOrEmpty("ic_congrats.png");
    mCongratsSprite->setScale(1.5f);
    mCongratsSprite->setPosition(center.x, center.y + 100);
    mCongratsSprite->setVisible(false);
    mWinLayer->addChild(mCongratsSprite);

    mBadgeSprite = ui::spriteOrEmpty("ic_badge.png");
    const Size badge = mBadgeSprite->getContentSize();
    // The label is a child of the badge, so it is placed in the badge's unscaled coordinates and
    // follows its scale and visibility: the 25 above the middle becomes 37.5 at scale 1.5.
    mBadgeLabel = GameParts::label("font_lc.fnt", "", 0.5f);
    mBadgeLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    mBadgeLabel->setPosition(badge.width / 2, badge.height / 2 + 25);
    mBadgeSprite->addChild(mBadgeLabel);
    mBadgeSprite->setScale(1.5f);
    mBadgeSprite->setPosition(center.x, center.y + 100);
    mBadgeSprite->setVisible(false);
    mWinLayer->addChild(mBadgeSprite);

    buildWinButtons();
}

void Game::buildWinButtons() {
    const Vec2 center = mMetrics.center();
    // The buttons wait here for their first entrance, and relayoutWinLayer parks them at the same
    // place while the overlay is hidden.
    const Vec2 offScreen(center.x, center.y - 600);

    mContinueBtn = overlayButton("", 36);
    mContinueBtn->setScale(0.8f);
    mContinueBtn->setPosition(offScreen);
    mContinueBtn->addTargetWithActionForControlEvents(
        [this](Ref* sender, EventType event) { onContinueNext(sender, event); },
        EventType::TOUCH_UP_INSIDE);
    mWinButtons->addChild(mContinueBtn);

    mRateUsBtn = overlayButton("Rate Us!!!", 34);
    addRewardBadge(
        mRateUsBtn, mRateUsCoin, mRateUsRewardLabel,
        GameState::storedReward(keys::RATE_SP_OFFER_REWARD_AMOUNT, keys::kDefaultRateReward), 0.6f);
    mRateUsCoin->setVisible(false);
    mRateUsRewardLabel->setVisible(false);
    mRateUsBtn->setPosition(offScreen);
    mRateUsBtn->addTargetWithActionForControlEvents(
        [this](Ref* sender, EventType event) { onRateUsAndContinueNext(sender, event); },
        EventType::TOUCH_UP_INSIDE);
    mWinButtons->addChild(mRateUsBtn);

    mVideoAdBtn = overlayButton("Video Ad", 34);
    mVideoAdBtn->setTag(protocol::kVideoOffer);
    addRewardBadge(mVideoAdBtn, mVideoAdCoin, mVideoAdRewardLabel,
                   GameState::storedReward(keys::VIDEO_AD_REWARD_VALUE, keys::kDefaultVideoReward),
                   0.8f);
    mVideoAdBtn->setPosition(offScreen);
    // Shown by onOpenRateUsContinue once the rating is given. relayoutWinLayer reads this
    // visibility to choose between the Rate/Video pair and the single Rate Us button, so it must
    // change together with the arrangement.
    mVideoAdBtn->setVisible(false);
    mVideoAdBtn->addTargetWithActionForControlEvents(
        [this](Ref* sender, EventType event) { onVideoAdAndContinueNext(sender, event); },
        EventType::TOUCH_UP_INSIDE);
    mWinButtons->addChild(mVideoAdBtn);

    // The Rate button pulses until the rating is given.
    auto pulse = [] {
        // A lambda, because the sequence below needs two separate action objects. One pulse takes
        // 0.3 + 0.95 = 1.25 seconds, so a full round with its pause lasts 2 x 1.25 + 1 = 3.5
        // seconds.
        return Sequence::create(ScaleTo::create(0.3f, 0.9f),
                                EaseElasticOut::create(ScaleTo::create(0.95f, 1.0f)));
    };
    mRateUsBtn->runAction(
        RepeatForever::create(Sequence::create(pulse(), pulse(), DelayTime::create(1.0f))));
}

void Game::buildCoinPopup() {
    mCoinPopup = Node::create();
    mCoinPopup->setPosition(mMetrics.center());
    mCoinPopup->setVisible(false);
    mCoinPopupIcon = ui::spriteOrEmpty("c1.png");
    // Positions inside the popup are relative to its node, so relayout only has to move the node.
    mCoinPopupIcon->setPosition(-mCoinPopupIcon->getContentSize().width, 0);
    mCoinPopup->addChild(mCoinPopupIcon);
    mCoinPopupLabel = GameParts::label("fut_w_60.fnt", "", mMetrics.font(35));
    mCoinPopupLabel->setColor(Color3B::WHITE);
    mCoinPopupLabel->setPosition(0, 0);
    mCoinPopup->addChild(mCoinPopupLabel);
    addChild(mCoinPopup, 8);
}

void Game::onRightAnswer(bool rateGiven, bool rateOffer) {
    mIsSolving = false;
    // Both flags start afresh for each win: Continue stays shut until onWinMenuShown has moved the
    // progress on, and a request left from an earlier win cannot close this one.
    mIsWinMenuReady = mContinueWhenReady = false;
    if (rateOffer && !rateGiven) {
        onMakeVisibleRateUsCoin();
    } else {
        onMakeInVisibleRateUsCoin();
    }
    // The kind is worked out while level and index still name the solved puzzle. It is handed
    // along to onWinMenuShown, which changes both and could not derive it afterwards.
    const auto kind =
        PuzzleRules::winKindFor(mCurrentPuzzleLevel, mCurrentPuzzleIndex, GameState::levelCount(),
                                GameState::puzzleCount(mCurrentPuzzleLevel));
    const char* message = kind == PuzzleRules::kAllLevelsWin ? "all level winn"
                          : kind == PuzzleRules::kLevelWin   ? "current level winn"
                                                             : "current question win";
    ui::playEffect("stage_win.wav");
    log("%s", message);
    onShowAnswerImage();
    onCallNativeMethod(protocol::kPuzzleSolvedRequest);
    mBadgeSprite->setVisible(kind == PuzzleRules::kLevelWin);
    mCongratsSprite->setVisible(kind == PuzzleRules::kAllLevelsWin);
    if (kind == PuzzleRules::kLevelWin) {
        mBadgeLabel->setString(ui::format("LEVEL %d\nCOMPLETE", mCurrentPuzzleLevel));
    }
    mContinueBtn->setTitleForState(kind == PuzzleRules::kAllLevelsWin ? "Restart" : "Continue",
                                   Control::State::NORMAL);
    // A plain puzzle win keeps the picture, the answer and the top bar above the dimming.
    mWinLayer->setLocalZOrder(kind == PuzzleRules::kPuzzleWin ? 2 : 4);
    mWinLayer->setVisible(true);
    pauseRatePulse(false);

    mIsWinShown = true;
    auto& store = SettingsStore::getInstance();
    if (kind == PuzzleRules::kAllLevelsWin)
        store.setBoolForKey(keys::USER_FINISHED_GAME, true);
    // Cleared at every win, so the flag speaks only for the time since the last solved puzzle.
    store.setBoolForKey(keys::SAW_VIDEO_AD, false);
    HelpLayer::resetAskedFlags();
    store.flush();
    mFreeBtn->setEnabled(true);
    // Progress and reward are not written yet at this point; they follow when Continue has
    // finished its move.
    onOpenRateUsContinue(kind, rateGiven);
}

// The coin's visibility stands for the number's as well, so the two must always be switched
// together.
void Game::onMakeVisibleRateUsCoin() {
    if (mRateUsCoin->isVisible())
        return;
    mRateUsCoin->setVisible(true);
    mRateUsRewardLabel->setVisible(true);
}

void Game::onMakeInVisibleRateUsCoin() {
    if (!mRateUsCoin->isVisible())
        return;
    mRateUsCoin->setVisible(false);
    mRateUsRewardLabel->setVisible(false);
}

void Game::onOpenRateUsContinue(int kind, bool rateGiven) {
    const Vec2 center = mMetrics.center();
    // Without a rating, Rate Us takes the upper place at 270 and Continue the lower at 175. With
    // one, the pair takes 175 and Continue moves up to 270. relayoutWinLayer repeats these
    // heights, so change both together.
    Vec2 continueTo(center.x, 175);
    if (!rateGiven) {
        // The pulse goes on during this move: it changes only the scale, the move only the
        // position.
        mRateUsBtn->runAction(elasticMove(Vec2(center.x, 270)));
    } else {
        // The rating is given: the pulse ends for good and Video Ad stands beside Rate Us.
        mRateUsBtn->stopAllActions();
        // Stopping comes before the new scales are set, because a running pulse would overwrite
        // them.
        mVideoAdBtn->stopAllActions();
        const float scale = ratePairScale();
        mRateUsBtn->setScale(scale);
        mVideoAdBtn->setScale(scale);
        mContinueBtn->setScale(1.0f);
        mVideoAdBtn->setVisible(true);
        mVideoAdBtn->runAction(elasticMove(ratePairPosition(mVideoAdBtn, +1)));
        mRateUsBtn->runAction(elasticMove(ratePairPosition(mRateUsBtn, -1)));
        continueTo = Vec2(center.x, 270);
    }
    // onWinMenuShown hangs on this sequence and runs after 0.3 + 0.5 = 0.8 seconds. Stopping the
    // button's actions before then would lose the progress and the reward. While it runs,
    // relayoutWhenIdle also holds back a new layout.
    mContinueBtn->runAction(
        Sequence::create(DelayTime::create(0.3f), elasticMove(continueTo),
                         CallFunc::create([this, kind] { onWinMenuShown(kind); })));
}

void Game::onWinMenuShown(int kind) {
    mSolveBtn->setEnabled(true);
    mRemoveBtn->setEnabled(true);
    auto& store = SettingsStore::getInstance();
    int level = mCurrentPuzzleLevel, index = mCurrentPuzzleIndex;
    // Read before the flag is set further down; otherwise the win that completes a level would
    // earn nothing. Puzzles of a level already completed bring no reward.
    const bool done =
        store.getBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, level), false);

    // Stays null for a completed level; the uses below are under the same !done test.
    Label* amount = nullptr;
    if (!done) {
        mRewardFly->removeAllChildren();
        Node* coin = Node::create();
        coin->setContentSize(Size(100, 100));
        if (Sprite* face = Sprite::create("v_coin.png")) {
            face->setAnchorPoint(Vec2(0.5f, 0.5f));
            face->setPosition(0, 0);
            face->setScale(0.5f);
            coin->addChild(face);
        }
        coin->runAction(RepeatForever::create(RotateBy::create(0.5f, Vec3(0, 360, 0))));
        amount = GameParts::label("font_lc.fnt", "", 1.0f);
        amount->setAnchorPoint(Vec2(0.5f, 0.5f));
        amount->setPosition(coin->getPositionX() - 60, coin->getPositionY());
        mRewardFly->addChild(amount);
        mRewardFly->addChild(coin);
        const Vec2 center = mMetrics.center();
        mRewardFly->setPosition(center.x, center.y - 340);
        mRewardFly->setVisible(true);
    }

    // Built from the solved level, so it still names that level after the level number moves on
    // below.
    const std::string levelKey = keys::numbered(keys::LEVEL_PREFIX, level);
    // The stored value is one less than the index. A plain win at level 2, index 5 writes 4 here,
    // then moves to index 6 and writes 5 over it.
    store.setIntegerForKey(levelKey, index - 1);
    int reward = 0;
    // The last puzzle of a level marks it complete and leads to index 1 of the next: level 2
    // becomes level 3, index 1. After the last level, play returns to level 1, index 1, with 0
    // stored for level 1; the complete flags are left set here.
    if (kind == PuzzleRules::kLevelWin) {
        store.setBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, level), true);
        store.setIntegerForKey(levelKey, index - 1);
        level += 1;
        index = 1;
    } else if (kind == PuzzleRules::kAllLevelsWin) {
        store.setBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, level), true);
        index = 1;
        level = 1;
        store.setIntegerForKey(keys::numbered(keys::LEVEL_PREFIX, 1), 0);
    } else {
        index += 1;
        store.setIntegerForKey(levelKey, index - 1);
    }
    mCurrentPuzzleLevel = level;
    mCurrentPuzzleIndex = index;
    store.setIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, level);
    GameState::raiseTotalLevelSolved(level);
    store.setIntegerForKey(keys::CURRENT_PUZZLE_INDEX, index);
    // On the page the next puzzle's picture decodes between frames while the win is on show,
    // not in the frame that shows it.
    if (std::string next = puzzleImageFile(GameState::pictureOf(level, index)); !next.empty())
        TextureCache::getInstance()->decodeBetweenFrames(next);
    // The ledger flushes the progress written above together with the reward.
    if (!done) {
        // The label was created empty; the amount is filled in once the reward is known.
        reward = PuzzleRules::rewardFor(static_cast<PuzzleRules::WinKind>(kind));
        CoinLedger::credit(reward, "win", CoinLedger::Refresh::AfterFlight);
        amount->setString(ui::format("+%d", reward));
    }
    // Also needed when the level was already complete, since no credit is made then to flush the
    // progress.
    store.flush();

    // The flight heads for the coin label's parent, so without one it is left out; the credit has
    // been made already. The shown balance is refreshed when the 1.2 second flight ends.
    if (!done && mCoinLabel->getParent()) {
        const float height = mMetrics.visibleSize().height;
        BezierConfig path{Vec2(100, height * 0.5f), Vec2(200, -height * 0.5f),
                          mCoinLabel->getParent()->getPosition()};
        mRewardFly->runAction(Sequence::create(
            BezierTo::create(1.2f, path), CallFunc::create([this] { onUpdateCoinStatusLebel(); })));
    }
    // Set only after level, index and reward are settled, because onContinueNext relies on them. A
    // request to continue that came too early is carried out now, without the click sound.
    mIsWinMenuReady = true;
    if (mContinueWhenReady)
        onContinueNext(false);
}

void Game::onContinueNext(Ref*, EventType) {
    onContinueNext(true);
}

void Game::onContinueNext(bool withSound) {
    // Before its buttons are in, the win has not moved the progress on yet; closing the overlay
    // then would set up the same puzzle again under the next one's number.
    if (mIsContinuing || !mIsWinMenuReady)
        return;
    // Clearing the flag makes a second tap return at the check above.
    mIsWinMenuReady = mContinueWhenReady = false;
    if (withSound)
        ui::playEffect("click.wav");
    // Level and index already name the next puzzle here, so the badge moves to that puzzle's side.
    onUpdateCurrentQLabel();
    mIsContinuing = true;
    mIsWinShown = false;
    const Vec2 out(mMetrics.center().x, -250);
    mRateUsBtn->runAction(elasticMove(out));
    mVideoAdBtn->runAction(elasticMove(out));
    // Only Continue's sequence leads on to onWinMenuHide; the other two buttons just leave. Until
    // it ends, mIsContinuing refuses further calls and delays a new layout.
    mContinueBtn->runAction(
        Sequence::create(elasticMove(out), CallFunc::create([this] { onWinMenuHide(); })));
}

// The overlay goes first, then the letters and boxes are set up for the puzzle that onWinMenuShown
// chose.
void Game::onWinMenuHide() {
    mIsContinuing = false;
    mWinLayer->setVisible(false);
    pauseRatePulse(true);
    onResetLetterBoxForQuestion();
}

void Game::onUpdateCurrentQLabel() {
    const bool even = mCurrentPuzzleIndex % 2 == 0;
    // The numbers change at the halfway point, after 0.2 seconds. Even indices end on the right,
    // odd ones on the left: index 6 moves right with a turn of +360 and tag 2, index 7 moves left
    // with -360 and tag 1.
    mStatusBadge->runAction(
        Sequence::create(MoveTo::create(0.2f, mBadgePosMid),
                         CallFunc::create([this] { onFinishMovingSolutionLabel(); }),
                         MoveTo::create(0.2f, even ? mBadgePosRight : mBadgePosLeft)));
    // A separate action, so the turn runs alongside the move; its 0.4 seconds match the two steps
    // of 0.2.
    mStatusBadge->runAction(RotateBy::create(0.4f, even ? 360.0f : -360.0f));
    mStatusBadge->setTag(even ? 2 : 1);
}

void Game::onFinishMovingSolutionLabel() {
    // Continue can be tapped while the reward is still flying, so it is hidden and emptied here.
    // Its action is not stopped, and the coin label is still refreshed at the end.
    mRewardFly->setVisible(false);
    mRewardFly->setPosition(mMetrics.center().x, Utils::getY(0));
    mRewardFly->removeAllChildren();
    mIndexLabel->setString(ui::format("%d", mCurrentPuzzleIndex));
    mLevelLabel->setString(ui::format("%d", mCurrentPuzzleLevel));
    auto& store = SettingsStore::getInstance();
    // After a level win this writes the new level's first entry, 0 for index 1, since
    // onWinMenuShown stored only the finished level's. After a plain win it repeats the value
    // already there.
    store.setIntegerForKey(keys::numbered(keys::LEVEL_PREFIX, mCurrentPuzzleLevel),
                           mCurrentPuzzleIndex - 1);
    store.flush();
}
