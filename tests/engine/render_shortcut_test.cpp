// The renderer's shortcuts against the pixels they must still give: one-colour pictures filled
// instead of sampled, opaque ones copied instead of blended, the clear skipped under an opaque
// full-frame picture, and tinted copies of steadily tinted textures. Each shortcut remembers
// something about the pixels, so each test also changes the pixels and looks again.
#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

class ShortcutTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        renderer.setFrameSize(4, 4);
        renderer.setClearColor({0, 0, 0, 255});
        root = Node::create();
        root->retain();
    }
    void TearDown() override {
        root->release();
        RenderTest::TearDown();
    }
    Sprite* sprite(Texture* texture, float x = 0, float y = 0) {
        Sprite* s = Sprite::createWithTexture(texture);
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x, y);
        root->addChild(s);
        return s;
    }
    std::string frame() {
        renderer.invalidate();
        renderer.renderScene(root);
        return picture(*renderer.getFramebuffer(), basicLegend());
    }
    std::uint32_t pixel(int x, int y) { return renderer.getFramebuffer()->pixelAt(x, y); }

    Renderer renderer;
    Node* root = nullptr;
};

std::vector<Color4B> filled(int count, Color4B c) {
    return std::vector<Color4B>(std::size_t(count), c);
}

}  // namespace

TEST_F(ShortcutTest, OneColourAndOpaquePicturesMatchTheBlendedResult) {
    // Each picture is drawn at one pixel per point with a tint and an opacity; the expected
    // value is the premultiplied blend over the black frame, worked out by hand.
    struct Case {
        const char* name;
        std::vector<Color4B> pixels;  // 2 x 2
        Color3B tint;
        std::uint8_t opacity;
        BlendMode blend;
        std::uint32_t expected;  // at the lower-left pixel of the picture
    };
    const Color4B halfRed{255, 0, 0, 128}, halfWhite{255, 255, 255, 128};
    const Case cases[] = {
        {"opaque, tinted",
         {RED, GREEN, WHITE, BLUE},
         {255, 128, 0},
         255,
         BlendMode::Normal,
         argb(255, 128, 0)},
        {"opaque, faded",
         {RED, GREEN, WHITE, BLUE},
         Color3B::WHITE,
         128,
         BlendMode::Normal,
         argb(128, 128, 128)},
        {"one colour, translucent", filled(4, halfRed), Color3B::WHITE, 255, BlendMode::Normal,
         argb(128, 0, 0)},
        {"one colour, tinted, faded",
         filled(4, WHITE),
         {0, 255, 0},
         51,
         BlendMode::Normal,
         argb(0, 51, 0)},
        {"one colour, additive",
         filled(4, halfRed),
         {255, 255, 0},
         255,
         BlendMode::Additive,
         argb(128, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllChildren();
        Sprite* s = sprite(makeTexture(2, 2, c.pixels), 1, 1);
        s->setColor(c.tint);
        s->setOpacity(c.opacity);
        s->setBlendFunc(c.blend);
        frame();
        EXPECT_EQ(pixel(1, 2), c.expected);
        EXPECT_EQ(pixel(0, 2), argb(0, 0, 0));
    }
}

TEST_F(ShortcutTest, ChangedPixelsAreSeenOnTheNextFrame) {
    Texture* flat = makeTexture(2, 2, filled(4, RED));
    sprite(flat);
    EXPECT_EQ(frame().substr(10), "RR..\nRR..\n");
    // Through setPixel and through the writable pixels: both make the picture two-coloured.
    flat->setColor(1, 1, GREEN);
    EXPECT_EQ(frame().substr(10), "RR..\nRG..\n");
    flat->pixels()[0] = argb(0, 0, 255);
    EXPECT_EQ(frame().substr(10), "BR..\nRG..\n");
    flat->fill(argb(255, 255, 255));
    EXPECT_EQ(frame().substr(10), "WW..\nWW..\n");
}

TEST_F(ShortcutTest, ClearIsSkippedOnlyUnderAnOpaquePictureCoveringTheFrame) {
    // A red full frame first, so a skipped clear would leave red showing.
    Sprite* back = sprite(makeTexture(4, 4, filled(16, RED)));
    EXPECT_EQ(frame(), "RRRR\nRRRR\nRRRR\nRRRR\n");
    struct Case {
        const char* name;
        Color4B color;
        Size size;
        std::uint8_t opacity;
        const char* expected;
    };
    const Case cases[] = {
        {"opaque, whole frame", GREEN, Size(4, 4), 255, "GGGG\nGGGG\nGGGG\nGGGG\n"},
        {"opaque, part of the frame", GREEN, Size(4, 2), 255, "....\n....\nGGGG\nGGGG\n"},
        {"translucent, whole frame", {0, 255, 0, 0}, Size(4, 4), 255, "....\n....\n....\n....\n"},
        {"faded, whole frame", GREEN, Size(4, 4), 0, "....\n....\n....\n....\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        back->removeFromParent();
        back = sprite(makeTexture(int(c.size.width), int(c.size.height),
                                  filled(int(c.size.width * c.size.height), c.color)));
        back->setOpacity(c.opacity);
        EXPECT_EQ(frame(), c.expected);
        // The red full frame again, for the next case.
        back->removeFromParent();
        back = sprite(makeTexture(4, 4, filled(16, RED)));
        frame();
    }
}

TEST_F(ShortcutTest, TintedTextFollowsItsPageAndItsColour) {
    // A one-glyph font whose glyph is two-coloured, so the tinted copy of the page is used.
    writePng("dot.png", *makeTexture(2, 1, {WHITE, {255, 255, 255, 128}}));
    dir.write("dot.fnt",
              "common lineHeight=1 base=1 pages=1\npage id=0 file=\"dot.png\"\n"
              "char id=65 x=0 y=0 width=2 height=1 xoffset=0 yoffset=0 xadvance=2 page=0\n");
    Label* label = Label::createWithBMFont("dot.fnt", "A");
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2(0, 0));
    label->setColor(Color3B::RED);
    root->addChild(label);
    frame();
    EXPECT_EQ(pixel(0, 3), argb(255, 0, 0));
    EXPECT_EQ(pixel(1, 3), argb(128, 0, 0));
    label->setColor(Color3B::BLUE);
    frame();
    EXPECT_EQ(pixel(0, 3), argb(0, 0, 255));
    // The page changes under the label: the copy is made again.
    Texture* page = label->getFont()->getPage(0);
    ASSERT_NE(page, nullptr);
    page->setColor(0, 0, {255, 255, 255, 64});
    frame();
    EXPECT_EQ(pixel(0, 3), argb(0, 0, 64));
    EXPECT_EQ(pixel(1, 3), argb(0, 0, 128));
}
