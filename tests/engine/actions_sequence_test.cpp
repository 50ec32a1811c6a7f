/*
 * Checks how composite actions hand time to their parts: the exact frame in which callbacks fire,
 * how often each part starts and stops, and what happens when a callback removes a node or stops
 * actions in the middle of a step. Two instruments do the measuring. noteFrame() builds a callback
 * that records the current frame number, and Probe counts its starts and stops in a record owned
 * by the test. Frame numbers are right only if the steps go through frame() or framesUntil(),
 * since calling frames() directly leaves mFrame behind.
 */
#include <cmath>
#include <functional>
#include <vector>

#include "actions_fixture.h"

using namespace engine;
using actions_test::ActionFixture;

namespace {

// Counts what a composite does to one of its parts.
struct ProbeRecord {
    // Counted over every copy that shares the record, so a repeated part adds one per round.
    int starts = 0;
    int stops = 0;
    // Progress runs from 0 to 1, so -1 means that no update has come yet.
    float last = -1;
};

// An interval action that leaves its node alone and only reports. It does not own the record,
// which therefore has to outlive the action and all its clones.
class Probe : public ActionInterval {
public:
    static Probe* create(float duration, ProbeRecord* record) {
        return makeRef<Probe>([&](Probe& p) {
            p.mRecord = record;
            return p.initWithDuration(duration);
        });
    }
    // Clones write to the same record, so parts that a composite copies are still counted.
    Probe* clone() const override { return create(mDuration, mRecord); }
    Probe* reverse() const override { return clone(); }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        ++mRecord->starts;
    }
    void update(float t) override { mRecord->last = t; }
    // Comes both when a part has run its course and when it is cut short; the tests expect one
    // stop for each start in either case.
    void stop() override {
        ++mRecord->stops;
        ActionInterval::stop();
    }

private:
    ProbeRecord* mRecord = nullptr;
};

}  // namespace

class SequenceActions : public ActionFixture {
protected:
    // Steps one frame at a time, so callbacks can note the frame they came in.
    void frame() {
        // Counted before the step, so a callback fired in the very first step notes 1, which
        // matches the numbering of frameAt().
        ++mFrame;
        frames(1);
    }
    // Takes a frame number counted from the last reset of mFrame, not a number of frames; if that
    // frame has been reached, nothing is stepped.
    void framesUntil(int last) {
        while (mFrame < last) {
            frame();
        }
    }
    // The callback reads mFrame when it fires, not when it is built. It keeps a reference to the
    // vector, which must live as long as the callback can still fire.
    CallFunc* noteFrame(std::vector<int>& into) {
        return CallFunc::create([this, &into] { into.push_back(mFrame); });
    }

    int mFrame = 0;
};

