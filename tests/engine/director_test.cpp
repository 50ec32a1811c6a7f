// The director's view (cover-and-crop), its frame (steps in order, drawing only on change, a
// stopped loop) and the main-thread queue fed from other threads.
#include "engine/runtime/Director.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/runtime/MainQueue.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "support/TestActions.h"

using namespace engine;

namespace {

TEST(DirectorView, CoverAndCropForCommonFrames) {
    struct Case {
        float frameW, frameH;
        float scale;
        Size visible;
        Vec2 origin;
    };
    // The scale is the larger of the two frame-to-design ratios. For 1080 x 1920 these are
    // 1080/768 = 1.406 and 1920/1024 = 1.875, so 1.875 wins; the visible width is 1080/1.875 = 576
    // and the origin x is (768 - 576)/2 = 96.
    const Case cases[] = {
        {768, 1024, 1, {768, 1024}, {0, 0}},
        {1536, 2048, 2, {768, 1024}, {0, 0}},
        // Taller than the design: the sides are cropped.
        {1080, 1920, 1.875f, {576, 1024}, {96, 0}},
        // Wider: the top and bottom are cropped.
        {1024, 768, 4.0f / 3, {768, 576}, {0, 224}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameW << "x" << c.frameH);
        HeadlessDriver driver({c.frameW, c.frameH});
        Director& d = driver.director();
        d.setDesignResolutionSize(768, 1024);
        EXPECT_FLOAT_EQ(d.getFrameScale(), c.scale);
        EXPECT_FLOAT_EQ(d.getVisibleSize().width, c.visible.width);
        EXPECT_FLOAT_EQ(d.getVisibleSize().height, c.visible.height);
        EXPECT_TRUE(d.getVisibleOrigin().equals(c.origin));
        // Cropping does not change this size: it stays the design size whatever the frame.
        EXPECT_EQ(d.getWinSize(), Size(768, 1024));

        // The frame's corners are the visible rectangle's; pixel rows grow downwards.
        Rect v = d.getVisibleRect();
        EXPECT_TRUE(d.convertFramePixelToDesign({0, 0}).equals({v.getMinX(), v.getMaxY()}));
        EXPECT_TRUE(d.convertFramePixelToDesign({c.frameW, c.frameH})
                        .equals({v.getMaxX(), v.getMinY()}, 1e-3f));
        // Both sides lose the same amount, so the middle of the frame stays the middle of the
        // design area.
        Vec2 centre = d.convertFramePixelToDesign({c.frameW / 2, c.frameH / 2});
        EXPECT_TRUE(centre.equals({384, 512}, 1e-3f));
        Vec2 p(123.5f, 456.25f);
        EXPECT_TRUE(d.convertFramePixelToDesign(d.convertDesignToFramePixel(p)).equals(p, 1e-3f));

        // Scenes cover the design area, layers the visible part.
        EXPECT_EQ(Scene::create()->getContentSize(), Size(768, 1024));
        EXPECT_EQ(Layer::create()->getContentSize(), c.visible);
    }
}

TEST(DirectorFrame, StepsRunInOrderAndDrawOnlyOnChange) {
    HeadlessDriver driver;
    Director& d = driver.director();
    Scene* scene = Scene::create();
    d.runWithScene(scene);
    std::vector<std::string> order;
    int drawn = 0;
    // The hook runs only when a frame is really drawn, which lets drawn count the draws and order
    // show where drawing falls among the steps.
    d.setRenderHook([&](Scene* s) {
        EXPECT_EQ(s, scene);
        order.push_back("draw");
        ++drawn;
    });
    // A delay of zero makes this due on the first tick, the same one that runs the action and the
    // posted task.
    scene->scheduleOnce([&](float) { order.push_back("scheduler"); }, 0, "k");
    scene->runAction(testing_support::Call::create([&] { order.push_back("action"); }));
    d.getMainQueue()->post([&] { order.push_back("queue"); });
    d.tick(1 / 60.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"scheduler", "action", "queue", "draw"}));

    d.tick(1 / 60.0f);
    EXPECT_EQ(drawn, 1) << "nothing changed, nothing drawn";
    // Moving a node is enough to make the next tick draw again.
    scene->setPositionX(1);
    d.tick(1 / 60.0f);
    EXPECT_EQ(drawn, 2);
    d.setFrameSize(1080, 1920);
    d.tick(1 / 60.0f);
    EXPECT_EQ(drawn, 3) << "a new frame size is drawn anew";

    // A stopped loop ignores ticks: no time passes for callbacks or actions.
    int calls = 0;
    scene->schedule([&](float) { ++calls; }, 0, "tick");
    d.stopAnimation();
    // This change is made while the loop is stopped and is not lost: the first frame after the
    // restart draws it, taking drawn from 3 to 4.
    scene->setPositionX(2);
    driver.advance(1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(drawn, 3);
    d.startAnimation();
    driver.step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(drawn, 4);
}

