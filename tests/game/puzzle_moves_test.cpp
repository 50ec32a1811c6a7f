// Letter moves and judging on the puzzle screen, through taps and the virtual clock.
#include <gtest/gtest.h>

#include "engine/audio/SilentAudioEngine.h"
#include "host/automation/ScreenView.h"
#include "puzzle_fixture.h"

using namespace engine;

namespace {
int plays(const std::string& effect) {
    int count = 0;
    for (const auto& request : SilentAudioEngine::current()->plays()) {
        if (request.name == effect)
            ++count;
    }
    return count;
}
}  // namespace

TEST(PuzzleMoves, RepeatedLettersFillTheBoxesInOrderAndWin) {
    PuzzleFixture fixture({.catalogue = "TOOTH:pz_tooth,CAT:pz_cat"});
    Game* game = fixture.open(1, 1);
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(screenView(game).isBusy());
    ASSERT_EQ(screenView(game).solutionBtns().size(), 5u);

    // Each letter flies into the first empty box; either O fits either O box.
    ASSERT_TRUE(fixture.tapLetter('T'));
    EXPECT_EQ(fixture.boxText(0), "T");
    EXPECT_EQ(fixture.boxText(1), "");
    ASSERT_TRUE(fixture.type("OOT"));
    EXPECT_EQ(fixture.boxText(3), "T");
    EXPECT_FALSE(screenView(game).isWinShown());
    // The letters in boxes are hidden where they landed, remembered by both records.
    const SolutionBtn& first = screenView(game).solutionBtns()[0];
    ASSERT_NE(first.letterButton, nullptr);
    EXPECT_FALSE(first.letterButton->isVisible());
    const QuestionBtn& home =
        screenView(game).questionBtns()[first.letterButton->getTag() - kFirstLetterTag];
    EXPECT_EQ(home.boxButton, first.boxButton);
    EXPECT_FLOAT_EQ(first.letterX, home.homeX);
    EXPECT_EQ(plays("push_letter.wav"), 4);

    ASSERT_TRUE(fixture.tapLetter('H'));
    EXPECT_TRUE(screenView(game).isWinShown());
    EXPECT_TRUE(screenView(game).winLayer()->isVisible());
    EXPECT_EQ(plays("stage_win.wav"), 1);
    // A letter tap while the overlay is up does nothing.
    ControlButton* spare = nullptr;
    for (const QuestionBtn& q : screenView(game).questionBtns()) {
        if (q.button->isVisible())
            spare = q.button;
    }
    ASSERT_NE(spare, nullptr);
    Vec2 before = spare->getPosition();
    fixture.tapNode(spare);
    fixture.session().advance(0.3f);
    EXPECT_EQ(spare->getPosition(), before);
}

TEST(PuzzleMoves, AWrongFullAnswerTurnsRedShakesAndRecovers) {
    PuzzleFixture fixture({.catalogue = "CAT:pz_cat,DOG:pz_dog"});
    Game* game = fixture.open(1, 1);
    ASSERT_TRUE(fixture.type("CA"));
    const Vec2 rowAt = screenView(game).answerRow()->getPosition();
    // Any third letter but T: the pool always has fillers besides C, A and T.
    char wrong = 0;
    for (char c : screenView(game).letterPoolText()) {
        if (c != 'T' && c != 'C' && c != 'A' && fixture.poolLetter(c))
            wrong = c;
    }
    ASSERT_NE(wrong, 0);
    ControlButton* letter = fixture.poolLetter(wrong);
    fixture.tapNode(letter);
    fixture.session().advance(0.2f);  // the letter lands and the shake starts
    fixture.session().frame();
    EXPECT_TRUE(screenView(game).isBusy());
    EXPECT_FALSE(screenView(game).isWinShown());
    EXPECT_EQ(plays("fail.wav"), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fixture.boxLabel(i)->getColor(), Color3B::RED) << i;
    // Taps are refused during the shake, which stays within six points of the row's place.
    fixture.tapBox(0);
    EXPECT_EQ(fixture.boxText(0), "C");
    for (int frame = 0; frame < 30; ++frame) {
        Vec2 p = screenView(game).answerRow()->getPosition();
        EXPECT_LE(std::fabs(p.x - rowAt.x), 6.0f);
        EXPECT_LE(std::fabs(p.y - rowAt.y), 6.0f);
        fixture.session().frame();
    }
    EXPECT_EQ(screenView(game).answerRow()->getPosition(), rowAt);
    EXPECT_FALSE(screenView(game).isBusy());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fixture.boxLabel(i)->getColor(), Color3B::WHITE) << i;

    // The letters stay; taking the wrong one out and typing T wins.
    fixture.tapBox(2);
    EXPECT_EQ(fixture.boxText(2), "");
    EXPECT_TRUE(letter->isVisible());
    EXPECT_TRUE(letter->getPosition().equals(
        {screenView(game).questionBtns()[letter->getTag() - kFirstLetterTag].homeX,
         screenView(game).questionBtns()[letter->getTag() - kFirstLetterTag].homeY}));
    ASSERT_TRUE(fixture.tapLetter('T'));
    EXPECT_TRUE(screenView(game).isWinShown());
}

