// Touch and key dispatch through the director's input queue: topmost node first, swallowing,
// claims, visibility, fixed priorities, and listeners or nodes going away mid-dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/Transition.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Pads on the running scene write what they hear into the journal, and tapAndTake() plays one
// press, move and release and returns the lines. Comparing them with an exact list checks the
// order of the listeners and also which ones stayed silent.
class Touches : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
    }

    // A 100 x 100 square with its lower-left corner at `corner`, claiming touches inside it.
    Node* pad(const std::string& name, Vec2 corner, Node* parent, int z = 0, bool swallow = true) {
        Node* node = Node::create();
        node->setContentSize({100, 100});
        node->setPosition(corner);
        parent->addChild(node, z);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // The returned value is the claim: a pad that returns false hears neither the move nor the
        // release. The lambda holds copies of the name and node pointer, as it runs after pad()
        // has returned.
        listener->onTouchBegan = [=, this](Touch* t, Event* e) {
            // In the pad's own space a touch at (50, 50) is (40, 40) for a corner at (10, 10),
            // which is claimed, and (-10, -10) for a corner at (60, 60), which is not.
            Vec2 local = node->convertToNodeSpace(t->getLocation());
            bool inside = Rect(0, 0, 100, 100).containsPoint(local);
            if (inside)
                journal.push_back(name + ":began");
            EXPECT_EQ(e->getCurrentTarget(), node);
            return inside;
        };
        listener->onTouchMoved = [=, this](Touch*, Event*) { journal.push_back(name + ":moved"); };
        listener->onTouchEnded = [=, this](Touch*, Event*) { journal.push_back(name + ":ended"); };
        director.getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return node;
    }

    Journal tapAndTake(Vec2 point) {
        driver.touchDown(point);
        driver.touchMove(point + Vec2(1, 1));
        driver.touchUp(point + Vec2(1, 1));
        driver.step();
        Journal lines;
        lines.swap(journal);
        return lines;
    }

    // Declared before the driver and so destroyed after it, since the listeners write here through
    // their captured fixture pointer.
    Journal journal;
    HeadlessDriver driver;
    Director& director = driver.director();
    Scene* scene = nullptr;
};

TEST_F(Touches, TopmostInDrawOrderHearsFirst) {
    struct Case {
        const char* name;
        std::function<void()> build;
        Journal expected;
    };
    const Vec2 o(10, 10);
    const Case cases[] = {
        {"the later of two equals is on top",
         [&] {
             pad("A", o, scene);
             pad("B", o, scene);
         },
         {"B:began", "B:moved", "B:ended"}},
        {"a higher z is on top whatever the arrival",
         [&] {
             pad("A", o, scene, 1);
             pad("B", o, scene, 0);
         },
         {"A:began", "A:moved", "A:ended"}},
        {"a child is above its parent, below it with a negative z",
         [&] {
             // The pad "over" claims without swallowing, so the touch goes on to P. P swallows it,
             // and "under" stays silent.
             Node* parent = pad("P", o, scene);
             pad("under", {0, 0}, parent, -1);
             pad("over", {0, 0}, parent, 0, false);
         },
         {"over:began", "P:began", "over:moved", "P:moved", "over:ended", "P:ended"}},
        {"a listener that does not claim passes the touch on",
         [&] {
             // B is on top and set to swallow, but the point lies outside it; swallowing takes
             // effect only with a claim.
             pad("A", o, scene);
             pad("B", {60, 60}, scene);
         },
         {"A:began", "A:moved", "A:ended"}},
        {"without swallowing both claim and both hear the rest",
         [&] {
             pad("A", o, scene);
             pad("B", o, scene, 0, false);
         },
         {"B:began", "A:began", "B:moved", "A:moved", "B:ended", "A:ended"}},
        {"hidden nodes and the children of hidden nodes hear nothing",
         [&] {
             // B is hidden itself, C only through its parent. Both lie over A and would swallow,
             // so a touch reaching either would cost A its lines.
             pad("A", o, scene);
             pad("B", o, scene)->setVisible(false);
             Node* hidden = Node::create();
             scene->addChild(hidden);
             hidden->setVisible(false);
             pad("C", o, hidden);
         },
         {"A:began", "A:moved", "A:ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the previous case's pads and their listeners away; left there, they would compete
        // with the new ones.
        scene->removeAllChildren();
        c.build();
        EXPECT_EQ(tapAndTake({50, 50}), c.expected);
    }
}

TEST_F(Touches, LocationsAreDesignPointsOfTheTouch) {
    Node* node = pad("A", {0, 0}, scene);
    (void)node;
    std::vector<Vec2> seen;
    auto* spy = EventListenerTouchOneByOne::create();
    spy->onTouchBegan = [&](Touch* t, Event*) { return true; };
    spy->onTouchMoved = [&](Touch* t, Event*) {
        // The list is replaced at each move, so the checks see the second one: (25, 40) to (27,
        // 45) is a delta of (2, 5). If the two queued moves were merged, the previous point would
        // be (20, 30).
        seen = {t->getLocation(), t->getPreviousLocation(), t->getStartLocation(), t->getDelta()};
    };
    // Fixed priority -1 is asked before the pad, which would swallow the touch.
    director.getEventDispatcher()->addEventListenerWithFixedPriority(spy, -1);
    driver.touchDown({20, 30}, 4);
    driver.touchMove({25, 40}, 4);
    driver.touchMove({27, 45}, 4);
    driver.step();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].equals({27, 45}));
    EXPECT_TRUE(seen[1].equals({25, 40}));
    EXPECT_TRUE(seen[2].equals({20, 30}));
    EXPECT_TRUE(seen[3].equals({2, 5}));
}

