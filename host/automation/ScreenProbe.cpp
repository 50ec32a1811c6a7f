/*
 * Answers questions about the running game by looking at the director's scene afresh on each call
 * and keeping no node between calls. The screen getters find a layer by scene tag and layer tag,
 * the private state of that layer is read through a ScreenView, and the record helpers turn a bad
 * index or an absent screen into null. settled() combines these checks, and the tap methods end in
 * the touch callback given at construction.
 */
#include "host/automation/ScreenProbe.h"

#include "dialogs/DialogKit.h"
#include "engine/base/Log.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Transition.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/ControlButton.h"
#include "host/automation/SceneDump.h"
#include "host/automation/ScreenView.h"
#include "shell/Protocol.h"
#include "state/CoinLedger.h"

using namespace engine;

namespace {

// The running scene, or the incoming one while a transition runs.
Scene* shownScene() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (auto* transition = dynamic_cast<TransitionScene*>(scene))
        return transition->getInScene();
    return scene;
}

// Checks the scene's tag first, then the layer's tag, then its real type; a miss at any step gives
// null. It takes the running scene as it is, without the unwrapping shownScene does, so during a
// transition the tag compared is the transition scene's.
template <class T>
T* screenOf(int sceneTag, int layerTag) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene || scene->getTag() != sceneTag)
        return nullptr;
    return dynamic_cast<T*>(scene->getChildByTag(layerTag));
}

// Whether the node or anything below it runs an action (a pop-in, flight, zoom or fade).
bool isMoving(const Node* node) {
    if (!node)
        return false;
    if (node->getNumberOfRunningActions() > 0)
        return true;
    for (const Node* child : node->getChildren()) {
        if (isMoving(child))
            return true;
    }
    return false;
}

const SolutionBtn* answerRecord(const Game* game, int i) {
    if (!game || i < 0)
        return nullptr;
    // The view is a temporary, but its accessor returns a reference to the screen's own member, so
    // `records` stays valid after the view is gone. The pointer returned below points into that
    // member and must not be kept while the screen may change it.
    const auto& records = screenView(game).solutionBtns();
    return i < static_cast<int>(records.size()) ? &records[i] : nullptr;
}

const QuestionBtn* poolRecord(const Game* game, int slot) {
    if (!game || slot < 0)
        return nullptr;
    const auto& records = screenView(game).questionBtns();
    return slot < static_cast<int>(records.size()) ? &records[slot] : nullptr;
}

// The scale test leaves a little room for rounding: 0.995 passes and 0.98 does not. A button in
// flight, or one moved away from its home position, fails the position test.
bool sitsInSlot(const QuestionBtn& q) {
    return q.button && q.button->isVisible() && q.button->getScale() > 0.99f &&
           q.button->getPosition().equals(Vec2(q.homeX, q.homeY));
}

// The puzzle screen waits for nothing of its own: no flag up, no letter, box or picture moving,
// and a win overlay that is up has its buttons in.
bool puzzleSettled(const Game* game) {
    ScreenView<Game> view(game);
    if (view.isBusy() || view.isSettingUp() || view.isSolving() || view.isContinuing() ||
        view.isCapturing() || (view.isWinShown() && !view.isWinMenuReady())) {
        return false;
    }
    // These cover all that hangs below the three nodes. The loops that follow ask the recorded
    // buttons directly, so a button counts even while it is not a child of the pool or the row.
    if (isMoving(view.letterPool()) || isMoving(view.answerRow()) || isMoving(view.pictureFrame()))
        return false;
    for (const QuestionBtn& q : view.questionBtns()) {
        if (isMoving(q.button))
            return false;
    }
    for (const SolutionBtn& record : view.solutionBtns()) {
        if (isMoving(record.boxButton))
            return false;
    }
    return true;
}

}  // namespace

int ScreenProbe::screen() const {
    Scene* scene = shownScene();
    return scene ? scene->getTag() : 0;
}

int ScreenProbe::dialog() const {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene)
        return 0;
    // `top == 0` lets the first visible layer in whatever its z order, even a negative one. With
    // equal z orders the later tag in the list wins: shop and help both at 10 give the help tag.
    int top = 0, topZ = 0;
    for (int tag : {protocol::kShopTag, protocol::kHelpTag, protocol::kBonusTag,
                    protocol::kExtraTag, protocol::kShareTag}) {
        Node* layer = scene->getChildByTag(tag);
        if (layer && layer->isVisible() && (top == 0 || layer->getLocalZOrder() >= topZ)) {
            top = tag;
            topZ = layer->getLocalZOrder();
        }
    }
    return top;
}

