// Letter moves and judging: a pool letter flies into the first empty box, a tapped box sends
// its letter home, and each landing reads the boxes as a word and compares it with the answer.
#include "engine/actions/Actions.h"
#include "engine/io/SettingsStore.h"
#include "engine/scene/Label.h"
#include "engine/widgets/ControlButton.h"
#include "puzzle/Game.h"
#include "puzzle/PuzzleRules.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/Shake.h"
#include "ui/Sound.h"

using namespace engine;

namespace {
// The box's letter label, or null.
Label* boxLabel(Node* box, const SolutionBtn& record) {
    return box ? dynamic_cast<Label*>(box->getChildByTag(record.labelTag)) : nullptr;
}
}  // namespace

// Walks the row's children in order and takes the first box whose label is empty. Both records are
// filled in: the box's with the letter and the place it leaves from, the letter's with the box and
// its position. The label itself stays empty until movedToBox writes it, so the box still counts
// as free during the flight. With no free box the result is null and the target (0, 0).
Label* Game::placeLetter(ControlButton* letter, Vec2& target) {
    target = Vec2(0, 0);
    const int count = static_cast<int>(mSolutionBtns.size());
    for (Node* child : mAnswerRow->getChildren()) {
        const int tag = child->getTag();
        // Gaps have a record but no box tag, so tag and record index both follow the character's
        // place in the answer. With five characters and a gap in third place, the last box has tag
        // kFirstBoxTag + 4 and uses record 4.
        if (tag < kFirstBoxTag || tag > kFirstBoxTag - 1 + count)
            continue;
        SolutionBtn& record = mSolutionBtns[tag - kFirstBoxTag];
        Label* label = boxLabel(child, record);
        if (!label || !label->getString().empty())
            continue;
        target = child->getPosition();
        // Read before the flight starts, because onSLetterButtonPop later sends the letter back to
        // exactly this point.
        record.letterX = letter->getPositionX();
        record.letterY = letter->getPositionY();
        record.letterButton = letter;
        const int letterIndex = letter->getTag() - kFirstLetterTag;
        if (letterIndex >= 0 && letterIndex < static_cast<int>(mQuestionBtns.size())) {
            QuestionBtn& home = mQuestionBtns[letterIndex];
            home.boxX = target.x;
            home.boxY = target.y;
            home.boxButton = static_cast<ControlButton*>(child);
        }
        return label;
    }
    return nullptr;
}

// Shrinking and moving start together and both last 0.2 seconds; the landing is chained to the
// move, so movedToBox runs once the letter has arrived. The target is a position in the answer row
// applied to a child of the pool, so the two containers must share an origin.
void Game::flyLetterToBox(ControlButton* letter, Label* label, Vec2 target) {
    mIsBusy = true;
    letter->runAction(ScaleTo::create(0.2f, 0.5f));
    // The label is a child of the box and the letter a child of the pool, both kept alive by the
    // tree for as long as the action can run (removal with clean-up stops it).
    letter->runAction(
        Sequence::create(MoveTo::create(0.2f, target),
                         CallFunc::create([this, label, letter] { movedToBox(label, letter); })));
}

void Game::onQLetterButtonPush(Ref* sender, EventType) {
    if (tapRefused())
        return;
    auto* letter = dynamic_cast<ControlButton*>(sender);
    if (!letter)
        return;
    mIsBusy = true;
    Vec2 target;
    Label* label = placeLetter(letter, target);
    if (label && target.x > 0 && target.y > 0) {
        ui::playEffect("push_letter.wav");
        flyLetterToBox(letter, label, target);
        return;
    }
    // No flight began, so no landing will come to release the flag.
    mIsBusy = false;
}

// Places a letter as a tap does, but without the tapRefused check or the sound. The busy flag is
// dropped first and stays down unless a flight raises it again.
void Game::onFinishSolBtnBack(ControlButton* letter) {
    mIsBusy = false;
    if (!letter)
        return;
    Vec2 target;
    Label* label = placeLetter(letter, target);
    if (label && target.x > 0 && target.y > 0)
        flyLetterToBox(letter, label, target);
}

