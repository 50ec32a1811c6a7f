// The paid hints through the real touch path: prices and the shop when coins are short,
// Reveal's pool and box passes, Remove's two passes, Solve's chain of free reveals, Skip's
// progression, and the refusals while busy, capturing or behind a dialog.
#include <gtest/gtest.h>

#include "dialogs/ShopLayer.h"
#include "host/automation/ScreenView.h"
#include "puzzle_fixture.h"
#include "state/GameState.h"

using namespace engine;

namespace {
// The pool holds the letters of `keep` (answer letters where they already are, the missing ones
// on the first other buttons) and `filler` on every other button.
void setPool(Game* game, const std::string& keep, char filler) {
    // Letters still to be placed, duplicates included: each match removes one occurrence, so
    // "BOOK" needs two O buttons.
    std::string left = keep;
    std::vector<ControlButton*> others;
    for (const QuestionBtn& q : screenView(game).questionBtns()) {
        size_t at = left.find(q.button->getTitleForState(Control::State::NORMAL));
        // Searching for an empty title succeeds at position 0, so without the second test a blank
        // button would use up the first wanted letter.
        if (at != std::string::npos && !q.button->getTitleForState(Control::State::NORMAL).empty())
            left.erase(at, 1);
        else
            others.push_back(q.button);
    }
    // Runs after the whole pool has been scanned, so a letter already on a later button is not
    // added twice. Buttons are matched by title alone, hidden ones included, and letters beyond
    // the number of buttons would be dropped.
    for (ControlButton* button : others) {
        std::string title(1, filler);
        if (!left.empty()) {
            title = left.substr(0, 1);
            left.erase(0, 1);
        }
        button->setTitleForState(title, Control::State::NORMAL);
    }
}

PuzzleOptions withCoins(const std::string& catalogue, int coins) {
    PuzzleOptions options;
    options.catalogue = catalogue;
    // The first-run flag must be set as well, or loading would treat this as a first launch and
    // replace the balance with 100. The amount is captured by value because the function runs
    // after withCoins has returned.
    options.stored = [coins](SettingsStore& store) {
        store.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
        store.setIntegerForKey(keys::TOTAL_COIN_COUNT, coins);
    };
    return options;
}

ShopLayer* shop() {
    // Gives null when no layer has the tag or it is of another type; callers use the result
    // unchecked, so a game must be open first.
    return dynamic_cast<ShopLayer*>(Utils::layerWithTag(ShopLayer::kTag));
}

int visibleLetters(Game* game, char letter) {
    int count = 0;
    for (const QuestionBtn& q : screenView(game).questionBtns()) {
        // A letter placed in a box leaves its pool button hidden, so only letters still in the
        // pool are counted.
        if (q.button->isVisible() &&
            q.button->getTitleForState(Control::State::NORMAL) == std::string(1, letter))
            ++count;
    }
    return count;
}
}  // namespace

// The four paid hints' buttons.
ControlButton* revealButton(const Game* game) {
    return screenView(game).revealBtn();
}
ControlButton* removeButton(const Game* game) {
    return screenView(game).removeBtn();
}
ControlButton* solveButton(const Game* game) {
    return screenView(game).solveBtn();
}
ControlButton* skipButton(const Game* game) {
    return screenView(game).skipBtn();
}

TEST(HintsPrice, ABalanceEqualToThePriceIsEnoughAndOneCoinLessOpensTheShop) {
    struct Case {
        const char* name;
        // A lookup function instead of a button, because each round opens a new game with its own
        // buttons.
        ControlButton* (*button)(const Game*);
        int price;
    };
    const Case cases[] = {{"reveal", revealButton, 10},
                          {"remove", removeButton, 5},
                          {"solve", solveButton, 40},
                          {"skip", skipButton, 20}};
    for (const Case& c : cases) {
        // For Reveal this gives 9 and 10 coins: 9 opens the shop and stays 9, while 10 is spent
        // down to 0.
        for (int coins : {c.price - 1, c.price}) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(coins));
            PuzzleFixture f(withCoins("CAT:cat,DOG:dog", coins));
            Game* game = f.open(1, 1);
            f.tapNode(c.button(game));
            // Long enough for the shop to show, but it must end before a solved puzzle pays its
            // reward, since the Solve row expects exactly 0.
            f.session().advance(0.6f);
            const bool shortOfCoins = coins < c.price;
            EXPECT_EQ(shop()->isVisible(), shortOfCoins);
            // The balance lives in three places, the global, the store and the label, and all must
            // agree after either outcome.
            EXPECT_EQ(mTotalCoinCount, shortOfCoins ? coins : 0);
            EXPECT_EQ(f.storedInt(keys::TOTAL_COIN_COUNT), shortOfCoins ? coins : 0);
            EXPECT_EQ(screenView(game).coinLabel()->getString(), std::to_string(mTotalCoinCount));
        }
    }
}

