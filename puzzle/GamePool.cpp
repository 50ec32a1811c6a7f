// The letter pool and the answer boxes: the pool text, the twenty pool buttons, the word and
// lined layouts of the boxes, their removal one by one and the reset for the next puzzle.
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/widgets/ControlButton.h"
#include "puzzle/Game.h"
#include "puzzle/GameParts.h"
#include "puzzle/PuzzleRules.h"
#include "state/GameState.h"
#include "ui/ButtonBackground.h"

using namespace engine;

namespace {
// A nine-slice pair for a pool letter or an answer box, stretched across by the screen scale.
NineSliceSprite* stretchedSlice(const std::string& name, float scaleX) {
    NineSliceSprite* sprite = GameParts::slice(name);
    if (sprite)
        sprite->setScaleX(scaleX);
    return sprite;
}
}  // namespace

void Game::onResetProbableSolutionString() {
    mLetterPoolText = PuzzleRules::poolText(
        GameState::answerOf(mCurrentPuzzleLevel, mCurrentPuzzleIndex), randomEngine());
}

void Game::onSetLetterBoxForQuestion() {
    const Vec2 center = mMetrics.center();
    float rowHeight = 0;
    mQuestionBtns.clear();
    for (int i = 0; i < PuzzleRules::kPoolSize; ++i) {
        ControlButton* button =
            GameParts::button("", stretchedSlice("ic_option_nml.png", mMetrics.layoutScale()),
                              stretchedSlice("ic_option_act.png", mMetrics.layoutScale()), nullptr,
                              Color3B::BLACK, Color3B::GRAY, 40);
        button->addTargetWithActionForControlEvents(
            [this](Ref* sender, EventType event) { onQLetterButtonPush(sender, event); },
            EventType::TOUCH_UP_INSIDE);
        ui::keepBackgroundSize(button);
        button->setZoomOnTouchDown(false);
        if (i == 0)
            rowHeight = button->getContentSize().height;
        Vec2 home = PuzzleRules::poolSlot(i, mMetrics.visibleSize().width, center, rowHeight);
        button->setPosition(home);
        mQuestionBtns.push_back(QuestionBtn{button, home.x, home.y, 0, 0, nullptr});
        // Hidden until the pop-in gives it its letter.
        button->setScale(0);
        button->setTag(kFirstLetterTag + i);
        mLetterPool->addChild(button);
    }
}

ControlButton* Game::makeBox(int charIndex) {
    ControlButton* box =
        GameParts::button("", stretchedSlice("ic_ans_bg_nml.png", mMetrics.layoutScale()),
                          stretchedSlice("ic_ans_bg_act.png", mMetrics.layoutScale()), nullptr,
                          Color3B::WHITE, Color3B::GRAY, 50);
    box->addTargetWithActionForControlEvents(
        [this](Ref* sender, EventType event) { onSLetterButtonPop(sender, event); },
        EventType::TOUCH_DOWN);
    ui::keepBackgroundSize(box);
    const Size size = box->getContentSize();
    Label* label = GameParts::label("fut_w_60.fnt", "", mMetrics.font(40));
    label->setPosition(size.width / 2, size.height / 2);
    const int tag = kFirstBoxTag + charIndex;
    box->addChild(label, 0, tag * 2);
    box->setTag(tag);
    box->setScale(0);
    return box;
}

// Both layouts: clear the row, make a box per letter and a hidden placeholder per gap, place
// them, then pop them in.
void Game::layoutBoxes() {
    mIsBusy = true;
    mAnswerRow->removeAllChildren();
    mSolutionBtns.clear();

    std::vector<Node*> nodes;
    float rowHeight = 0;
    const std::vector<std::string> characters = PuzzleRules::letterList(mAnswer);
    for (size_t i = 0; i < characters.size(); ++i) {
        if (PuzzleRules::isGap(characters[i])) {
            Node* gap = Node::create();
            gap->setVisible(false);
            nodes.push_back(gap);
            continue;
        }
        ControlButton* box = makeBox(static_cast<int>(i));
        if (rowHeight == 0)
            rowHeight = box->getContentSize().height;
        nodes.push_back(box);
    }
    const PuzzleRules::AnswerLayout layout = PuzzleRules::layoutAnswer(
        mAnswer, mMetrics.visibleSize().width, mMetrics.center(), rowHeight);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const PuzzleRules::BoxSlot& slot = layout.slots[i];
        nodes[i]->setPosition(slot.position);
        SolutionBtn record;
        if (slot.isBox) {
            auto* box = static_cast<ControlButton*>(nodes[i]);
            record.tag = box->getTag();
            record.labelTag = box->getTag() * 2;
            record.boxButton = box;
            record.boxX = slot.position.x;
            record.boxY = slot.position.y;
        }
        mSolutionBtns.push_back(record);
        mAnswerRow->addChild(nodes[i]);
    }
    onRevealSolWithAnimation(nullptr, 0);
}

void Game::onSetBlankBoxForSolution() {
    const PuzzleRules::AnswerLayout layout =
        PuzzleRules::layoutAnswer(mAnswer, mMetrics.visibleSize().width, mMetrics.center(), 0);
    if (layout.lined) {
        onSetBlankBoxForSolutionLined();
        return;
    }
    layoutBoxes();
}

void Game::onSetBlankBoxForSolutionLined() {
    log("onSetBlankBoxForSolutionLined");
    layoutBoxes();
}

void Game::onRemoveNode(Ref*, int index) {
    mIsBusy = true;
    const int count = static_cast<int>(mSolutionBtns.size());
    if (index >= 0 && index < count && mSolutionBtns[index].isBox()) {
        mAnswerRow->removeChild(mSolutionBtns[index].boxButton);
        mSolutionBtns[index].boxButton = nullptr;
    }
    const int next = index + 1;
    if (next < count) {
        const SolutionBtn& record = mSolutionBtns[next];
        if (!record.isBox() || record.boxButton == nullptr) {
            onRemoveNode(nullptr, next);
            return;
        }
        record.boxButton->runAction(
            Sequence::create(ScaleTo::create(0.01f, 0.0f),
                             CallFunc::create([this, next] { onRemoveNode(nullptr, next); })));
        return;
    }
    // The last box has gone: the boxes of the new answer come in.
    mSolutionBtns.clear();
    onSetBlankBoxForSolution();
}

void Game::onResetLetterBoxForQuestion() {
    mIsBusy = true;
    mIsSettingUp = true;
    // A solve of the previous puzzle ends with it; the next one is not solved for free.
    mIsSolving = false;
    // Remove found nothing left in the previous pool; the new pool has its own fillers.
    if (mRemoveBtn)
        mRemoveBtn->setEnabled(true);
    mAnswer = GameState::answerOf(mCurrentPuzzleLevel, mCurrentPuzzleIndex);
    onResetProbableSolutionString();
    for (const QuestionBtn& letter : mQuestionBtns) {
        if (!letter.button)
            continue;
        letter.button->setVisible(true);
        letter.button->runAction(ScaleTo::create(0.2f, 1.0f));
        letter.button->runAction(MoveTo::create(0.5f, Vec2(letter.homeX, letter.homeY)));
    }
    onChangePuzzleImage(mCurrentPuzzleLevel - 1, mCurrentPuzzleIndex - 1, true);
}
