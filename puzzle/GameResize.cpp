// The puzzle screen laid out again for a new frame size: every element goes where construction
// would have put it for the new visible rectangle, while the puzzle keeps its state: the letters
// stay in the pool or in their boxes, the win overlay stays up, the dialogs stay open.
//
//   onVisibleRectChanged / relayoutWhenIdle   waits until nothing moves, then lays out
//   relayout                                  frame, hints, top bar, pool and boxes, overlay
//   computeHintPositions, ratePairScale       shared with construction and the win flow
#include "engine/actions/Actions.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/ImageView.h"
#include "puzzle/Game.h"
#include "puzzle/PuzzleRules.h"
#include "ui/Utils.h"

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

void Game::computeHintPositions() {
    const Vec2 center = mMetrics.center(), left = mMetrics.left();
    const Vec2 right = mMetrics.right();
    // The upper row (Help, Free!, Skip) needs its three widths, two gaps and the margins of 10;
    // where the screen is narrower every hint button is shown smaller (a mend of the positions,
    // which would overlap there).
    const float need = mHelpBtn->getContentSize().width + mFreeBtn->getContentSize().width +
                       mSkipBtn->getContentSize().width + 2 * kEdgeMargin + 20;
    mHintScale = mMetrics.fitWidth(need);
    const float w = mSolveBtn->getContentSize().width * mHintScale;
    const float h = mSolveBtn->getContentSize().height * mHintScale;
    const float ws = mSkipBtn->getContentSize().width * mHintScale;
    const float base = left.x + (mMetrics.visibleSize().width - (3 * w + 15)) * 0.5f;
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
    const float room = mMetrics.visibleSize().width * 0.5f - kEdgeMargin;
    if (reach <= 0 || reach * 0.8f <= room)
        return 0.8f;
    return std::max(0.1f, room / reach);
}

Vec2 Game::ratePairPosition(ControlButton* button, int side) const {
    const float offset = button->getContentSize().width * 0.5f * (ratePairScale() / 0.8f);
    return Vec2(mMetrics.center().x + side * offset, 175);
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
    mMetrics = ui::ScreenMetrics::current();
    const Vec2 center = mMetrics.center(), left = mMetrics.left();
    const Vec2 right = mMetrics.right(), top = mMetrics.top();

    mBackground->setPosition(center);
    if (mBottomPanel) {
        mBottomPanel->setContentSize(Size(std::max(mMetrics.visibleSize().width, 768.0f),
                                          mMetrics.visibleSize().height * 0.5f + 160));
        mBottomPanel->setPosition(mMetrics.bottom().x,
                                  mMetrics.bottom().y + mMetrics.visibleSize().height * 0.25f);
    }
    const float h0 = mPictureFrame->getOriginalSize().height;
    mPictureFrame->setContentSize(Size(mMetrics.visibleSize().width, h0 - 100));
    mPictureFrame->setPosition(center.x, mMetrics.visibleSize().height - 90 - (h0 - 100) * 0.5f);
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
        mLevelLabel->setScale(mMetrics.layoutScale());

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
    const Vec2 center = mMetrics.center();
    for (std::size_t i = 0; i < mQuestionBtns.size(); ++i) {
        QuestionBtn& letter = mQuestionBtns[i];
        if (!letter.button)
            continue;
        stretchBackgrounds(letter.button, mMetrics.layoutScale());
        const Vec2 home = PuzzleRules::poolSlot(static_cast<int>(i), mMetrics.visibleSize().width,
                                                center, rowHeight);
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
        PuzzleRules::layoutAnswer(mAnswer, mMetrics.visibleSize().width, center, boxHeight);
    for (std::size_t i = 0; i < mSolutionBtns.size() && i < layout.slots.size(); ++i) {
        SolutionBtn& record = mSolutionBtns[i];
        if (!record.isBox() || !record.boxButton)
            continue;
        const Vec2 at = layout.slots[i].position;
        stretchBackgrounds(record.boxButton, mMetrics.layoutScale());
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
    const Vec2 center = mMetrics.center();
    if (mWinDim) {
        mWinDim->setContentSize(mMetrics.visibleSize());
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