// An instant is due in the same frame in which the wait before it ends, not in the one after. A
// wait of 1/60 s is used up by the first frame, so the callback behind it still notes frame 1.
TEST_F(SequenceActions, InstantsComeInTheFrameTheSequenceReachesThem) {
    struct Case {
        const char* name;
        std::function<Action*(std::vector<int>&)> make;
        // The frames in which the callback is expected, in order; a number listed twice means two
        // calls in one frame.
        std::vector<int> frames;
    };
    const std::vector<Case> cases = {
        {"first thing",
         [&](auto& f) { return Sequence::create(noteFrame(f), DelayTime::create(1)); },
         {1}},
        {"after a zero wait",
         [&](auto& f) { return Sequence::create(DelayTime::create(0), noteFrame(f)); },
         {1}},
        {"after one frame",
         [&](auto& f) { return Sequence::create(DelayTime::create(1 / 60.0f), noteFrame(f)); },
         {1}},
        {"after half a second",
         [&](auto& f) { return Sequence::create(DelayTime::create(0.5f), noteFrame(f)); },
         {frameAt(0.5f)}},
        {"two in a row after a wait",
         [&](auto& f) {
             return Sequence::create(DelayTime::create(0.25f), noteFrame(f), noteFrame(f));
         },
         {frameAt(0.25f), frameAt(0.25f)}},
        {"between nested waits",
         [&](auto& f) {
             // The inner sequence counts as one part of 0.3 s, which puts the first callback in
             // frame 18 and the second, 0.2 s later, in frame 30.
             return Sequence::create(
                 Sequence::create(DelayTime::create(0.1f), DelayTime::create(0.2f)), noteFrame(f),
                 DelayTime::create(0.2f), noteFrame(f));
         },
         {frameAt(0.3f), frameAt(0.5f)}},
        {"after four seconds of frames",
         [&](auto& f) {
             // After 240 added frame times the sum may be slightly off 4 s, and the callback must
             // still not slip by a frame.
             return Sequence::create(DelayTime::create(4), noteFrame(f), DelayTime::create(0.3f));
         },
         {frameAt(4)}},
        {"in a group",
         [&](auto& f) { return Spawn::create(DelayTime::create(0.5f), noteFrame(f)); },
         {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> fired;
        // Restarts the numbering, so the expected frames count from the moment this case's action
        // is run.
        mFrame = 0;
        Node* node = addNode();
        node->runAction(c.make(fired));
        // Runs to frame 270, beyond the longest case of 4.3 s, so a late or repeated call is
        // caught too.
        framesUntil(frameAt(4.5f));
        EXPECT_EQ(fired, c.frames);
        node->removeFromParent();
    }
}

// Builds the usual staggered entrance: one move per node, each delayed a little more than the one
// before, and a callback behind the last.
TEST_F(SequenceActions, StaggeredGroupStartsEachNodeInTurnAndCallsBackOnceAfterTheLast) {
    struct Case {
        int count;
        float totalDelay;
        float duration;
    };
    for (auto [count, totalDelay, duration] :
         {Case{4, 0.5f, 0.25f}, Case{2, 1.0f, 0.5f}, Case{3, 1.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << count << " nodes over " << totalDelay);
        mFrame = 0;
        std::vector<int> called;
        // The delays spread from 0 for the first node to totalDelay for the last, so there have to
        // be at least two nodes. Four nodes over 0.5 s start 1/6 s apart.
        const float step = totalDelay / static_cast<float>(count - 1);
        // Serves as a pattern and is not run itself; the nodes get clones, made before the first
        // frame drains the pool.
        FiniteTimeAction* move = MoveBy::create(duration, {60, 0});
        std::vector<Node*> nodes;
        for (int i = 0; i < count; ++i) {
            nodes.push_back(addNode({0, 0}));
            FiniteTimeAction* run = Sequence::create(DelayTime::create(step * i), move->clone());
            // All moves last equally long, so the node that starts last also ends last, and a
            // callback there marks the end of the whole group.
            if (i == count - 1) {
                run = Sequence::create(run, noteFrame(called));
            }
            nodes.back()->runAction(run);
        }
        // Goes five frames past the end, to see that the nodes stay put and the callback doesn't
        // come again.
        for (int k = 1; k <= frameAt(totalDelay + duration) + 5; ++k) {
            frame();
            float elapsed = static_cast<float>(k) / 60;
            for (int i = 0; i < count; ++i) {
                float local = elapsed - step * static_cast<float>(i);
                // A move without duration jumps from 0 to 1 when its delay is over; the small
                // margin keeps rounding from moving that jump by a frame. Otherwise progress is
                // linear: with 0.25 s moves 1/6 s apart, the second node in frame 15 is 0.083 s
                // into its move, a third of the way, at x = 20.
                float progress = duration > 0 ? std::clamp(local / duration, 0.0f, 1.0f)
                                              : (local > -1e-4f ? 1.0f : 0.0f);
                ASSERT_NEAR(nodes[i]->getPositionX(), 60 * progress, 1e-3f)
                    << "node " << i << " frame " << k;
            }
        }
        EXPECT_EQ(called, std::vector<int>{frameAt(totalDelay + duration)});
        mRoot->removeAllChildren();
    }
}

// Combines each kind of composite with two ways of removing the node from inside it. In every
// combination the removal must happen once, and the part behind it must not run.
TEST_F(SequenceActions, CallbackRemovingItsOwnNodeEndsEveryEnclosingAction) {
    struct Case {
        const char* name;
        // Places the removal somewhere inside the composite with `after` behind it, so a call to
        // `after` shows that an enclosing action went on.
        std::function<Action*(FiniteTimeAction* remove, FiniteTimeAction* after)> wrap;
    };
    const std::vector<Case> cases = {
        {"sequence",
         [](auto* remove, auto* after) {
             return Sequence::create(MoveBy::create(0.1f, {5, 0}), remove, after);
         }},
        {"spawn in a sequence",
         [](auto* remove, auto* after) {
             return Sequence::create(Spawn::create(MoveBy::create(0.2f, {5, 0}), remove), after);
         }},
        {"repeat",
         [](auto* remove, auto* after) {
             // Three rounds are asked for; a second removal would mean that the repeat went on
             // after its node had left.
             return Repeat::create(Sequence::create(DelayTime::create(0.1f), remove, after), 3);
         }},
        {"repeat forever",
         [](auto* remove, auto* after) {
             return RepeatForever::create(Sequence::create(remove, DelayTime::create(0.1f), after));
         }},
        {"eased",
         [](auto* remove, auto* after) {
             return EaseSineOut::create(Sequence::create(DelayTime::create(0.1f), remove, after));
         }},
    };
    const std::vector<std::pair<const char*, std::function<FiniteTimeAction*(int&)>>> removers = {
        {"call back",
         [](int& calls) {
             return CallFuncN::create([&calls](Node* node) {
                 ++calls;
                 node->removeFromParent();
             });
         }},
        {"remove self",
         [](int& calls) {
             // A sequence of its own, which puts the removal one level deeper than the plain
             // callback does.
             return Sequence::create(CallFunc::create([&calls] { ++calls; }), RemoveSelf::create());
         }},
    };
    for (const auto& c : cases) {
        for (const auto& [removerName, makeRemover] : removers) {
            SCOPED_TRACE(testing::Message() << c.name << " / " << removerName);
            int removals = 0, later = 0;
            Node* node = addNode();
            node->runAction(c.wrap(makeRemover(removals), CallFunc::create([&later] { ++later; })));
            // Where a wait comes first, this frame's drain drops the creation reference before the
            // removal. The spawn and repeat-forever cases put the removal at the very start, so
            // there it happens within this frame.
            frames(1);
            // The root holds the only reference: the removal frees the node inside the step.
            frames(frameAt(1.0f));
            EXPECT_EQ(removals, 1);
            EXPECT_EQ(later, 0);
            EXPECT_EQ(mRoot->getChildrenCount(), 0u);
            // The count covers the whole manager, so an action left over from an earlier
            // combination would fail here as well.
            EXPECT_EQ(manager().getNumberOfRunningActions(), 0u);
        }
    }
}

// A callback stops the actions of another node and then those of its own, including the sequence
// it is being called from.
TEST_F(SequenceActions, CallbackMayStopOtherActionsAndItsOwn) {
    Node* mover = addNode({0, 0});
    Node* caller = addNode();
    mover->runAction(MoveBy::create(1, {60, 0}));
    caller->runAction(RotateBy::create(1, 60));
    int after = 0;
    caller->runAction(Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] {
                                           mover->stopAllActions();
                                           caller->stopAllActions();
                                       }),
                                       CallFunc::create([&] { ++after; })));
    frames(frameAt(0.25f));
    // Read after frame 15, in which the callback fired; from here on neither node may change.
    Vec2 stoppedAt = mover->getPosition();
    float stoppedAngle = caller->getRotation();
    // Another 60 frames, in which both one-second actions would have finished if they were still
    // running.
    frames(frameAt(1.0f));
    EXPECT_EQ(after, 0);
    EXPECT_EQ(mover->getPosition(), stoppedAt);
    EXPECT_LT(stoppedAt.x, 60);
    EXPECT_EQ(caller->getRotation(), stoppedAngle);
    EXPECT_EQ(manager().getNumberOfRunningActions(), 0u);
}

