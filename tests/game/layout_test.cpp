/*
 * Checks how a 768 x 1024 design maps onto frames of other shapes, and in which scenes a tagged
 * layer is found. Both tests create a headless driver before they use the shared director, so no
 * window is needed. The first sets the design size under each frame, then reads the helpers.
 */
#include <gtest/gtest.h>

#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "shell/Protocol.h"
#include "ui/Utils.h"
#include "ui/VisibleRect.h"

using namespace engine;

TEST(Layout, VisiblePointsAndScalingFollowTheFrame) {
    struct Case {
        Size frame;
        Rect visible;
        // Where design heights 0 and 1024 and design x 0 land: the visible edges, as 147.9111 +
        // 728.1778 = 876.0889.
        float y0, y1024, x0;
    };
    const Case cases[] = {
        {{768, 1024}, {0, 0, 768, 1024}, 0, 1024, 0},
        // A taller screen crops the top and bottom: 900 points of height stay visible.
        {{768, 900}, {0, 62, 768, 900}, 62, 962, 0},
        // A wider one is scaled up to cover its width and loses some height.
        {{1080, 1024}, {0, 147.9111f, 768, 728.1778f}, 147.9111f, 876.0889f, 0},
        // A narrow one keeps the height and crops the sides.
        {{540, 1024}, {114, 0, 540, 1024}, 0, 1024, 114},
    };
    for (const auto& c : cases) {
        HeadlessDriver driver(c.frame);
        Director::getInstance()->setDesignResolutionSize(768, 1024);
        Rect r = VisibleRect::getVisibleRect();
        EXPECT_NEAR(r.origin.x, c.visible.origin.x, 0.01) << c.frame.width << "x" << c.frame.height;
        EXPECT_NEAR(r.origin.y, c.visible.origin.y, 0.01);
        EXPECT_NEAR(r.size.width, c.visible.size.width, 0.01);
        EXPECT_NEAR(r.size.height, c.visible.size.height, 0.01);
        EXPECT_NEAR(Utils::getY(0), c.y0, 0.01);
        EXPECT_NEAR(Utils::getY(1024), c.y1024, 0.01);
        EXPECT_NEAR(Utils::getX(0), c.x0, 0.01);
        // This follows the frame, not the visible points: the 1080 wide frame gives 1080 though
        // 768 points are visible.
        EXPECT_NEAR(Utils::getSizeWidth(768), c.frame.width, 0.01);
        // Cropping is equal on both sides, so the centre stays put: 62 + 900 / 2 = 512.
        Vec2 centre = VisibleRect::center();
        EXPECT_NEAR(centre.x, 384, 0.01);
        EXPECT_NEAR(centre.y, 512, 0.01);
        EXPECT_NEAR(VisibleRect::rightTop().x, r.getMaxX(), 0.01);
        EXPECT_NEAR(VisibleRect::leftBottom().y, r.getMinY(), 0.01);
    }
}

TEST(Layout, LayerWithTagLooksOnlyIntoThePuzzleAndMainMenuScenes) {
    HeadlessDriver driver;
    for (int sceneTag : {protocol::kMainMenuScene, protocol::kLevelScene, protocol::kPuzzleScene}) {
        Scene* scene = Scene::create();
        scene->setTag(sceneTag);
        Layer* layer = Layer::create();
        scene->addChild(layer, 0, protocol::kShopTag);
        Director::getInstance()->replaceScene(scene);
        driver.step();
        Node* found = Utils::layerWithTag(protocol::kShopTag);
        // The same tagged layer sits in all three scenes, so only the scene's own tag can decide
        // the result.
        EXPECT_EQ(found, sceneTag == protocol::kLevelScene ? nullptr : layer) << sceneTag;
        EXPECT_EQ(Utils::layerWithTag(556), nullptr);
    }
}
