// The keyed node animator: its groups, setters and their log lines, the staggered runners'
// timing and callbacks, the presets' set-up and end states, and the errors of the presets that
// need a parent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/scene/Scene.h"
#include "ui/QZXNodeAnimator.h"

using namespace engine;

namespace {

// The animator is a singleton, so groups outlive a test. Sharing one key lets TearDown clear what
// the tests registered.
constexpr const char* kKey = "AnimatorTestGroup";

// Drives the real animator frame by frame on a headless director. A test registers nodes under the
// key with group(), starts a runner or preset, then steps with frame(), framesUntil() or
// untilStill() and compares node states and recorded frame numbers with frameAt(). Those numbers
// count from the call only if mFrame is 0 at that moment, so tests that have already stepped reset
// it around the call.
class Animator : public ::testing::Test {
protected:
    void SetUp() override {
        // The fly presets take their distances from this size: 768 across and 1024 up or down.
        Director::getInstance()->setDesignResolutionSize(768, 1024);
        scene = Scene::create();
        driver.director().runWithScene(scene);
        // This step bypasses frame(), so mFrame is still 0 when the test body begins.
        driver.step();
    }
    void TearDown() override { animator().onClearNodesForKey(kKey); }

    static QZXNodeAnimator& animator() { return *QZXNodeAnimator::getInstance(); }

    // Nodes on stage at (100 + 50 i, 200), registered under the key in order.
    std::vector<Node*> group(int count) {
        std::vector<Node*> nodes;
        for (int i = 0; i < count; ++i) {
            Node* node = Node::create();
            node->setPosition(100 + 50.0f * i, 200);
            scene->addChild(node);
            animator().addNodeForKey(kKey, node);
            nodes.push_back(node);
        }
        return nodes;
    }

    void frame() {
        // Counted before the step, so a callback that runs during the step reads the number of its
        // own frame, and the first frame is 1.
        ++mFrame;
        driver.step();
    }
    void framesUntil(int last) {
        // The target is an absolute frame number, not a number of steps: if mFrame is already
        // there, nothing runs.
        while (mFrame < last) {
            frame();
        }
    }
    // Runs until nothing under the scene has actions left (or a minute has passed).
    void untilStill() {
        for (int i = 0;
             i < 3600 && driver.director().getActionManager()->getNumberOfRunningActions() > 0;
             ++i) {
            frame();
        }
    }
    // The frame, counted from the call, in which something delayed by `seconds` happens: every
    // frame adds 1/60 s, the first one included.
    static int frameAt(float seconds) {
        // The small subtraction keeps a product that rounding has left a hair above a whole number
        // from costing an extra frame: 0.5 s gives ceil(29.999) = 30. A delay of 0 gives 1, since
        // even an immediate action first runs in the next frame.
        return std::max(1, static_cast<int>(std::ceil(seconds * 60.0f - 1e-3f)));
    }
    // A template that notes the frame each node starts it in.
    FiniteTimeAction* noteStart(std::vector<std::pair<Node*, int>>& into) {
        // The vector is held by reference, so it must outlive the running actions. mFrame is read
        // when a node's copy runs, not when the template is made.
        return CallFuncN::create([this, &into](Node* node) { into.push_back({node, mFrame}); });
    }