void Game::movedToBox(Label* label, ControlButton* letter) {
    if (isAnyDialogLayerVisible())
        return;
    mIsBusy = false;
    label->setString(letter->getTitleForState(Control::State::NORMAL));
    // The letter is only hidden and stays at the box's position, which is where its flight home
    // starts.
    letter->setVisible(false);

    // The typed word: the box labels in character order, skipping empty ones.
    std::string typed;
    for (Node* child : mAnswerRow->getChildren()) {
        const int tag = child->getTag();
        if (tag < kFirstBoxTag)
            continue;
        auto* text = dynamic_cast<Label*>(child->getChildByTag(tag * 2));
        if (text && !text->getString().empty() && text->getString() != "_") {
            typed += text->getString();
        }
    }
    const std::string answer =
        PuzzleRules::lettersOf(GameState::answerOf(mCurrentPuzzleLevel, mCurrentPuzzleIndex));

    auto& store = SettingsStore::getInstance();
    const bool rateGiven = store.getBoolForKey(keys::GAME_RATE_GIVEN, false);
    const bool rateOffer = store.getBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, false);
    // The order matters: a solve's last letter completes the word and wins before continueSolve is
    // considered, and a solve in progress never reaches onWrongAnswer. For the answer CAT, a typed
    // CA does nothing, while CAR has the full length and fails.
    if (typed == answer) {
        onRightAnswer(rateGiven, rateOffer);
    } else if (mIsSolving) {
        continueSolve();
    } else if (typed.size() == answer.size()) {
        onWrongAnswer();
    }
}

// The letters stay in their boxes; input is held until the shake ends and the text is white again.
void Game::onWrongAnswer() {
    ui::playEffect("fail.wav");
    mIsBusy = true;
    onChangeSolTextColor(Color3B::RED);
    mAnswerRow->runAction(
        Sequence::create(Shake::actionWithDuration(0.2f, 6.0f), CallFunc::create([this] {
                             onChangeSolTextColor(Color3B::WHITE);
                             mIsBusy = false;
                         })));
}

void Game::onSLetterButtonPop(Ref* sender, EventType) {
    if (tapRefused())
        return;
    auto* box = dynamic_cast<Node*>(sender);
    const int count = static_cast<int>(mSolutionBtns.size());
    if (!box || box->getTag() < kFirstBoxTag || box->getTag() > kFirstBoxTag - 1 + count)
        return;
    SolutionBtn& record = mSolutionBtns[box->getTag() - kFirstBoxTag];
    Label* label = boxLabel(box, record);
    if (!label || label->getString().empty() || label->getString() == "_")
        return;
    // Emptying the label is what frees the box for placeLetter.
    label->setString("");
    const Vec2 home(record.letterX, record.letterY);
    if (home.x > 0 && home.y > 0 && record.letterButton) {
        ui::playEffect("pop_letter.wav");
        mIsBusy = true;
        ControlButton* letter = record.letterButton;
        letter->setVisible(true);
        // Undoes the half-size shrink of flyLetterToBox while the letter moves.
        letter->runAction(ScaleTo::create(0.2f, 1.0f));
        letter->runAction(Sequence::create(MoveTo::create(0.2f, home),
                                           CallFunc::create([this] { onFinishTask(); })));
    }
}

void Game::onChangeSolTextColor(const Color3B& colour) {
    for (Node* child : mAnswerRow->getChildren()) {
        const int tag = child->getTag();
        if (tag < kFirstBoxTag || tag > kFirstBoxTag - 1 + static_cast<int>(mSolutionBtns.size())) {
            continue;
        }
        Label* label = boxLabel(child, mSolutionBtns[tag - kFirstBoxTag]);
        // A box that is empty at the time of the call keeps the colour it had.
        if (label && !label->getString().empty())
            label->setColor(colour);
    }
}
