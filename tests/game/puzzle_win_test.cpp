// Winning on the puzzle screen: the three kinds with their coins, keys and overlay, replays,
// Continue and Restart.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/SilentAudioEngine.h"
#include "engine/scene/Sprite.h"
#include "host/automation/ScreenView.h"
#include "puzzle_fixture.h"
#include "state/GameState.h"
#include "ui/VisibleRect.h"

using namespace engine;

namespace {
// Three levels of three, two and two puzzles.
const char* kCatalogue =
    "CAT:pz_cat,DOG:pz_dog,COW:pz_cow|PIG:pz_pig,BEE:pz_bee|ANT:pz_ant,EGG:pz_egg";

// Counts the log lines that hold the text anywhere in them, one per line however often it occurs
// there. Building a puzzle logs too, so a caller takes the count before an action and compares it
// with the count after.
int countLines(const CapturingLog& log, const std::string& text) {
    auto lines = log.lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}
}  // namespace

TEST(PuzzleWin, EveryKindPaysOnceStoresTheProgressAndShowsItsOverlay) {
    // One win and what must follow from it. Levels and indexes count from 1, and the balance
    // starts at 100, so the coins column gives the pay: 5 for a puzzle, 10 for a level, 30 for the
    // whole game, and nothing for a replay.
    struct Case {
        const char* name;
        int level, index;
        bool levelDoneBefore;
        int coins;  // after the win
        int nextLevel, nextIndex;
        // Winning puzzle 2 of level 1 gives 2, while winning a level's last puzzle leaves the key
        // one below the puzzle count: 2 of three for level 1, 1 of two for level 3.
        int levelKey;  // LEVEL_ + level after the win
        int overlayZ;
        bool badge, congrats;
        const char* title;
        const char* logLine;
        int totalLevelSolved;
    };
    // The place in the catalogue decides the kind of win: level 1 has three puzzles, so index 2 is
    // a plain win and index 3 ends the level, while index 2 of level 3 ends the game. Each replay
    // row differs from the row above it only in the flag set beforehand and in the coins.
    const Case cases[] = {
        {"puzzle", 1, 2, false, 105, 1, 3, 2, 2, false, false, "Continue", "current question win",
         1},
        {"puzzle replay", 1, 2, true, 100, 1, 3, 2, 2, false, false, "Continue",
         "current question win", 1},
        {"level", 1, 3, false, 110, 2, 1, 2, 4, true, false, "Continue", "current level winn", 2},
        {"level replay", 1, 3, true, 100, 2, 1, 2, 4, true, false, "Continue", "current level winn",
         2},
        {"all levels", 3, 2, false, 130, 1, 1, 1, 4, false, true, "Restart", "all level winn", 3},
        {"all levels replay", 3, 2, true, 100, 1, 1, 1, 4, false, true, "Restart", "all level winn",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PuzzleFixture fixture({.catalogue = kCatalogue, .stored = [&](SettingsStore& s) {
                                   s.setBoolForKey(
                                       keys::numbered(keys::LEVEL_COMPLETE_PREFIX, c.level),
                                       c.levelDoneBefore);
                                   // Starts at the level being played, so the three outcomes can
                                   // be told apart: finishing level 1 raises it from 1 to 2, a
                                   // plain win leaves it at 1, and finishing the last level leaves
                                   // it at 3.
                                   s.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, c.level);
                                   // Both flags start as true, so that finding them false after
                                   // the win shows that the win itself cleared them.
                                   s.setBoolForKey(keys::SAW_VIDEO_AD, true);
                                   s.setBoolForKey(keys::ASKED_FOR_HELP_TWITTER, true);
                               }});
        Game* game = fixture.open(c.level, c.index);
        ASSERT_NE(game, nullptr);
        // Forgets the codes the host got while the screen opened, since the check below wants the
        // win to send exactly one.
        fixture.session().host().clear();
        // The answer is read from the screen, so the same line solves whichever puzzle the case
        // opened.
        ASSERT_TRUE(fixture.type(PuzzleRules::lettersOf(screenView(game).answer())));

        EXPECT_TRUE(screenView(game).isWinShown());
        EXPECT_TRUE(screenView(game).winLayer()->isVisible());
        // The overlay sits at 2 after a plain win and at 4 when a level or the whole game is done.
        EXPECT_EQ(screenView(game).winLayer()->getLocalZOrder(), c.overlayZ);
        EXPECT_EQ(screenView(game).badgeSprite()->isVisible(), c.badge);
        EXPECT_EQ(screenView(game).congratsSprite()->isVisible(), c.congrats);
        if (c.badge) {
            EXPECT_EQ(screenView(game).badgeLabel()->getString(),
                      "LEVEL " + std::to_string(c.level) + "\nCOMPLETE");
        }
        EXPECT_EQ(screenView(game).continueBtn()->getTitleForState(Control::State::NORMAL),
                  c.title);
        EXPECT_TRUE(fixture.session().log().contains(c.logLine));
        EXPECT_EQ(fixture.session().host().codes(), std::vector<int>{24});
        // These flags are checked before any more time passes: they change with the win itself,
        // while the coins and the next position are checked a second later.
        EXPECT_FALSE(fixture.storedBool(keys::SAW_VIDEO_AD));
        EXPECT_FALSE(fixture.storedBool(keys::ASKED_FOR_HELP_TWITTER));
        EXPECT_EQ(fixture.storedBool(keys::USER_FINISHED_GAME), c.congrats);

        // The overlay buttons come in, then the reward and the progress.
        fixture.session().advance(1.0f);
        EXPECT_TRUE(screenView(game).continueBtn()->getPosition().equals(
            {VisibleRect::center().x, 175}, 0.5f));
        EXPECT_TRUE(screenView(game).rateUsBtn()->getPosition().equals(
            {VisibleRect::center().x, 270}, 0.5f));
        // The stored balance and the one in memory are separate copies and have to agree.
        EXPECT_EQ(fixture.storedInt(keys::TOTAL_COIN_COUNT), c.coins);
        EXPECT_EQ(mTotalCoinCount, c.coins);
        EXPECT_EQ(fixture.storedInt(keys::CURRENT_PUZZLE_LEVEL), c.nextLevel);
        EXPECT_EQ(fixture.storedInt(keys::CURRENT_PUZZLE_INDEX), c.nextIndex);
        EXPECT_EQ(fixture.storedInt(keys::numbered(keys::LEVEL_PREFIX, c.level)), c.levelKey);
        EXPECT_EQ(fixture.storedInt(keys::TOTAL_LEVEL_SOLVED), c.totalLevelSolved);
        // The flag must be set once the win leads to another level, and otherwise keeps its old
        // value. A plain win goes from level 1 to level 1, so only the replay still has it; the
        // last win goes from 3 to 1 and sets it.
        EXPECT_EQ(fixture.storedBool(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, c.level)),
                  c.levelDoneBefore || c.nextLevel != c.level);
        // Payment depends only on whether the level had been completed before, so a plain puzzle
        // replayed in a finished level earns nothing either.
        const bool paid = !c.levelDoneBefore;
        EXPECT_EQ(screenView(game).rewardFly()->isVisible(), paid);
        if (paid) {
            // The amount is the first child of the flying reward. The cast gives null if another
            // kind of node stands there, and the assert then stops before it is used. A plain win
            // shows +5, from 105 - 100.
            auto* amount =
                dynamic_cast<Label*>(screenView(game).rewardFly()->getChildren().front());
            ASSERT_NE(amount, nullptr);
            EXPECT_EQ(amount->getString(), "+" + std::to_string(c.coins - 100));
        }
        // The reward reaches the coin counter, which then shows the new balance.
        fixture.session().advance(1.5f);
        EXPECT_FALSE(screenView(game).rewardFly()->isVisible());
        EXPECT_EQ(screenView(game).coinLabel()->getString(), std::to_string(c.coins));
    }
}