TEST(HintsReveal, AWrongLetterInTheFirstBoxGoesHomeAndTheRightOneComesIn) {
    PuzzleFixture f(withCoins("CAT:cat", 100));
    Game* game = f.open(1, 1);
    // Twenty buttons: C, A, T and seventeen Z. Tapping one Z leaves sixteen, so the count of 17
    // below proves that it came home.
    setPool(game, "CAT", 'Z');
    ASSERT_TRUE(f.tapLetter('Z'));
    ASSERT_EQ(f.boxText(0), "Z");
    f.tapNode(screenView(game).revealBtn());
    f.session().advance(0.5f);
    EXPECT_EQ(f.boxText(0), "C");
    EXPECT_EQ(visibleLetters(game, 'Z'), 17) << "the Z is back in the pool";
    EXPECT_EQ(mTotalCoinCount, 90);
}

TEST(HintsReveal, TheNeededLetterInALaterWrongBoxFliesHomeAndOnIntoTheTarget) {
    PuzzleFixture f(withCoins("AB:cat", 100));
    Game* game = f.open(1, 1);
    setPool(game, "AB", 'Z');
    // Both needed letters now sit in the wrong boxes, leaving no A in the pool. Reveal has to free
    // the A from box 1 before it can fill box 0.
    ASSERT_TRUE(f.type("BA"));
    f.session().advance(0.5f);  // the wrong answer's shake
    ASSERT_EQ(f.boxText(0), "B");
    ASSERT_EQ(f.boxText(1), "A");
    f.session().host().clear();
    f.tapNode(screenView(game).revealBtn());
    EXPECT_EQ(mTotalCoinCount, 90) << "charged once, as the letters start moving";
    // Allows for two flights, home and then into the box. The balance is checked again afterwards
    // to show that the second flight adds no charge.
    f.session().advance(0.7f);
    EXPECT_EQ(f.boxText(0), "A");
    EXPECT_EQ(f.boxText(1), "");
    EXPECT_EQ(visibleLetters(game, 'B'), 1) << "the wrong B went back to the pool";
    EXPECT_EQ(mTotalCoinCount, 90);
    EXPECT_FALSE(screenView(game).isBusy());
}

TEST(HintsRemove, FillersGoFirstThenTheSurplusLetterThenTheButtonTurnsOff) {
    PuzzleFixture f(withCoins("BOOK:cat", 100));
    Game* game = f.open(1, 1);
    // Five letters and fifteen Z. The answer needs two O and the pool has three, so one O is
    // surplus once the fillers are gone.
    setPool(game, "BOOKO", 'Z');
    for (int tap = 1; tap <= 15; ++tap) {
        f.tapNode(screenView(game).removeBtn());
        f.session().advance(0.4f);
        ASSERT_EQ(visibleLetters(game, 'Z'), 15 - tap);
    }
    EXPECT_EQ(mTotalCoinCount, 100 - 15 * 5);
    // The first O in pool order goes, and only one per tap.
    ControlButton* firstO = nullptr;
    // Looked up before the tap, because the test must follow this very button and see it
    // disappear.
    for (const QuestionBtn& q : screenView(game).questionBtns()) {
        if (q.button->getTitleForState(Control::State::NORMAL) == "O") {
            firstO = q.button;
            break;
        }
    }
    f.tapNode(screenView(game).removeBtn());
    // No time passes between these two taps, so the second arrives while the first is still at
    // work and must neither remove nor charge.
    f.tapNode(screenView(game).removeBtn());
    f.session().advance(0.4f);
    EXPECT_FALSE(firstO->isVisible());
    EXPECT_EQ(visibleLetters(game, 'O'), 2);
    EXPECT_EQ(mTotalCoinCount, 100 - 16 * 5);
    // Only B, O, O and K remain visible. This tap finds nothing to remove, and that is what
    // disables the button.
    f.tapNode(screenView(game).removeBtn());
    f.session().advance(0.4f);
    EXPECT_FALSE(screenView(game).removeBtn()->isEnabled());
    EXPECT_EQ(mTotalCoinCount, 100 - 16 * 5) << "nothing to remove costs nothing";
}

