// The renderer on tiny frames, compared pixel by pixel: placement, scale, quarter and free
// turns, tint, opacity, additive blending, clipping, culling, perspective and the unchanged-frame
// shortcut. Frames are 8 x 8 at one frame pixel per design point unless a test says otherwise;
// design y runs up, frame rows down.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

class QuadTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        renderer.setFrameSize(8, 8);
        root = Node::create();
        root->retain();
    }
    void TearDown() override {
        root->release();
        RenderTest::TearDown();
    }

    // A 2 x 2 sprite, red green over blue white, lower-left corner at (x, y).
    Sprite* quadSprite(float x, float y) {
        Sprite* s = Sprite::createWithTexture(makeTexture(2, 2, {RED, GREEN, BLUE, WHITE}));
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x, y);
        root->addChild(s);
        return s;
    }
    Sprite* solidSprite(Color4B color, int w = 2, int h = 2) {
        Sprite* s = Sprite::createWithTexture(
            makeTexture(w, h, std::vector<Color4B>(std::size_t(w * h), color)));
        root->addChild(s);
        return s;
    }
    std::string frame() {
        renderer.renderScene(root);
        return picture(*renderer.getFramebuffer(), basicLegend());
    }
    std::uint32_t pixel(int x, int y) { return renderer.getFramebuffer()->pixelAt(x, y); }

    Renderer renderer;
    Node* root = nullptr;
};

}  // namespace

TEST_F(QuadTest, SpriteLandsOnItsPixels) {
    quadSprite(2, 3);
    EXPECT_EQ(frame(),
              "........\n"
              "........\n"
              "........\n"
              "..RG....\n"
              "..BW....\n"
              "........\n"
              "........\n"
              "........\n");
}

TEST_F(QuadTest, ScaledSpriteKeepsItsCornersAndBlendsBetween) {
    Sprite* s = quadSprite(0, 0);
    s->setScale(4);
    renderer.renderScene(root);
    // Each texel covers 4 x 4 pixels; the outer two of each side sample one texel only (the
    // edge repeats outwards), the inner ones blend between neighbours.
    EXPECT_EQ(pixel(0, 0), argb(255, 0, 0));
    EXPECT_EQ(pixel(1, 1), argb(255, 0, 0));
    EXPECT_EQ(pixel(7, 1), argb(0, 255, 0));
    EXPECT_EQ(pixel(0, 6), argb(0, 0, 255));
    EXPECT_EQ(pixel(7, 7), argb(255, 255, 255));
    Color4B left = renderer.getFramebuffer()->colorAt(2, 0);
    Color4B right = renderer.getFramebuffer()->colorAt(5, 0);
    EXPECT_GT(left.r, right.r);
    EXPECT_LT(left.g, right.g);
    EXPECT_EQ(left.b, 0);
    EXPECT_NEAR(int(left.r) + left.g, 255, 2);
}