TEST(PuzzleWin, ContinueBuildsTheNextPuzzleAndMovesTheBadge) {
    PuzzleFixture fixture({.catalogue = kCatalogue});
    Game* game = fixture.open(1, 1);
    // The badge must start on the left, or finding it on the right later would not prove that it
    // moved.
    ASSERT_EQ(screenView(game).statusBadge()->getPosition(), screenView(game).badgePosLeft());
    ASSERT_TRUE(fixture.type("CAT"));
    fixture.session().advance(1.0f);
    fixture.tapContinue();
    fixture.session().advance(2.0f);

    EXPECT_FALSE(screenView(game).winLayer()->isVisible());
    EXPECT_FALSE(screenView(game).isContinuing());
    EXPECT_FALSE(screenView(game).isBusy());
    EXPECT_EQ(screenView(game).answer(), "DOG");
    EXPECT_EQ(screenView(game).indexLabel()->getString(), "2");
    EXPECT_EQ(screenView(game).levelLabel()->getString(), "1");
    EXPECT_TRUE(
        screenView(game).statusBadge()->getPosition().equals(screenView(game).badgePosRight()));
    EXPECT_EQ(screenView(game).statusBadge()->getTag(), 2);
    // One puzzle of level 1 is won by now, so its key reads 1.
    EXPECT_EQ(fixture.storedInt("LEVEL_1"), 1);
    // Every letter is home and visible again, showing the new pool.
    ASSERT_EQ(fixture.probe().poolSize(), 20);
    // C, A and T had left their slots for the first answer, so this also shows that used letters
    // come back and take their new text. The text is read one byte per slot, which fits a pool of
    // single-byte letters.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(fixture.probe().inSlot(i)) << i;
        EXPECT_EQ(fixture.probe().poolLetter(i),
                  std::string(1, screenView(game).letterPoolText()[i]));
    }
    // DOG is as long as CAT, so the number of boxes alone cannot show a new puzzle; the empty
    // boxes below do. The assert also keeps the loop within the boxes there are.
    ASSERT_EQ(screenView(game).solutionBtns().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fixture.boxText(i), "");
    // Solving the second puzzle shows that the rebuilt letters and boxes still take taps, not just
    // that they look right.
    ASSERT_TRUE(fixture.type("DOG"));
    EXPECT_TRUE(screenView(game).isWinShown());
}

