// The puzzle screen's scene, layout, guards, back button and key, and its soundness on
// catalogues and stored progress the loader lets through.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/SilentAudioEngine.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "host/automation/ScreenView.h"
#include "puzzle_fixture.h"
#include "shell/Protocol.h"
#include "state/GameState.h"
#include "ui/QZXNodeAnimator.h"
#include "ui/VisibleRect.h"

using namespace engine;

TEST(PuzzleScreen, TheSceneHoldsTheScreenAndHiddenDialogLayers) {
    PuzzleFixture fixture;
    Game* game = fixture.open(1, 1);
    ASSERT_NE(game, nullptr);
    Scene* scene = Director::getInstance()->getRunningScene();
    EXPECT_EQ(scene->getTag(), protocol::kPuzzleScene);
    EXPECT_EQ(game->getLocalZOrder(), 0);
    struct Slot {
        int tag, z;
    };
    // Dialogs are found by tag and stacked by z order, so both are fixed here for each layer. All
    // four start hidden; a visible one could count as an open dialog from the first frame.
    for (Slot slot : {Slot{protocol::kShopTag, protocol::kPuzzleShopZ},
                      Slot{protocol::kHelpTag, protocol::kPuzzleHelpZ},
                      Slot{protocol::kBonusTag, protocol::kPuzzleBonusZ},
                      Slot{protocol::kExtraTag, protocol::kPuzzleExtraZ}}) {
        Node* layer = scene->getChildByTag(slot.tag);
        ASSERT_NE(layer, nullptr) << slot.tag;
        EXPECT_EQ(layer->getLocalZOrder(), slot.z);
        EXPECT_FALSE(layer->isVisible());
    }
    auto codes = fixture.session().host().codes();
    // The code is searched for anywhere in the list, so other requests to the host, before or
    // after it, do not matter.
    EXPECT_NE(std::find(codes.begin(), codes.end(), protocol::kPuzzleShownRequest), codes.end());
    EXPECT_FALSE(game->isAnyDialogLayerVisible());
    // The message dialogs do not count; the others and the win overlay do.
    scene->getChildByTag(protocol::kExtraTag)->setVisible(true);
    EXPECT_FALSE(game->isAnyDialogLayerVisible());
    // The extra layer is still visible here, but it has just been shown not to count, so the
    // change to true comes from the bonus layer alone.
    scene->getChildByTag(protocol::kBonusTag)->setVisible(true);
    EXPECT_TRUE(game->isAnyDialogLayerVisible());
}

TEST(PuzzleScreen, HintButtonsSpreadFromTheSecondSlotToTheirPlaces) {
    PuzzleFixture fixture;
    Game* game = fixture.open(1, 1);
    const Vec2 center = VisibleRect::center();
    const Size solve = screenView(game).solveBtn()->getContentSize();
    // The row of three buttons plus 15 points is centred in the 768 wide layout. With buttons 200
    // wide the row takes 615, which leaves 76.5 on the left, and the first button's centre lies
    // 100 further in, at 176.5 from the left edge.
    const float base = VisibleRect::left().x + (768 - (3 * solve.width + 15)) * 0.5f;
    EXPECT_TRUE(screenView(game).hintBtnPos()[0].equals(
        {base + solve.width / 2, center.y + 30 - solve.height}));
    EXPECT_TRUE(screenView(game).hintBtnPos()[3].equals({center.x, center.y + 40}));
    // The order must match the indexes of hintBtnPos: solve is 0, free is 3 and help is 5.
    ControlButton* buttons[] = {screenView(game).solveBtn(),  screenView(game).revealBtn(),
                                screenView(game).removeBtn(), screenView(game).freeBtn(),
                                screenView(game).skipBtn(),   screenView(game).helpBtn()};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(buttons[i]->getPosition().equals(screenView(game).hintBtnPos()[i], 0.01f)) << i;
    }
    EXPECT_EQ(screenView(game).solveBtn()->getTitleForState(Control::State::NORMAL), "40");
    EXPECT_EQ(screenView(game).skipBtn()->getTitleForState(Control::State::NORMAL), "20");
    EXPECT_EQ(screenView(game).helpBtn()->getTitleForState(Control::State::NORMAL), "     Help");
    // Every four seconds Help, Free! and Skip swell one after another.
    fixture.session().advance(0.25f);
    EXPECT_GT(screenView(game).helpBtn()->getScale(), 1.2f);
    EXPECT_FLOAT_EQ(screenView(game).freeBtn()->getScale(), 1.0f);
    fixture.session().advance(0.5f);
    EXPECT_GT(screenView(game).freeBtn()->getScale(), 1.2f);
}

