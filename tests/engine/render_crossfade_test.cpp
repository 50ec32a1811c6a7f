// The cross-fade blends two pictures: half way, every pixel of the frame is the mean of the
// outgoing and the incoming scene's own pixels, however many nodes overlap in either scene.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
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

namespace {

// A solid picture whose pixels take 9 ms to make: a frame that waits for pictures, with a budget
// of 8 ms after its first, decodes exactly one of them.
Texture* slowPicture(Color4B colour, int& decodes) {
    return Texture::createDecodedLater(1, 1, [colour, &decodes] {
        std::this_thread::sleep_for(std::chrono::milliseconds(9));
        ++decodes;
        return makeTexture(1, 1, {colour});
    });
}

Sprite* spriteOver(Scene* scene, Texture* picture, const Rect& rect) {
    Sprite* sprite = Sprite::createWithTexture(picture);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(rect.origin);
    sprite->setScaleX(rect.size.width);
    sprite->setScaleY(rect.size.height);
    scene->addChild(sprite);
    return sprite;
}

}  // namespace

// Where pictures decode on the thread that draws, a screen coming in first gets its pictures
// decoded, one a frame here, with the running screen on show and taps dropped; then its fade
// runs its whole time, its first frame still the outgoing picture. Hidden nodes (a dialog not
// yet open) are not waited for.
TEST_F(CrossFade, AFadeWaitsForTheIncomingPicturesOneAFrameThenRunsWhole) {
    Scene* out = sceneOf({{{0, 0, 96, 128}, {255, 0, 0, 255}}});
    out->retain();
    const std::vector<Color4B> outPicture = pictureOf(out);
    int decodes = 0;
    Scene* in = Scene::create();
    for (int i = 0; i < 3; ++i)
        spriteOver(in, slowPicture({0, 0, 255, 255}, decodes), Rect(32.0f * i, 0, 32, 128));
    Node* dialog = Node::create();
    dialog->setVisible(false);
    in->addChild(dialog);
    Texture* hidden = slowPicture({0, 255, 0, 255}, decodes);
    Sprite* hiddenSprite = Sprite::createWithTexture(hidden);
    dialog->addChild(hiddenSprite);
    in->retain();
    ASSERT_EQ(in->pendingPictures().size(), 3u);

    director().setTransitionsWaitForPictures(true);
    director().runWithScene(out);
    driver.step();
    director().pushScene(TransitionCrossFade::create(0.2f, in));
    // The frame that asked for the fade decodes nothing (a tap's frame builds its screen).
    driver.step();
    EXPECT_EQ(decodes, 0);
    EXPECT_TRUE(director().isWaitingForPictures());
    for (int frame = 1; frame <= 3; ++frame) {
        driver.step();
        EXPECT_EQ(decodes, frame);
        EXPECT_TRUE(director().isWaitingForPictures());
        EXPECT_EQ(director().getRunningScene(), out);
        EXPECT_FALSE(director().getEventDispatcher()->isEnabled());
        EXPECT_EQ(straightPixels(*renderer.getFramebuffer()), outPicture);
    }
    // Nothing is left to wait for: the fade takes the stage at progress 0.
    driver.step();
    EXPECT_FALSE(director().isWaitingForPictures());
    auto* fade = dynamic_cast<TransitionCrossFade*>(director().getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getProgress(), 0.0f);
    EXPECT_EQ(straightPixels(*renderer.getFramebuffer()), outPicture);
    EXPECT_EQ(decodes, 3);
    EXPECT_TRUE(hidden->isPending());
    // Twelve frames of 1/60 s make the fade's 0.2 s, counted from its first frame.
    for (int frame = 0; frame < 11; ++frame)
        driver.step();
    EXPECT_EQ(director().getRunningScene(), fade);
    driver.step();
    EXPECT_EQ(director().getRunningScene(), in);
    EXPECT_TRUE(director().getEventDispatcher()->isEnabled());
    in->release();
    out->release();
}

// A screen with more pictures than a second of frames decodes is not held longer: after that
// second its fade starts, and the rest decode as they are drawn. A screen with nothing to decode
// starts its fade in the next frame. Where the switch is off (a platform with decoding threads),
// the fade starts in the frame it was asked for.
TEST_F(CrossFade, AFadeWaitsForPicturesAtMostASecondAndNotAtAllWhereTheSwitchIsOff) {
    struct Case {
        bool waits;
        int pictures;
        int frames;
    };
    for (const Case& c : {Case{true, 20, 6}, Case{true, 0, 2}, Case{false, 20, 1}}) {
        SCOPED_TRACE(std::to_string(c.pictures) + (c.waits ? " pictures, waiting" : " pictures"));
        const bool waits = c.waits;
        Scene* out = sceneOf({{{0, 0, 96, 128}, {255, 0, 0, 255}}});
        int decodes = 0;
        Scene* in = Scene::create();
        for (int i = 0; i < c.pictures; ++i)
            spriteOver(in, slowPicture({0, 0, 255, 255}, decodes), Rect(4.0f * i, 0, 4, 128));
        RefPtr<Scene> held = in;
        director().setTransitionsWaitForPictures(waits);
        director().runWithScene(out);
        driver.step();
        director().pushScene(TransitionCrossFade::create(0.2f, in));
        // Frames of 0.3 s: the first decodes nothing, the wait passes its second in the fifth.
        int frames = 0;
        while (director().getRunningScene() == out) {
            director().tick(0.3f);
            ++frames;
            ASSERT_LE(frames, 7);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_FALSE(director().isWaitingForPictures());
        ASSERT_NE(dynamic_cast<TransitionCrossFade*>(director().getRunningScene()), nullptr);
        // Waiting, four frames decoded one each; the fade's first frame drew the rest.
        EXPECT_EQ(decodes, c.pictures);
        Director::resetInstance();
        renderer.invalidate();
        director().setRenderHook([this](Scene* scene) { renderer.renderScene(scene); });
    }
}
