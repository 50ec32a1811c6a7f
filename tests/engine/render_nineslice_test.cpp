// Nine-slice sprites: corners keep their size, edges and centre stretch, caps shrink when the
// content is smaller than they are, and the default insets are a third of each side.
#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/scene/NineSliceSprite.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

const Color4B CYAN{0, 255, 255, 255}, MAGENTA{255, 0, 255, 255}, YELLOW{255, 255, 0, 255},
    DARK_RED{128, 0, 0, 255}, DARK_GREEN{0, 128, 0, 255};

// The shared legend has no letters for the two dark colours, so they are added here in lower case,
// apart from the "R" and "G" of the bright ones.
std::map<std::uint32_t, char> legend() {
    auto l = basicLegend();
    l[argb(128, 0, 0)] = 'r';
    l[argb(0, 128, 0)] = 'g';
    return l;
}

class NineSliceTest : public RenderTest {
protected:
    std::string draw(Node* node, int w, int h) {
        Renderer renderer;
        renderer.setFrameSize(w, h);
        renderer.renderScene(node);
        return picture(*renderer.getFramebuffer(), legend());
    }
};

}  // namespace

TEST_F(NineSliceTest, StretchesEdgesAndCentreAndKeepsCorners) {
    // Nine different colours, one for each slice, so the picture shows which slice every pixel
    // came from.
    Texture* t =
        makeTexture(3, 3, {RED, GREEN, BLUE, CYAN, WHITE, MAGENTA, YELLOW, DARK_RED, DARK_GREEN});
    NineSliceSprite* s = NineSliceSprite::createWithTexture(t);
    EXPECT_EQ(s->getCapInsets(), Rect(1, 1, 1, 1));
    EXPECT_EQ(s->getContentSize(), Size(3, 3));
    s->setAnchorPoint(Vec2(0, 0));
    // With caps of 1 the middle column stretches to 7 - 2 = 5 and the middle row to 5 - 2 = 3. The
    // frame is one pixel larger each way to show that nothing is drawn past the content.
    s->setContentSize(Size(7, 5));
    EXPECT_EQ(draw(s, 8, 6),
              "........\n"
              "RGGGGGB.\n"
              "CWWWWWM.\n"
              "CWWWWWM.\n"
              "CWWWWWM.\n"
              "Yrrrrrg.\n");
}

TEST_F(NineSliceTest, CapsShrinkInProportionWhenTheContentIsSmaller) {
    // Four 2 x 2 blocks with caps of 2 on every side and no centre.
    Texture* t = makeTexture(4, 4,
                             {RED, RED, GREEN, GREEN, RED, RED, GREEN, GREEN, BLUE, BLUE, WHITE,
                              WHITE, BLUE, BLUE, WHITE, WHITE});
    // The insets rectangle is the centre part: it starts at (2, 2) with no size, which leaves caps
    // of 2 before it and 4 - 2 - 0 = 2 after it.
    NineSliceSprite* s = NineSliceSprite::createWithTexture(t, Rect(2, 2, 0, 0));
    s->setAnchorPoint(Vec2(0, 0));
    // Opposite caps need 2 + 2 = 4 but have 2, so each shrinks to 1 and every block keeps one
    // pixel.
    s->setContentSize(Size(2, 2));
    EXPECT_EQ(draw(s, 2, 2), "RG\nBW\n");
    s->setContentSize(Size(4, 2));  // wide enough across, squeezed up and down
    EXPECT_EQ(draw(s, 4, 2), "RRGG\nBBWW\n");
}

TEST_F(NineSliceTest, InsetsDefaultToAThirdAndStayInsideThePicture) {
    // An empty rectangle asks for the default. For a side of 10 the cap is 3, rounded down, and
    // the centre takes the remaining 10 - 2 * 3 = 4. Given values are rounded to whole pixels, 2.4
    // to 2 and 1.6 to 2, then cut to the picture: from y = 8 only 2 of the 40 rows are left.
    struct Case {
        int w, h;
        Rect given, expected;
    } cases[] = {
        {30, 12, Rect(), Rect(10, 4, 10, 4)},
        {10, 10, Rect(), Rect(3, 3, 4, 4)},
        {10, 10, Rect(2.4f, 1.6f, 5, 5), Rect(2, 2, 5, 5)},
        {10, 10, Rect(-5, 8, 40, 40), Rect(0, 8, 10, 2)},
    };
    for (const Case& c : cases) {
        NineSliceSprite* s = NineSliceSprite::createWithTexture(Texture::create(c.w, c.h), c.given);
        EXPECT_EQ(s->getCapInsets(), c.expected) << c.w << "x" << c.h;
        EXPECT_EQ(s->getOriginalSize(), Size(float(c.w), float(c.h)));
    }
}

TEST_F(NineSliceTest, LoadsThroughTheCacheAndTints) {
    writePng("panel.png", *makeTexture(3, 3, std::vector<Color4B>(9, WHITE)));
    NineSliceSprite* s = NineSliceSprite::create("panel.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getFileName(), "panel.png");
    EXPECT_EQ(s->getTypeName(), std::string("NineSliceSprite"));
    s->setAnchorPoint(Vec2(0, 0));
    // A height of 2 is used up by the two caps of 1, so there is no middle row; the width of 4
    // leaves a centre of 2.
    s->setPreferredSize(Size(4, 2));
    s->setColor(Color3B::GREEN);
    EXPECT_EQ(draw(s, 4, 2), "GGGG\nGGGG\n");
    // A picture that cannot be found gives null, not an empty sprite.
    EXPECT_EQ(NineSliceSprite::create("absent.png"), nullptr);
}