TEST(HintsRemove, LettersAlreadyInBoxesCount) {
    PuzzleFixture f(withCoins("BOOK:cat", 100));
    Game* game = f.open(1, 1);
    // Three O in the pool against two in the answer. Hiding the Z buttons by hand leaves the
    // filler pass nothing to take, so the surplus pass is reached on the first tap.
    setPool(game, "BOOOK", 'Z');
    for (const QuestionBtn& q : screenView(game).questionBtns()) {
        if (q.button->getTitleForState(Control::State::NORMAL) == "Z")
            q.button->setVisible(false);
    }
    ASSERT_TRUE(f.tapLetter('O'));
    f.tapNode(screenView(game).removeBtn());
    f.session().advance(0.4f);
    // One O is in a box and two are in the pool, so one of the three is surplus and one stays
    // visible. Counting the pool alone would find two for two and remove nothing.
    EXPECT_EQ(visibleLetters(game, 'O'), 1);
    EXPECT_EQ(mTotalCoinCount, 95);
}

TEST(HintsSolve, FortyCoinsFillTheAnswerLetterByLetterWithOneCharge) {
    PuzzleFixture f(withCoins("CAT:cat,DOG:dog", 40));
    Game* game = f.open(1, 1);
    // A right letter stays, a wrong one is sent back and replaced.
    ASSERT_TRUE(f.type("C"));
    // Set after the C has left the pool, so only the two letters still missing are asked for.
    setPool(game, "AT", 'Z');
    ASSERT_TRUE(f.tapLetter('Z'));
    f.tapNode(screenView(game).solveBtn());
    // The full price is taken at the tap, before time advances; the letters that follow are free.
    EXPECT_EQ(mTotalCoinCount, 0);
    EXPECT_TRUE(screenView(game).isSolving());
    EXPECT_FALSE(screenView(game).solveBtn()->isEnabled());
    // A quarter second is enough for one letter, so the boxes can be checked between two steps of
    // the chain.
    f.session().advance(0.25f);
    EXPECT_EQ(f.boxText(1), "A");
    EXPECT_EQ(f.boxText(2), "");
    f.session().advance(0.25f);
    EXPECT_EQ(f.boxText(2), "T");
    EXPECT_FALSE(screenView(game).isSolving());
    EXPECT_TRUE(screenView(game).isWinShown());
    f.session().advance(2.0f);
    // Only the first win of a level pays; the solve itself is the one charge.
    EXPECT_EQ(f.storedInt(keys::TOTAL_COIN_COUNT, -1), mTotalCoinCount);
    // The 40 coins went to 0, and the win then paid 5.
    EXPECT_EQ(mTotalCoinCount, 5);
}