// Puts five repeats on one node and steps it through 600 frames.
TEST_F(SequenceActions, RepeatsCallBackOncePerRoundOnTime) {
    std::vector<int> three, sixteen, atOnce, forever, instant;
    Node* node = addNode();
    node->runAction(
        Repeat::create(Sequence::create(DelayTime::create(0.11f), noteFrame(three)), 3));
    node->runAction(
        Repeat::create(Sequence::create(DelayTime::create(0.25f), noteFrame(sixteen)), 16));
    // Rounds without duration don't wait for a frame each when their number is limited: all four
    // come in frame 1.
    node->runAction(Repeat::create(noteFrame(atOnce), 4));
    node->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.11f), noteFrame(forever))));
    // A round without duration comes once per frame.
    node->runAction(RepeatForever::create(Sequence::create(noteFrame(instant))));
    framesUntil(frameAt(10.0f));
    // Rounds of 0.11 s do not fit whole frames: time left over from one round goes to the next.
    EXPECT_EQ(three, (std::vector<int>{frameAt(0.11f), frameAt(0.22f), frameAt(0.33f)}));
    ASSERT_EQ(sixteen.size(), 16u);
    // Rounds of 0.25 s fit 15 frames exactly, so the last one is due in frame 240; an error
    // growing from round to round would show up in the later ones.
    for (int round = 1; round <= 16; ++round) {
        EXPECT_EQ(sixteen[round - 1], frameAt(0.25f * round)) << "round " << round;
    }
    EXPECT_EQ(atOnce, (std::vector<int>{1, 1, 1, 1}));
    // 10 s hold 90 whole rounds of 0.11 s; the last ends at 9.9 s, in frame 594.
    ASSERT_EQ(forever.size(), 90u);
    for (int round = 1; round <= 90; ++round) {
        EXPECT_EQ(forever[round - 1], frameAt(0.11f * round)) << "round " << round;
    }
    EXPECT_EQ(instant.size(), static_cast<std::size_t>(frameAt(10.0f)));
    // The three limited repeats are over and gone, and the two endless ones remain.
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
}