TEST_F(QuadTest, QuarterTurnsMovePixelsExactly) {
    Sprite* s = quadSprite(4, 4);
    s->setAnchorPoint(Vec2(0.5f, 0.5f));
    struct Case {
        float degrees;
        const char* rows;
    } cases[] = {
        {90, "BR\nWG\n"},  // clockwise
        {180, "WB\nGR\n"},
        {-90, "GW\nRB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        s->setRotation(c.degrees);
        renderer.renderScene(root);
        std::string got;
        for (int y = 3; y < 5; ++y) {
            for (int x = 3; x < 5; ++x)
                got += basicLegend().at(pixel(x, y));
            got += '\n';
        }
        EXPECT_EQ(got, c.rows);
    }
}

TEST_F(QuadTest, FreeTurnCoversPixelCentresInside) {
    Sprite* s = solidSprite(RED, 4, 4);
    s->setPosition(4, 4);
    s->setRotation(45);
    // The turned square is a diamond whose corners lie 2.83 from the centre along the axes: a
    // pixel is red exactly when its centre lies inside, |dx| + |dy| <= 2.83.
    EXPECT_EQ(frame(),
              "........\n"
              "........\n"
              "...RR...\n"
              "..RRRR..\n"
              "..RRRR..\n"
              "...RR...\n"
              "........\n"
              "........\n");
}

TEST_F(QuadTest, TintAndOpacity) {
    solidSprite(BLUE, 8, 8)->setAnchorPoint(Vec2(0, 0));  // the background
    Sprite* s = solidSprite(WHITE);
    s->setAnchorPoint(Vec2(0, 0));
    const int o = 128;
    struct Case {
        Color3B tint;
        std::uint8_t opacity;
        std::uint32_t expected;
    } cases[] = {
        {{0, 255, 255}, 255, argb(0, 255, 255)},
        // A black tint darkens to black: the blue below is covered, not kept.
        {Color3B::BLACK, 255, argb(0, 0, 0)},
        {Color3B::WHITE, o, argb(std::uint8_t(mul(255, o)), std::uint8_t(mul(255, o)), 255)},
        {Color3B::RED, o, argb(std::uint8_t(mul(255, o)), 0, std::uint8_t(mul(255, 255 - o)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.tint.r) << "," << int(c.tint.g) << ","
                                        << int(c.tint.b) << " @" << int(c.opacity));
        s->setColor(c.tint);
        s->setOpacity(c.opacity);
        renderer.renderScene(root);
        EXPECT_EQ(pixel(0, 7), c.expected);
        EXPECT_EQ(pixel(2, 7), argb(0, 0, 255));
    }
}

TEST_F(QuadTest, AdditiveBlendingAddsColour) {
    Sprite* back = solidSprite({100, 0, 200, 255}, 8, 8);
    back->setAnchorPoint(Vec2(0, 0));
    Sprite* glow = solidSprite(WHITE);
    glow->setAnchorPoint(Vec2(0, 0));
    glow->setBlendFunc(BlendMode::Additive);
    glow->setColor(Color3B::RED);
    renderer.renderScene(root);
    EXPECT_EQ(pixel(0, 7), argb(255, 0, 200));  // saturates at 255
    glow->setColor({0, 0, 255});
    glow->setOpacity(40);
    renderer.renderScene(root);
    EXPECT_EQ(pixel(0, 7), argb(100, 0, 240));
    EXPECT_EQ(pixel(3, 7), argb(100, 0, 200));
}

TEST_F(QuadTest, ClipsNestByIntersection) {
    Sprite* s = solidSprite(RED, 8, 8);
    s->setAnchorPoint(Vec2(0, 0));
    renderer.beginFrame();
    Mat4 none = Mat4::identity();
    renderer.pushClip(Rect(1, 1, 5, 5), none);
    renderer.pushClip(Rect(3, 0, 5, 3), Mat4::translation(0, 2));  // design y 2..5
    s->visit(renderer, none);
    renderer.popClip();
    EXPECT_EQ(renderer.getClipDepth(), 1u);
    renderer.popClip();
    renderer.popClip();  // one too many: the frame itself stays
    EXPECT_EQ(renderer.getClipDepth(), 0u);
    EXPECT_EQ(picture(*renderer.getFramebuffer(), basicLegend()),
              "........\n"
              "........\n"
              "........\n"
              "...RRR..\n"
              "...RRR..\n"
              "...RRR..\n"
              "........\n"
              "........\n");
}

TEST_F(QuadTest, WhatCannotShowReachesNoCompositing) {
    quadSprite(8, 0);    // just right of the frame
    quadSprite(-2, 0);   // just left
    quadSprite(0, 100);  // far above
    Sprite* clear = quadSprite(2, 2);
    clear->setOpacity(0);
    Sprite* flat = quadSprite(4, 4);
    flat->setScaleY(0.2f);  // 0.4 px tall: covers no pixel centre
    std::string blank;
    for (int i = 0; i < 8; ++i)
        blank += "........\n";
    EXPECT_EQ(frame(), blank);
    // The transparent one is not even visited; the other four stop before pixman.
    EXPECT_EQ(renderer.getStats().quadsSkipped, 4u);
}

TEST_F(QuadTest, TiltedQuadIsSeenInPerspectiveAndNotBehindTheEye) {
    renderer.setFrameSize(32, 32);
    Sprite* s = solidSprite(WHITE, 16, 16);
    s->setPosition(16, 16);
    s->setRotation3D({0, 40, 0});
    renderer.renderScene(root);
    // Turning about the vertical axis takes the right edge away from the eye: it looks shorter.
    auto columnHeight = [&](int x) {
        int n = 0;
        for (int y = 0; y < 32; ++y)
            n += pixel(x, y) == argb(255, 255, 255);
        return n;
    };
    int left = 0, right = 31;
    while (left < 32 && columnHeight(left) == 0)
        ++left;
    while (right >= 0 && columnHeight(right) == 0)
        --right;
    ASSERT_LT(left, right);
    EXPECT_GT(columnHeight(left + 1), columnHeight(right - 1));
    EXPECT_LT(right - left + 1, 16);  // foreshortened

    // A quad reaching past the eye (at 0.866 x 32 above the plane) is not drawn at all.
    std::uint64_t before = renderer.getStats().quadsDrawn;
    renderer.beginFrame();
    Texture* t = s->getTexture();
    renderer.drawQuad(Quad{.texture = t, .source = {}, .rect = Rect(0, 0, 16, 16)},
                      Mat4::translation(8, 8, 20) * Mat4::rotationX(80));
    EXPECT_EQ(renderer.getStats().quadsDrawn, before);
}

TEST_F(QuadTest, UnchangedFrameIsNotDrawnAgain) {
    Sprite* s = quadSprite(0, 0);
    EXPECT_TRUE(renderer.renderScene(root));
    EXPECT_FALSE(renderer.renderScene(root));
    EXPECT_EQ(renderer.getFramesDrawn(), 1u);
    s->setPositionX(1);
    EXPECT_TRUE(renderer.renderScene(root));
    renderer.setDesignMapping(2, Vec2());
    EXPECT_TRUE(renderer.renderScene(root));
    EXPECT_EQ(renderer.getFramesDrawn(), 3u);
}

TEST_F(QuadTest, CoverAndCropMapsDesignPointsToFramePixels) {
    // A 4 x 8 frame showing the design area 8 x 16 at scale 0.5, cropped by 2 design points on
    // each side: the visible area starts at design (2, 0).
    renderer.setFrameSize(4, 8);
    renderer.setDesignMapping(0.5f, Vec2(-1, 0));
    EXPECT_EQ(renderer.getVisibleRect(), Rect(2, 0, 8, 16));
    Sprite* s = solidSprite(GREEN, 2, 2);
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(2, 12);  // 4 x 4 at the top-left corner of the visible area
    s->setScale(2);
    EXPECT_EQ(frame(),
              "GG..\n"
              "GG..\n"
              "....\n"
              "....\n"
              "....\n"
              "....\n"
              "....\n"
              "....\n");
}

TEST_F(QuadTest, FlipsMirrorTheTexture) {
    Sprite* s = quadSprite(0, 6);
    s->setFlippedX(true);
    renderer.renderScene(root);
    EXPECT_EQ(basicLegend().at(pixel(0, 0)), 'G');
    EXPECT_EQ(basicLegend().at(pixel(1, 1)), 'B');
    s->setFlippedX(false);
    s->setFlippedY(true);
    renderer.renderScene(root);
    EXPECT_EQ(basicLegend().at(pixel(0, 0)), 'B');
    EXPECT_EQ(basicLegend().at(pixel(1, 1)), 'G');
}