TEST(PuzzleScreen, ScaleAndBadgeSlotFollowTheFrameAndThePuzzle) {
    struct Case {
        Size frame;
        int index;
        bool left;
    };
    const Case cases[] = {
        {{768, 1024}, 3, true}, {{1536, 2048}, 4, false}, {{1080, 1920}, 3, true}};
    for (const Case& c : cases) {
        PuzzleFixture fixture({.frame = c.frame});
        Game* game = fixture.open(1, c.index);
        const float visible = Director::getInstance()->getVisibleSize().width;
        // Frame widths that are whole multiples of 768 keep scale 1: 768 and 1536 leave no
        // remainder. 1080 leaves 312, so the scale there is the visible width divided by 768.
        const float expected = static_cast<int>(c.frame.width) % 768 == 0 ? 1.0f : visible / 768;
        // The level badge's number is drawn at the layout scale.
        EXPECT_FLOAT_EQ(screenView(game).levelLabel()->getScale(), expected) << c.frame.width;
        // The badge's place follows the puzzle index: puzzle 3 puts it in the left slot in both
        // frames, puzzle 4 in the right one.
        EXPECT_EQ(screenView(game).statusBadge()->getPosition(),
                  c.left ? screenView(game).badgePosLeft() : screenView(game).badgePosRight());
        EXPECT_EQ(screenView(game).indexLabel()->getString(), std::to_string(c.index));
    }
}

TEST(PuzzleScreen, FreeIsDisabledOnlyWhenEveryOfferIsDone) {
    auto allDone = [](bool rateOffer) {
        // The flag is captured by value because the returned function runs after allDone has
        // returned, when its parameter no longer exists.
        return [rateOffer](SettingsStore& s) {
            for (const char* key :
                 {keys::SAW_VIDEO_AD, keys::GAME_RATE_GIVEN, keys::LIKED_ON_FB,
                  keys::FOLLOWED_ON_TWT, keys::GPLUS_SHARE_DONE, keys::SUBSCRIBE_US_DONE}) {
                s.setBoolForKey(key, true);
            }
            // Six offers are always marked done, so this seventh key alone decides: true leaves
            // nothing to offer and disables the button, false keeps it enabled.
            s.setBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, rateOffer);
        };
    };
    for (bool rateOffer : {true, false}) {
        PuzzleFixture fixture({.stored = allDone(rateOffer)});
        EXPECT_EQ(screenView(fixture.open(1, 1)).freeBtn()->isEnabled(), !rateOffer);
    }
}

TEST(PuzzleScreen, BackLeavesTheScreenUnlessBusyOrADialogIsOpen) {
    PuzzleFixture fixture;
    Game* game = fixture.open(1, 1);
    Scene* scene = Director::getInstance()->getRunningScene();
    // The back key closes the open coin shop first and stays on the screen.
    scene->getChildByTag(protocol::kShopTag)->setVisible(true);
    fixture.session().pressBack();
    // The shop closes with its 0.5 s zoom-out.
    fixture.session().advance(0.6f);
    EXPECT_FALSE(scene->getChildByTag(protocol::kShopTag)->isVisible());
    EXPECT_EQ(Director::getInstance()->getRunningScene()->getTag(), protocol::kPuzzleScene);
    // The win overlay keeps the screen too.
    screenView(game).winLayer()->setVisible(true);
    fixture.session().pressBack();
    // The frame gives a wrongly requested scene change time to take effect; without it the old
    // scene could still be running and the check would pass regardless.
    fixture.session().frame();
    EXPECT_EQ(Director::getInstance()->getRunningScene()->getTag(), protocol::kPuzzleScene);
    // The overlay is hidden again because it would block the back key by itself, and the busy
    // check below would then pass for the wrong reason.
    screenView(game).winLayer()->setVisible(false);
    // Busy with a letter: the back key does nothing.
    fixture.tapNode(fixture.poolLetter(screenView(game).answer()[0]));
    fixture.session().pressBack();
    fixture.session().frame();
    EXPECT_EQ(Director::getInstance()->getRunningScene()->getTag(), protocol::kPuzzleScene);
    fixture.session().advance(0.5f);
    // Now it pops the screen, and only the screen, even for two back keys in one frame; the
    // screen's animator group goes with it.
    std::vector<int> below = Director::getInstance()->getSceneStackTags();
    below.pop_back();
    // Both keys are injected with no frame between them, so the second arrives before the clock
    // has moved on from the first.
    Director::getInstance()->injectKeyReleased(KeyCode::KEY_BACK);
    Director::getInstance()->injectKeyReleased(KeyCode::KEY_BACKSPACE);
    fixture.session().advance(0.5f);
    EXPECT_EQ(Director::getInstance()->getSceneStackTags(), below);
    EXPECT_FALSE(fixture.session().ended());
    EXPECT_EQ(QZXNodeAnimator::getInstance()->numNodes("SpecialButtons"), 0);
}

