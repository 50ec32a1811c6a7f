// A puzzle being set up takes no tap: every control of the puzzle screen tapped at every frame of
// the opening pop-in, of a Skip and of a Continue either does nothing (while a pool letter still
// shows an old title or none) or acts on the new puzzle exactly as it should; afterwards the
// frame holds one picture and the puzzle can still be solved from the pool and the boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "host/automation/ScreenView.h"
#include "puzzle_fixture.h"
#include "shell/Protocol.h"
#include "state/GameState.h"

using namespace engine;

namespace {
const char* kCatalogue = "CAT:pz_cat,DOG:pz_dog,COW:pz_cow";
constexpr int kCoins = 100;

std::string title(const ControlButton* button) {
    return button->getTitleForState(Control::State::NORMAL);
}

// Every pool letter shows its letter of the new pool text.
bool fullySetUp(const Game* game) {
    const std::vector<std::string> letters =
        PuzzleRules::letterList(screenView(game).letterPoolText());
    if (letters.size() != screenView(game).questionBtns().size())
        return false;
    for (size_t i = 0; i < letters.size(); ++i) {
        if (title(screenView(game).questionBtns()[i].button) != letters[i])
            return false;
    }
    return true;
}

// The answer's letters can still all be found among the visible pool letters and the boxes.
bool solvable(const Game* game) {
    std::map<std::string, int> have;
    for (const QuestionBtn& q : screenView(game).questionBtns()) {
        if (q.button->isVisible())
            ++have[title(q.button)];
    }
    for (const SolutionBtn& s : screenView(game).solutionBtns()) {
        if (!s.isBox())
            continue;
        auto* label = dynamic_cast<Label*>(s.boxButton->getChildByTag(s.labelTag));
        if (label && !label->getString().empty())
            ++have[label->getString()];
    }
    for (const std::string& letter :
         PuzzleRules::letterList(PuzzleRules::lettersOf(screenView(game).answer()))) {
        if (--have[letter] < 0)
            return false;
    }
    return true;
}

int pictures(const Game* game) {
    int count = 0;
    for (Node* child : screenView(game).pictureFrame()->getChildren())
        count += child->getTag() == protocol::kPictureTag ? 1 : 0;
    return count;
}

std::vector<std::string> boxTexts(const Game* game) {
    std::vector<std::string> texts;
    for (const SolutionBtn& s : screenView(game).solutionBtns()) {
        if (!s.isBox())
            continue;
        auto* label = dynamic_cast<Label*>(s.boxButton->getChildByTag(s.labelTag));
        texts.push_back(label ? label->getString() : "?");
    }
    return texts;
}

bool puzzleScreenShown(PuzzleFixture& f) {
    Scene* running = Director::getInstance()->getRunningScene();
    return running && running->getTag() == Game::kSceneTag && f.game() != nullptr;
}

bool anyDialogShown() {
    for (int tag : {Game::kShopTag, Game::kHelpTag, Game::kBonusTag}) {
        Node* layer = Utils::layerWithTag(tag);
        if (layer && layer->isVisible())
            return true;
    }
    return false;
}

// A control and the moment its tap acts: when the finger lifts (buttons, the back item), when
// it touches (answer boxes) or at once (the back key).
enum class Acts { onRelease, onTouch, atOnce };
struct Tappable {
    const char* name;
    Acts acts;
    std::function<const Node*(PuzzleFixture&, Game*)> node;
};

const Tappable kControls[] = {
    {"Reveal", Acts::onRelease, [](PuzzleFixture&, Game* g) { return screenView(g).revealBtn(); }},
    {"Remove", Acts::onRelease, [](PuzzleFixture&, Game* g) { return screenView(g).removeBtn(); }},
    {"Solve", Acts::onRelease, [](PuzzleFixture&, Game* g) { return screenView(g).solveBtn(); }},
    {"Skip", Acts::onRelease, [](PuzzleFixture&, Game* g) { return screenView(g).skipBtn(); }},
    {"Help", Acts::onRelease, [](PuzzleFixture&, Game* g) { return screenView(g).helpBtn(); }},
    {"Free!", Acts::onRelease, [](PuzzleFixture&, Game* g) { return screenView(g).freeBtn(); }},
    {"store", Acts::onRelease,
     [](PuzzleFixture&, Game* g) { return screenView(g).coinLabel()->getParent(); }},
    {"Back", Acts::onRelease, [](PuzzleFixture& f, Game*) { return f.session().findText("Back"); }},
    {"back key", Acts::atOnce, [](PuzzleFixture&, Game*) { return nullptr; }},
    {"pool letter", Acts::onRelease,
     [](PuzzleFixture&, Game* g) { return screenView(g).questionBtns()[0].button; }},
    {"answer box", Acts::onTouch,
     [](PuzzleFixture&, Game* g) -> const Node* {
         return screenView(g).solutionBtns().empty() ? nullptr
                                                     : screenView(g).solutionBtns()[0].boxButton;
     }},
};

// Taps the control; true when the puzzle was fully set up at the moment the tap acted.
bool tapAndSee(PuzzleFixture& f, Game* game, const Tappable& control) {
    const bool before = fullySetUp(game);
    const Node* node = control.node(f, game);
    if (control.acts == Acts::atOnce) {
        f.session().pressBack();
        return before;
    }
    if (!node) {
        f.session().advance(2.0f / 60);
        return before;
    }
    const Rect box = SceneDump::worldBounds(node);
    const Vec2 point(box.getMidX(), box.getMidY());
    f.session().touchDown(point);
    f.session().frame();
    const bool atRelease = fullySetUp(game);
    f.session().touchUp(point);
    f.session().frame();
    return control.acts == Acts::onTouch ? before : atRelease;
}

// How a puzzle change starts; returns the puzzle index it leads to.
struct Change {
    const char* name;
    std::function<int(PuzzleFixture&)> start;
};

const Change kChanges[] = {
    {"opening",
     [](PuzzleFixture& f) {
         ScriptRunner runner(f.session());
         std::string error;
         runner.runLine("open-puzzle 1 1", error);
         return 1;
     }},
    {"Skip",
     [](PuzzleFixture& f) {
         Game* game = f.open(1, 1);
         f.tapNode(screenView(game).skipBtn());
         return 2;
     }},
    {"Continue",
     [](PuzzleFixture& f) {
         f.open(1, 1);
         f.type("CAT");
         f.session().advance(1.5f);
         f.tapContinue();
         return 2;
     }},
};

void leavePuzzleScreen(PuzzleFixture& f) {
    while (puzzleScreenShown(f)) {
        Director::getInstance()->popScene();
        f.session().frame();
    }
}
}  // namespace