TEST_F(SequenceActions, SpinningForeverAboutTheVerticalAxisKeepsItsPace) {
    Node* coin = addNode();
    coin->runAction(RepeatForever::create(RotateBy::create(0.5f, Vec3{0, 360, 0})));
    frames(frameAt(1.25f));
    // Two and a half turns of 360: the angle keeps growing from round to round and is not set back
    // at the start of each.
    EXPECT_NEAR(coin->getRotation3D().y, 900, 1e-2f);
    frames(frameAt(60.0f) - frameAt(1.25f));
    // After 60 s the coin has made 120 whole turns. One frame is worth 12 degrees, so half a
    // degree of tolerance allows for rounding but not for a lost frame.
    EXPECT_NEAR(std::fmod(coin->getRotation3D().y, 360.0f), 0, 0.5f);
}

// The shorter part ends in frame 15 and its result must hold, while the move is only halfway and
// goes on until frame 30.
TEST_F(SequenceActions, GroupLastsAsLongAsItsLongestPart) {
    Node* node = addNode({0, 0});
    node->setScale(1);
    Spawn* group = Spawn::create(MoveBy::create(0.5f, {30, 0}), ScaleTo::create(0.25f, 2));
    EXPECT_FLOAT_EQ(group->getDuration(), 0.5f);
    node->runAction(group);
    frames(frameAt(0.25f));
    EXPECT_FLOAT_EQ(node->getScale(), 2);
    EXPECT_NEAR(node->getPositionX(), 15, 1e-3f);
    frames(frameAt(0.5f) - frameAt(0.25f));
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// Each part that was started must be stopped once, whether it finished, was cut short, or ran
// again in a later round.
TEST_F(SequenceActions, CompositesStartAndStopEachPartOnce) {
    struct Case {
        const char* name;
        std::function<Action*(ProbeRecord*)> make;
        float stopAt;  // 0: run to the end
        // Expected starts for each probe by index, which is also the expected number of stops. A
        // part that was not reached has 0 of both.
        std::vector<int> starts;
    };
    const std::vector<Case> cases = {
        {"sequence",
         [](ProbeRecord* p) {
             // The middle part has no duration and is still started, brought to progress 1 and
             // stopped like the others.
             return Sequence::create(Probe::create(0.1f, &p[0]), Probe::create(0, &p[1]),
                                     Probe::create(0.2f, &p[2]));
         },
         0,
         {1, 1, 1}},
        {"spawn",
         [](ProbeRecord* p) {
             return Spawn::create(Probe::create(0.3f, &p[0]), Probe::create(0.1f, &p[1]),
                                  Probe::create(0, &p[2]));
         },
         0,
         {1, 1, 1}},
        {"repeat",
         [](ProbeRecord* p) { return Repeat::create(Probe::create(0.1f, &p[0]), 3); },
         0,
         {3}},
        {"nested",
         [](ProbeRecord* p) {
             // The last two probes sit inside a repeat of two rounds and count 2; the two in the
             // group before it count 1.
             return Sequence::create(
                 Spawn::create(Probe::create(0.1f, &p[0]), Probe::create(0.2f, &p[1])),
                 Repeat::create(
                     Sequence::create(Probe::create(0.05f, &p[2]), Probe::create(0, &p[3])), 2));
         },
         0,
         {1, 1, 2, 2}},
        {"eased",
         [](ProbeRecord* p) { return EaseBounceOut::create(Probe::create(0.2f, &p[0])); },
         0,
         {1}},
        {"sequence stopped in its second part",
         [](ProbeRecord* p) {
             // 0.15 s is 9 frames: the first part ended in frame 6, the second is running, and the
             // third must be neither started nor stopped.
             return Sequence::create(Probe::create(0.1f, &p[0]), Probe::create(0.1f, &p[1]),
                                     Probe::create(0.1f, &p[2]));
         },
         0.15f,
         {1, 1, 0}},
        {"spawn stopped early",
         [](ProbeRecord* p) {
             return Spawn::create(Probe::create(0.1f, &p[0]), Probe::create(0.3f, &p[1]));
         },
         0.15f,
         {1, 1}},
        {"repeat stopped in its second round",
         [](ProbeRecord* p) { return Repeat::create(Probe::create(0.1f, &p[0]), 3); },
         0.15f,
         {2}},
        {"repeat forever stopped",
         [](ProbeRecord* p) { return RepeatForever::create(Probe::create(0.1f, &p[0])); },
         0.15f,
         {2}},
        {"targeted",
         [this](ProbeRecord* p) {
             return TargetedAction::create(mRoot, Probe::create(0.2f, &p[0]));
         },
         0,
         {1}},
        {"targeted stopped",
         [this](ProbeRecord* p) {
             // The probe works on mRoot, but stopping the actions of the node that runs the
             // wrapper has to reach it.
             return TargetedAction::create(mRoot, Probe::create(0.2f, &p[0]));
         },
         0.15f,
         {1}},
        {"eased sequence stopped",
         [](ProbeRecord* p) {
             // The ease decides which part is reached. At 0.15 s of 0.4 s the plain progress is
             // 0.375, still in the first part, but the sine curve turns it into about 0.56, past
             // the middle, so the second part has started.
             return EaseSineOut::create(
                 Sequence::create(Probe::create(0.2f, &p[0]), Probe::create(0.2f, &p[1])));
         },
         0.15f,
         {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Four records are enough for the largest case; the checks below look at as many as the
        // case lists in `starts`.
        ProbeRecord probes[4];
        Node* node = addNode();
        node->runAction(c.make(probes));
        if (c.stopAt > 0) {
            frames(frameAt(c.stopAt));
            node->stopAllActions();
        }
        // Lets unstopped cases run to their end, and shows for the stopped ones that no part is
        // started or stopped again afterwards.
        frames(frameAt(1.0f));
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_EQ(probes[i].starts, c.starts[i]) << "part " << i;
            EXPECT_EQ(probes[i].stops, c.starts[i]) << "part " << i;
            if (c.stopAt == 0) {
                // Must be exactly 1: a part has to be given its final progress even if the frame
                // goes past its end. Cases cut short are exempt.
                EXPECT_EQ(probes[i].last, 1.0f) << "part " << i;
            }
        }
        node->removeFromParent();
    }
}

// One node runs an action that moves another, inside a sequence with a callback behind it.
TEST_F(SequenceActions, TargetedActionMovesTheOtherNodeAndHoldsIt) {
    Node* button = addNode({0, 0});
    Node* label = addNode({10, 10});
    std::vector<int> done;
    button->runAction(Sequence::create(TargetedAction::create(label, MoveBy::create(0.5f, {40, 0})),
                                       noteFrame(done)));
    framesUntil(frameAt(0.25f));
    // Halfway the label has gone 20 of its 40 from x = 10, and the button that runs the action has
    // not moved.
    EXPECT_NEAR(label->getPositionX(), 30, 1e-3f);
    EXPECT_EQ(button->getPosition(), Vec2(0, 0));
    // The other node leaves the tree meanwhile: the action still owns it and runs to its end.
    label->retain();
    // The extra reference keeps the label alive through the removal itself; once it is released,
    // the label depends on the action's own hold. The sequence belongs to the button, so taking
    // the label off the tree doesn't stop it.
    label->removeFromParent();
    label->release();
    framesUntil(frameAt(1.0f));
    // The move still takes its full 0.5 s, so the callback comes in frame 30. The label is not
    // looked at any more, as it may be gone once the action lets go of it.
    EXPECT_EQ(done, std::vector<int>{frameAt(0.5f)});
    EXPECT_EQ(TargetedAction::create(nullptr, DelayTime::create(1)), nullptr);
    EXPECT_EQ(TargetedAction::create(button, nullptr), nullptr);
}