TEST(PuzzleMoves, ALetterTakenOutOfTheMiddleBoxIsRefilledThere) {
    PuzzleFixture fixture({.catalogue = "FISH:pz_fish,CAT:pz_cat"});
    Game* game = fixture.open(1, 1);
    ASSERT_TRUE(fixture.type("FIS"));
    fixture.tapBox(1);
    EXPECT_EQ(fixture.boxText(1), "");
    EXPECT_EQ(plays("pop_letter.wav"), 1);
    EXPECT_FALSE(screenView(game).isBusy());
    // The next letter goes into the emptied middle box, not the last one.
    ASSERT_TRUE(fixture.tapLetter('H'));
    EXPECT_EQ(fixture.boxText(1), "H");
    EXPECT_EQ(fixture.boxText(3), "");
    // An empty box ignores a tap.
    fixture.tapBox(3);
    EXPECT_EQ(plays("pop_letter.wav"), 1);
    fixture.tapBox(1);
    ASSERT_TRUE(fixture.type("IH"));
    EXPECT_TRUE(screenView(game).isWinShown());
}

TEST(PuzzleMoves, TapsAreRefusedWhileBusyOrCapturingAndWhenEveryBoxIsFull) {
    PuzzleFixture fixture({.catalogue = "CAT:pz_cat,DOG:pz_dog"});
    Game* game = fixture.open(1, 1);

    // A second letter tapped while the first flies stays at home.
    ControlButton* c = fixture.poolLetter('C');
    ControlButton* a = fixture.poolLetter('A');
    fixture.tapNode(c);
    EXPECT_TRUE(screenView(game).isBusy());
    fixture.tapNode(a);
    fixture.session().advance(0.3f);
    EXPECT_EQ(fixture.boxText(0), "C");
    EXPECT_EQ(fixture.boxText(1), "");
    EXPECT_TRUE(a->isVisible());

    // While the help picture is being taken, letters and boxes ignore taps.
    game->saveScreenshot("capture.png", [](const std::string&) {});
    ASSERT_TRUE(screenView(game).isCapturing());
    fixture.tapNode(a);
    fixture.session().advance(0.3f);
    fixture.tapBox(0);
    EXPECT_EQ(fixture.boxText(1), "");
    EXPECT_EQ(fixture.boxText(0), "C");
    // Closing the help dialog ends the capture.
    game->onCloseHelp();
    ASSERT_FALSE(screenView(game).isCapturing());

    // A wrong but full row: a further letter tap finds no box and leaves the screen usable.
    char filler = 0;
    for (char ch : screenView(game).letterPoolText()) {
        if (ch != 'T' && ch != 'C' && ch != 'A' && fixture.poolLetter(ch))
            filler = ch;
    }
    ASSERT_TRUE(fixture.tapLetter('A'));
    ASSERT_TRUE(fixture.tapLetter(filler));
    fixture.session().advance(0.5f);
    ControlButton* t = fixture.poolLetter('T');
    ASSERT_NE(t, nullptr);
    fixture.tapNode(t);
    fixture.session().advance(0.3f);
    EXPECT_TRUE(t->isVisible());
    EXPECT_FALSE(screenView(game).isBusy());
    fixture.tapBox(2);
    EXPECT_EQ(fixture.boxText(2), "");
}