int ScreenProbe::coins() const {
    return CoinLedger::balance();
}

Game* ScreenProbe::puzzle() const {
    return screenOf<Game>(protocol::kPuzzleScene, protocol::kPuzzleLayer);
}

MainMenu* ScreenProbe::menu() const {
    return screenOf<MainMenu>(protocol::kMainMenuScene, protocol::kMainMenuLayer);
}

LevelLayer* ScreenProbe::levels() const {
    return screenOf<LevelLayer>(protocol::kLevelScene, protocol::kLevelLayer);
}

int ScreenProbe::poolSize() const {
    const Game* game = puzzle();
    return game ? static_cast<int>(screenView(game).questionBtns().size()) : 0;
}

std::string ScreenProbe::poolLetter(int slot) const {
    const QuestionBtn* q = poolRecord(puzzle(), slot);
    return q && q->button ? q->button->getTitleForState(Control::State::NORMAL) : std::string();
}

bool ScreenProbe::inSlot(int slot) const {
    const QuestionBtn* q = poolRecord(puzzle(), slot);
    return q && sitsInSlot(*q);
}

ControlButton* ScreenProbe::poolLetterInSlot(const std::string& letter) const {
    const Game* game = puzzle();
    if (!game)
        return nullptr;
    // With duplicates the first in pool order is returned. Once that letter has left its slot, the
    // same question finds the next one, so asking for "P" twice can use up both letters of a word
    // such as APPLE.
    for (const QuestionBtn& q : screenView(game).questionBtns()) {
        if (sitsInSlot(q) && q.button->getTitleForState(Control::State::NORMAL) == letter)
            return q.button;
    }
    return nullptr;
}

int ScreenProbe::answerLength() const {
    const Game* game = puzzle();
    return game ? static_cast<int>(screenView(game).solutionBtns().size()) : 0;
}

ControlButton* ScreenProbe::box(int i) const {
    const SolutionBtn* record = answerRecord(puzzle(), i);
    return record && record->isBox() ? record->boxButton : nullptr;
}

Label* ScreenProbe::boxLabel(int i) const {
    const SolutionBtn* record = answerRecord(puzzle(), i);
    if (!record || !record->isBox() || !record->boxButton)
        return nullptr;
    // The label is looked up among the box's children by the tag kept in the record; a missing
    // child, or one that is not a Label, gives null, which boxText turns into "".
    return dynamic_cast<Label*>(record->boxButton->getChildByTag(record->labelTag));
}

std::string ScreenProbe::boxText(int i) const {
    Label* label = boxLabel(i);
    return label ? label->getString() : std::string();
}

// The general checks come first, then those of whichever known screen runs. With no scene at all
// the answer is false, while a scene that is none of the three known ones counts as settled once
// no dialog zooms.
bool ScreenProbe::settled() const {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene || dynamic_cast<TransitionScene*>(scene))
        return false;
    for (int tag : {protocol::kShopTag, protocol::kHelpTag, protocol::kBonusTag,
                    protocol::kExtraTag, protocol::kShareTag}) {
        Node* layer = scene->getChildByTag(tag);
        if (layer && layer->getActionByTag(dialogkit::kZoomActionTag))
            return false;
    }
    if (const Game* game = puzzle())
        return puzzleSettled(game);
    if (const MainMenu* main = menu())
        return !screenView(main).isChangingScene();
    if (const LevelLayer* list = levels())
        return !screenView(list).isChangingScene();
    return true;
}

void ScreenProbe::tap(const Node* node) {
    if (!node || !mTouch) {
        // If the node is present, the missing part must be the touch callback, so testing the node
        // alone picks the right message.
        log("ScreenProbe: %s",
            node ? "no way to touch the game; the tap is dropped" : "no node to tap");
        return;
    }
    // A box at 100, 200 that measures 80 by 40 is touched at 140, 220. Whether the node is visible
    // or covered is not checked here.
    Rect box = SceneDump::worldBounds(node);
    mTouch(Vec2(box.getMidX(), box.getMidY()));
}

bool ScreenProbe::tapPoolLetter(const std::string& letter) {
    ControlButton* button = poolLetterInSlot(letter);
    if (!button)
        return false;
    tap(button);
    // True says that a letter was found and handed to tap(), which reports nothing back.
    return true;
}