    HeadlessDriver driver;
    Scene* scene = nullptr;
    int mFrame = 0;
};

TEST_F(Animator, GroupsGrowByKeyAndForgetOnlyWhenCleared) {
    EXPECT_EQ(animator().numNodes("NeverUsed"), 0);
    EXPECT_FLOAT_EQ(animator().getScale("NeverUsed"), 1.0f);

    auto nodes = group(2);
    animator().addNodeForKey(kKey, nodes[0]);
    EXPECT_EQ(animator().numNodes(kKey), 3) << "a node added twice is two entries";
    EXPECT_EQ(animator().getNode(kKey, 2), nodes[0]);
    nodes[0]->setScale(0.5f);
    // getScale() returns the inverse, 1 / 0.5 = 2. It is the factor by which a fly-in lengthens
    // its travel for shrunken nodes.
    EXPECT_FLOAT_EQ(animator().getScale(kKey), 2.0f);

    // The first parent registered stays until the key is cleared.
    Node* first = Node::create();
    Node* second = Node::create();
    scene->addChild(first);
    scene->addChild(second);
    animator().addParentNodeForKey(kKey, first);
    animator().addParentNodeForKey(kKey, second);
    first->setContentSize({400, 100});
    second->setContentSize({800, 100});
    // The widths were set after the parents were registered, so the preset must read the width
    // when it starts: half of 400 is 200, where the second parent would give 400.
    animator().animateInSpin(kKey, 0.5f, 1);
    EXPECT_FLOAT_EQ(nodes[1]->getPositionX(), 200) << "placed at half the first parent's width";

    // Clearing forgets the key but leaves its running actions alone.
    animator().onClearNodesForKey(kKey);
    EXPECT_EQ(animator().numNodes(kKey), 0);
    EXPECT_GT(nodes[1]->getNumberOfRunningActions(), 0u);
    untilStill();
    // The spin still brings the node back to its old place, because its actions hold what they
    // need and no longer look at the group.
    EXPECT_EQ(nodes[1]->getPosition(), Vec2(150, 200));
    animator().addParentNodeForKey(kKey, second);
    animator().addNodeForKey(kKey, nodes[1]);
    animator().animateInSpin(kKey, 0.5f, 1);
    EXPECT_FLOAT_EQ(nodes[1]->getPositionX(), 400) << "a new parent after clearing";
}

TEST_F(Animator, GetNodeOutsideTheGroupIsAnOutOfRangeError) {
    // An unknown key behaves like an empty group, so even index 0 is out of range. Unlike the
    // setters, which log a bad index, getNode() throws.
    EXPECT_THROW(animator().getNode("NeverUsed", 0), std::out_of_range);
    group(2);
    EXPECT_THROW(animator().getNode(kKey, 2), std::out_of_range);
    EXPECT_THROW(animator().getNode(kKey, -1), std::out_of_range);
    EXPECT_NO_THROW(animator().getNode(kKey, 1));
}

TEST_F(Animator, SettersChangeTheNodesAndLogIndicesOutsideTheGroup) {
    auto nodes = group(2);
    // A null node is accepted and takes up an entry. The group now has indices 0 to 2, which makes
    // -1 and 3 the nearest bad ones.
    animator().addNodeForKey(kKey, nullptr);
    CapturingLog log;
    struct Case {
        std::function<void(int index)> set;
        const char* message;
    };
    // The messages are compared whole, including their wording about sprites, which differs from
    // the method names.
    const Case cases[] = {
        {[](int i) { animator().setNodeScale(kKey, i, 3); },
         "QZXNodeAnimator - Could not set character sprite scale, index out of bounds"},
        {[](int i) { animator().setNodeOpacity(kKey, i, 7); },
         "QZXNodeAnimator - Could not set character sprite opacity, index out of bounds"},
        {[](int i) { animator().setNodeRotation(kKey, i, 30); },
         "QZXNodeAnimator - Could not set character sprite rotation, index out of bounds"},
        {[](int i) {
             animator().runActionOnNodeAtIndex(kKey, i, MoveBy::create(0, {9, 9}));
         },
         "QZXNodeAnimator::runActionOnSpriteAtIndex - index out of bounds"},
    };
    for (const auto& c : cases) {
        for (int bad : {-1, 3}) {
            log.clear();
            c.set(bad);
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.message}) << bad;
        }
        log.clear();
        c.set(2);  // the empty entry: nothing to change, nothing to log
        c.set(1);
        EXPECT_EQ(log.lines(), std::vector<std::string>{});
    }
    // The move has no duration but still needs one frame to be applied. It takes node 1 from (150,
    // 200) to (159, 209).
    frame();
    EXPECT_FLOAT_EQ(nodes[1]->getScale(), 3);
    EXPECT_EQ(nodes[1]->getOpacity(), 7);
    EXPECT_FLOAT_EQ(nodes[1]->getRotation(), 30);
    EXPECT_EQ(nodes[1]->getPosition(), Vec2(159, 209));
    EXPECT_FLOAT_EQ(nodes[0]->getScale(), 1) << "other nodes are untouched";

    // Opacity drops the fraction and keeps the low eight bits.
    const std::pair<float, int> bytes[] = {
        {128.9f, 128}, {255, 255}, {300.7f, 44}, {-1, 255}, {NAN, 0}};
    // 300.7 is cut to 300, and 300 - 256 = 44. The low eight bits of -1 are all set, which gives
    // 255. NaN ends up as 0.
    for (auto [value, byte] : bytes) {
        animator().setAllNodesOpacity(kKey, value);
        EXPECT_EQ(nodes[0]->getOpacity(), byte) << value;
        EXPECT_EQ(nodes[1]->getOpacity(), byte) << value;
    }
    // The null entry is still in the group, so the calls for all nodes must pass over it too.
    animator().setAllNodesScale(kKey, 0.25f);
    animator().setAllNodesRotation(kKey, -45);
    animator().offsetAllNodesPositionBy(kKey, {-10, 5});
    for (Node* node : nodes) {
        EXPECT_FLOAT_EQ(node->getScale(), 0.25f);
        EXPECT_FLOAT_EQ(node->getRotation(), -45);
    }
    EXPECT_EQ(nodes[0]->getPosition(), Vec2(90, 205));
}

