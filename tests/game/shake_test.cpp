// The shake action: it jitters its node within the strength on each axis with offsets drawn from
// the process's 48-bit generator, and always leaves the node where it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/scene/Scene.h"
#include "ui/Shake.h"

using namespace engine;

namespace {

class ShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        driver.director().runWithScene(scene);
        node = Node::create();
        node->setPosition(300, 410);
        scene->addChild(node);
        driver.step();
    }

    HeadlessDriver driver;
    Scene* scene = nullptr;
    Node* node = nullptr;
};

TEST_F(ShakeTest, StaysWithinItsStrengthAndEndsExactlyWhereItStarted) {
    struct Case {
        float strengthX, strengthY;
    };
    // The wrong-answer shake, one axis only, and no strength at all.
    for (Case c : {Case{6, 6}, Case{10, 0}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.strengthX << " x " << c.strengthY);
        node->runAction(Shake::actionWithDuration(0.2f, c.strengthX, c.strengthY));
        bool moved = false;
        int frames = 0;
        while (node->getNumberOfRunningActions() > 0) {
            driver.step();
            ++frames;
            const float dx = node->getPositionX() - 300, dy = node->getPositionY() - 410;
            EXPECT_LE(std::fabs(dx), c.strengthX);
            EXPECT_LE(std::fabs(dy), c.strengthY);
            moved = moved || dx != 0 || dy != 0;
        }
        EXPECT_EQ(moved, c.strengthX > 0) << "a shake with strength moves its node";
        EXPECT_EQ(node->getPosition(), Vec2(300, 410));
        EXPECT_EQ(frames, 12);
    }
}

TEST_F(ShakeTest, StoppingEarlyPutsTheNodeBack) {
    node->runAction(Shake::actionWithDuration(1, 8));
    driver.advance(0.3f);
    ASSERT_NE(node->getPosition(), Vec2(300, 410));
    node->stopAllActions();
    EXPECT_EQ(node->getPosition(), Vec2(300, 410));

    // Inside a sequence that is cut short, and when the node leaves the stage for good.
    node->runAction(Sequence::create(DelayTime::create(0.1f), Shake::actionWithDuration(1, 8)));
    driver.advance(0.3f);
    node->retain();
    node->removeFromParent();
    EXPECT_EQ(node->getPosition(), Vec2(300, 410));
    node->release();
}

TEST_F(ShakeTest, OffsetsComeFromTheSharedGeneratorScaledIntoTheStrength) {
    // The same generator state gives the same draws: two per frame, x then y, each scaled from
    // 2^31. The generator's state is put back afterwards for the tests that follow.
    unsigned short seed[3] = {0x330e, 0x1234, 0x0020};
    unsigned short saved[3];
    std::copy_n(seed48(seed), 3, saved);
    std::vector<Vec2> expected;
    for (int frame = 0; frame < 5; ++frame) {
        const float rx = static_cast<float>(lrand48() * (1.0 / 2147483648.0));
        const float ry = static_cast<float>(lrand48() * (1.0 / 2147483648.0));
        expected.push_back({300 + (-4 + 8 * rx), 410 + (-2 + 4 * ry)});
    }
    seed48(seed);
    node->runAction(Shake::actionWithDuration(1, 4, 2));
    for (const Vec2& at : expected) {
        driver.step();
        EXPECT_NEAR(node->getPositionX(), at.x, 1e-4f);
        EXPECT_NEAR(node->getPositionY(), at.y, 1e-4f);
    }
    seed48(saved);
}

TEST_F(ShakeTest, CopiesAndReversesAreTheSameShake) {
    Shake* shake = Shake::actionWithDuration(0.4f, 3, 5);
    for (Shake* copy : {shake->clone(), shake->reverse()}) {
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, shake);
        EXPECT_FLOAT_EQ(copy->getDuration(), 0.4f);
        EXPECT_FLOAT_EQ(copy->getStrengthX(), 3);
        EXPECT_FLOAT_EQ(copy->getStrengthY(), 5);
    }
    // A clone taken while the original runs keeps its own starting place.
    node->runAction(shake);
    driver.step();
    Node* other = Node::create();
    other->setPosition(10, 20);
    scene->addChild(other);
    other->runAction(shake->clone());
    driver.advance(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(300, 410));
    EXPECT_EQ(other->getPosition(), Vec2(10, 20));
}

}  // namespace
