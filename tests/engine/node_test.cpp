// Nodes on their own: child order, lookup and removal, transforms and bounding boxes, cascading
// opacity and colour, and the scene version that tells the renderer something changed.
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Joins the children's names in list order. With one-letter names a single string comparison
// checks both which children are there and their order.
std::string names(const Node& parent) {
    std::string out;
    for (const Node* child : parent.getChildren())
        out += child->getName();
    return out;
}

// The node comes back without a RefPtr around it; the tests pass it straight to addChild.
Node* named(const std::string& name) {
    Node* node = Node::create();
    node->setName(name);
    return node;
}

// Google Test builds the fixture anew for each test, so no test sees a driver another one has
// used.
class Nodes : public ::testing::Test {
protected:
    HeadlessDriver driver;
};

TEST_F(Nodes, ChildrenByZOrderThenArrival) {
    RefPtr<Node> parent(Node::create());
    parent->addChild(named("a"));
    parent->addChild(named("b"), -1);
    // The third argument is the tag, which the lookups and the removal by tag below rely on. c
    // shares z-order 0 with a and comes after it by arrival alone.
    parent->addChild(named("c"), 0, 7);
    parent->addChild(named("d"), 1);
    EXPECT_EQ(names(*parent), "bacd");

    // A reordered child counts as the latest arrival among its equals.
    parent->reorderChild(parent->getChildByName("a"), 0);
    EXPECT_EQ(names(*parent), "bcad");
    // Setting the order on the child itself must also move it in its parent's list: -5 puts d
    // ahead of b at -1.
    parent->getChildByName("d")->setLocalZOrder(-5);
    EXPECT_EQ(names(*parent), "dbca");
    EXPECT_EQ(parent->getChildByTag(7)->getName(), "c");
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    EXPECT_EQ(parent->getChildByName("x"), nullptr);

    // A node has one parent; a second add is refused.
    CapturingLog log;
    RefPtr<Node> other(Node::create());
    other->addChild(parent->getChildByName("b"));
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(parent->getChildByName("b")->getParent(), parent.get());
    parent->addChild(nullptr);
    parent->removeChildByTag(99);
    // Adding null and removing a tag no child has both leave the four children as they were.
    EXPECT_EQ(parent->getChildrenCount(), 4u);

    parent->removeChildByTag(7);
    EXPECT_EQ(names(*parent), "dba");
    Node* b = parent->getChildByName("b");
    // Holds b across its removal. The parent gives up its reference there, and b is read once more
    // afterwards.
    RefPtr<Node> keep(b);
    b->removeFromParent();
    EXPECT_EQ(b->getParent(), nullptr);
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(Nodes, BoundingBoxFollowsAnchorScaleAndRotation) {
    struct Case {
        const char* name;
        Vec2 position, anchor;
        float scaleX, scaleY, rotation;
        bool ignoreAnchor;
        Rect box;
    };
    // Each case uses content of 100 x 50. Scaled by 2 and 0.5 it is 200 x 25, and the centred
    // anchor puts its corner at 100 - 100 = 0 and 100 - 12.5 = 87.5. A quarter turn clockwise
    // takes (x, y) to (y, -x), so x runs from 0 to 50 and y from -100 to 0. The mirrored box still
    // has a positive width, with its corner moved to -100.
    const Case cases[] = {
        {"origin at the position", {10, 20}, {0, 0}, 1, 1, 0, false, {10, 20, 100, 50}},
        {"centred", {100, 100}, {0.5f, 0.5f}, 1, 1, 0, false, {50, 75, 100, 50}},
        {"scaled about the anchor",
         {100, 100},
         {0.5f, 0.5f},
         2,
         0.5f,
         0,
         false,
         {0, 87.5f, 200, 25}},
        {"mirrored", {0, 0}, {0, 0}, -1, 1, 0, false, {-100, 0, 100, 50}},
        {"a quarter turn clockwise", {0, 0}, {0, 0}, 1, 1, 90, false, {0, -100, 50, 100}},
        {"anchor ignored for the position",
         {10, 10},
         {0.5f, 0.5f},
         1,
         1,
         0,
         true,
         {10, 10, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> node(Node::create());
        node->setContentSize({100, 50});
        node->setAnchorPoint(c.anchor);
        node->setPosition(c.position);
        node->setScale(c.scaleX, c.scaleY);
        node->setRotation(c.rotation);
        node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        Rect box = node->getBoundingBox();
        EXPECT_NEAR(box.getMinX(), c.box.getMinX(), 1e-3);
        EXPECT_NEAR(box.getMinY(), c.box.getMinY(), 1e-3);
        EXPECT_NEAR(box.size.width, c.box.size.width, 1e-3);
        EXPECT_NEAR(box.size.height, c.box.size.height, 1e-3);
    }
}

TEST_F(Nodes, ConvertingBetweenNodeAndWorld) {
    RefPtr<Node> root(Node::create());
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2);
    root->addChild(parent);
    Node* child = Node::create();
    child->setContentSize({10, 10});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(5, 5);
    // Content (0, 0) is (-5, -5) from the anchor. The clockwise turn makes that (-5, 5), the
    // child's position (0, 10), the parent's scale (0, 20) and the parent's position (100, 220),
    // as expected below.
    child->setRotation(90);
    parent->addChild(child);

    // The child's content (0, 0) sits a half-size from its centre, turned and scaled twice.
    EXPECT_TRUE(child->convertToWorldSpace({0, 0}).equals({100, 220}, 1e-3f));
    // The AR variants measure from the anchor, which the turn leaves alone: (5, 5) doubled plus
    // (100, 200) is (110, 210).
    EXPECT_TRUE(child->convertToWorldSpaceAR({0, 0}).equals({110, 210}, 1e-3f));
    Vec2 world(123, 187);
    // There and back must return the same point, whatever the value in between.
    EXPECT_TRUE(child->convertToWorldSpace(child->convertToNodeSpace(world)).equals(world, 1e-3f));
    EXPECT_TRUE(child->convertToNodeSpaceAR({110, 210}).equals({0, 0}, 1e-3f));

    // A flattened node has no inverse: no NaN, every point lands on its origin.
    parent->setScale(0);
    Vec2 flat = child->convertToNodeSpace(world);
    EXPECT_EQ(flat, Vec2(0, 0));
}

TEST_F(Nodes, OpacityAndColourCascade) {
    RefPtr<Node> parent(Node::create());
    parent->setOpacity(128);
    parent->setColor({255, 128, 0});
    Node* child = Node::create();
    child->setOpacity(128);
    parent->addChild(child);
    Node* grandchild = Node::create();
    child->addChild(grandchild);
    EXPECT_EQ(child->getOpacity(), 128);
    // Displayed opacity is the node's own times what its parent passes down, over 255: 128 * 128 /
    // 255 is 64. The grandchild, opaque itself, shows that 64 unchanged.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{255, 128, 0}));

    parent->setOpacity(0);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 0);
    parent->setOpacity(255);
    // The node's own opacity survives a fully transparent parent, so the displayed value can be
    // worked out again once the parent is opaque.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);

    child->setCascadeOpacityEnabled(false);
    parent->setOpacity(51);
    // 128 * 51 / 255 is 25.6, rounded to 26. The child's switch governs only what it hands to its
    // own children; it still takes its parent's opacity.
    EXPECT_EQ(child->getDisplayedOpacity(), 26);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255) << "the child no longer passes it on";

    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);

    // Off the tree the node shows its own values again.
    RefPtr<Node> keep(child);
    child->removeFromParent();
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
}