TEST(HintsSkip, MovesOnWithinALevelToTheNextLevelAndBackToTheStart) {
    struct Case {
        int level, index;
        int nextLevel, nextIndex;
        const char* completeKey;  // marked complete, or null
        int unlocked;             // TOTAL_LEVEL_SOLVED after
    };
    // Level 1 has two puzzles and level 2 has one. Skipping 1/1 stays in the level, 1/2 completes
    // it and unlocks level 2, and 2/1 wraps to the start with the unlocked count still at 2, as
    // there is no third level.
    const Case cases[] = {{1, 1, 1, 2, nullptr, 1},
                          {1, 2, 2, 1, "LEVEL_COMPLETE_1", 2},
                          {2, 1, 1, 1, "LEVEL_COMPLETE_2", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.index));
        PuzzleOptions options = withCoins("CAT:cat,DOG:dog|COW:cow", 100);
        // The earlier function is copied into the capture before the assignment replaces it.
        // Calling options.stored through the reference instead would make the new function call
        // itself without end.
        options.stored = [&, inner = options.stored](SettingsStore& store) {
            inner(store);
            store.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, c.level);
        };
        PuzzleFixture f(options);
        Game* game = f.open(c.level, c.index);
        f.session().host().clear();
        f.tapNode(screenView(game).skipBtn());
        // Progress is checked before time advances: a skip updates and stores the position at
        // once, and the screen follows later.
        EXPECT_EQ(mCurrentPuzzleLevel, c.nextLevel);
        EXPECT_EQ(mCurrentPuzzleIndex, c.nextIndex);
        EXPECT_EQ(f.storedInt(keys::CURRENT_PUZZLE_LEVEL), c.nextLevel);
        EXPECT_EQ(f.storedInt(keys::CURRENT_PUZZLE_INDEX), c.nextIndex);
        EXPECT_EQ(f.storedInt(keys::TOTAL_LEVEL_SOLVED), c.unlocked);
        if (c.completeKey) {
            EXPECT_TRUE(f.storedBool(c.completeKey));
        }
        EXPECT_EQ(mTotalCoinCount, 80) << "no reward, the price paid";
        EXPECT_FALSE(screenView(game).isWinShown());
        f.session().advance(2.5f);
        // By now the new puzzle must be on screen, with its answer and index label matching the
        // position stored earlier.
        EXPECT_EQ(screenView(game).answer(), GameState::answerOf(c.nextLevel, c.nextIndex));
        EXPECT_EQ(screenView(game).indexLabel()->getString(), std::to_string(c.nextIndex));
    }
}

TEST(HintsGuards, NoHintActsWhileALetterFliesDuringACaptureOrBehindADialog) {
    struct Case {
        const char* name;
        std::function<void(PuzzleFixture&, Game*)> block;
    };
    const Case cases[] = {
        {"letter in flight", [](PuzzleFixture& f, Game*) { f.tapNode(f.poolLetter('C')); }},
        {"help capture",
         [](PuzzleFixture&, Game* game) {
             // The capture is only started here. No time passes before the hint is triggered, so
             // it is still pending.
             game->saveScreenshot("x.png", [](const std::string&) {});
         }},
        {"shop open",
         [](PuzzleFixture& f, Game* game) {
             // The area holding the coin label opens the shop; the wait lets it appear before the
             // hint is tried.
             f.tapNode(screenView(game).coinLabel()->getParent());
             f.session().advance(0.6f);
         }},
    };
    for (const Case& c : cases) {
        for (ControlButton* (*hint)(const Game*) :
             {revealButton, removeButton, solveButton, skipButton}) {
            SCOPED_TRACE(c.name);
            // A new fixture for each of the twelve pairs of block and hint, so no round inherits
            // another's state. With 100 coins every hint is affordable, so a refusal cannot come
            // from a short balance.
            PuzzleFixture f(withCoins("CAT:cat,DOG:dog", 100));
            Game* game = f.open(1, 1);
            c.block(f, game);
            // The hint's own handler, as the button's tap would call it: the shop covers the
            // hint buttons while it is open.
            hint(game)->sendActionsForControlEvents(Control::EventType::TOUCH_UP_INSIDE);
            f.session().advance(0.5f);
            EXPECT_EQ(mTotalCoinCount, 100);
            // A skip that got through would have moved this to 2.
            EXPECT_EQ(mCurrentPuzzleIndex, 1);
            EXPECT_FALSE(screenView(game).isSolving());
            // Remove turns its button off when it finds nothing to take, so it staying enabled
            // shows that the refusal left it alone.
            EXPECT_TRUE(screenView(game).removeBtn()->isEnabled());
        }
    }
}

