// The puzzle screen laid out again for a new frame size: every element goes where construction
// would have put it for the new visible rectangle, while the puzzle keeps its state: the letters
// stay in the pool or in their boxes, the win overlay stays up, the dialogs stay open.
//
//   onVisibleRectChanged / relayoutWhenIdle   waits until nothing moves, then lays out
//   relayout                                  frame, hints, top bar, pool and boxes, overlay
//   computeHintPositions, ratePairScale       shared with construction and the win flow
#include "engine/actions/Actions.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/ImageView.h"
#include "puzzle/Game.h"
#include "puzzle/PuzzleRules.h"
#include "ui/Utils.h"
#include "ui/VisibleRect.h"

using namespace engine;

namespace {
constexpr const char* kRelayoutKey = "relayout";
// The Rate/Video pair keeps this much of the screen's edge free.
constexpr float kEdgeMargin = 10;

// The stretched backgrounds of a pool letter or an answer box follow the screen scale.
void stretchBackgrounds(ControlButton* button, float scaleX) {
    for (auto state : {Control::State::NORMAL, Control::State::HIGH_LIGHTED}) {
        if (NineSliceSprite* sprite = button->getBackgroundSpriteForState(state))
            sprite->setScaleX(scaleX);
    }
}
}  // namespace

float Game::screenScaleNow() {
    Director* director = Director::getInstance();
    if (static_cast<int>(director->getFrameSize().width) % 768 != 0)
        return director->getVisibleSize().width * (1.0f / 768);
    return 1.0f;
}

void Game::computeHintPositions() {
    const Vec2 center = VisibleRect::center(), left = VisibleRect::left();
    const Vec2 right = VisibleRect::right();
    // The upper row (Help, Free!, Skip) needs its three widths, two gaps and the margins of 10;
    // where the screen is narrower every hint button is shown smaller (a mend of the positions,
    // which would overlap there).
    const float need = mHelpBtn->getContentSize().width + mFreeBtn->getContentSize().width +
                       mSkipBtn->getContentSize().width + 2 * kEdgeMargin + 20;
    mHintScale = need > mVisibleSize.width ? mVisibleSize.width / need : 1.0f;
    const float w = mSolveBtn->getContentSize().width * mHintScale;
    const float h = mSolveBtn->getContentSize().height * mHintScale;
    const float ws = mSkipBtn->getContentSize().width * mHintScale;
    const float base = left.x + (mVisibleSize.width - (3 * w + 15)) * 0.5f;
    const float rowY = center.y + 30 - h;
    mHintBtnPos[0] = Vec2(base + w / 2, rowY);
    mHintBtnPos[1] = Vec2(base + w + 5 + w / 2, rowY);
    mHintBtnPos[2] = Vec2(base + 2 * w + 10 + w / 2, rowY);
    mHintBtnPos[3] = Vec2(center.x, center.y + 40);
    mHintBtnPos[4] = Vec2(right.x - (ws / 2 + 10), center.y + 40);
    mHintBtnPos[5] = Vec2(left.x + ws / 2 + 10, center.y + 40);
}

float Game::ratePairScale() const {
    const float wr = mRateUsBtn->getContentSize().width;
    const float wv = mVideoAdBtn->getContentSize().width;
    // At scale s each button stands s / 0.8 x its width x 0.5 from the centre and reaches
    // s x its width x 0.5 beyond that.
    const float reach = std::max(wr, wv) * (0.5f / 0.8f + 0.5f);
    const float room = mVisibleSize.width * 0.5f - kEdgeMargin;
    if (reach <= 0 || reach * 0.8f <= room)
        return 0.8f;
    return std::max(0.1f, room / reach);
}

Vec2 Game::ratePairPosition(ControlButton* button, int side) const {
    const float offset = button->getContentSize().width * 0.5f * (ratePairScale() / 0.8f);
    return Vec2(VisibleRect::center().x + side * offset, 175);
}

void Game::onVisibleRectChanged(const Rect& visibleBefore, const Size& frameBefore) {
    Layer::onVisibleRectChanged(visibleBefore, frameBefore);
    unschedule(kRelayoutKey);
    relayoutWhenIdle();
}

void Game::relayoutWhenIdle() {
    // A letter in flight, a box popping in or an overlay button moving ends where it was sent;
    // the layout follows a moment later.
    const bool moving = mIsBusy || mIsSolving || mIsContinuing ||
                        (mContinueBtn && mContinueBtn->getNumberOfRunningActions() > 0);
    if (moving) {
        scheduleOnce([this](float) { relayoutWhenIdle(); }, 0.1f, kRelayoutKey);
        return;
    }
    relayout();
}

