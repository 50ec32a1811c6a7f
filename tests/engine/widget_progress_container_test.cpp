// The progress bar (the share of its picture it draws, from the left or the right), the
// container (its background colour and the clip of what it holds), the bitmap-font text and
// the widget factory.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/ProgressBar.h"
#include "engine/widgets/TextBMFont.h"
#include "engine/widgets/WidgetFactory.h"
#include "widget_fixture.h"

using namespace engine;
using namespace testing_support;

namespace {

// Builds widgets from small pictures and fonts and checks them by their reported sizes and by what
// they draw. draw() puts the node under a new root, renders one frame of w by h pixels and returns
// it as text, one character a pixel with the top row first, where a dot is a pixel nothing was
// drawn on. The node stays under that root afterwards, so a test that draws it again detaches it
// first.
class ProgressContainerTest : public WidgetTest {
protected:
    std::string draw(Node* node, int w, int h) {
        Node* root = Node::create();
        root->addChild(node);
        Renderer renderer;
        renderer.setFrameSize(w, h);
        renderer.renderScene(root);
        return picture(*renderer.getFramebuffer(), basicLegend());
    }
};

TEST_F(ProgressContainerTest, BarDrawsItsShareOfThePictureFromTheStartEdge) {
    // Four different colours in a row make it visible which part of the picture is drawn, not only
    // how much of it.
    writePng("bar.png", *makeTexture(4, 1, {RED, GREEN, BLUE, WHITE}));
    struct Case {
        float percent;
        ProgressBar::Direction direction;
        const char* frame;
        float shown;
    } cases[] = {
        {50, ProgressBar::Direction::LEFT, "RG..\n", 50},
        {75, ProgressBar::Direction::LEFT, "RGB.\n", 75},
        {100, ProgressBar::Direction::LEFT, "RGBW\n", 100},
        {0, ProgressBar::Direction::LEFT, "....\n", 0},
        {50, ProgressBar::Direction::RIGHT, "..BW\n", 50},
        {150, ProgressBar::Direction::LEFT, "RGBW\n", 100},
        {-5, ProgressBar::Direction::LEFT, "....\n", 0},
        {std::nanf(""), ProgressBar::Direction::LEFT, "....\n", 0},
    };
    // The share is counted in pixels of the picture: 75 percent of 4 is 3, so "RGB.". From the
    // right, 50 percent keeps B and W at their own places instead of moving them to the left edge.
    // Percentages outside 0 to 100 are clamped, which getPercent() also reports, and NaN counts as
    // 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        ProgressBar* bar = ProgressBar::create("bar.png", c.direction, c.percent);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getContentSize(), Size(4, 1));
        EXPECT_FLOAT_EQ(bar->getPercent(), c.shown);
        // With its anchor in the corner, the bar at the origin covers the 4 x 1 frame exactly.
        bar->setAnchorPoint(Vec2());
        EXPECT_EQ(draw(bar, 4, 1), c.frame);
    }
}

TEST_F(ProgressContainerTest, BarWithoutItsPictureDrawsNothing) {
    // A missing picture still gives a bar, just one without a texture.
    ProgressBar* bar = ProgressBar::create("missing.png", 100);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getTexture(), nullptr);
    bar->setAnchorPoint(Vec2());
    EXPECT_EQ(draw(bar, 2, 1), "..\n");
}

TEST_F(ProgressContainerTest, ContainerFillsItsColourAndClipsWhatItHolds) {
    Layout* box = Layout::create();
    box->setContentSize(Size(2, 2));
    box->setPosition(1, 1);
    box->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    box->setBackGroundColor(Color3B::BLUE);
    EXPECT_EQ(draw(box, 4, 4),
              "....\n"
              ".BB.\n"
              ".BB.\n"
              "....\n");

    Sprite* wide = Sprite::createWithTexture(makeTexture(4, 1, {RED, RED, RED, RED}));
    wide->setAnchorPoint(Vec2());
    // In the frame the sprite covers x = 1 - 1 = 0 to 4 at y = 1, the second row from the bottom,
    // so it sticks out of the box by one pixel on each side.
    wide->setPosition(-1, 0);
    box->removeFromParent();
    box->addChild(wide);
    EXPECT_EQ(draw(box, 4, 4),
              "....\n"
              ".BB.\n"
              "RRRR\n"
              "....\n");
    box->removeFromParent();
    // Clipping cuts the red pixels in columns 0 and 3, which lie outside the box.
    box->setClippingEnabled(true);
    EXPECT_EQ(draw(box, 4, 4),
              "....\n"
              ".BB.\n"
              ".RR.\n"
              "....\n");
}

TEST_F(ProgressContainerTest, TextTakesTheSizeOfItsText) {
    TextBMFont* text = TextBMFont::create("ABC", "blocks.fnt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getContentSize(), Size(30, 20));
    text->setString("A");
    EXPECT_EQ(text->getContentSize(), Size(10, 20));
    EXPECT_EQ(text->getStringLength(), 1u);
    // A failed load is reported by the result and does not leave the text without a font file
    // name.
    EXPECT_FALSE(text->setFntFile("missing.fnt"));
    EXPECT_FALSE(text->getFntFile().empty());
}

TEST_F(ProgressContainerTest, FactoryMakesWidgetsByClassName) {
    WidgetFactory& factory = WidgetFactory::getInstance();
    for (const char* name :
         {"Button", "ImageView", "Layout", "ListView", "LoadingBar", "TextBMFont", "Widget"}) {
        SCOPED_TRACE(name);
        Widget* widget = factory.createWidget(name);
        ASSERT_NE(widget, nullptr);
    }
    // The factory returns a plain Widget pointer, so the cast checks which class was really made.
    EXPECT_NE(dynamic_cast<ListView*>(factory.createWidget("ListView")), nullptr);
    EXPECT_EQ(factory.createWidget("NoSuchWidget"), nullptr);
    EXPECT_EQ(factory.createWidget(""), nullptr);

    factory.registerType("TestPanel", [] {
        Layout* panel = Layout::create();
        panel->setName("made by the factory");
        return panel;
    });
    EXPECT_TRUE(factory.isRegistered("TestPanel"));
    Widget* panel = factory.createWidget("TestPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getName(), "made by the factory");
    // A maker may return null, and the factory passes that on to the caller.
    factory.registerType("Broken", [] { return static_cast<Widget*>(nullptr); });
    EXPECT_EQ(factory.createWidget("Broken"), nullptr);
}

}  // namespace