TEST(HintsSolve, AnAnswerThatCannotBeCompletedIsRefusedFreeAndNoSolveOutlivesItsPuzzle) {
    // Answers the pool cannot hold, put in the catalogue behind the loader's back (a damaged
    // catalogue in memory): Solve must neither charge nor start, and the next puzzle after a
    // Skip must not solve itself.
    const char* const answers[] = {"", "_ _", "ABCDEFGHIJKLMNOPQRSTU"};
    for (const char* answer : answers) {
        SCOPED_TRACE(std::string("answer \"") + answer + "\"");
        PuzzleFixture f(withCoins("CAT:cat,DOG:dog", 100));
        // Must come after the fixture has loaded the catalogue and before the game opens the
        // puzzle. The raw lists count from 0, so this is level 1, puzzle 1.
        mPuzzleLevels[0].asValueVector()[0].asValueMap()["answer"] = Value(answer);
        Game* game = f.open(1, 1);
        f.tapNode(screenView(game).solveBtn());
        f.session().advance(1.0f);
        EXPECT_EQ(mTotalCoinCount, 100);
        EXPECT_FALSE(screenView(game).isSolving());
        EXPECT_TRUE(screenView(game).solveBtn()->isEnabled());
        // The balance covers the price, so the refusal must not be mistaken for a lack of coins.
        EXPECT_FALSE(shop()->isVisible());
        f.tapNode(screenView(game).skipBtn());
        f.session().advance(2.5f);
        ASSERT_EQ(screenView(game).answer(), "DOG");
        // 100 less the skip's 20; the refused solve took nothing.
        EXPECT_EQ(mTotalCoinCount, 80);
        // A solve left running would take over at the first letter typed.
        ASSERT_TRUE(f.tapLetter('D'));
        f.session().advance(1.0f);
        // Joining the boxes shows that the typed D is the only letter in them.
        EXPECT_EQ(f.boxText(0) + f.boxText(1) + f.boxText(2), "D") << "solved itself";
        EXPECT_FALSE(screenView(game).isWinShown());
    }
}

TEST(HintsSkip, NoLevelLeftEmptyOrPuzzleThatCannotBePlayedTrapsTheSkips) {
    // Level 2 is empty and level 3 holds only puzzles that cannot be played: skipping the last
    // puzzle of level 1 lands on the cow, and the next skip goes round to the cat again.
    PuzzleFixture f(withCoins("CAT:cat||:dog,ABCDEFGHIJKLMNOPQRSTU:dog,DOG|COW:cow", 100));
    // Of four source levels two survive, so the cow's level, fourth in the text, is numbered 2 in
    // the checks below.
    ASSERT_EQ(GameState::levelCount(), 2);
    Game* game = f.open(1, 1);
    f.tapNode(screenView(game).skipBtn());
    f.session().advance(2.5f);
    EXPECT_EQ(mCurrentPuzzleLevel, 2);
    EXPECT_EQ(screenView(game).answer(), "COW");
    f.tapNode(screenView(game).skipBtn());
    f.session().advance(2.5f);
    EXPECT_EQ(mCurrentPuzzleLevel, 1);
    EXPECT_EQ(screenView(game).answer(), "CAT");
    EXPECT_EQ(mTotalCoinCount, 60);
    // The cat puzzle must still be playable by hand after the round trip, not merely displayed.
    ASSERT_TRUE(f.type("CAT"));
    EXPECT_TRUE(screenView(game).isWinShown());
}

TEST(HintsRemove, ASkipGivesTheNextPuzzleItsRemoveBack) {
    // 100 coins would not do: seventeen removals cost 85, the skip 20 and the last removal 5,
    // together 110.
    PuzzleFixture f(withCoins("CAT:cat,DOG:dog", 500));
    Game* game = f.open(1, 1);
    setPool(game, "CAT", 'Z');
    // Twenty buttons less C, A and T leave seventeen fillers. The eighteenth tap finds nothing and
    // turns the button off.
    for (int tap = 0; tap < 18; ++tap) {
        f.tapNode(screenView(game).removeBtn());
        f.session().advance(0.4f);
    }
    ASSERT_FALSE(screenView(game).removeBtn()->isEnabled()) << "only the answer is left";
    f.tapNode(screenView(game).skipBtn());
    f.session().advance(2.5f);
    ASSERT_EQ(screenView(game).answer(), "DOG");
    EXPECT_TRUE(screenView(game).removeBtn()->isEnabled());
    const int coins = mTotalCoinCount;
    // An enabled button alone is not enough: this tap must really remove a letter from the new
    // pool and charge for it.
    f.tapNode(screenView(game).removeBtn());
    f.session().advance(0.4f);
    EXPECT_EQ(mTotalCoinCount, coins - 5);
}
