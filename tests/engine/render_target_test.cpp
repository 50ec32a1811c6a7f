// Render targets: nodes drawn off-screen through the screen's own renderer, saved as pictures in
// the writable path, with view rectangles and the virtual viewport of a capture.
#include <gtest/gtest.h>

#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/scene/RenderTarget.h"
#include "engine/scene/Sprite.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

// Fixture whose scene has a known value at every pixel. The window is 8 x 12 points at one pixel
// per point, with a blue backdrop over all of it and a 2 x 2 picture on top.
class RenderTargetTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        root = Node::create();
        // Held for the whole test and given back in TearDown, before the base class takes its own
        // set-up down.
        root->retain();
        back = Sprite::createWithTexture(makeTexture(2, 2, std::vector<Color4B>(4, BLUE)));
        back->setAnchorPoint(Vec2(0, 0));
        back->setScale(4, 6);  // 8 x 12: the whole window
        root->addChild(back);
        picture_ =
            Sprite::createWithTexture(makeTexture(2, 2, {RED, GREEN, {0, 255, 0, 128}, WHITE}));
        // The picture is placed by its centre and design y runs upwards, so (4, 8) puts it on
        // pixel columns 3 and 4 and rows 3 and 4 from the top: 12 - 8 = 4 is the edge between the
        // two rows. Red lands at (3, 3), green at (4, 3), half-transparent green at (3, 4) and
        // white at (4, 4).
        picture_->setPosition(4, 8);
        root->addChild(picture_);
    }
    void TearDown() override {
        root->release();
        RenderTest::TearDown();
    }

    Node* root = nullptr;
    Sprite* back = nullptr;
    // The trailing underscore keeps the member from hiding the picture() helper that a test below
    // calls.
    Sprite* picture_ = nullptr;
};

}  // namespace

TEST_F(RenderTargetTest, SavedPictureDecodesToWhatThePlayerSees) {
    // The screen: an 8 x 12 window at one pixel per point.
    Renderer screen;
    screen.setFrameSize(8, 12);
    screen.renderScene(root);

    RenderTarget* target = RenderTarget::create(8, 12);
    target->beginWithClear(Color4F{1, 0, 0, 0});
    // Visits paint in call order, so the backdrop goes first, as it does among the root's
    // children. It covers every pixel, so the clear colour shows nowhere.
    target->visit(back);
    target->visit(picture_);
    target->end();
    ASSERT_TRUE(target->saveToFile("quizgame.png", ImageFormat::Png));

    std::string path = files().getWritablePath() + "quizgame.png";
    Texture* saved = decodeImage(files().getDataFromFile(path), path);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->getPixelsWide(), 8);
    ASSERT_EQ(saved->getPixelsHigh(), 12);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The first comparison checks the PNG round trip, the second the off-screen drawing.
            // Exact equality is fair because the opaque backdrop leaves every pixel with full
            // alpha.
            ASSERT_EQ(saved->pixelAt(x, y), target->getTexture()->pixelAt(x, y)) << x << "," << y;
            ASSERT_EQ(saved->pixelAt(x, y), screen.getFramebuffer()->pixelAt(x, y))
                << x << "," << y;
        }
    }
    EXPECT_EQ(saved->pixelAt(3, 3), argb(255, 0, 0));
}

TEST_F(RenderTargetTest, ClearColourWithoutAlphaLeavesUndrawnPixelsTransparent) {
    RenderTarget* target = RenderTarget::create(8, 12);
    target->setClearColor(Color4F{1, 0, 0, 0});
    target->drawNodes({picture_});
    // The whole word is zero: with an alpha of 0, the red of the clear colour leaves no trace
    // either.
    EXPECT_EQ(target->getTexture()->pixelAt(0, 0), 0u);
    EXPECT_EQ(target->getTexture()->pixelAt(3, 3), argb(255, 0, 0));
    // Half-transparent green over nothing keeps its alpha in the saved file.
    ASSERT_TRUE(target->saveToFile("alpha.png", ImageFormat::Png));
    Texture* saved =
        decodeImage(files().getDataFromFile(files().getWritablePath() + "alpha.png"), "alpha.png");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->pixelAt(3, 4) >> 24, 128u);
    EXPECT_EQ(saved->pixelAt(0, 0), 0u);
}

TEST_F(RenderTargetTest, JpegHasNoAlpha) {
    RenderTarget* target = RenderTarget::create(8, 12);
    target->drawNodes({back});
    ASSERT_TRUE(target->saveToFile("shot.jpg", ImageFormat::Jpeg, true));
    Texture* saved =
        decodeImage(files().getDataFromFile(files().getWritablePath() + "shot.jpg"), "shot.jpg");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->pixelAt(7, 11) >> 24, 255u);
    // JPEG is lossy, so blue only has to come out close to 255.
    EXPECT_GT(saved->colorAt(4, 6).b, 240);
}

TEST_F(RenderTargetTest, ViewRectAndVirtualViewportPlaceTheDesignArea) {
    RenderTarget* target = RenderTarget::create(8, 12);
    target->drawNodes({picture_});
    std::string plain = picture(*target->getTexture(), basicLegend());

    // A capture's viewport of the full window maps the window one to one, as by default.
    target->setVirtualViewport(Vec2(0, 0), Rect(0, 0, 6, 5), Rect(0, 0, 8, 12));
    target->drawNodes({picture_});
    EXPECT_EQ(picture(*target->getTexture(), basicLegend()), plain);

    // Showing only the design rectangle (3, 7, 2, 2) blows the red and green row up to 4 x 6.
    target->setViewRect(Rect(3, 7, 2, 2));
    target->setVirtualViewport(Vec2(0, 0), Rect(0, 0, 8, 12), Rect(0, 0, 8, 12));
    target->drawNodes({picture_});
    EXPECT_EQ(target->getTexture()->pixelAt(0, 0), argb(255, 0, 0));
    EXPECT_EQ(target->getTexture()->pixelAt(7, 0), argb(0, 255, 0));
    EXPECT_EQ(target->getTexture()->pixelAt(7, 11), argb(255, 255, 255));
}

TEST_F(RenderTargetTest, VisitOutsideBeginIsIgnored) {
    RenderTarget* target = RenderTarget::create(4, 4);
    target->visit(picture_);
    EXPECT_FALSE(target->isDrawing());
    EXPECT_EQ(target->getTexture()->pixelAt(2, 2), 0u);
    // A size with a zero side gives no target, so callers with computed sizes must check for null.
    EXPECT_EQ(RenderTarget::create(0, 4), nullptr);
}