TEST(PuzzleWin, TheLastPuzzleOfTheLastLevelRestartsAtTheFirst) {
    PuzzleFixture fixture({.catalogue = kCatalogue});
    Game* game = fixture.open(3, 2);
    ASSERT_TRUE(fixture.type("EGG"));
    fixture.session().advance(1.0f);
    EXPECT_EQ(screenView(game).continueBtn()->getTitleForState(Control::State::NORMAL), "Restart");
    fixture.tapContinue();
    fixture.session().advance(2.0f);
    EXPECT_EQ(screenView(game).answer(), "CAT");
    EXPECT_EQ(screenView(game).levelLabel()->getString(), "1");
    EXPECT_EQ(screenView(game).indexLabel()->getString(), "1");
    // The position in memory must wrap from level 3, puzzle 2 to level 1, puzzle 1 along with the
    // labels.
    EXPECT_EQ(mCurrentPuzzleLevel, 1);
    EXPECT_EQ(mCurrentPuzzleIndex, 1);
    // Nothing in level 1 was won here, so its key reads 0, while finished level 3 keeps its
    // completion flag through the restart.
    EXPECT_EQ(fixture.storedInt("LEVEL_1"), 0);
    EXPECT_TRUE(fixture.storedBool("LEVEL_COMPLETE_3"));
}

