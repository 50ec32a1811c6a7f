// The screen probe as a tester uses it: what it answers about the running game in every phase of
// a tap (before, in flight, landed), a scene transition and a dialog's zoom, and its taps at a
// node's centre on frames of every shape.
#include <gtest/gtest.h>

#include "dialogs/ShopLayer.h"
#include "host/automation/ScreenProbe.h"
#include "host/automation/ScreenView.h"
#include "menus_fixture.h"
#include "puzzle_fixture.h"
#include "state/CoinLedger.h"

using namespace engine;

TEST(ScreenProbe, NamesTheScreenAndTheDialogOnTopAndSettlesOnlyOnceNothingIsUnderWay) {
    MenuSession s;
    ScreenProbe probe = s.probe();
    EXPECT_EQ(probe.screen(), protocol::kMainMenuScene);
    EXPECT_EQ(probe.dialog(), 0);
    EXPECT_NE(probe.menu(), nullptr);
    EXPECT_EQ(probe.puzzle(), nullptr);
    EXPECT_EQ(probe.coins(), CoinLedger::balance());
    s.game().advance(1.0f);
    EXPECT_TRUE(probe.settled());

    // A probe with no way to touch the game answers the same, and drops a tap with a log line.
    ScreenProbe questionsOnly;
    EXPECT_EQ(questionsOnly.screen(), protocol::kMainMenuScene);
    questionsOnly.tap(screenView(probe.menu()).storeButton());
    questionsOnly.tap(nullptr);
    s.game().advance(0.6f);
    EXPECT_EQ(probe.dialog(), 0);
    EXPECT_TRUE(s.game().log().contains("no way to touch the game"));

    // The shop zooms in: it is on top at once, and the game settles when the zoom has ended.
    probe.tap(screenView(probe.menu()).storeButton());
    EXPECT_EQ(probe.dialog(), protocol::kShopTag);
    EXPECT_FALSE(probe.settled());
    s.game().advance(0.6f);
    EXPECT_EQ(probe.dialog(), protocol::kShopTag);
    EXPECT_TRUE(probe.settled());
    s.game().pressBack();
    EXPECT_FALSE(probe.settled()) << "zooming out";
    s.game().advance(0.6f);
    EXPECT_EQ(probe.dialog(), 0);
    EXPECT_TRUE(probe.settled());

    // Play: while the cross-fade runs the level list is the screen shown, and nothing is settled.
    probe.tap(screenView(probe.menu()).playButton());
    s.game().frame();
    EXPECT_EQ(probe.screen(), protocol::kLevelScene);
    EXPECT_FALSE(probe.settled());
    EXPECT_EQ(probe.levels(), nullptr) << "the list is not the running scene before the fade ends";
    s.game().advance(0.6f);
    EXPECT_EQ(probe.screen(), protocol::kLevelScene);
    EXPECT_NE(probe.levels(), nullptr);
    EXPECT_EQ(probe.menu(), nullptr);
    EXPECT_TRUE(probe.settled());
}

TEST(ScreenProbe, ReadsThePoolAndTheBoxesThroughATapInFlightAndLanded) {
    PuzzleFixture f({.catalogue = "ICE CREAM:pz_ice_cream,CAT:pz_cat"});
    Game* game = f.open(1, 1);
    ScreenProbe& probe = f.probe();
    ASSERT_EQ(probe.puzzle(), game);
    EXPECT_EQ(probe.screen(), protocol::kPuzzleScene);
    EXPECT_TRUE(probe.settled());

    // Slot i holds the i-th letter of the pool's text, each in its slot.
    const std::vector<std::string> pool =
        PuzzleRules::letterList(screenView(game).letterPoolText());
    ASSERT_EQ(probe.poolSize(), static_cast<int>(pool.size()));
    for (int slot = 0; slot < probe.poolSize(); ++slot) {
        EXPECT_EQ(probe.poolLetter(slot), pool[slot]) << slot;
        EXPECT_TRUE(probe.inSlot(slot)) << slot;
    }
    // "ICE CREAM": nine characters, the gap has no box.
    ASSERT_EQ(probe.answerLength(), 9);
    EXPECT_EQ(probe.box(3), nullptr);
    EXPECT_EQ(probe.boxLabel(3), nullptr);
    EXPECT_NE(probe.box(4), nullptr);

    // Out of range: nothing, and no crash.
    for (int i : {-1, probe.poolSize(), 1000}) {
        EXPECT_EQ(probe.poolLetter(i), "") << i;
        EXPECT_FALSE(probe.inSlot(i)) << i;
    }
    for (int i : {-1, 9, 1000}) {
        EXPECT_EQ(probe.box(i), nullptr) << i;
        EXPECT_EQ(probe.boxText(i), "") << i;
    }
    EXPECT_EQ(probe.poolLetterInSlot("#"), nullptr);

    // A tap: in flight the letter has left its slot and the game is not settled; landed, its box
    // shows it and the game settles again.
    ControlButton* i = probe.poolLetterInSlot("I");
    ASSERT_NE(i, nullptr);
    const int slot = i->getTag() - kFirstLetterTag;
    ASSERT_TRUE(probe.inSlot(slot));
    ASSERT_TRUE(probe.tapPoolLetter("I"));
    f.session().frame();
    EXPECT_FALSE(probe.settled());
    EXPECT_FALSE(probe.inSlot(slot));
    EXPECT_EQ(probe.poolLetter(slot), "I");
    f.session().advance(0.5f);
    EXPECT_TRUE(probe.settled());
    EXPECT_EQ(probe.boxText(0), "I");
    EXPECT_EQ(probe.boxLabel(0)->getString(), "I");
    EXPECT_FALSE(probe.inSlot(slot));
    EXPECT_EQ(probe.boxText(1), "");

    // The box tapped sends the letter home, which then sits in its slot again.
    probe.tap(probe.box(0));
    f.session().frame();
    EXPECT_FALSE(probe.settled());
    f.session().advance(0.5f);
    EXPECT_TRUE(probe.settled());
    EXPECT_EQ(probe.boxText(0), "");
    EXPECT_TRUE(probe.inSlot(slot));

    // Help: the picture is taken in the next frame, then the dialog zooms in and the game settles
    // with it on top; the back key closes it.
    probe.tap(screenView(game).helpBtn());
    EXPECT_FALSE(probe.settled());
    f.session().advance(0.7f);
    EXPECT_EQ(probe.dialog(), protocol::kHelpTag);
    EXPECT_TRUE(probe.settled());
    f.session().pressBack();
    f.session().advance(0.7f);
    EXPECT_EQ(probe.dialog(), 0);
    EXPECT_TRUE(probe.settled());

    // The whole answer: the win overlay is up and settles once its buttons are in.
    ASSERT_TRUE(f.type("ICECREAM"));
    EXPECT_TRUE(screenView(game).isWinShown());
    f.session().advance(2.0f);
    EXPECT_TRUE(probe.settled());
}

TEST(ScreenProbe, TapsANodeAtItsCentreOnFramesOfEveryShape) {
    const Size frames[] = {{768, 1024}, {1080, 1920}, {1024, 768}, {480, 800}, {2000, 600}};
    for (const Size& frame : frames) {
        SCOPED_TRACE(std::to_string(frame.width) + "x" + std::to_string(frame.height));
        MenuSession s("", {}, frame);
        ScreenProbe probe = s.probe();
        probe.tap(screenView(probe.menu()).playButton());
        s.game().advance(0.6f);
        EXPECT_EQ(probe.screen(), protocol::kLevelScene);
        EXPECT_TRUE(probe.settled());
    }
}
