// The order of stage hooks as scenes are run, pushed, popped and replaced, with and without a
// cross-fade, and what entering and leaving the stage does to a node's callbacks.
#include <gtest/gtest.h>

#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/Transition.h"
#include "support/HookProbe.h"

using namespace engine;
using testing_support::Journal;
using testing_support::NodeProbe;
using testing_support::SceneProbe;
using testing_support::take;

namespace {

class StageHooks : public ::testing::Test {
protected:
    // A scene "X" with one child "x1", tagged.
    Scene* makeScene(const std::string& name, int tag) {
        SceneProbe* scene = SceneProbe::create(name, journal);
        scene->setTag(tag);
        std::string child = name;
        child[0] = static_cast<char>(std::tolower(child[0]));
        scene->addChild(NodeProbe::create(child + "1", journal));
        return scene;
    }

    // The journal outlives the driver, whose teardown still writes into it.
    Journal journal;
    HeadlessDriver driver;
    Director& director = driver.director();
};

const Journal kAEnters = {"A:enter", "a1:enter", "A:enterFinished", "a1:enterFinished"};
const Journal kBEnters = {"B:enter", "b1:enter", "B:enterFinished", "b1:enterFinished"};

TEST_F(StageHooks, PlainPushPopAndReplace) {
    director.runWithScene(makeScene("A", 100));
    EXPECT_EQ(take(journal), kAEnters);

    // Pushed over: the scene leaves the stage but is not cleaned up.
    director.pushScene(makeScene("B", 200));
    EXPECT_TRUE(journal.empty()) << "scene changes wait for the frame";
    driver.step();
    Journal expected = {"A:exitStarted", "a1:exitStarted", "a1:exit", "A:exit"};
    expected.insert(expected.end(), kBEnters.begin(), kBEnters.end());
    EXPECT_EQ(take(journal), expected);
    EXPECT_EQ(director.getSceneStackTags(), (std::vector<int>{100, 200}));

    // Popped: gone for good, cleaned up after it exits; the one below enters again.
    director.popScene();
    driver.step();
    expected = {"B:exitStarted", "b1:exitStarted", "b1:exit", "B:exit", "B:cleanup", "b1:cleanup"};
    expected.insert(expected.end(), kAEnters.begin(), kAEnters.end());
    EXPECT_EQ(take(journal), expected);

    // Replaced: cleaned up as well.
    director.replaceScene(makeScene("B", 200));
    driver.step();
    expected = {"A:exitStarted", "a1:exitStarted", "a1:exit", "A:exit", "A:cleanup", "a1:cleanup"};
    expected.insert(expected.end(), kBEnters.begin(), kBEnters.end());
    EXPECT_EQ(take(journal), expected);
    EXPECT_EQ(director.getSceneStackTags(), (std::vector<int>{200}));
}

TEST_F(StageHooks, CrossFadeHoldsBothScenesUntilItEnds) {
    struct Case {
        bool replace;
        Journal atEnd;
        std::vector<int> tags;
    };
    const Case cases[] = {
        {false, {"a1:exit", "A:exit", "B:enterFinished", "b1:enterFinished"}, {100, 200}},
        {true,
         {"a1:exit", "A:exit", "B:enterFinished", "b1:enterFinished", "A:cleanup", "a1:cleanup"},
         {200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace ? "replace" : "push");
        Director::resetInstance();
        journal.clear();
        Director& d = *Director::getInstance();
        d.runWithScene(makeScene("A", 100));
        take(journal);
        Scene* b = makeScene("B", 200);
        auto* fade = TransitionCrossFade::create(0.5f, b);
        c.replace ? d.replaceScene(fade) : d.pushScene(fade);
        driver.step();
        EXPECT_EQ(take(journal),
                  (Journal{"A:exitStarted", "a1:exitStarted", "B:enter", "b1:enter"}));
        EXPECT_EQ(d.getRunningScene(), fade);
        EXPECT_EQ(d.getSceneStackTags(), c.tags) << "the stack shows the incoming scene's tag";

        // 0.5 s is 30 frames from the frame after the transition took the stage.
        driver.advance(29 / 60.0f);
        EXPECT_TRUE(journal.empty());
        EXPECT_EQ(d.getRunningScene(), fade);
        driver.step();
        EXPECT_EQ(take(journal), c.atEnd);
        EXPECT_EQ(d.getRunningScene(), b);
        EXPECT_EQ(d.getSceneStackTags(), c.tags);
        EXPECT_EQ(b->getOpacity(), 255);
    }
}

TEST_F(StageHooks, CoveredSceneGetsItsFullOpacityBack) {
    Scene* a = makeScene("A", 100);
    director.runWithScene(a);
    director.pushScene(TransitionCrossFade::create(0.5f, makeScene("B", 200)));
    driver.advance(0.25f);
    EXPECT_EQ(a->getOpacity(), 255) << "the fade blends the scene's picture, not its nodes";
    driver.advance(0.5f);
    director.popScene();
    driver.step();
    EXPECT_EQ(director.getRunningScene(), a);
    EXPECT_EQ(a->getOpacity(), 255);
    EXPECT_EQ(a->getChildren()[0]->getDisplayedOpacity(), 255);
}

TEST_F(StageHooks, PopToRootCleansEveryPoppedScene) {
    director.runWithScene(makeScene("A", 100));
    director.pushScene(makeScene("B", 200));
    driver.step();
    director.pushScene(makeScene("C", 300));
    driver.step();
    take(journal);
    director.popToRootScene();
    driver.step();
    Journal expected = {"B:cleanup", "b1:cleanup", "C:exitStarted", "c1:exitStarted",
                        "c1:exit",   "C:exit",     "C:cleanup",     "c1:cleanup"};
    expected.insert(expected.end(), kAEnters.begin(), kAEnters.end());
    EXPECT_EQ(take(journal), expected);
    EXPECT_EQ(director.getSceneStackTags(), (std::vector<int>{100}));
}

TEST_F(StageHooks, PoppingTheLastSceneEndsTheGame) {
    director.runWithScene(makeScene("A", 100));
    director.popScene();
    EXPECT_TRUE(director.isEnded());
    std::uint64_t frames = driver.frames();
    driver.advance(1);
    EXPECT_EQ(driver.frames(), frames) << "an ended game runs no more frames";
}

TEST_F(StageHooks, ChildrenJoiningAndLeavingARunningScene) {
    Scene* a = makeScene("A", 100);
    director.runWithScene(a);
    take(journal);

    NodeProbe* n = NodeProbe::create("n", journal);
    n->addChild(NodeProbe::create("n1", journal));
    a->addChild(n);
    EXPECT_EQ(take(journal),
              (Journal{"n:enter", "n1:enter", "n:enterFinished", "n1:enterFinished"}));

    RefPtr<Node> kept(n);
    n->removeFromParentAndCleanup(false);
    EXPECT_EQ(take(journal), (Journal{"n:exitStarted", "n1:exitStarted", "n1:exit", "n:exit"}));
    EXPECT_FALSE(n->isRunning());

    a->addChild(n);
    take(journal);
    n->removeFromParent();
    EXPECT_EQ(take(journal), (Journal{"n:exitStarted", "n1:exitStarted", "n1:exit", "n:exit",
                                      "n:cleanup", "n1:cleanup"}));
}

TEST_F(StageHooks, CoveredNodesPauseAndResume) {
    Scene* a = makeScene("A", 100);
    director.runWithScene(a);
    int ticks = 0;
    a->getChildren()[0]->schedule([&](float) { ++ticks; }, 0, "tick");
    driver.advance(0.1f);
    EXPECT_EQ(ticks, 6);

    // The scene stays on the stage for the rest of the frame in which the push is asked for.
    director.pushScene(makeScene("B", 200));
    driver.step();
    EXPECT_EQ(ticks, 7);
    driver.advance(0.5f);
    EXPECT_EQ(ticks, 7) << "a covered scene's callbacks wait";

    director.popScene();
    driver.step();
    driver.advance(0.1f);
    EXPECT_EQ(ticks, 13) << "and run again once it is back";
}

}  // namespace

namespace {

// Removes itself from its parent in its own per-frame update.
class SelfRemover : public Node {
public:
    static SelfRemover* create() { return makeRef<SelfRemover>(); }
    void update(float) override {
        ++updates;
        removeFromParent();
    }
    static inline int updates = 0;
};

TEST_F(StageHooks, CallbacksChangingTheStageMidFrame) {
    Scene* a = makeScene("A", 100);
    director.runWithScene(a);
    Node* pusher = Node::create();
    Node* victim = Node::create();
    SelfRemover* remover = SelfRemover::create();
    a->addChild(pusher);
    a->addChild(victim);
    a->addChild(remover);
    driver.step();  // from here on the scene is each node's only owner

    int victimCalls = 0;
    Scene* b = makeScene("B", 200);
    // In one frame: a node leaves in its own update, another pushes a scene and removes a node
    // whose callback comes later in the same frame.
    remover->scheduleUpdate();
    pusher->scheduleOnce(
        [&](float) {
            director.pushScene(b);
            victim->removeFromParent();
        },
        0, "push");
    victim->schedule([&](float) { ++victimCalls; }, 0, "late");
    driver.step();
    EXPECT_EQ(SelfRemover::updates, 1);
    EXPECT_EQ(victimCalls, 0);
    EXPECT_EQ(director.getRunningScene(), b);
    EXPECT_EQ(a->getChildrenCount(), 2u) << "the child a1 and the pusher are left";

    // A pop asked for from a touch handler of the scene being popped.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        director.popScene();
        return true;
    };
    listener->onTouchEnded = [&](Touch*, Event*) { b->removeAllChildren(); };
    director.getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, b);
    driver.tap({10, 10});
    EXPECT_EQ(director.getRunningScene(), a);
    EXPECT_EQ(director.getSceneStackTags(), (std::vector<int>{100}));
}

}  // namespace
