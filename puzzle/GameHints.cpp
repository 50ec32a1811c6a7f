// The four paid hints of the puzzle screen: Reveal places one right letter, Remove takes one
// useless letter out of the pool, Solve fills the answer letter by letter, Skip moves on.
//
//   guards and charging       hintRefused, chargeHint
//   Reveal                    onRevealBtn (pool pass, box pass)
//   Remove, Solve, Skip       onRemoveBtn, onSolveBtn, onSkipBtn
#include <algorithm>
#include <string>

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "engine/scene/Label.h"
#include "engine/widgets/ControlButton.h"
#include "puzzle/Game.h"
#include "puzzle/PuzzleRules.h"
#include "state/CoinLedger.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/Shake.h"
#include "ui/Sound.h"
#include "ui/Utils.h"

using namespace engine;

namespace {
constexpr float kFlight = 0.2f;

int price(const char* key, int fallback) {
    return SettingsStore::getInstance().getIntegerForKey(key, fallback);
}

Label* boxLabel(const SolutionBtn& record) {
    if (!record.isBox() || !record.boxButton)
        return nullptr;
    return dynamic_cast<Label*>(record.boxButton->getChildByTag(record.labelTag));
}

std::string titleOf(const ControlButton* button) {
    return button->getTitleForState(Control::State::NORMAL);
}
}  // namespace

// --- guards and charging
// --------------------------------------------------------------------------

bool Game::hintRefused() {
    return tapRefused();
}

bool Game::canAfford(const char* key, int fallback) {
    if (mTotalCoinCount >= price(key, fallback))
        return true;
    onOpenStore();
    return false;
}

void Game::chargeHint(const char* key, int fallback) {
    int cost = price(key, fallback);
    // A stored price below zero would pay the player for a hint; none is taken instead.
    if (cost < 0) {
        log("hint price %s of %d ignored", key, cost);
        cost = 0;
    }
    CoinLedger::charge(cost, key);
}

void Game::onRevealBtn(Ref*, EventType) {
    onRevealBtn();
}
void Game::onRemoveBtn(Ref*, EventType) {
    onRemoveBtn();
}
void Game::onSolveBtn(Ref*, EventType) {
    onSolveBtn();
}
void Game::onSkipBtn(Ref*, EventType) {
    onSkipBtn();
}

// --- Reveal -------------------------------------------------------------------------------------

std::vector<std::string> Game::boardLetters() const {
    std::vector<std::string> board;
    for (const SolutionBtn& record : mSolutionBtns) {
        Label* label = boxLabel(record);
        board.push_back(label && !label->getString().empty() ? label->getString() : " ");
    }
    return board;
}

void Game::sendBoxLetterHome(SolutionBtn& record, bool thenPlace) {
    Label* label = boxLabel(record);
    if (label)
        label->setString("");
    ControlButton* letter = record.letterButton;
    if (!letter || record.letterX <= 0 || record.letterY <= 0)
        return;
    mIsBusy = true;
    letter->setVisible(true);
    letter->runAction(ScaleTo::create(kFlight, 1.0f));
    FiniteTimeAction* then = thenPlace
                                 ? CallFunc::create([this, letter] { onFinishSolBtnBack(letter); })
                                 : CallFunc::create([this] { onFinishTask(); });
    letter->runAction(
        Sequence::create(MoveTo::create(kFlight, Vec2(record.letterX, record.letterY)), then));
}

bool Game::revealFromPool(int box, const std::string& letter) {
    SolutionBtn& record = mSolutionBtns[box];
    for (QuestionBtn& pool : mQuestionBtns) {
        ControlButton* button = pool.button;
        if (!button || !button->isVisible() || titleOf(button) != letter)
            continue;
        Label* label = boxLabel(record);
        if (!label)
            return false;
        // A wrong letter in the box flies back into the pool first.
        if (!label->getString().empty())
            sendBoxLetterHome(record, false);
        const Vec2 target = record.boxButton->getPosition();
        record.letterButton = button;
        record.letterX = button->getPositionX();
        record.letterY = button->getPositionY();
        pool.boxX = target.x;
        pool.boxY = target.y;
        pool.boxButton = record.boxButton;
        mIsBusy = true;
        button->runAction(ScaleTo::create(kFlight, 0.5f));
        button->runAction(Sequence::create(
            MoveTo::create(kFlight, target),
            CallFunc::create([this, label, button] { movedToBox(label, button); })));
        return true;
    }
    return false;
}

