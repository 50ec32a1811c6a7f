/*
 * Steps timed actions frame by frame on real nodes and compares their position, scale, rotation,
 * color, opacity and visibility with values worked out by hand. The core is a table: stateCases()
 * joins a start state and an action factory with checks for the middle and the end, and one test
 * takes every row through the same course. The other tests cover moves that add up on one node, a
 * jump on the spot, reverse(), clones, ease wrappers and refused arguments. Times become frame
 * counts through frameAt(), which holds when the action is run before the first of those frames.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "actions_fixture.h"

using namespace engine;
using actions_test::ActionFixture;

namespace {

// Angles compared modulo a full turn.
float turn(float degrees) {
    // std::fmod keeps the sign of its first argument, so a negative angle needs one more turn
    // added: -90 stays -90 here and becomes 270 below, while 460 becomes 100.
    float r = std::fmod(degrees, 360.0f);
    return r < 0 ? r + 360 : r;
}

// One row of the table. The test calls the members in the order prepare, make, half, end, all on
// one fresh node.
struct StateCase {
    const char* name;
    // Must run before the action does, because the expected values assume that the action begins
    // from this state.
    std::function<void(Node*)> prepare;
    // A factory rather than a finished action: frames() drains the release pool, and an action
    // built together with the table would have to outlive the drains of all the rows before its
    // own.
    std::function<Action*()> make;
    // Checked after 0.5 s of a 1 s action (skipped when empty) and once it has ended.
    std::function<void(const Node*)> half;
    // Called twice, at the end and ten frames later, so it may check the node but must not depend
    // on being the first call.
    std::function<void(const Node*)> end;
};

// The tolerance absorbs float rounding from summing up to sixty frame steps; it is far below the
// distance any of these moves covers in one frame.
void expectAt(const Node* node, float x, float y) {
    EXPECT_NEAR(node->getPositionX(), x, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), y, 1e-3f);
}

// Halfway values may round either way by one step.
void expectColor(const Node* node, Color3B color, int tolerance = 0) {
    // With the default tolerance of 0 this demands equal channels; only a halfway value that falls
    // between two integers needs a tolerance of 1.
    EXPECT_NEAR(node->getColor().r, color.r, tolerance);
    EXPECT_NEAR(node->getColor().g, color.g, tolerance);
    EXPECT_NEAR(node->getColor().b, color.b, tolerance);
}

// Two control points, then the end point. BezierBy takes all three relative to the node's start,
// so the curve bulges upwards and ends 100 to the right at the starting height.
const BezierConfig kArc{{0, 100}, {100, 100}, {100, 0}};

// The numbers tell apart rules that are easily mixed up. RotateBy adds without wrapping: 10 + 450
// passes 235 and ends on 460. ScaleBy multiplies the start but moves evenly towards the product:
// 1.5 goes through 2.25 to 3. RotateTo takes the shorter way: 350 to 10 is +20 through 360, and 0
// to 270 is -90 through -45. In the first of these the middle may come out just under or just over
// a full turn, so its check adds 1 before taking the remainder.
std::vector<StateCase> stateCases() {
    return {
        {"MoveBy", [](Node* n) { n->setPosition(10, 10); },
         [] {
             return MoveBy::create(1, {100, -50});
         },
         [](const Node* n) { expectAt(n, 60, -15); }, [](const Node* n) { expectAt(n, 110, -40); }},
        {"MoveTo", [](Node* n) { n->setPosition(0, 0); },
         [] {
             return MoveTo::create(1, {100, 200});
         },
         [](const Node* n) { expectAt(n, 50, 100); }, [](const Node* n) { expectAt(n, 100, 200); }},
        {"ScaleTo", [](Node* n) { n->setScale(1); }, [] { return ScaleTo::create(1, 3); },
         [](const Node* n) { EXPECT_NEAR(n->getScale(), 2, 1e-3f); },
         [](const Node* n) { EXPECT_NEAR(n->getScale(), 3, 1e-3f); }},
        {"ScaleToXY", [](Node* n) { n->setScale(1); }, [] { return ScaleTo::create(1, 2, 0.5f); },
         [](const Node* n) { EXPECT_NEAR(n->getScaleY(), 0.75f, 1e-3f); },
         [](const Node* n) {
             // The axes have separate targets: x grows from 1 to 2 while y shrinks from 1 to 0.5,
             // which is why the halfway check looks for 0.75 in y.
             EXPECT_NEAR(n->getScaleX(), 2, 1e-3f);
             EXPECT_NEAR(n->getScaleY(), 0.5f, 1e-3f);
         }},
        {"ScaleBy", [](Node* n) { n->setScale(1.5f); }, [] { return ScaleBy::create(1, 2); },
         [](const Node* n) { EXPECT_NEAR(n->getScale(), 2.25f, 1e-3f); },
         [](const Node* n) { EXPECT_NEAR(n->getScale(), 3, 1e-3f); }},
        {"RotateBy", [](Node* n) { n->setRotation(10); }, [] { return RotateBy::create(1, 450); },
         [](const Node* n) { EXPECT_NEAR(n->getRotation(), 235, 1e-3f); },
         [](const Node* n) { EXPECT_NEAR(n->getRotation(), 460, 1e-3f); }},
        {"RotateToTheShortWayOverZero", [](Node* n) { n->setRotation(350); },
         [] { return RotateTo::create(1, 10); },
         [](const Node* n) { EXPECT_NEAR(std::fmod(turn(n->getRotation()) + 1, 360), 1, 1e-3); },
         [](const Node* n) { EXPECT_NEAR(turn(n->getRotation()), 10, 1e-3); }},
        {"RotateToTheShortWayBackwards", [](Node* n) { n->setRotation(0); },
         [] { return RotateTo::create(1, 270); },
         [](const Node* n) { EXPECT_NEAR(n->getRotation(), -45, 1e-3); },
         [](const Node* n) { EXPECT_NEAR(turn(n->getRotation()), 270, 1e-3); }},
        {"RotateBy3DSpinsAboutTheVerticalAxis", [](Node* n) { n->setRotation(30); },
         [] {
             // A By rotation keeps its full turn: 360 about y must pass 180 and end on 360.
             // Treated like a RotateTo, it would have nowhere to go.
             return RotateBy::create(1, Vec3{0, 360, 0});
         },
         [](const Node* n) {
             EXPECT_NEAR(n->getRotation3D().y, 180, 1e-3f);
             // The angle given to setRotation() is the z part of the 3D rotation, and a zero z
             // step has to leave it at 30.
             EXPECT_NEAR(n->getRotation3D().z, 30, 1e-3f);
         },
         [](const Node* n) { EXPECT_NEAR(n->getRotation3D().y, 360, 1e-3f); }},
        {"RotateTo3D",
         [](Node* n) {
             n->setRotation3D({0, 0, 0});
         },
         [] {
             // The shorter way is chosen for each axis by itself. From 0 to 200 about y is -160
             // that way, so halfway is -80, while x goes straight up to 30 and passes 15.
             return RotateTo::create(1, Vec3{30, 200, 0});
         },
         [](const Node* n) {
             EXPECT_NEAR(n->getRotation3D().x, 15, 1e-3);
             EXPECT_NEAR(n->getRotation3D().y, -80, 1e-3);
         },
         [](const Node* n) { EXPECT_NEAR(turn(n->getRotation3D().y), 200, 1e-3); }},
        {"FadeOut", [](Node* n) { n->setOpacity(255); }, [] { return FadeOut::create(1); },
         [](const Node* n) { EXPECT_NEAR(n->getOpacity(), 128, 1); },
         [](const Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"FadeIn", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(1); }, nullptr,
         [](const Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"FadeTo", [](Node* n) { n->setOpacity(200); }, [] { return FadeTo::create(1, 100); },
         [](const Node* n) { EXPECT_EQ(n->getOpacity(), 150); },
         [](const Node* n) { EXPECT_EQ(n->getOpacity(), 100); }},
        {"TintTo", [](Node* n) { n->setColor(Color3B::WHITE); },
         [] { return TintTo::create(1, 255, 0, 0); },
         [](const Node* n) {
             // Green and blue fall from 255 to 0 and are at 127.5 halfway, which no integer
             // channel can hold; hence the tolerance of 1.
             expectColor(n, {255, 128, 128}, 1);
         },
         [](const Node* n) { expectColor(n, Color3B::RED); }},
        {"TintByStopsAtTheEndsOfAChannel",
         [](Node* n) {
             n->setColor({200, 100, 0});
         },
         [] { return TintBy::create(1, -100, 50, 300); },
         [](const Node* n) {
             // Blue is at 0 + 300 / 2 = 150. Had the step been cut to 255 beforehand, it would be
             // near 127 here, so this pins down that the limit applies to the resulting color and
             // not to the step.
             expectColor(n, {150, 125, 150});
         },
         [](const Node* n) {
             // Blue would reach 300 and stops at 255; red and green stay in range and take their
             // full steps of -100 and +50.
             expectColor(n, {100, 150, 255});
         }},
        {"JumpBy", [](Node* n) { n->setPosition(0, 0); },
         [] {
             return JumpBy::create(1, {100, 0}, 40, 2);
         },
         // Halfway through two hops the node touches the ground between them.
         [](const Node* n) { expectAt(n, 50, 0); }, [](const Node* n) { expectAt(n, 100, 0); }},
        {"JumpTo", [](Node* n) { n->setPosition(30, 30); },
         [] {
             // The middle of a single hop is its peak: the straight line from (30, 30) to (0, 0)
             // is at (15, 15), and the height of 50 comes on top, giving y = 65.
             return JumpTo::create(1, {0, 0}, 50, 1);
         },
         [](const Node* n) { expectAt(n, 15, 65); }, [](const Node* n) { expectAt(n, 0, 0); }},
        {"BezierBy", [](Node* n) { n->setPosition(10, 10); },
         [] { return BezierBy::create(1, kArc); },
         // B(1/2) = (3 c1 + 3 c2 + end) / 8 from the start.
         [](const Node* n) { expectAt(n, 60, 85); }, [](const Node* n) { expectAt(n, 110, 10); }},
        {"BezierTo", [](Node* n) { n->setPosition(100, 0); },
         [] {
             // For BezierTo the control points are absolute as well as the end. With the start at
             // (100, 0), B(1/2) is ((100 + 300 + 600 + 300) / 8, (0 + 1536 - 1536 + 400) / 8) =
             // (162.5, 50).
             return BezierTo::create(1, {{100, 512}, {200, -512}, {300, 400}});
         },
         [](const Node* n) { expectAt(n, 162.5f, 50); },
         [](const Node* n) { expectAt(n, 300, 400); }},
        {"Hide", [](Node* n) { n->setVisible(true); }, [] { return Hide::create(); }, nullptr,
         [](const Node* n) { EXPECT_FALSE(n->isVisible()); }},
        {"Show", [](Node* n) { n->setVisible(false); }, [] { return Show::create(); }, nullptr,
         [](const Node* n) { EXPECT_TRUE(n->isVisible()); }},
    };
}

}  // namespace

class IntervalActions : public ActionFixture {};

// Runs each row for 30 frames to its middle, 30 more to its end, and then 10 idle ones.
TEST_F(IntervalActions, EachKindPassesItsMiddleAndEndsOnItsTarget) {
    for (const auto& c : stateCases()) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        c.prepare(node);
        node->runAction(c.make());
        frames(frameAt(0.5f));
        // Rows that give nullptr hold an empty std::function, and calling that would throw.
        if (c.half) {
            c.half(node);
        }
        // The difference of two frame numbers counted from the start, so that rounding in the
        // first half can't shift the end.
        frames(frameAt(1.0f) - frameAt(0.5f));
        c.end(node);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        // Nothing moves once the action is over.
        frames(10);
        c.end(node);
    }
}

// Moves have to apply their change since the last frame instead of writing start plus progress;
// otherwise the last one stepped would overwrite the others.
TEST_F(IntervalActions, MovesByAddUpOnOneNodeAndFollowOtherMovement) {
    Node* node = addNode({0, 0});
    node->runAction(MoveBy::create(1, {100, 0}));
    node->runAction(MoveBy::create(1, {0, 50}));
    node->runAction(JumpBy::create(1, {-20, 0}, 30, 1));
    frames(frameAt(0.5f));
    // x is 50 from the first move and -10 from the jump; y is 25 from the second move and 30 from
    // the jump's peak.
    expectAt(node, 40, 55);
    // The game places the node elsewhere meanwhile: the moves carry on from there.
    node->setPosition(node->getPosition() + Vec2(1000, 0));
    frames(frameAt(1.0f) - frameAt(0.5f));
    // x is 100 - 20 plus the 1000 from outside. In y the jump has landed and adds nothing, which
    // leaves the 50 of the second move.
    expectAt(node, 1080, 50);

    Node* flyer = addNode({0, 0});
    flyer->runAction(BezierBy::create(1, kArc));
    flyer->runAction(MoveBy::create(1, {0, -100}));
    frames(frameAt(1.0f));
    expectAt(flyer, 100, -100);
}

TEST_F(IntervalActions, JumpInPlaceRisesToItsHeightAndLandsExactlyWhereItStarted) {
    Node* node = addNode({120, 80});
    node->runAction(JumpBy::create(0.5f, {0, 0}, 50, 1));
    float highest = 0;
    // Single frames, so that the peak is seen: of the 30 frames the 15th falls on the middle of
    // the hop.
    for (int i = 0; i < frameAt(0.5f); ++i) {
        frames(1);
        EXPECT_FLOAT_EQ(node->getPositionX(), 120);
        highest = std::max(highest, node->getPositionY() - 80);
    }
    EXPECT_NEAR(highest, 50, 0.1f);
    // Compared without a tolerance: the per-frame steps of the hop must cancel out and leave no
    // rounding drift behind.
    EXPECT_EQ(node->getPosition(), Vec2(120, 80));
}

// Runs each action followed by its own reverse and expects the node back in its start state.
TEST_F(IntervalActions, ReverseUndoesTheAction) {
    struct ReverseCase {
        const char* name;
        std::function<FiniteTimeAction*()> make;
    };
    const ReverseCase cases[] = {
        {"MoveBy",
         [] {
             return MoveBy::create(0.5f, {70, -30});
         }},
        {"JumpBy",
         [] {
             return JumpBy::create(0.5f, {40, 10}, 25, 3);
         }},
        {"BezierBy", [] { return BezierBy::create(0.5f, kArc); }},
        {"ScaleBy", [] { return ScaleBy::create(0.5f, 2, 4); }},
        {"RotateBy", [] { return RotateBy::create(0.5f, 250); }},
        {"RotateBy3D",
         [] {
             return RotateBy::create(0.5f, Vec3{0, 360, 45});
         }},
        {"TintBy", [] { return TintBy::create(0.5f, -50, 20, -10); }},
        {"Sequence",
         [] {
             return Sequence::create(MoveBy::create(0.2f, {10, 0}), ScaleBy::create(0.3f, 3));
         }},
        {"Spawn",
         [] {
             return Spawn::create(MoveBy::create(0.5f, {0, 20}), RotateBy::create(0.2f, 90));
         }},
        {"Repeat",
         [] {
             return Repeat::create(MoveBy::create(0.1f, {5, 5}), 3);
         }},
        {"EaseIn",
         [] {
             return EaseExponentialIn::create(MoveBy::create(0.5f, {30, 0}));
         }},
        {"ShowHide", [] { return Sequence::create(Hide::create(), DelayTime::create(0.1f)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The start values differ from a new node's defaults, so a reverse that resets the node
        // instead of undoing the change fails. The gray of 100 leaves room for TintBy: 50, 120 and
        // 90 stay within a channel, and nothing is lost to the limits on the way back.
        Node* node = addNode({10, 20});
        node->setScale(1.5f);
        node->setRotation(15);
        node->setColor({100, 100, 100});
        FiniteTimeAction* action = c.make();
        node->runAction(Sequence::create(action, action->reverse()));
        // One frame more than both halves need, for example 61 frames for 0.5 s each way. The
        // duration is read before the first of these frames is stepped.
        frames(frameAt(2 * action->getDuration()) + 1);
        expectAt(node, 10, 20);
        EXPECT_NEAR(node->getScaleX(), 1.5f, 1e-5f);
        EXPECT_NEAR(node->getScaleY(), 1.5f, 1e-5f);
        EXPECT_NEAR(node->getRotation3D().x, 0, 1e-3f);
        EXPECT_NEAR(node->getRotation3D().y, 0, 1e-3f);
        EXPECT_NEAR(node->getRotation(), 15, 1e-3f);
        expectColor(node, {100, 100, 100});
        EXPECT_TRUE(node->isVisible());
    }
}

// Covers a clone of a running action and clones of a composite that has not been stepped yet.
TEST_F(IntervalActions, ClonesAreFreshAndIndependentOfTheOriginal) {
    MoveBy* move = MoveBy::create(1, {60, 0});
    Node* first = addNode({0, 0});
    first->runAction(move);
    frames(frameAt(0.5f));
    // A clone taken halfway starts from its own beginning on another node.
    Node* second = addNode({0, 100});
    // The original is at 30 of 60 here and still running. The clone must not inherit that
    // progress: 30 frames later it is at 30 itself, while the original has arrived.
    second->runAction(move->clone());
    frames(frameAt(0.5f));
    expectAt(first, 60, 0);
    expectAt(second, 30, 100);
    frames(frameAt(0.5f));
    expectAt(second, 60, 100);

    // A clone of a composite copies its parts: each node gets its own callback calls.
    int calls = 0;
    Sequence* once = Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; }));
    addNode()->runAction(once);
    addNode()->runAction(once->clone());
    addNode()->runAction(EaseSineOut::create(once->clone()));
    // The wait ends by frame 6 and 12 frames are stepped, so a callback fired twice would show up
    // in the shared counter as well.
    frames(frameAt(0.2f));
    EXPECT_EQ(calls, 3);
}

// Checks at a quarter of the way, where each curve is well off the straight line, that the node
// stands at distance times ease(curve, 0.25).
TEST_F(IntervalActions, EaseWrappersShapeTheProgressOfTheWrappedAction) {
    Node* out = addNode({0, 0});
    out->runAction(EaseExponentialOut::create(MoveBy::create(1, {100, 0})));
    Node* bounce = addNode({0, 0});
    bounce->runAction(EaseBounceOut::create(MoveBy::create(1, {0, -100})));
    Node* elastic = addNode();
    // From 0 to 1 the scale equals the eased progress itself, so it can be compared with the curve
    // directly, including the period of 0.5 handed to the wrapper.
    elastic->setScale(0);
    elastic->runAction(EaseElasticInOut::create(ScaleTo::create(1, 1), 0.5f));
    Node* generic = addNode({0, 0});
    generic->runAction(EaseCurve::create(MoveBy::create(1, {100, 0}), Curve::SineIn));
    frames(frameAt(0.25f));
    EXPECT_NEAR(out->getPositionX(), 100 * ease(Curve::ExponentialOut, 0.25f), 1e-3f);
    EXPECT_NEAR(bounce->getPositionY(), -100 * ease(Curve::BounceOut, 0.25f), 1e-3f);
    EXPECT_NEAR(elastic->getScale(), ease(Curve::ElasticInOut, 0.25f, 0.5f), 1e-5f);
    EXPECT_NEAR(generic->getPositionX(), 100 * ease(Curve::SineIn, 0.25f), 1e-3f);
    frames(frameAt(1.0f) - frameAt(0.25f));
    expectAt(out, 100, 0);
    expectAt(bounce, 0, -100);
    EXPECT_FLOAT_EQ(elastic->getScale(), 1);
}

// Reversing swaps In and Out and leaves InOut as it is, since played backwards an easing-in curve
// becomes an easing-out one. Period and duration must carry over.
TEST_F(IntervalActions, ReversedEaseMirrorsItsCurveAndKeepsItsPeriod) {
    auto* in = EaseElasticIn::create(MoveBy::create(0.5f, {10, 0}), 0.45f);
    EaseCurve* back = in->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getCurve(), Curve::ElasticOut);
    EXPECT_FLOAT_EQ(back->getPeriod(), 0.45f);
    EXPECT_FLOAT_EQ(back->getDuration(), 0.5f);
    EXPECT_EQ(EaseSineInOut::create(DelayTime::create(1))->reverse()->getCurve(), Curve::SineInOut);
    EXPECT_EQ(EaseCurve::create(DelayTime::create(1), Curve::BounceOut)->reverse()->getCurve(),
              Curve::BounceIn);
    // The default period of the elastic wrappers.
    EXPECT_FLOAT_EQ(EaseElasticOut::create(DelayTime::create(1))->getPeriod(), 0.3f);
}

// A factory given an unusable argument returns nullptr instead of an action that would fail later
// while being stepped. One null among good parts is enough to refuse the whole sequence, and a
// negative number of hops is refused too.
TEST_F(IntervalActions, FactoriesRefuseMissingParts) {
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Sequence::create(DelayTime::create(1), static_cast<FiniteTimeAction*>(nullptr)),
              nullptr);
    EXPECT_EQ(Spawn::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(EaseBounceOut::create(nullptr), nullptr);
    EXPECT_EQ(JumpBy::create(1, {0, 0}, 10, -1), nullptr);
}