TEST_F(Animator, StaggeredRunnersStartNodeIAfterItsShareOfTheTotalDelay) {
    struct Case {
        int count;
        float totalDelay;
        bool reverse;
    };
    const Case cases[] = {
        {2, 1.0f, false}, {2, 1.0f, true}, {3, 1.0f, false}, {4, 0.5f, true}, {3, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " nodes over " << c.totalDelay
                                        << (c.reverse ? " reversed" : ""));
        // Frames are counted anew for each case, so the recorded numbers are relative to the
        // runner's call below.
        mFrame = 0;
        auto nodes = group(c.count);
        std::vector<std::pair<Node*, int>> starts;
        std::vector<int> called;
        auto callback = [&] { called.push_back(mFrame); };
        if (c.reverse) {
            animator().runActionOnAllNodesSequentiallyReverse(kKey, noteStart(starts), c.totalDelay,
                                                              callback);
        } else {
            animator().runActionOnAllNodesSequentially(kKey, noteStart(starts), c.totalDelay,
                                                       callback);
        }
        // The ten extra frames would reveal a start or a callback that comes late or twice.
        framesUntil(frameAt(c.totalDelay) + 10);
        ASSERT_EQ(starts.size(), nodes.size());
        // The delay is shared among the gaps between nodes, not among the nodes, so the last one
        // starts exactly at the total. Three nodes over 1 s start at 0, 0.5 and 1 s, in frames 1,
        // 30 and 60.
        const float step = c.totalDelay / static_cast<float>(c.count - 1);
        for (int i = 0; i < c.count; ++i) {
            // In reverse the last node has place 0. Four nodes over 0.5 s then start in frames 1,
            // 10, 20 and 30, from node 3 down to node 0.
            const int place = c.reverse ? c.count - 1 - i : i;
            auto found = std::find_if(starts.begin(), starts.end(),
                                      [&](const auto& s) { return s.first == nodes[i]; });
            ASSERT_NE(found, starts.end());
            EXPECT_EQ(found->second, frameAt(step * place)) << "node " << i;
        }
        // The template takes no time, so the callback falls in the same frame as the last start.
        EXPECT_EQ(called, std::vector<int>{frameAt(c.totalDelay)});
        // The key is cleared before the scene drops its children, so the next case begins with an
        // empty group and an empty scene.
        animator().onClearNodesForKey(kKey);
        scene->removeAllChildren();
    }
}