TEST_F(Touches, FixedPrioritiesAroundTheSceneGraph) {
    pad("graph", {0, 0}, scene, 0, false);
    auto fixed = [&](const std::string& name, int priority) {
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [=, this](Touch*, Event*) {
            journal.push_back(name);
            return false;
        };
        director.getEventDispatcher()->addEventListenerWithFixedPriority(l, priority);
        return l;
    };
    // Order follows the number, not the arrival: -10, -1, the scene graph, 5, 7. The graph pad
    // must not swallow, or the last two would hear nothing.
    fixed("late", 5);
    fixed("first", -10);
    fixed("early", -1);
    fixed("later", 7);
    EventListener* zero = fixed("zero", 0);
    EXPECT_FALSE(zero->isRegistered()) << "priority 0 belongs to the scene graph";
    EXPECT_EQ(tapAndTake({50, 50}), (Journal{"first", "early", "graph:began", "late", "later",
                                             "graph:moved", "graph:ended"}));
}

TEST_F(Touches, ListenersAndNodesGoingAwayMidDispatch) {
    EventDispatcher& dispatcher = *director.getEventDispatcher();
    Node* bottom = pad("bottom", {0, 0}, scene, 0, false);
    Node* top = pad("top", {0, 0}, scene, 0, false);
    auto* remover = EventListenerTouchOneByOne::create();
    // Heard first: removes the bottom pad's listeners, then the top pad itself on release.
    remover->onTouchBegan = [&](Touch*, Event*) {
        // Neither pad swallows, so it is this removal that keeps the bottom pad out of the press
        // already under way.
        dispatcher.removeEventListenersForTarget(bottom);
        return true;
    };
    // Needs the claim above to be called at all. It runs before the top pad's own release handler,
    // so that pad gets no ended line.
    remover->onTouchEnded = [&](Touch*, Event*) { top->removeFromParent(); };
    dispatcher.addEventListenerWithFixedPriority(remover, -1);
    driver.step();  // the pool lets go, so the parent is each pad's only owner
    EXPECT_EQ(tapAndTake({50, 50}), (Journal{"top:began", "top:moved"}));
    EXPECT_EQ(scene->getChildrenCount(), 1u);

    // A node that removes itself while its own listener runs.
    Node* self = pad("self", {200, 200}, scene);
    auto* selfRemover = EventListenerTouchOneByOne::create();
    selfRemover->setSwallowTouches(true);
    selfRemover->onTouchBegan = [=](Touch*, Event*) {
        // The parent is the node's only owner by then, so the node goes away while its listener is
        // still running, before the claim is returned.
        self->removeFromParent();
        return true;
    };
    // Its release handler would reach for the top pad again, which has already left the scene.
    dispatcher.removeEventListener(remover);
    dispatcher.addEventListenerWithSceneGraphPriority(selfRemover, self);
    driver.step();
    std::size_t before = dispatcher.listenerCount();
    EXPECT_TRUE(tapAndTake({250, 250}).empty()) << "the claim died with its node";
    // The node takes both its listeners with it: the pad's own and the self remover.
    EXPECT_EQ(dispatcher.listenerCount(), before - 2);
}

TEST_F(Touches, KeysReachEveryListenerUntilOneStopsThem) {
    EventDispatcher& dispatcher = *director.getEventDispatcher();
    Node* layer = Node::create();
    scene->addChild(layer);
    auto keys = [&](const std::string& name, bool stop) {
        auto* l = EventListenerKeyboard::create();
        l->onKeyReleased = [=, this](KeyCode key, Event* e) {
            journal.push_back(name + (key == KeyCode::KEY_BACK ? ":back" : ":other"));
            if (stop)
                e->stopPropagation();
        };
        return l;
    };
    // Registered before the layer's listener yet heard after it, because the layer is a child
    // drawn above the scene.
    dispatcher.addEventListenerWithSceneGraphPriority(keys("scene", false), scene);
    dispatcher.addEventListenerWithSceneGraphPriority(keys("layer", false), layer);
    layer->setVisible(false);
    driver.pressKey(KeyCode::KEY_BACK);
    EXPECT_EQ(journal, (Journal{"layer:back", "scene:back"})) << "keys ignore visibility";
    journal.clear();
    dispatcher.addEventListenerWithFixedPriority(keys("stopper", true), -1);
    // The stopper comes before the scene graph and ends the event there, so the layer and the
    // scene add no lines.
    driver.pressKey(KeyCode::KEY_BACKSPACE);
    EXPECT_EQ(journal, (Journal{"stopper:other"}));
}

TEST_F(Touches, CoveredScenesAndTransitionsHearNothing) {
    pad("menu", {0, 0}, scene);
    Scene* next = Scene::create();
    // The incoming scene has no pads, so a line in the two empty checks could only come from the
    // menu.
    director.pushScene(TransitionCrossFade::create(0.5f, next));
    driver.step();
    EXPECT_TRUE(tapAndTake({50, 50}).empty()) << "input is dropped during the transition";
    driver.advance(0.5f);
    EXPECT_EQ(director.getRunningScene(), next);
    EXPECT_TRUE(tapAndTake({50, 50}).empty()) << "the covered scene's pad is paused";
    director.popScene();
    // The pop takes effect in this frame; the menu pad then hears touches again without being
    // registered anew.
    driver.step();
    EXPECT_EQ(tapAndTake({50, 50}), (Journal{"menu:began", "menu:moved", "menu:ended"}));
}

}  // namespace