TEST(DirectorFrame, UnownedObjectsGoAtTheEndOfTheFrame) {
    HeadlessDriver driver;
    driver.director().runWithScene(Scene::create());
    driver.step();
    EXPECT_EQ(AutoreleasePool::pendingCount(), 0u);
    // The RefPtr adds its own reference to the pool's, while the node created next has only the
    // pool's. Both are pending until the step ends; then the first is left with a count of 1.
    RefPtr<Node> watched(Node::create());
    Node::create();
    EXPECT_EQ(AutoreleasePool::pendingCount(), 2u);
    driver.step();
    EXPECT_EQ(AutoreleasePool::pendingCount(), 0u);
    EXPECT_EQ(watched->getReferenceCount(), 1u);
}

TEST(MainQueue, TasksFromOtherThreadsRunOnTheNextFrame) {
    HeadlessDriver driver;
    MainQueue& queue = *driver.director().getMainQueue();
    constexpr int kThreads = 4, kTasks = 250;
    std::vector<int> ran;  // touched only on the main thread, by the tasks
    std::vector<std::thread> workers;
    for (int w = 0; w < kThreads; ++w) {
        // The worker number is captured by value because the loop variable changes and goes away
        // while threads and tasks still need it. The threads only post; they never touch ran
        // themselves.
        workers.emplace_back([&queue, &ran, w] {
            for (int i = 0; i < kTasks; ++i)
                queue.post([&ran, w] { ran.push_back(w); });
        });
    }
    // All posts must be finished before the checks, or the count could fall short of 4 * 250 =
    // 1000 and ran could be read too early.
    for (auto& worker : workers)
        worker.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs before the frame";
    EXPECT_EQ(queue.pendingCount(), static_cast<std::size_t>(kThreads * kTasks));
    driver.step();
    EXPECT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kTasks));

    // A task that posts another: the second waits for the following frame.
    int chain = 0;
    // A frame runs only the tasks that were waiting when it began on the queue. If it went on
    // until the queue was empty, a task that keeps posting itself would never let the frame end.
    queue.post([&] {
        ++chain;
        queue.post([&] { ++chain; });
    });
    driver.step();
    EXPECT_EQ(chain, 1);
    driver.step();
    EXPECT_EQ(chain, 2);
}

TEST(MainQueue, ResetDropsWaitingTasks) {
    // Declared outside the block so that it outlives the first driver: a task that wrongly
    // survived would still have a valid counter to raise.
    int ran = 0;
    {
        // This driver goes out of scope without a step, so its task is still waiting when the
        // driver is destroyed.
        HeadlessDriver driver;
        driver.director().getMainQueue()->post([&] { ++ran; });
    }
    HeadlessDriver fresh;
    // Would run the old task if the queue had carried it over to the new driver.
    fresh.step();
    EXPECT_EQ(ran, 0);
}

}  // namespace