TEST_F(Animator, CallbackFollowsTheLastStartingNodeAndOnlyItLeavesWithTheFlag) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse" : "forward");
        mFrame = 0;
        auto nodes = group(3);
        // The carrier is the node that starts last: node 2 going forward, node 0 in reverse. The
        // callback and the removal hang on its action.
        Node* carrier = reverse ? nodes[0] : nodes[2];
        std::vector<int> called;
        bool onStageWhenCalled = false;
        auto callback = [&] {
            called.push_back(mFrame);
            // Noted inside the callback, because by the time the test looks the carrier has
            // already left the scene.
            onStageWhenCalled = carrier->getParent() == scene;
        };
        // The removal takes the scene's hold on the carrier away. This reference keeps the node
        // alive for the checks after it.
        carrier->retain();
        FiniteTimeAction* move = MoveBy::create(0.5f, {0, 40});
        if (reverse) {
            animator().runActionOnAllNodesSequentiallyReverse(kKey, move, 1.0f, true, callback);
        } else {
            animator().runActionOnAllNodesSequentially(kKey, move, 1.0f, true, callback);
        }
        EXPECT_EQ(move->getTarget(), nullptr) << "the template itself never runs";
        // The last node starts after 1 s and moves for 0.5 s, so the callback is due in frame 90.
        // Frame 89 must still be without it, and running on to frame 180 shows that it comes only
        // once.
        framesUntil(frameAt(1.5f) - 1);
        EXPECT_TRUE(called.empty());
        framesUntil(frameAt(3.0f));
        EXPECT_EQ(called, std::vector<int>{frameAt(1.5f)});
        EXPECT_TRUE(onStageWhenCalled) << "the callback comes before the removal";
        EXPECT_EQ(carrier->getParent(), nullptr);
        // Only the height is tested, as x is compared with itself: 200 + 40 = 240 means that the
        // move was finished before the node was removed.
        EXPECT_EQ(carrier->getPosition(), Vec2(carrier->getPositionX(), 240));
        for (Node* node : nodes) {
            if (node != carrier) {
                EXPECT_EQ(node->getParent(), scene);
                EXPECT_FLOAT_EQ(node->getPositionY(), 240);
            }
        }
        carrier->release();
        animator().onClearNodesForKey(kKey);
        scene->removeAllChildren();
    }
}

TEST_F(Animator, RunnersNeedTwoEntriesButRunAnEntryAddedTwiceTwice) {
    CapturingLog log;
    auto nodes = group(1);
    bool called = false;
    // With a single entry the runner logs and gives up. The action is not run and the callback is
    // not called either, so a caller that waits for the callback would wait for good.
    animator().runActionOnAllNodesSequentially(kKey, MoveBy::create(0.1f, {10, 0}), 1.0f,
                                               [&] { called = true; });
    // A callback that captures nothing is still a callback, never the removal flag.
    animator().runActionOnAllNodesSequentiallyReverse(kKey, MoveBy::create(0.1f, {10, 0}), 1.0f,
                                                      [] {});
    EXPECT_TRUE(
        log.contains("QZXNodeAnimator - runActionOnAllSpritesSequentially() requires at "
                     "least 2 children to operate"));
    EXPECT_TRUE(
        log.contains("QZXNodeAnimator - runActionOnAllSpritesSequentiallyReverse() "
                     "requires at least 2 children to operate"));
    // A preset's set-up still happens: the node is left off-screen to the left.
    animator().animateInFlyInFromLeft(kKey, 1.0f, [&] { called = true; });
    untilStill();
    EXPECT_FALSE(called);
    EXPECT_EQ(nodes[0]->getPosition(), Vec2(100 - 768, 200));

    // Run at once, a single node is enough; the same node twice moves twice.
    animator().addNodeForKey(kKey, nodes[0]);
    // Two entries are enough even if they are the same node. Each runs its own copy of the move,
    // so the node travels 2 x 10.
    animator().runActionOnAllNodesSequentially(kKey, MoveBy::create(0.1f, {10, 0}), 0.2f);
    untilStill();
    EXPECT_EQ(nodes[0]->getPosition(), Vec2(100 - 768 + 20, 200));
    // Clearing and adding once brings the group back to one entry, to show that the runner without
    // a stagger has no minimum of two.
    animator().onClearNodesForKey(kKey);
    animator().addNodeForKey(kKey, nodes[0]);
    int calls = 0;
    animator().runActionOnAllNodes(kKey, MoveBy::create(0.1f, {0, 5}), true, [&] { ++calls; });
    // Retaining after the call is early enough, because the removal can only happen in a later
    // frame.
    nodes[0]->retain();
    untilStill();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nodes[0]->getParent(), nullptr);
    EXPECT_FLOAT_EQ(nodes[0]->getPositionY(), 205);
    nodes[0]->release();
}

