// The image widget: its size from the picture or of its own, the pixels it draws, and a
// picture that does not load.
#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/widgets/ImageView.h"
#include "widget_fixture.h"

using namespace engine;
using namespace testing_support;

namespace {

// Loads small pictures into an ImageView and checks its size, its drawn pixels and what a failed
// load leaves behind. A new view takes its size from the picture;
// ignoreContentAdaptWithSize(false) switches it to the size it was given. The drawing test uses a
// renderer of its own on a plain root node, so the fixture's scene takes no part in it.
class ImageViewTest : public WidgetTest {};

TEST_F(ImageViewTest, TakesThePicturesSizeUnlessGivenOne) {
    png("bg.png", 4, 2, RED);
    ImageView* view = ImageView::create("bg.png");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getContentSize(), Size(4, 2));
    EXPECT_EQ(view->getFileName(), "bg.png");
    view->setContentSize(Size(8, 8));
    EXPECT_EQ(view->getContentSize(), Size(4, 2));
    view->ignoreContentAdaptWithSize(false);
    // The 8 x 8 given earlier was kept and takes effect now, without being set again.
    EXPECT_EQ(view->getContentSize(), Size(8, 8));
}

TEST_F(ImageViewTest, DrawsThePictureStretchedOverItsSize) {
    png("red.png", 2, 1, RED);
    ImageView* view = ImageView::create("red.png");
    view->ignoreContentAdaptWithSize(false);
    view->setContentSize(Size(4, 2));
    // With the anchor at the corner, position (1, 1) puts the view over x 1..5 and y 1..3 of the 6
    // x 4 frame, which leaves a border of one pixel.
    view->setAnchorPoint(Vec2());
    view->setPosition(1, 1);
    Node* root = Node::create();
    root->addChild(view);
    Renderer renderer;
    renderer.setFrameSize(6, 4);
    renderer.renderScene(root);
    EXPECT_EQ(picture(*renderer.getFramebuffer(), basicLegend()),
              "......\n"
              ".RRRR.\n"
              ".RRRR.\n"
              "......\n");
}

TEST_F(ImageViewTest, MissingPictureShowsNothingAndKeepsTheCurrentOne) {
    ImageView* empty = ImageView::create("missing.png");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTexture(), nullptr);
    EXPECT_EQ(empty->getContentSize(), Size());

    png("bg.png", 4, 2);
    ImageView* view = ImageView::create("bg.png");
    EXPECT_FALSE(view->loadTexture("missing.png"));
    EXPECT_EQ(view->getFileName(), "bg.png");
    EXPECT_EQ(view->getContentSize(), Size(4, 2));
}

}  // namespace