TEST_F(Nodes, VisualChangesBumpTheSceneVersion) {
    RefPtr<Node> node(Node::create());
    RefPtr<Node> other(Node::create());
    // The entries run in order on the same two nodes. Reordering and removing the child need the
    // entry that adds it, so they must stay after it.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"position", [&] { node->setPosition(1, 2); }},
        {"anchor",
         [&] {
             node->setAnchorPoint({1, 1});
         }},
        {"size",
         [&] {
             node->setContentSize({3, 3});
         }},
        {"scale", [&] { node->setScale(2); }},
        {"rotation", [&] { node->setRotation(5); }},
        {"3D rotation",
         [&] {
             node->setRotation3D({0, 5, 0});
         }},
        {"visibility", [&] { node->setVisible(false); }},
        {"opacity", [&] { node->setOpacity(3); }},
        {"colour", [&] { node->setColor(Color3B::RED); }},
        {"z-order", [&] { node->setLocalZOrder(3); }},
        {"new child", [&] { node->addChild(other.get()); }},
        {"child reordered", [&] { node->reorderChild(other.get(), -1); }},
        {"child removed", [&] { other->removeFromParent(); }},
    };
    for (const auto& [name, change] : changes) {
        // Read again before each change, so every entry has to raise the version itself. How far
        // it rises is left open.
        std::uint64_t before = Node::sceneVersion();
        change();
        EXPECT_GT(Node::sceneVersion(), before) << name;
    }
}