TEST_F(Animator, RunningAllAtOnceStartsEveryNodeInTheSameFrame) {
    auto nodes = group(3);
    std::vector<std::pair<Node*, int>> starts;
    // Both calls act on the same nodes: the second does not replace the first, and the two actions
    // run side by side.
    animator().runActionOnAllNodes(kKey, noteStart(starts));
    animator().runActionOnAllNodes(kKey, MoveBy::create(0.5f, {0, 10}), false);
    untilStill();
    ASSERT_EQ(starts.size(), 3u);
    for (const auto& [node, at] : starts) {
        EXPECT_EQ(at, 1);
        EXPECT_FLOAT_EQ(node->getPositionY(), 210);
        EXPECT_EQ(node->getParent(), scene);
    }
}

// One preset and its expected offsets, measured from the places that group() gives the nodes. The
// start offset is checked on node 1, the end offset on all three.
struct PresetCase {
    const char* name;
    std::function<void(const std::function<void()>&)> start;
    // The offset of node 1 right after the call, and at the end; its scale at the end.
    Vec2 startOffset, endOffset;
};

TEST_F(Animator, PresetsSetUpTheGroupAndEndWhereTheyShould) {
    // These match the design size from SetUp. The fly-out distances below come to 768 - 19.2 =
    // 748.8 across and 1024 - 25.6 = 998.4 up or down.
    const float w = 768, h = 1024;
    // A fly-out stops short of the full screen by half of five percent of it.
    const float mW = w - 0.05f * w * 0.5f, mH = h - 0.05f * h * 0.5f;
    QZXNodeAnimator& a = animator();
    const PresetCase cases[] = {
        {"fly in from left",
         [&](auto& cb) { a.animateInFlyInFromLeft(kKey, 0.5f, cb); },
         {-w, 0},
         {0, 0}},
        {"fly in from right",
         [&](auto& cb) { a.animateInFlyInFromRight(kKey, 0.5f, cb); },
         {w, 0},
         {0, 0}},
        {"fly in from top",
         [&](auto& cb) { a.animateInFlyInFromTop(kKey, 0.5f, cb); },
         {0, h},
         {0, 0}},
        {"fly in from bottom",
         [&](auto& cb) { a.animateInFlyInFromBottom(kKey, 0.5f, cb); },
         {0, -h},
         {0, 0}},
        {"drop from top",
         [&](auto& cb) { a.animateInDropFromTop(kKey, 0.5f, cb); },
         {0, h},
         {0, 0}},
        {"fly out to left",
         [&](auto& cb) { a.animateOutFlyOutToLeft(kKey, 0.5f, cb); },
         {0, 0},
         {-mW, 0}},
        {"fly out to right",
         [&](auto& cb) { a.animateOutFlyOutToRight(kKey, 0.5f, cb); },
         {0, 0},
         {mW, 0}},
        {"fly out to top",
         [&](auto& cb) { a.animateOutFlyOutToTop(kKey, 0.5f, cb); },
         {0, 0},
         {0, mH}},
        {"fly out to bottom",
         [&](auto& cb) { a.animateOutFlyOutToBottom(kKey, 0.5f, cb); },
         {0, 0},
         {0, -mH}},
        {"typewriter",
         [&](auto& cb) { a.animateInTypewriterForward(kKey, 0.5f, cb); },
         {0, 0},
         {0, 0}},
        {"typewriter backward",
         [&](auto& cb) { a.animateInTypewriterBackward(kKey, 0.5f, cb); },
         {0, 0},
         {0, 0}},
        {"swell in", [&](auto& cb) { a.animateInSwell(kKey, 0.5f, 0.2f, cb); }, {0, 0}, {0, 0}},
        {"swell", [&](auto& cb) { a.animateSwell(kKey, 0.5f, cb); }, {0, 0}, {0, 0}},
        {"rainbow", [&](auto& cb) { a.animateRainbow(kKey, 0.5f, cb); }, {0, 0}, {0, 0}},
        {"jump", [&](auto& cb) { a.animateJump(kKey, 0.5f, 30, cb); }, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto nodes = group(3);
        int calls = 0;
        c.start([&] { ++calls; });
        // No frame has run yet, so the preset must have moved the nodes within the call itself.
        // Otherwise a fly-in would show them in place for one frame.
        EXPECT_NEAR(nodes[1]->getPositionX(), 150 + c.startOffset.x, 1e-2f);
        EXPECT_NEAR(nodes[1]->getPositionY(), 200 + c.startOffset.y, 1e-2f);
        untilStill();
        EXPECT_EQ(calls, 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(nodes[i]->getPositionX(), 100 + 50 * i + c.endOffset.x, 1e-2f) << i;
            EXPECT_NEAR(nodes[i]->getPositionY(), 200 + c.endOffset.y, 1e-2f) << i;
            // Scale and colour are checked for each preset, so the swells and the typewriter must
            // come back to 1 and the rainbow to white.
            EXPECT_FLOAT_EQ(nodes[i]->getScale(), 1) << i;
            EXPECT_EQ(nodes[i]->getColor(), Color3B(255, 255, 255)) << i;
        }
        animator().onClearNodesForKey(kKey);
        scene->removeAllChildren();
    }
}

TEST_F(Animator, PresetsPassThroughTheirMiddleStates) {
    auto nodes = group(2);
    // Half-size nodes travel twice the screen.
    animator().setAllNodesScale(kKey, 0.5f);
    animator().animateInFlyInFromLeft(kKey, 1.0f);
    EXPECT_FLOAT_EQ(nodes[0]->getPositionX(), 100 - 2 * 768);
    untilStill();
    animator().animateInTypewriterForward(kKey, 1.0f);
    // The typewriter hides its nodes at scale 0 and brings them out at 1. The 0.5 set earlier is
    // not restored, so the steps below start from full size.
    EXPECT_FLOAT_EQ(nodes[0]->getScale(), 0);
    mFrame = 0;
    frame();
    EXPECT_FLOAT_EQ(nodes[0]->getScale(), 1) << "the first letter pops at once";
    EXPECT_FLOAT_EQ(nodes[1]->getScale(), 0);
    untilStill();
    EXPECT_FLOAT_EQ(nodes[1]->getScale(), 1);

    // The puzzle screen's special buttons: swell to 1.5 in 0.2 s and back in 0.2 s.
    animator().animateInSwell(kKey, 1.0f, 1.0f);
    mFrame = 0;
    framesUntil(frameAt(0.2f));
    EXPECT_NEAR(nodes[0]->getScale(), 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(nodes[1]->getScale(), 1);
    // Node 1 starts one second after node 0, so it reaches its peak at 1.2 s, in frame 72.
    framesUntil(frameAt(1.2f));
    EXPECT_NEAR(nodes[1]->getScale(), 1.5f, 1e-4f);
    untilStill();

    animator().animateRainbow(kKey, 1.0f);
    mFrame = 0;
    // A tint lasts 0.2 s: the first, red, is complete in frame 12 and the fifth, blue, in frame
    // 60.
    framesUntil(frameAt(0.2f));
    EXPECT_EQ(nodes[0]->getColor(), Color3B(255, 0, 0));
    framesUntil(frameAt(1.0f));
    EXPECT_EQ(nodes[0]->getColor(), Color3B(0, 0, 255)) << "the fifth tint after one second";
    untilStill();

    CapturingLog log;
    animator().animateJump(kKey, 1.0f, 30);
    EXPECT_TRUE(log.contains("animateJump"));
    float highest = 0;
    for (int i = 0; i < 30; ++i) {
        frame();
        highest = std::max(highest, nodes[0]->getPositionY() - 200);
        EXPECT_FLOAT_EQ(nodes[1]->getPositionY(), 200) << "the second node waits a second";
    }
    // The height is sampled once a frame and the top of the jump can fall between two samples,
    // hence the wide tolerance.
    EXPECT_NEAR(highest, 30, 0.5f);
    untilStill();
}

TEST_F(Animator, FlyPastCrossesTheScreenAndRemovesTheNodeThatStartsLast) {
    auto nodes = group(3);
    // The group starts in reverse order, so node 0 is last and is the one removed at the end. It
    // is retained so that its final position can still be read.
    nodes[0]->retain();
    int calls = 0;
    animator().flyPastAndRemove(kKey, 1.0f, [&] { ++calls; });
    EXPECT_FLOAT_EQ(nodes[2]->getPositionX(), 200 - 768);
    // The last node starts at once: in the middle of the screen after 0.5 s, drifting and
    // swelling for 0.9 s.
    mFrame = 0;
    framesUntil(frameAt(0.5f));
    const float pause = 768 * 0.05f;
    // The pass slows down around the node's own place. The slow stretch is 5 percent of the width,
    // 38.4, and begins half of that before the place, at 200 - 19.2 = 180.8.
    EXPECT_NEAR(nodes[2]->getPositionX(), 200 - pause / 2, 1e-2f);
    // 0.95 s is halfway through the 0.9 s drift that began at 0.5 s, which is where the scale
    // peaks.
    framesUntil(frameAt(0.95f));
    EXPECT_NEAR(nodes[2]->getScale(), 1.5f, 1e-3f);
    untilStill();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nodes[0]->getParent(), nullptr);
    EXPECT_NEAR(nodes[0]->getPositionX(), 100 + 768, 1e-2f);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(nodes[i]->getParent(), scene);
        EXPECT_NEAR(nodes[i]->getPositionX(), 100 + 50 * i + 768, 1e-2f);
    }
    nodes[0]->release();
}

