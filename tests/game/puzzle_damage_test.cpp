// A letter flying from the pool to its box at a phone's size: the frames of its flight and of its
// landing composite a few small rectangles, never the whole frame, though the pool and the box lie
// far apart, and every frame has the pixels of a whole redraw.
#include <gtest/gtest.h>

#include <functional>

#include "engine/runtime/Director.h"
#include "host/automation/ScreenView.h"
#include "puzzle_fixture.h"
#include "support/TwoRenderers.h"

using namespace engine;

// Plays a puzzle through PuzzleFixture while a TwoRenderers object gathers figures about the
// frames drawn. Both tests open the puzzle, let it settle, create the renderers, run one frame as
// the starting point and only then start counting. This first test types two letters and also
// limits the number and size of the rectangles; the second runs a table of scenarios and asks only
// that no frame's pixels differ.
TEST(PuzzleDamage, ALetterLandingCompositesSmallRectanglesNotTheWholeFrame) {
    const Size phone{780, 1688};
    PuzzleFixture f(
        {.catalogue = "CAKE:pz_cat,DOG:pz_dog", .frame = phone, .stored = [](SettingsStore& s) {
             s.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
         }});
    ASSERT_NE(f.open(1, 1), nullptr);
    // open() has already run two seconds, so the pop-in has three in all before anything is
    // measured.
    f.session().advance(1.0f);
    TwoRenderers renderers(phone);
    f.session().frame();
    // From here on each frame is compared with the one before.
    renderers.startCounting();
    // tapLetter() itself runs 0.3 seconds, so each letter gets 0.8 in all. Two letters of CAKE
    // leave the answer incomplete, which keeps the win overlay out of the measured frames.
    ASSERT_TRUE(f.tapLetter('C'));
    f.session().advance(0.5f);
    ASSERT_EQ(f.boxText(0), "C");
    ASSERT_TRUE(f.tapLetter('A'));
    f.session().advance(0.5f);
    ASSERT_EQ(f.boxText(1), "A");
    // Without a minimum of frames, the zero below would also hold for a run that drew nothing.
    EXPECT_GT(renderers.frames, 20u);
    EXPECT_EQ(renderers.differing, 0u);
    EXPECT_FALSE(renderers.anyWhole);
    // The pool and the boxes lie far apart: the landing keeps them in rectangles of their own.
    EXPECT_GE(renderers.mostRects, 2u);
    // The frame has 780 * 1688 = 1316640 pixels, so the largest must stay below 65832.
    EXPECT_LT(double(renderers.largest), 0.05 * phone.width * phone.height);
}

namespace {
struct Scenario {
    const char* name;
    std::function<void(PuzzleFixture&)> play;
};

// Returns void because ASSERT_NE needs it; on a null node it leaves only this helper, and the
// calling scenario goes on with its next step.
void tapAndWait(PuzzleFixture& f, const Node* node, float seconds) {
    ASSERT_NE(node, nullptr);
    f.tapNode(node);
    f.session().advance(seconds);
}
}  // namespace

TEST(PuzzleDamage, EveryFrameOfAPlayedPuzzleMatchesAWholeRedraw) {
    const Scenario scenarios[] = {
        {"shop opened and closed",
         [](PuzzleFixture& f) {
             tapAndWait(f, screenView(f.game()).coinLabel()->getParent(), 0.8f);
             f.session().pressBack();
             f.session().advance(0.8f);
         }},
        {"free coins opened and closed",
         [](PuzzleFixture& f) {
             tapAndWait(f, screenView(f.game()).freeBtn(), 0.8f);
             f.session().pressBack();
             f.session().advance(0.8f);
         }},
        {"help opened and closed",
         [](PuzzleFixture& f) {
             tapAndWait(f, screenView(f.game()).helpBtn(), 0.8f);
             f.session().pressBack();
             f.session().advance(0.8f);
         }},
        {"every hint",
         [](PuzzleFixture& f) {
             tapAndWait(f, screenView(f.game()).revealBtn(), 1.5f);
             tapAndWait(f, screenView(f.game()).removeBtn(), 1.5f);
             // Solve comes last because it fills the boxes and ends in the win overlay; it gets
             // the longest wait for that.
             tapAndWait(f, screenView(f.game()).solveBtn(), 3.0f);
         }},
        {"the answer typed and the win overlay",
         [](PuzzleFixture& f) {
             ASSERT_TRUE(f.type("CAKE"));
             f.session().advance(3.0f);
         }},
        {"the shop open while the frame changes size",
         [](PuzzleFixture& f) {
             tapAndWait(f, screenView(f.game()).coinLabel()->getParent(), 0.8f);
             f.session().resize(1080, 1920);
             f.session().advance(0.5f);
             f.session().pressBack();
             f.session().advance(0.8f);
             f.session().resize(640, 1136);
             f.session().advance(0.5f);
         }},
        {"the frame changing size during a letter's flight and a zoom",
         [](PuzzleFixture& f) {
             // Tapped directly because tapLetter() would run 0.3 seconds first; here the resize
             // comes 0.05 seconds after the tap, with the letter still in flight.
             f.tapNode(f.poolLetter('C'));
             f.session().advance(0.05f);
             f.session().resize(1170, 2532);
             f.session().advance(0.5f);
             f.tapNode(screenView(f.game()).freeBtn());
             f.session().advance(0.1f);
             f.session().resize(576, 768);
             f.session().advance(0.8f);
             f.session().pressBack();
             f.session().advance(0.8f);
         }},
        {"the win overlay while the frame changes size",
         [](PuzzleFixture& f) {
             ASSERT_TRUE(f.type("CAKE"));
             f.session().advance(0.4f);
             f.session().resize(1536, 2048);
             f.session().advance(3.0f);
             f.session().resize(640, 1136);
             f.session().advance(1.0f);
         }},
        {"a letter tapped back out of its box",
         [](PuzzleFixture& f) {
             ASSERT_TRUE(f.tapLetter('C'));
             f.session().advance(0.5f);
             f.tapBox(0);
             f.session().advance(0.5f);
         }},
    };
    const Size phone{640, 1136};
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // A new game and data directory for each scenario, so spent coins or a solved puzzle do
        // not carry over.
        PuzzleFixture f({.catalogue = "CAKE:pz_cat,DOG:pz_dog",
                         .frame = phone,
                         .stored = [](SettingsStore& st) {
                             st.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
                         }});
        // A failure here ends the whole test, including the scenarios still to come.
        ASSERT_NE(f.open(1, 1), nullptr);
        f.session().advance(1.0f);
        TwoRenderers renderers(phone);
        f.session().frame();
        renderers.startCounting();
        // Drops any difference noted before this point, so the check below judges the scenario's
        // own frames.
        renderers.differing = 0;
        s.play(f);
        EXPECT_GT(renderers.frames, 0u);
        EXPECT_EQ(renderers.differing, 0u);
    }
}