void Game::relayout() {
    Director* director = Director::getInstance();
    mVisibleSize = director->getVisibleSize();
    mVisibleOrigin = director->getVisibleOrigin();
    mScreenScale = screenScaleNow();
    const Vec2 center = VisibleRect::center(), left = VisibleRect::left();
    const Vec2 right = VisibleRect::right(), top = VisibleRect::top();

    mBackground->setPosition(center);
    if (mBottomPanel) {
        mBottomPanel->setContentSize(
            Size(std::max(mVisibleSize.width, 768.0f), mVisibleSize.height * 0.5f + 160));
        mBottomPanel->setPosition(VisibleRect::bottom().x,
                                  VisibleRect::bottom().y + mVisibleSize.height * 0.25f);
    }
    const float h0 = mPictureFrame->getOriginalSize().height;
    mPictureFrame->setContentSize(Size(mVisibleSize.width, h0 - 100));
    mPictureFrame->setPosition(center.x, mVisibleSize.height - 90 - (h0 - 100) * 0.5f);
    const Size frame = mPictureFrame->getContentSize();
    for (Node* picture : mPictureFrame->getChildren())
        picture->setPosition(frame.width * 0.5f, frame.height * 0.5f);

    computeHintPositions();
    ControlButton* const hints[] = {mSolveBtn, mRevealBtn, mRemoveBtn,
                                    mFreeBtn,  mSkipBtn,   mHelpBtn};
    const int targets[] = {0, 1, 2, 3, 4, 5};
    // A swell running now would end at the old size.
    for (ControlButton* special : {mHelpBtn, mFreeBtn, mSkipBtn})
        special->stopAllActions();
    for (int i = 0; i < 6; ++i) {
        hints[i]->stopActionByTag(kHintMoveTag);
        hints[i]->setScale(mHintScale);
        hints[i]->setPosition(mHintBtnPos[targets[i]]);
    }

    float backHeight = 0;
    if (mBackItem) {
        const Size s = mBackItem->getContentSize();
        backHeight = s.height;
        mBackItem->setPosition(left.x + 5 + s.width / 2, top.y - (s.height / 2 - 6 + s.height / 4));
    }
    if (mStoreBtn) {
        const Size s = mStoreBtn->getContentSize();
        mStoreBtn->setPosition(right.x - s.width / 2, top.y - (backHeight / 2 + 8));
    }
    if (mTopBar)
        mTopBar->setPosition(center.x, top.y - (mTopBar->getContentSize().height / 2 + 8));
    if (mLevelLabel)
        mLevelLabel->setScale(mScreenScale);

    float rowHeight = 0;
    if (!mQuestionBtns.empty() && mQuestionBtns[0].button)
        rowHeight = mQuestionBtns[0].button->getContentSize().height;
    relayoutPool(rowHeight);
    relayoutWinLayer();
    if (mRewardFly && !mRewardFly->isVisible())
        mRewardFly->setPosition(center.x, Utils::getY(228));
    if (mCoinPopup && !mCoinPopup->isVisible())
        mCoinPopup->setPosition(center);
}

void Game::relayoutPool(float rowHeight) {
    const Vec2 center = VisibleRect::center();
    for (std::size_t i = 0; i < mQuestionBtns.size(); ++i) {
        QuestionBtn& letter = mQuestionBtns[i];
        if (!letter.button)
            continue;
        stretchBackgrounds(letter.button, mScreenScale);
        const Vec2 home =
            PuzzleRules::poolSlot(static_cast<int>(i), mVisibleSize.width, center, rowHeight);
        const bool atHome = letter.button->getPosition().equals(Vec2(letter.homeX, letter.homeY));
        letter.homeX = home.x;
        letter.homeY = home.y;
        if (atHome)
            letter.button->setPosition(home);
    }
    float boxHeight = 0;
    for (const SolutionBtn& record : mSolutionBtns) {
        if (record.isBox() && record.boxButton) {
            boxHeight = record.boxButton->getContentSize().height;
            break;
        }
    }
    const PuzzleRules::AnswerLayout layout =
        PuzzleRules::layoutAnswer(mAnswer, mVisibleSize.width, center, boxHeight);
    for (std::size_t i = 0; i < mSolutionBtns.size() && i < layout.slots.size(); ++i) {
        SolutionBtn& record = mSolutionBtns[i];
        if (!record.isBox() || !record.boxButton)
            continue;
        const Vec2 at = layout.slots[i].position;
        stretchBackgrounds(record.boxButton, mScreenScale);
        record.boxButton->setPosition(at);
        record.boxX = at.x;
        record.boxY = at.y;
        if (!record.letterButton)
            continue;
        // The letter in the box moves with it, and its way home is its new slot.
        record.letterButton->setPosition(at);
        for (QuestionBtn& letter : mQuestionBtns) {
            if (letter.button != record.letterButton)
                continue;
            letter.boxX = at.x;
            letter.boxY = at.y;
            record.letterX = letter.homeX;
            record.letterY = letter.homeY;
        }
    }
}

void Game::relayoutWinLayer() {
    const Vec2 center = VisibleRect::center();
    if (mWinDim) {
        mWinDim->setContentSize(mVisibleSize);
        mWinDim->setPosition(center);
    }
    mCongratsSprite->setPosition(center.x, center.y + 100);
    mBadgeSprite->setPosition(center.x, center.y + 100);
    const Vec2 away(center.x, center.y - 600);
    if (!mWinLayer->isVisible()) {
        for (ControlButton* button : {mContinueBtn, mRateUsBtn, mVideoAdBtn})
            button->setPosition(away);
        return;
    }
    if (mVideoAdBtn->isVisible()) {
        const float scale = ratePairScale();
        mRateUsBtn->setScale(scale);
        mVideoAdBtn->setScale(scale);
        mRateUsBtn->setPosition(ratePairPosition(mRateUsBtn, -1));
        mVideoAdBtn->setPosition(ratePairPosition(mVideoAdBtn, +1));
        mContinueBtn->setPosition(center.x, 270);
    } else {
        mRateUsBtn->setPosition(center.x, 270);
        mContinueBtn->setPosition(center.x, 175);
    }
}