TEST(PuzzleScreen, AnswerBoxesTakeTheWordOrTheLinedLayout) {
    struct Case {
        const char* answer;
        bool lined;
    };
    const Case cases[] = {{"A B", false},         {"CAT DOG", false},        {"ELEPHANT", true},
                          {"ABCDEFGHIJKL", true}, {"ABCDEFGHIJ KLMN", true}, {"CAT_DOG", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        PuzzleFixture fixture({.catalogue = std::string(c.answer) + ":pz_cat,CAT:pz_cat"});
        Game* game = fixture.open(1, 1);
        const std::string answer = c.answer;
        ASSERT_EQ(screenView(game).solutionBtns().size(), answer.size());
        // The log line tells which layout ran. Each case has its own fixture, and a space does not
        // decide it alone: CAT DOG takes the word layout, while ABCDEFGHIJ KLMN takes the lined
        // one.
        EXPECT_EQ(fixture.session().log().contains("onSetBlankBoxForSolutionLined"), c.lined);
        // The row height comes from a real box because the spacing of the rows depends on it. Box
        // 0 exists in all the cases, as each answer starts with a letter.
        const float rowHeight = fixture.box(0)->getContentSize().height;
        auto layout = PuzzleRules::layoutAnswer(answer, 768, VisibleRect::center(), rowHeight);
        for (size_t i = 0; i < answer.size(); ++i) {
            const SolutionBtn& record = screenView(game).solutionBtns()[i];
            // Gaps keep a record, so a record's index is also its character's index, but that
            // record has tag 0 and no button. Skipping it here keeps the checks below from using a
            // null pointer.
            if (PuzzleRules::isGap(answer[i])) {
                EXPECT_EQ(record.tag, 0);
                EXPECT_EQ(record.boxButton, nullptr);
                continue;
            }
            // Tags count characters and not boxes, so a gap uses up a number: the D of CAT DOG is
            // character 4 and gets tag 105, with label tag 210.
            EXPECT_EQ(record.tag, 101 + static_cast<int>(i));
            EXPECT_EQ(record.labelTag, (101 + static_cast<int>(i)) * 2);
            EXPECT_TRUE(record.boxButton->getPosition().equals(layout.slots[i].position));
            EXPECT_FLOAT_EQ(record.boxX, layout.slots[i].position.x);
            EXPECT_FLOAT_EQ(record.boxButton->getScale(), 1.0f);  // popped in
        }
        // Only the letters are typed, since the pool has none for a gap. The win therefore has to
        // come while the gap records stay empty.
        ASSERT_TRUE(fixture.type(PuzzleRules::lettersOf(answer)));
        EXPECT_TRUE(screenView(game).isWinShown());
    }
}

TEST(PuzzleScreen, StaysSoundOnFaultyCataloguesAndProgress) {
    // An answer longer than the pool and an empty answer are skipped by the loader; a puzzle whose
    // picture is missing stays playable.
    PuzzleFixture fixture(
        {.catalogue = "ABCDEFGHIJKLMNOPQRSTUVWXY:pz_cat,CAT:no_such_picture,:pz_dog,DOG:pz_dog"});
    // Two of the four entries remain and the places close up: CAT, listed second, becomes puzzle
    // 1, and DOG becomes puzzle 2.
    ASSERT_EQ(GameState::puzzleCount(1), 2);
    Game* missing = fixture.open(1, 1);
    EXPECT_EQ(screenView(missing).answer(), "CAT");
    EXPECT_EQ(screenView(missing).pictureFrame()->getChildByTag(protocol::kPictureTag), nullptr);
    EXPECT_TRUE(fixture.session().log().contains("no_such_picture"));
    ASSERT_TRUE(fixture.type("CAT"));
    EXPECT_TRUE(screenView(missing).isWinShown());

    // Stored progress outside the catalogue starts at its first puzzle.
    Game* outside = fixture.open(7, 40);
    // The shared progress values themselves are corrected, not only the puzzle that is shown.
    EXPECT_EQ(mCurrentPuzzleLevel, 1);
    EXPECT_EQ(mCurrentPuzzleIndex, 1);
    EXPECT_EQ(screenView(outside).answer(), "CAT");
}

TEST(PuzzleScreen, AnEmptyCatalogueGivesAScreenWithoutBoxes) {
    // The stored catalogue folder does not exist, so there is no puzzle to load.
    PuzzleFixture fixture({.stored = [](SettingsStore& s) {
        s.setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "nowhere");
    }});
    Game* game = fixture.open(1, 1);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(screenView(game).answer().empty());
    EXPECT_TRUE(screenView(game).solutionBtns().empty());
    // The pool's buttons exist even without an answer and can be tapped. Such a letter has no box
    // to fly to, and the screen must not stay busy waiting for it to land.
    fixture.tapNode(screenView(game).questionBtns()[3].button);
    fixture.session().advance(0.3f);
    EXPECT_FALSE(screenView(game).isBusy());
}
