// The cross-fade blends two pictures: half way, every pixel of the frame is the mean of the
// outgoing and the incoming scene's own pixels, however many nodes overlap in either scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Transition.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

Texture* solid(Color4B colour) {
    return makeTexture(1, 1, {colour});
}

// A scene of stacked rectangles, each a one-pixel texture stretched over its rectangle.
struct Block {
    Rect rect;
    Color4B colour;
};
Scene* sceneOf(const std::vector<Block>& blocks) {
    Scene* scene = Scene::create();
    for (const Block& b : blocks) {
        Sprite* sprite = Sprite::createWithTexture(solid(b.colour));
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(b.rect.origin);
        sprite->setScaleX(b.rect.size.width);
        sprite->setScaleY(b.rect.size.height);
        scene->addChild(sprite);
    }
    return scene;
}

std::vector<Color4B> straightPixels(const Texture& frame) {
    std::vector<Color4B> out;
    for (int y = 0; y < frame.getPixelsHigh(); ++y) {
        for (int x = 0; x < frame.getPixelsWide(); ++x)
            out.push_back(Texture::unpremultiply(frame.pixelAt(x, y)));
    }
    return out;
}

class CrossFade : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        renderer.setFrameSize(48, 64);
        renderer.setBatchThreads(1);
        // Half the design size: one frame pixel is two design points.
        renderer.setDesignMapping(0.5f, Vec2(0, 0));
        director().setRenderHook([this](Scene* scene) { renderer.renderScene(scene); });
    }
    static Director& director() { return *Director::getInstance(); }
    // The scene's picture on its own, drawn by a renderer of the same frame.
    std::vector<Color4B> pictureOf(Scene* scene) {
        Renderer alone;
        alone.setFrameSize(48, 64);
        alone.setBatchThreads(1);
        alone.setDesignMapping(0.5f, Vec2(0, 0));
        alone.renderScene(scene);
        return straightPixels(*alone.getFramebuffer());
    }

    HeadlessDriver driver{Size(96, 128)};
    Renderer renderer;
};

}  // namespace

TEST_F(CrossFade, HalfWayEveryPixelIsTheMeanOfTheTwoPictures) {
    // The outgoing scene: a white panel over a red ground, a half-transparent green bar over
    // both; the incoming one: a blue ground with a yellow corner.
    Scene* out = sceneOf({{{0, 0, 96, 128}, {255, 0, 0, 255}},
                          {{16, 32, 64, 64}, {255, 255, 255, 255}},
                          {{0, 56, 96, 16}, {0, 255, 0, 128}}});
    Scene* in =
        sceneOf({{{0, 0, 96, 128}, {0, 0, 255, 255}}, {{60, 90, 36, 38}, {255, 255, 0, 255}}});
    out->retain();
    in->retain();
    const std::vector<Color4B> outPicture = pictureOf(out), inPicture = pictureOf(in);

    director().runWithScene(out);
    driver.step();
    director().pushScene(TransitionCrossFade::create(1.0f, in));
    driver.step();
    // The frame that took the stage showed progress 0; thirty more make half of one second.
    driver.advance(0.5f);
    ASSERT_NE(dynamic_cast<TransitionCrossFade*>(director().getRunningScene()), nullptr);
    const std::vector<Color4B> blended = straightPixels(*renderer.getFramebuffer());
    ASSERT_EQ(blended.size(), outPicture.size());
    int checked = 0;
    for (std::size_t i = 0; i < blended.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            const int a = (&outPicture[i].r)[c], b = (&inPicture[i].r)[c];
            const int got = (&blended[i].r)[c];
            ASSERT_LE(std::abs(got - (a + b) / 2), 2)
                << "pixel " << i % 48 << "," << i / 48 << " channel " << c << ": " << a << " and "
                << b << " gave " << got;
            ++checked;
        }
        EXPECT_EQ(blended[i].a, 255);
    }
    EXPECT_EQ(checked, 48 * 64 * 3);
    // The white panel over red, half way to blue: (128, 128, 255), not the panel fading by itself.
    const Color4B panel = blended[std::size_t(20 * 48 + 24)];
    EXPECT_NEAR(panel.r, 128, 2);
    EXPECT_NEAR(panel.g, 128, 2);
    EXPECT_NEAR(panel.b, 255, 2);

    // At the end the incoming scene stands alone, unblended.
    driver.advance(0.6f);
    EXPECT_EQ(director().getRunningScene(), in);
    EXPECT_EQ(straightPixels(*renderer.getFramebuffer()), inPicture);
    in->release();
    out->release();
}
