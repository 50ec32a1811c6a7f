// Scaled quads that hold still are composited from copies of their samples: every frame must
// have exactly the pixels of one that samples every quad, whatever the scale, position, opacity,
// tint or blend of the still quad, while something small moves over it so that each frame
// composites another part; a still quad's copy is made, and its pixels or its mapping changing
// are seen at once.
// A cut-out picture composited over only the columns its figure reaches keeps the same pixels.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

// Colour ramps, with a see-through band unless asked to be opaque, so sampling and blending show.
Texture* rampTexture(int w, int h, int seed, bool opaque) {
    std::vector<Color4B> pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            auto a = std::uint8_t(opaque || (x + y) % 7 > 1 ? 255 : 60 + 20 * (x % 3));
            pixels.push_back(Color4B{std::uint8_t((x * 37 + seed * 50) & 255),
                                     std::uint8_t((y * 53 + seed * 20) & 255),
                                     std::uint8_t(((x ^ y) * 29 + seed) & 255), a});
        }
    }
    return makeTexture(w, h, pixels);
}

class ScaledCopyTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        root = Node::create();
        root->retain();
        for (Renderer* r : {&plain, &copies}) {
            r->setFrameSize(150, 170);
            r->setClearColor({20, 30, 40, 255});
            r->setBatchThreads(1);
        }
        plain.setDamageRegions(false);
        copies.setScaledCopyMaxPixels(Renderer::TWO_FRAMES);
    }
    void TearDown() override {
        root->release();
        RenderTest::TearDown();
    }
    ::testing::AssertionResult sameFrames(int step) {
        plain.invalidate();
        plain.renderScene(root);
        copies.renderScene(root);
        const Texture *a = plain.getFramebuffer(), *b = copies.getFramebuffer();
        for (int y = 0; y < a->getPixelsHigh(); ++y) {
            for (int x = 0; x < a->getPixelsWide(); ++x) {
                std::uint32_t pa = a->pixels()[y * a->getStride() / 4 + x];
                std::uint32_t pb = b->pixels()[y * b->getStride() / 4 + x];
                if (pa != pb) {
                    return ::testing::AssertionFailure()
                           << "step " << step << ": pixel (" << x << ", " << y << ") is "
                           << std::hex << pb << " instead of " << pa;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
    Renderer plain, copies;
    Node* root = nullptr;
};

}  // namespace

TEST_F(ScaledCopyTest, AStillScaledQuadDrawsThePixelsOfItsSamples) {
    struct Case {
        const char* name;
        Vec2 scale, at;
        std::uint8_t opacity = 255;
        Color3B tint = Color3B::WHITE;
        BlendMode blend = BlendMode::Normal;
        bool opaque = false, flipX = false;
    };
    const Case cases[] = {
        {"a backdrop at the phone's scale",
         {1.6484f, 1.6484f},
         {75, 85},
         255,
         Color3B::WHITE,
         BlendMode::Normal,
         true},
        {"translucent, stretched one way", {4.5031f, 1.6484f}, {70.3f, 90.6f}},
        {"shrunk, at a fraction of a pixel", {0.7311f, 0.6667f}, {40.25f, 50.75f}},
        {"faded", {1.31f, 1.9f}, {75, 85}, 140},
        {"tinted", {1.7f, 1.7f}, {76.5f, 84.2f}, 255, Color3B{200, 120, 40}},
        {"tinted and faded", {2.2f, 1.4f}, {75, 85}, 90, Color3B{90, 220, 160}},
        {"added", {1.5f, 1.5f}, {75, 85}, 200, Color3B::WHITE, BlendMode::Additive},
        {"flipped",
         {1.25f, 1.8f},
         {75.4f, 85},
         255,
         Color3B::WHITE,
         BlendMode::Normal,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllChildren();
        // A new frame size lets the last case's copies go.
        for (int width : {151, 150}) {
            for (Renderer* r : {&plain, &copies})
                r->setFrameSize(width, 170);
        }
        Sprite* still = Sprite::createWithTexture(rampTexture(100, 110, 1, c.opaque));
        still->setScale(c.scale.x, c.scale.y);
        still->setPosition(c.at);
        still->setOpacity(c.opacity);
        still->setColor(c.tint);
        still->setBlendFunc(c.blend);
        still->setFlippedX(c.flipX);
        root->addChild(still);
        Sprite* mover = Sprite::createWithTexture(rampTexture(9, 7, 2, false));
        root->addChild(mover);
        for (int i = 0; i < 14; ++i) {
            mover->setPosition(10 + 9.3f * float(i), 20 + 8.7f * float(i));
            ASSERT_TRUE(sameFrames(i));
        }
        EXPECT_GT(copies.getScaledCopies(), 0u);
    }
}

TEST_F(ScaledCopyTest, NewPixelsOrANewMappingAreSampledAgain) {
    Texture* texture = rampTexture(40, 40, 3, false);
    Sprite* still = Sprite::createWithTexture(texture);
    still->setScale(1.9f);
    still->setPosition(75, 85);
    root->addChild(still);
    Sprite* mover = Sprite::createWithTexture(rampTexture(9, 7, 2, false));
    root->addChild(mover);
    const std::vector<std::function<void(int)>> changes = {
        // The picture's pixels change under the copy.
        [&](int i) {
            texture->pixels()[(i * 7) % 40 * (texture->getStride() / 4) + i % 40] = 0xff10ff20;
            texture->pixelsChanged();
        },
        [&](int i) { still->setPositionX(75 + 0.37f * float(i)); },
        [&](int i) { still->setScale(1.9f + 0.05f * float(i % 3)); },
        // The frame shown from another design point.
        [&](int i) {
            for (Renderer* r : {&plain, &copies})
                r->setDesignMapping(1.0f + 0.1f * float(i % 2), Vec2(float(i % 3), 0));
        },
        [&](int i) {
            for (Renderer* r : {&plain, &copies})
                r->setFrameSize(150 + 10 * (i % 2), 170);
        },
    };
    int step = 0;
    for (const auto& change : changes) {
        for (int i = 0; i < 6; ++i) {
            mover->setPosition(10 + 9.3f * float(i), 20 + 8.7f * float(i));
            // Every other frame the change is made; between them the quad holds still.
            if (i % 2 == 0)
                change(i);
            ASSERT_TRUE(sameFrames(step++));
        }
    }
}

TEST_F(ScaledCopyTest, CopiesStayWithinTheirPixelsAndAreLetGoWhenUnused) {
    Sprite* still = Sprite::createWithTexture(rampTexture(60, 70, 1, true));
    still->setScale(2.6f);
    still->setPosition(75, 85);
    root->addChild(still);
    Sprite* mover = Sprite::createWithTexture(rampTexture(9, 7, 2, false));
    root->addChild(mover);
    int step = 0;
    auto frames = [&](int count, float y) {
        for (int i = 0; i < count; ++i) {
            mover->setPosition(20 + 0.7f * float(i % 150), y);
            if (!sameFrames(step++))
                return false;
        }
        return true;
    };
    // Room for less than the still quad's box (the whole frame): it is sampled every frame.
    copies.setScaledCopyMaxPixels(150 * 100);
    ASSERT_TRUE(frames(4, 30));
    EXPECT_EQ(copies.getScaledCopies(), 0u);
    // Room for exactly one frame's pixels.
    copies.setScaledCopyMaxPixels(150 * 170);
    ASSERT_TRUE(frames(4, 40));
    EXPECT_EQ(copies.getScaledCopies(), 1u);
    EXPECT_EQ(copies.getScaledCopyPixels(), std::size_t(150 * 170));
    // Drawn smaller, the quad takes the room of its unused copy.
    still->setScale(2.0f);
    ASSERT_TRUE(frames(4, 50));
    EXPECT_EQ(copies.getScaledCopies(), 1u);
    EXPECT_EQ(copies.getScaledCopyPixels(), std::size_t(120 * 140));
    // Five seconds without the quad composited let its copy go.
    still->setVisible(false);
    ASSERT_TRUE(frames(310, 60));
    EXPECT_EQ(copies.getScaledCopies(), 0u);
}

namespace {

// A cut-out: a figure of colour ramps, see-through at its rim, on pixels of zero, with a gap of
// zero rows across it and a bar that reaches the left and right edges in a few rows.
Texture* cutOutTexture(int w, int h) {
    std::vector<Color4B> pixels(std::size_t(w) * std::size_t(h), Color4B{0, 0, 0, 0});
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int dx = x - w / 2, dy = y - h / 2;
            bool figure = dx * dx * 9 + dy * dy * 16 < w * w && (y < h / 2 - 2 || y > h / 2 + 1);
            bool bar = y >= h - 9 && y < h - 6;
            if (!figure && !bar)
                continue;
            auto a = std::uint8_t(dx * dx * 9 + dy * dy * 16 > w * w * 3 / 4 ? 90 : 255);
            pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                Color4B{std::uint8_t(x * 7), std::uint8_t(y * 5), std::uint8_t((x ^ y) * 3), a};
        }
    }
    return makeTexture(w, h, pixels);
}

}  // namespace

// A large cut-out picture growing over a backdrop (a puzzle's picture popping in) is composited
// over only the columns its figure can reach, strip by strip: every frame has exactly the pixels
// of one that composites its whole box, at each scale, flip, fade, tint and blend.
TEST_F(ScaledCopyTest, ACutOutPictureSkipsOnlyPixelsThatLeaveTheFrameAsItWas) {
    struct Case {
        const char* name;
        float scale = 1;
        bool flipX = false, flipY = false;
        std::uint8_t opacity = 255;
        Color3B tint = Color3B::WHITE;
        BlendMode blend = BlendMode::Normal;
    };
    const Case cases[] = {
        {"grown", 1.35f},
        {"shrunk", 0.9f},
        {"flipped both ways", 1.2f, true, true},
        {"faded", 1.1f, false, false, 150},
        {"tinted", 1.25f, false, true, 255, Color3B{210, 100, 60}},
        {"added", 1.3f, true, false, 200, Color3B::WHITE, BlendMode::Additive},
    };
    copies.setZeroColumnsSkipped(true);
    for (Renderer* r : {&plain, &copies})
        r->setFrameSize(300, 340);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllChildren();
        Sprite* back = Sprite::createWithTexture(rampTexture(30, 34, 4, true));
        back->setScale(10);
        back->setPosition(150, 170);
        root->addChild(back);
        Sprite* picture = Sprite::createWithTexture(cutOutTexture(200, 220));
        picture->setPosition(149.6f, 170.3f);
        picture->setFlippedX(c.flipX);
        picture->setFlippedY(c.flipY);
        picture->setOpacity(c.opacity);
        picture->setColor(c.tint);
        picture->setBlendFunc(c.blend);
        root->addChild(picture);
        for (int i = 0; i < 10; ++i) {
            // An elastic pop-in: the scale overshoots and settles.
            picture->setScale(c.scale * (0.55f + 0.09f * float(i) - 0.004f * float(i * i)));
            ASSERT_TRUE(sameFrames(i));
        }
    }
}