TEST_F(Nodes, CleanUpReachesEveryDescendant) {
    Scene* scene = Scene::create();
    driver.director().runWithScene(scene);
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    int calls = 0;
    // The callback belongs to the grandchild of the scene, while only the scene's direct child is
    // removed below. If clean-up stopped at that level, calls would go on rising during the half
    // second that follows.
    child->schedule([&](float) { ++calls; }, 0, "tick");
    driver.step();
    EXPECT_EQ(calls, 1);
    scene->removeAllChildren();
    driver.advance(0.5f);
    EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// Writes its name when drawn, and the x of its world origin.
class DrawProbe : public Node {
public:
    // All probes of a tree write to one string, so its content is the order of drawing. They keep
    // only a pointer to it, so the string has to outlive them; the test declares it before the
    // root.
    static DrawProbe* create(const std::string& name, std::string& journal) {
        return makeRef<DrawProbe>([&](DrawProbe& p) {
            p.mJournal = &journal;
            p.setName(name);
            return true;
        });
    }
    void draw(Renderer&, const Mat4& transform) override {
        *mJournal += getName();
        lastWorldX = transform.transformPoint(Vec2(0, 0)).x;
    }
    // Starts at a value the test doesn't expect, so a probe that was never drawn can't pass by
    // accident.
    float lastWorldX = -1;

private:
    std::string* mJournal = nullptr;
};

TEST_F(Nodes, VisitDrawOrderAndWhatIsSkipped) {
    std::string drawn;
    Renderer renderer;
    RefPtr<Node> root(DrawProbe::create("R", drawn));
    root->setPosition(10, 0);
    auto add = [&](Node* parent, const std::string& name, int z) {
        DrawProbe* p = DrawProbe::create(name, drawn);
        parent->addChild(p, z);
        return p;
    };
    add(root.get(), "b", 0);
    add(root.get(), "u", -1);
    DrawProbe* a = add(root.get(), "a", 0);
    a->setPosition(5, 0);
    DrawProbe* leaf = add(a, "l", 0);
    // Expected x for the leaf: root at 10, a at 5 within it and the leaf at 0 within a, which
    // makes 15.
    root->visit(renderer, Mat4::identity());
    EXPECT_EQ(drawn, "uRbal") << "children below zero, the node, then the rest in arrival order";
    EXPECT_FLOAT_EQ(leaf->lastWorldX, 15) << "draw gets the node-to-world transform";

    struct Case {
        const char* name;
        std::function<void()> change, undo;
        std::string expected;
    };
    // Each undo restores the tree for the next case. Hiding, flattening or fading a takes its
    // child l along, but with the cascade switched off l keeps its own opacity and is drawn
    // although a is not.
    const Case cases[] = {
        {"hidden", [&] { a->setVisible(false); }, [&] { a->setVisible(true); }, "uRb"},
        {"flattened", [&] { a->setScaleY(0); }, [&] { a->setScaleY(1); }, "uRb"},
        {"transparent", [&] { a->setOpacity(0); }, [&] { a->setOpacity(255); }, "uRb"},
        {"transparent without passing it on",
         [&] {
             a->setCascadeOpacityEnabled(false);
             a->setOpacity(0);
         },
         [&] {
             a->setOpacity(255);
             a->setCascadeOpacityEnabled(true);
         },
         "uRbl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // The probes only append, so without this the earlier pictures would still be in the
        // string.
        drawn.clear();
        root->visit(renderer, Mat4::identity());
        EXPECT_EQ(drawn, c.expected);
        c.undo();
    }
}

}  // namespace