TEST(PuzzleWin, TwoQuickContinueTapsCloseTheOverlayOnce) {
    PuzzleFixture fixture({.catalogue = kCatalogue});
    Game* game = fixture.open(1, 1);
    ASSERT_TRUE(fixture.type("CAT"));
    fixture.session().advance(1.0f);
    // Opening the screen has already built boxes, so the check further down compares against this
    // count and not against zero.
    const int builds = countLines(fixture.session().log(), "onSetBlankBoxForSolutionLined");
    // Drops the sounds played so far, leaving only those that the two taps cause.
    SilentAudioEngine::current()->clear();
    fixture.tapContinue();
    EXPECT_TRUE(screenView(game).isContinuing());
    // This tap lands while the first one is still being carried out. It must neither click nor
    // build: a second step forward would show up as an extra build or as index 3.
    fixture.tapContinue();
    fixture.session().advance(2.0f);
    int clicks = 0;
    for (const auto& request : SilentAudioEngine::current()->plays()) {
        if (request.name == "click.wav")
            ++clicks;
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(countLines(fixture.session().log(), "onSetBlankBoxForSolutionLined"), builds + 1);
    EXPECT_EQ(screenView(game).answer(), "DOG");
    EXPECT_EQ(fixture.storedInt(keys::CURRENT_PUZZLE_INDEX), 2);
}

TEST(PuzzleWin, OverlayButtonsFollowTheRatingAndItsOffer) {
    struct Case {
        bool rateGiven, rateOffer;
        bool coinShown, videoShown;
    };
    // The coin needs an offer and no rating yet; the video button needs a rating. In the last row
    // the offer is still on, but the rating already given takes the coin away.
    const Case cases[] = {
        {false, false, false, false}, {false, true, true, false}, {true, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "given " << c.rateGiven << " offer " << c.rateOffer);
        PuzzleFixture fixture({.catalogue = kCatalogue, .stored = [&](SettingsStore& s) {
                                   s.setBoolForKey(keys::GAME_RATE_GIVEN, c.rateGiven);
                                   s.setBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, c.rateOffer);
                               }});
        Game* game = fixture.open(1, 1);
        // The Rate button pulses only while the overlay is up.
        fixture.session().advance(1.0f);
        // A second has passed before the answer is typed, time enough for a pulse started too
        // early to show as a scale other than 1.
        EXPECT_FLOAT_EQ(screenView(game).rateUsBtn()->getScale(), 1.0f);
        ASSERT_TRUE(fixture.type("CAT"));
        fixture.session().advance(1.0f);
        EXPECT_EQ(screenView(game).rateUsCoin()->isVisible(), c.coinShown);
        EXPECT_EQ(screenView(game).rateUsRewardLabel()->isVisible(), c.coinShown);
        EXPECT_EQ(screenView(game).videoAdBtn()->isVisible(), c.videoShown);
        const float x = VisibleRect::center().x;
        // With a rating given, Continue takes the upper place at 270, and Rate Us and Video Ad
        // share the row at 175, each shifted from the centre by half its own width. Without one,
        // Rate Us is at 270 and Continue at 175.
        if (c.rateGiven) {
            EXPECT_TRUE(screenView(game).continueBtn()->getPosition().equals({x, 270}, 0.5f));
            EXPECT_TRUE(screenView(game).rateUsBtn()->getPosition().equals(
                {x - screenView(game).rateUsBtn()->getContentSize().width * 0.5f, 175}, 0.5f));
            EXPECT_TRUE(screenView(game).videoAdBtn()->getPosition().equals(
                {x + screenView(game).videoAdBtn()->getContentSize().width * 0.5f, 175}, 0.5f));
            EXPECT_FLOAT_EQ(screenView(game).rateUsBtn()->getScale(), 0.8f);
            EXPECT_FLOAT_EQ(screenView(game).continueBtn()->getScale(), 1.0f);
        } else {
            // The point the pulse has reached is not known here, so 90 frames are watched and a
            // single scale below 0.95 is enough.
            bool pulsed = false;
            for (int frame = 0; frame < 90; ++frame) {
                fixture.session().frame();
                pulsed = pulsed || screenView(game).rateUsBtn()->getScale() < 0.95f;
            }
            EXPECT_TRUE(pulsed);
        }
    }
}

namespace {
// Taps a node that may be moving: down where it is, up where it has got to a frame later.
void tapMoving(PuzzleFixture& f, const Node* node) {
    // Works out the centre anew on each call, so the release goes to where the node is after the
    // frame in between. With a stored point, a moving button could slide out from under the
    // finger.
    auto middle = [node] {
        Rect box = SceneDump::worldBounds(node);
        return Vec2(box.getMidX(), box.getMidY());
    };
    f.session().touchDown(middle());
    f.session().frame();
    f.session().touchUp(middle());
    f.session().frame();
}
}  // namespace