bool Game::revealFromBoard(int box, const std::vector<std::string>& answer,
                           const std::vector<std::string>& board, const std::string& letter) {
    for (size_t k = 0; k < board.size(); ++k) {
        if (board[k] != letter)
            continue;
        if (k < answer.size() && board[k] == answer[k]) {
            log("nope look for another one");
            continue;
        }
        SolutionBtn& target = mSolutionBtns[box];
        if (Label* label = boxLabel(target); label && !label->getString().empty())
            sendBoxLetterHome(target, false);
        SolutionBtn& source = mSolutionBtns[k];
        if (!source.isBox() || !source.letterButton || source.letterX <= 0 || source.letterY <= 0)
            return false;
        // The needed letter flies home, then on into the first empty box, which is `box`.
        sendBoxLetterHome(source, true);
        return true;
    }
    return false;
}

void Game::onRevealBtn() {
    if (hintRefused())
        return;
    if (!mIsSolving && !canAfford(keys::REVEAL_COST_VALUE, keys::kDefaultRevealCost))
        return;
    if (!revealLetter()) {
        // A solve that finds nothing more to place has ended; it must not go on by itself.
        mIsSolving = false;
        return;
    }
    ui::playEffect("push_letter.wav");
    if (!mIsSolving)
        chargeHint(keys::REVEAL_COST_VALUE, keys::kDefaultRevealCost);
}

void Game::continueSolve() {
    if (revealLetter()) {
        ui::playEffect("push_letter.wav");
        return;
    }
    log("The solve found no letter to place; it ends here");
    mIsSolving = false;
    // Remove waits for a solve to end; it must not stay blocked for the rest of the puzzle.
    if (mSolveBtn)
        mSolveBtn->setEnabled(true);
}

bool Game::canBeCompleted() const {
    const std::string answer = GameState::answerOf(mCurrentPuzzleLevel, mCurrentPuzzleIndex);
    const size_t letters = PuzzleRules::letterList(PuzzleRules::lettersOf(answer)).size();
    return letters >= 1 && letters <= static_cast<size_t>(PuzzleRules::kPoolSize);
}

bool Game::revealLetter() {
    const std::vector<std::string> answer =
        PuzzleRules::letterList(GameState::answerOf(mCurrentPuzzleLevel, mCurrentPuzzleIndex));
    const std::vector<std::string> board = boardLetters();
    const size_t length = std::min(answer.size(), mSolutionBtns.size());
    // The first real box whose letter is not the answer's; spaces and underscores have no box
    // and are never a place to put a letter.
    size_t i = 0;
    while (i < length && (!mSolutionBtns[i].isBox() || answer[i] == board[i]))
        ++i;
    if (i >= length)
        return false;
    const std::string& letter = answer[i];
    return revealFromPool(static_cast<int>(i), letter) ||
           revealFromBoard(static_cast<int>(i), answer, board, letter);
}

// --- Remove, Solve, Skip ------------------------------------------------------------------------

void Game::removePoolLetter(ControlButton* button) {
    // The letter counts as gone at once: a second tap during its shake must not pick it again.
    mIsBusy = true;
    button->runAction(Sequence::create(Shake::actionWithDuration(0.1f, 6.0f),
                                       ScaleTo::create(kFlight, 0.0f),
                                       CallFunc::create([this, button] {
                                           button->setVisible(false);
                                           button->setScale(1.0f);
                                           mIsBusy = false;
                                       })));
    chargeHint(keys::REMOVE_COST_VALUE, keys::kDefaultRemoveCost);
}