TEST(PuzzleChange, NoTapActsOnAPuzzleThatIsNotFullySetUp) {
    for (const Change& change : kChanges) {
        for (const Tappable& control : kControls) {
            PuzzleFixture f({.catalogue = kCatalogue, .stored = [](SettingsStore& s) {
                                 s.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
                             }});
            int settledFrames = 0;
            for (int frame = 0; settledFrames < 3 && frame < 200; ++frame) {
                SCOPED_TRACE(std::string(control.name) + " at frame " + std::to_string(frame) +
                             " of the " + change.name);
                leavePuzzleScreen(f);
                f.store().setIntegerForKey(keys::TOTAL_COIN_COUNT, kCoins);
                f.store().flush();
                const int index = change.start(f);
                for (int k = 0; k < frame; ++k)
                    f.session().frame();
                Game* game = f.game();
                ASSERT_NE(game, nullptr);
                const int coinsBefore = mTotalCoinCount;
                const bool setUp = tapAndSee(f, game, control);
                settledFrames = setUp ? settledFrames + 1 : 0;
                f.session().advance(2.5f);
                if (!puzzleScreenShown(f)) {
                    EXPECT_TRUE(setUp) << "left a puzzle not set up";
                    continue;
                }
                game = f.game();
                EXPECT_EQ(pictures(game), 1);
                EXPECT_TRUE(solvable(game)) << screenView(game).letterPoolText();
                EXPECT_TRUE(screenView(game).removeBtn()->isEnabled());
                EXPECT_FALSE(screenView(game).isSolving() && !screenView(game).isWinShown());
                if (setUp)
                    continue;
                // Refused: nothing changed.
                EXPECT_EQ(mTotalCoinCount, coinsBefore);
                EXPECT_EQ(mCurrentPuzzleIndex, index);
                EXPECT_EQ(screenView(game).answer(), GameState::answerOf(1, index));
                for (const std::string& text : boxTexts(game))
                    EXPECT_EQ(text, "");
                EXPECT_FALSE(anyDialogShown());
                EXPECT_FALSE(screenView(game).isCapturing());
                EXPECT_TRUE(screenView(game).solveBtn()->isEnabled());
            }
        }
    }
}

TEST(PuzzleChange, EveryOldPictureLeavesHoweverManyChangesCameQuickly) {
    PuzzleFixture f({.catalogue = kCatalogue});
    Game* game = f.open(1, 1);
    // Faster than any tap can start them: a change in each of three frames, then one more once
    // the first pictures have begun to leave.
    for (int index : {1, 2, 0}) {
        game->onChangePuzzleImage(0, index, false);
        f.session().frame();
    }
    f.session().advance(0.1f);
    game->onChangePuzzleImage(0, 1, false);
    f.session().advance(1.0f);
    EXPECT_EQ(pictures(game), 1);
}