TEST(PuzzleWin, ContinueOrAnOfferAnsweredBeforeTheButtonsAreInLeavesTheNextPuzzleRight) {
    struct Case {
        const char* name;
        bool rateGiven;  // the Video Ad button shows beside Rate Us
        std::function<void(PuzzleFixture&, Game*)> act;
    };
    // Each action taps a button and, for the offers, gives the host's answer at once: 1 for
    // accepted, 0 for declined. The answer is sent even if the tap missed, so the checks below
    // work out the coins from what was stored and not from the case.
    const Case cases[] = {
        {"Continue", false,
         [](PuzzleFixture& f, Game* g) { tapMoving(f, screenView(g).continueBtn()); }},
        {"rate for coins", false,
         [](PuzzleFixture& f, Game* g) {
             tapMoving(f, screenView(g).rateUsBtn());
             HostApplication::answerBonus(1);
         }},
        {"rate given", true,
         [](PuzzleFixture& f, Game* g) {
             tapMoving(f, screenView(g).rateUsBtn());
             HostApplication::answerBonus(1);
         }},
        {"video watched", true,
         [](PuzzleFixture& f, Game* g) {
             tapMoving(f, screenView(g).videoAdBtn());
             HostApplication::answerBonus(1);
         }},
        {"video declined", true,
         [](PuzzleFixture& f, Game* g) {
             tapMoving(f, screenView(g).videoAdBtn());
             HostApplication::answerBonus(0);
         }},
    };
    // Five actions at 31 moments each, frames 0 to 60 in steps of two, make 155 runs, each with a
    // fixture of its own so that no run inherits another's progress.
    for (const Case& c : cases) {
        // From the frame the answer is right until the buttons have been in for a moment.
        for (int frame = 0; frame <= 60; frame += 2) {
            SCOPED_TRACE(std::string(c.name) + " at frame " + std::to_string(frame));
            PuzzleFixture f({.catalogue = kCatalogue, .stored = [&](SettingsStore& s) {
                                 s.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
                                 s.setBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, true);
                                 s.setBoolForKey(keys::GAME_RATE_GIVEN, c.rateGiven);
                             }});
            Game* game = f.open(1, 1);
            // Typing the whole word returns with the win already shown, at an unknown point of the
            // overlay's entrance. Tapping the last letter by hand and stepping frame by frame
            // finds the exact frame where the win begins, from which the delay is counted.
            ASSERT_TRUE(f.type("CA"));
            f.tapNode(f.poolLetter('T'));
            while (!screenView(game).isWinShown())
                f.session().frame();
            for (int k = 0; k < frame; ++k)
                f.session().frame();
            c.act(f, game);
            f.session().advance(1.5f);
            // Nothing closed the overlay (the tap missed a moving button): the player continues.
            if (screenView(game).isWinShown()) {
                // By now the buttons have come to rest, so this tap hits. Both ways then meet in
                // the same checks.
                f.tapContinue();
                f.session().advance(0.2f);
            }
            f.session().advance(2.5f);
            ASSERT_FALSE(screenView(game).isWinShown());
            // Exactly one step forward, whichever button closed the overlay and however early; 3
            // would mean that the win was continued twice.
            EXPECT_EQ(mCurrentPuzzleIndex, 2);
            EXPECT_EQ(screenView(game).answer(), "DOG");
            EXPECT_EQ(screenView(game).indexLabel()->getString(), "2");
            EXPECT_EQ(screenView(game).levelLabel()->getString(), "1");
            EXPECT_EQ(screenView(game).statusBadge()->getTag(), 2);
            EXPECT_TRUE(screenView(game).statusBadge()->getPosition().equals(
                screenView(game).badgePosRight()));
            EXPECT_EQ(f.storedInt(keys::CURRENT_PUZZLE_INDEX), 2);
            // A rating pays only if it was missing at the start and is stored now, which leaves
            // out the cases that began with one.
            const bool ratedForCoins = !c.rateGiven && f.storedBool(keys::GAME_RATE_GIVEN);
            const int video = f.storedInt(keys::VIDEO_AD_SUCCESS) == 1 ? 5 : 0;
            // 105 is the starting 100 plus 5 for the puzzle. A rating for coins makes it 155 and a
            // watched video 110, while a declined video or a rating given earlier leaves 105.
            EXPECT_EQ(mTotalCoinCount, 105 + (ratedForCoins ? 50 : 0) + video);
            EXPECT_EQ(f.storedInt(keys::TOTAL_COIN_COUNT), mTotalCoinCount);
            EXPECT_EQ(screenView(game).coinLabel()->getString(), std::to_string(mTotalCoinCount));
            // A flag left standing here would mean that the early tap had cut a step short and the
            // screen was still waiting for it.
            EXPECT_FALSE(screenView(game).isBusy() || screenView(game).isSettingUp());
        }
    }
}
