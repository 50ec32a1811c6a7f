// The action manager: timing of interval actions, order of stepping, and callbacks that remove
// nodes or stop actions in the middle of a frame (run under the sanitizers).
#include "engine/actions/ActionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/scene/Scene.h"
#include "support/TestActions.h"

using namespace engine;
using testing_support::Call;
using testing_support::Progress;

namespace {

class Actions : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        driver.director().runWithScene(scene);
    }
    Node* addNode() {
        Node* node = Node::create();
        scene->addChild(node);
        return node;
    }

    HeadlessDriver driver;
    Scene* scene = nullptr;
};

TEST_F(Actions, IntervalTimeCountsFromItsFirstFrame) {
    struct Case {
        float duration;
        int framesToEnd;
    };
    for (Case c : {Case{0.5f, 30}, Case{1.0f, 60}, Case{0.0f, 1}, Case{0.2f, 12}}) {
        SCOPED_TRACE(c.duration);
        Node* node = addNode();
        std::vector<float> seen;
        node->runAction(Progress::create(c.duration, [&](float t) { seen.push_back(t); }));
        driver.advance((c.framesToEnd - 1) / 60.0f);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        driver.step();
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.framesToEnd));
        EXPECT_FLOAT_EQ(seen.back(), 1.0f);
        if (c.framesToEnd > 1) {
            EXPECT_NEAR(seen.front(), 1.0f / c.framesToEnd, 1e-5);
        }
    }
}

TEST_F(Actions, StepInTheOrderAdded) {
    Node* a = addNode();
    Node* b = addNode();
    std::string order;
    auto note = [&](char c) { return Progress::create(1, [&order, c](float) { order += c; }); };
    b->runAction(note('1'));
    a->runAction(note('2'));
    b->runAction(note('3'));
    a->runAction(note('4'));
    driver.step();
    EXPECT_EQ(order, "1324") << "targets in the order they first ran an action, then by arrival";
}

TEST_F(Actions, EndCallbackRemovesItsOwnNode) {
    Node* doomed = addNode();
    Node* other = addNode();
    int laterSteps = 0, otherSteps = 0;
    // Once the frame has released the creation reference the node's only owner is its parent:
    // removing it mid-step would free it under the running action.
    driver.step();
    doomed->runAction(Call::create([&] { doomed->removeFromParent(); }));
    doomed->runAction(Progress::create(1, [&](float) { ++laterSteps; }));
    other->runAction(Progress::create(1, [&](float) { ++otherSteps; }));
    driver.step();
    EXPECT_EQ(laterSteps, 0) << "the clean-up stopped the node's other action";
    EXPECT_EQ(otherSteps, 1);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    driver.advance(0.5f);
    EXPECT_EQ(otherSteps, 31);
}

TEST_F(Actions, CallbacksStopActionsDuringTheStep) {
    Node* a = addNode();
    Node* b = addNode();
    int aSteps = 0, bSteps = 0, selfSteps = 0;
    ActionManager& manager = *driver.director().getActionManager();
    // The first action stops every action of its node, itself included, and one of another node.
    Action* bAction = Progress::create(1, [&](float) { ++bSteps; });
    a->runAction(Progress::create(1, [&](float t) {
        ++selfSteps;
        if (selfSteps == 2) {
            a->stopAllActions();
            b->stopAction(bAction);
        }
    }));
    a->runAction(Progress::create(1, [&](float) { ++aSteps; }));
    b->runAction(bAction);
    driver.step();
    driver.step();
    EXPECT_EQ(selfSteps, 2);
    EXPECT_EQ(aSteps, 1) << "stopped before its turn in the second frame";
    EXPECT_EQ(bSteps, 1);
    EXPECT_EQ(manager.getNumberOfRunningActions(), 0u);
    driver.advance(0.5f);
    EXPECT_EQ(selfSteps + aSteps + bSteps, 4);

    // An action started from inside a step begins in the next frame.
    int started = 0;
    a->runAction(
        Call::create([&] { a->runAction(Progress::create(1, [&](float) { ++started; })); }));
    driver.step();
    EXPECT_EQ(started, 0);
    driver.step();
    EXPECT_EQ(started, 1);
}

TEST_F(Actions, TagsFindAndStopOneAction) {
    Node* node = addNode();
    Action* tagged = node->runAction(Progress::create(1));
    tagged->setTag(7);
    node->runAction(Progress::create(1))->setTag(7);
    EXPECT_EQ(node->getActionByTag(7), tagged);
    EXPECT_EQ(node->getActionByTag(8), nullptr);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_NE(node->getActionByTag(7), tagged);
    EXPECT_EQ(tagged->getTarget(), nullptr) << "a stopped action forgets its target";
}

TEST_F(Actions, NodeOffTheStageIsPausedAndCleanUpIsFinal) {
    struct Case {
        bool cleanup;
        int stepsAfterReturn;
    };
    for (Case c : {Case{false, 10}, Case{true, 0}}) {
        SCOPED_TRACE(c.cleanup ? "removed with clean-up" : "removed without clean-up");
        RefPtr<Node> node(addNode());
        int steps = 0, calls = 0;
        node->runAction(Progress::create(5, [&](float) { ++steps; }));
        node->schedule([&](float) { ++calls; }, 0, "tick");
        driver.step();
        node->removeFromParentAndCleanup(c.cleanup);
        driver.advance(0.5f);
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(calls, 1);
        // Back on the stage: a node that was cleaned up stays still for good.
        scene->addChild(node.get());
        driver.advance(10 / 60.0f);
        EXPECT_EQ(steps, 1 + c.stepsAfterReturn);
        EXPECT_EQ(calls, 1 + c.stepsAfterReturn);
        node->removeFromParent();
    }

    // A node that never entered the stage waits with its actions until it does.
    RefPtr<Node> offstage(Node::create());
    int steps = 0;
    offstage->runAction(Progress::create(1, [&](float) { ++steps; }));
    driver.advance(0.1f);
    EXPECT_EQ(steps, 0);
    scene->addChild(offstage.get());
    driver.step();
    EXPECT_EQ(steps, 1);
}

}  // namespace