void Game::onRemoveBtn() {
    if (hintRefused() || (mSolveBtn && !mSolveBtn->isEnabled()))
        return;
    if (!canAfford(keys::REMOVE_COST_VALUE, keys::kDefaultRemoveCost))
        return;
    std::string answer = GameState::answerOf(mCurrentPuzzleLevel, mCurrentPuzzleIndex);
    Utils::replaceAll(answer, "_", "");
    Utils::replaceAll(answer, " ", "");
    std::string boardLetters;
    for (const SolutionBtn& record : mSolutionBtns) {
        if (Label* label = boxLabel(record))
            boardLetters += label->getString();
    }
    std::string poolLetters;
    for (const QuestionBtn& pool : mQuestionBtns) {
        if (!pool.button || !pool.button->isVisible())
            continue;
        const std::string title = titleOf(pool.button);
        if (answer.find(title) == std::string::npos) {
            removePoolLetter(pool.button);
            return;
        }
        poolLetters += title;
    }
    const std::string shown = poolLetters + boardLetters;
    for (const QuestionBtn& pool : mQuestionBtns) {
        if (!pool.button || !pool.button->isVisible())
            continue;
        const std::string title = titleOf(pool.button);
        if (Utils::countSubstring(answer, title) != Utils::countSubstring(shown, title)) {
            removePoolLetter(pool.button);
            return;
        }
    }
    // Nothing left to remove: the button stays off until the next win menu.
    if (mRemoveBtn)
        mRemoveBtn->setEnabled(false);
}

void Game::onSolveBtn() {
    if (hintRefused())
        return;
    // An answer the pool cannot hold (no letters, more than twenty) is never completed: the
    // solve would take the coins and stall.
    if (!canBeCompleted()) {
        log("Solve refused: the answer cannot be completed from the pool");
        return;
    }
    if (!canAfford(keys::SOLVE_COST_VALUE, keys::kDefaultSolveCost))
        return;
    mIsSolving = true;
    // Nothing to place (every box already right, or the letter nowhere to be found): no solve
    // runs and nothing is charged.
    if (!revealLetter()) {
        mIsSolving = false;
        return;
    }
    if (mSolveBtn)
        mSolveBtn->setEnabled(false);
    ui::playEffect("push_letter.wav");
    ui::playEffect("click.wav");
    chargeHint(keys::SOLVE_COST_VALUE, keys::kDefaultSolveCost);
}

void Game::onSkipBtn() {
    if (hintRefused() || !canAfford(keys::SKIP_COST_VALUE, keys::kDefaultSkipCost))
        return;
    SettingsStore& store = SettingsStore::getInstance();
    const int kind =
        PuzzleRules::winKindFor(mCurrentPuzzleLevel, mCurrentPuzzleIndex, GameState::levelCount(),
                                GameState::puzzleCount(mCurrentPuzzleLevel));
    const std::string levelKey = keys::numbered(keys::LEVEL_PREFIX, mCurrentPuzzleLevel);
    store.setIntegerForKey(levelKey, mCurrentPuzzleIndex - 1);
    if (kind == PuzzleRules::kLevelWin) {
        store.setBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, mCurrentPuzzleLevel), true);
        store.setIntegerForKey(levelKey, mCurrentPuzzleIndex - 1);
        mCurrentPuzzleLevel += 1;
        mCurrentPuzzleIndex = 1;
    } else if (kind == PuzzleRules::kAllLevelsWin) {
        store.setBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, mCurrentPuzzleLevel), true);
        mCurrentPuzzleIndex = 1;
        mCurrentPuzzleLevel = 1;
        store.setIntegerForKey(keys::numbered(keys::LEVEL_PREFIX, 1), 0);
    } else {
        mCurrentPuzzleIndex += 1;
        store.setIntegerForKey(levelKey, mCurrentPuzzleIndex - 1);
    }
    store.setIntegerForKey(keys::CURRENT_PUZZLE_LEVEL, mCurrentPuzzleLevel);
    GameState::raiseTotalLevelSolved(mCurrentPuzzleLevel);
    store.setIntegerForKey(keys::CURRENT_PUZZLE_INDEX, mCurrentPuzzleIndex);
    ui::playEffect("click.wav");
    chargeHint(keys::SKIP_COST_VALUE, keys::kDefaultSkipCost);
    onResetLetterBoxForQuestion();
    onUpdateCurrentQLabel();
}