TEST_F(Animator, PresetsOnAParentThrowWithoutOneAndChangeNothing) {
    auto nodes = group(2);
    // 90 is neither of the values that a reveal sets, 0 and 255, so a set-up that ran before the
    // error would show.
    nodes[1]->setOpacity(90);
    struct Case {
        std::function<void()> start;
        const char* message;
    };
    const Case cases[] = {
        {[] { animator().animateInRevealFromLeft(kKey, 0.5f); },
         "animateInRevealFromLeft need a parent node, call addParentNodeForKey before "
         "animateInSpin with same key of other child nodes"},
        {[] { animator().animateInSpin(kKey, 0.5f, 2); },
         "animateInSpin need a parent node, call addParentNodeForKey before animateInSpin with "
         "same key of other child nodes"},
        {[] { animator().animateStretchElastic(kKey, 0.3f, 0.6f, 1.2f); },
         "animateStretchElastic need a parent node, call addParentNodeForKey before "
         "animateInSpin with same key of other child nodes"},
    };
    for (const auto& c : cases) {
        try {
            c.start();
            // Reached only if the preset did not throw. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(nodes[1]->getOpacity(), 90);
        EXPECT_EQ(nodes[1]->getPosition(), Vec2(150, 200));
        // The parent is checked before any set-up, so a failed call leaves no half-started
        // animation behind.
        EXPECT_EQ(nodes[1]->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(Animator, RevealSpinAndStretchUnfoldFromTheParent) {
    Node* parent = Node::create();
    parent->setContentSize({600, 100});
    scene->addChild(parent);
    std::vector<Node*> nodes;
    for (int i = 0; i < 3; ++i) {
        Node* node = Node::create();
        node->setPosition(100 + 100.0f * i, 50);
        // The explicit z order of 1 gives the reveal a value to restore. It raises node 0 from 1
        // to 11 and later puts it back.
        parent->addChild(node, 1);
        animator().addNodeForKey(kKey, node);
        nodes.push_back(node);
    }
    animator().addParentNodeForKey(kKey, parent);

    // Reveal: the others come out from behind node 0, which stands in front meanwhile.
    int calls = 0;
    animator().animateInRevealFromLeft(kKey, 0.5f, [&] { ++calls; });
    EXPECT_EQ(nodes[0]->getOpacity(), 255);
    EXPECT_EQ(nodes[0]->getLocalZOrder(), 11);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(nodes[i]->getOpacity(), 0);
        // The hidden nodes wait at the place of node 0, from where they slide to their own
        // positions.
        EXPECT_EQ(nodes[i]->getPosition(), Vec2(100, 50));
    }
    untilStill();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nodes[0]->getLocalZOrder(), 1) << "node 0 takes its own place again";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nodes[i]->getOpacity(), 255);
        EXPECT_NEAR(nodes[i]->getPositionX(), 100 + 100 * i, 1e-2f);
    }

    // Spin: from the parent's middle, the parent turning and the children turning back.
    animator().animateInSpin(kKey, 0.5f, 2, [&] { ++calls; });
    // Half the parent's width of 600 is 300, where all the children start, hidden, whatever their
    // own x.
    for (Node* node : nodes) {
        EXPECT_EQ(node->getOpacity(), 0);
        EXPECT_FLOAT_EQ(node->getPositionX(), 300);
    }
    untilStill();
    EXPECT_EQ(calls, 2);
    // Two turns are 2 x 360 = 720 degrees. The children turn by the same amount the other way, so
    // they stay upright on screen. The angles are not set back to 0 at the end.
    EXPECT_NEAR(parent->getRotation(), 720, 1e-2f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(nodes[i]->getRotation(), -720, 1e-2f);
        EXPECT_EQ(nodes[i]->getOpacity(), 255);
        EXPECT_NEAR(nodes[i]->getPositionX(), 100 + 100 * i, 1e-2f);
    }

    // Stretch: out to (x - a quarter of the parent's width) times the factor, and back.
    animator().animateStretchElastic(kKey, 0.25f, 1.0f, 1.5f, [&] { ++calls; });
    mFrame = 0;
    framesUntil(frameAt(0.25f));
    // A quarter of the parent's width is 150, so the nodes at 100, 200 and 300 reach -75, 75 and
    // 225. The factor applies to the distance from x = 150, and the result is not shifted back by
    // it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(nodes[i]->getPositionX(), (100 + 100 * i - 150) * 1.5f, 1e-2f);
    }
    untilStill();
    // One counter runs through all three presets, so 3 means one callback from each.
    EXPECT_EQ(calls, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(nodes[i]->getPositionX(), 100 + 100 * i, 1e-2f);
        EXPECT_FLOAT_EQ(nodes[i]->getPositionY(), 50);
    }
}

}  // namespace
