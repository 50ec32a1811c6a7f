// The list view through the real touch path: rows cloned from a template and stacked from the
// top, selection on a tap and none after a drag, inertia, bounce, scrolling to a percentage,
// and the clip of what lies outside the view.
#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/ListView.h"
#include "widget_fixture.h"

using namespace engine;
using namespace testing_support;

namespace {

using Journal = std::vector<std::string>;
using ScrollEvent = ScrollView::EventType;

class ListViewTest : public WidgetTest {
protected:
    // A 200 x 300 list at (0, 0) of ten 150 x 100 rows, 20 points apart. Each row is a touchable
    // container whose face is a nine-slice button named "BGButton" that covers it. The content
    // is 1180 high, so at the top row 0 covers y 200..300 and row 1 y 80..180 on screen.
    void SetUp() override {
        WidgetTest::SetUp();
        png("row.png", 30, 30);
        Layout* model = Layout::create();
        model->setTouchEnabled(true);
        model->setContentSize(Size(150, 100));
        Button* face = Button::create("row.png", "row.png");
        face->setScale9Enabled(true);
        face->setContentSize(Size(150, 100));
        face->setPosition(75, 50);
        face->addClickEventListener([this](Ref*) { journal.push_back("click"); });
        model->addChild(face, 0, "BGButton");

        list = ListView::create();
        list->setContentSize(Size(200, 300));
        list->setBounceEnabled(true);
        list->setItemsMargin(20);
        list->setItemModel(model);
        for (int i = 0; i < 10; ++i)
            list->pushBackDefaultItem();
        list->addEventListener([this](Ref*, ListView::EventType event) {
            bool start = event == ListView::EventType::ON_SELECTED_ITEM_START;
            journal.push_back((start ? "start " : "end ") +
                              std::to_string(list->getCurSelectedIndex()));
        });
        list->addEventListener([this](Ref*, ScrollEvent event) { scrollEvents.push_back(event); });
        scene->addChild(list);
        driver.step();
    }
    float contentY() const { return list->getInnerContainerPosition().y; }
    // Moves the finger in even steps, one frame each.
    void drag(Vec2 from, Vec2 to, int steps) {
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * (float(i) / float(steps)));
    }
    bool sawScrollEvent(ScrollEvent event) const {
        return std::find(scrollEvents.begin(), scrollEvents.end(), event) != scrollEvents.end();
    }

    ListView* list = nullptr;
    std::vector<ScrollEvent> scrollEvents;
};

TEST_F(ListViewTest, RowsAreClonesStackedFromTheTopAndCentred) {
    ASSERT_EQ(list->getItems().size(), 10u);
    EXPECT_NE(list->getItem(0), list->getItem(1));
    EXPECT_NE(list->getItem(0), list->getItemModel());
    EXPECT_NE(list->getItem(3)->getChildByName("BGButton"), nullptr);
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 1180));
    EXPECT_EQ(list->getItem(0)->getPosition(), Vec2(25, 1080));
    EXPECT_EQ(list->getItem(1)->getPosition(), Vec2(25, 960));
    EXPECT_EQ(list->getItem(9)->getPosition(), Vec2(25, 0));
    EXPECT_EQ(contentY(), -880);
    EXPECT_FLOAT_EQ(list->getScrolledPercentVertical(), 0);
    EXPECT_EQ(list->getItem(10), nullptr);
    EXPECT_EQ(list->getItem(-1), nullptr);
}

TEST_F(ListViewTest, TapOnARowReportsItsIndex) {
    press({100, 130});
    EXPECT_EQ(take(), Journal{"start 1"});
    release({100, 130});
    EXPECT_EQ(take(), (Journal{"end 1", "click"}));
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    EXPECT_FALSE(sawScrollEvent(ScrollEvent::SCROLLING));
}

TEST_F(ListViewTest, SmallWobbleIsStillATap) {
    press({100, 130});
    move({103, 136});
    release({103, 136});
    EXPECT_EQ(take(), (Journal{"start 1", "end 1", "click"}));
    EXPECT_EQ(contentY(), -880);
}

TEST_F(ListViewTest, DragThatStartsOnARowScrollsAndSelectsNothing) {
    press({100, 130});
    drag({100, 130}, {100, 230}, 10);
    // The first 10 points only tell a drag from a tap; the content follows the other 90.
    EXPECT_EQ(contentY(), -790);
    release({100, 230});
    EXPECT_EQ(take(), (Journal{"start 1", "end -1"}));
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
    EXPECT_TRUE(sawScrollEvent(ScrollEvent::SCROLLING_BEGAN));
    EXPECT_TRUE(sawScrollEvent(ScrollEvent::SCROLLING));
    EXPECT_TRUE(sawScrollEvent(ScrollEvent::SCROLLING_ENDED));
    auto* face = dynamic_cast<Widget*>(list->getItem(1)->getChildByName("BGButton"));
    EXPECT_FALSE(face->isHighlighted());
}

TEST_F(ListViewTest, FlungContentKeepsMovingAndSlowsToAStop) {
    press({100, 130});
    drag({100, 130}, {100, 250}, 6);
    release({100, 250});
    float atRelease = contentY();
    driver.step();
    float afterOne = contentY();
    EXPECT_GT(afterOne, atRelease);
    driver.advance(0.2f);
    float later = contentY();
    EXPECT_GT(later, afterOne);
    driver.advance(3);
    float stopped = contentY();
    driver.advance(1);
    EXPECT_EQ(contentY(), stopped);
    EXPECT_LE(stopped, 0);

    // A finger that stops before letting go flings nothing.
    press({100, 130});
    drag({100, 130}, {100, 200}, 4);
    driver.advance(0.5f);
    release({100, 200});
    float held = contentY();
    driver.advance(0.5f);
    EXPECT_EQ(contentY(), held);
}

TEST_F(ListViewTest, ContentPulledPastAnEndSpringsBack) {
    struct Case {
        const char* what;
        bool bounce;
        float lowest;
    } cases[] = {{"bounce", true, -880 - 40}, {"no bounce", false, -880}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scrollEvents.clear();
        list->setBounceEnabled(c.bounce);
        // At the top, pulling the content down goes past its top end: after the first 20
        // points tell a drag, the finger travels 80 more.
        press({100, 250});
        drag({100, 250}, {100, 150}, 5);
        EXPECT_FLOAT_EQ(contentY(), c.lowest);
        driver.advance(0.5f);
        release({100, 150});
        driver.advance(ScrollView::kBounceTime + 0.05f);
        EXPECT_FLOAT_EQ(contentY(), -880);
        EXPECT_EQ(sawScrollEvent(ScrollEvent::BOUNCE_TOP), c.bounce);
        take();
    }
}

TEST_F(ListViewTest, ScrollsToAPercentageOverTimeEasingOut) {
    list->scrollToPercentVertical(50, 0.2f, true);
    driver.advance(0.1f);
    // Half the time covers more than half the way.
    EXPECT_GT(contentY(), -880 + 220);
    EXPECT_LT(contentY(), -440);
    driver.advance(0.15f);
    EXPECT_FLOAT_EQ(contentY(), -440);
    EXPECT_FLOAT_EQ(list->getScrolledPercentVertical(), 50);
    EXPECT_TRUE(sawScrollEvent(ScrollEvent::SCROLLING));
    EXPECT_TRUE(sawScrollEvent(ScrollEvent::AUTOSCROLL_ENDED));

    struct Case {
        float percent, y;
    } cases[] = {{-2.5f, -880}, {100, 0}, {250, 0}, {0, -880}};
    for (const Case& c : cases) {
        list->jumpToPercentVertical(c.percent);
        EXPECT_FLOAT_EQ(contentY(), c.y) << c.percent;
    }
}

// A frame turned to landscape shortens the view: the row at its top stays at its top, as far as the
// content's ends allow, rather than the content sliding up out of sight.
TEST_F(ListViewTest, AViewThatChangesHeightKeepsTheContentTopWhereItWas) {
    struct Case {
        float percent, height;
        float hiddenAbove;  // how much content lies above the view's top afterwards
    } cases[] = {
        {0, 200, 0},      // at the top and shorter: row 0 still starts at the top
        {0, 450, 0},      // at the top and taller
        {50, 200, 440},   // half way and shorter: the same row at the top
        {100, 200, 880},  // at the bottom and shorter: what was at the top stays there
        {100, 450, 730},  // at the bottom and taller: as far as the end allows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        SCOPED_TRACE(c.height);
        list->setContentSize(Size(200, 300));
        list->jumpToPercentVertical(c.percent);
        driver.step();
        list->setContentSize(Size(200, c.height));
        driver.step();
        const float inner = list->getInnerContainerSize().height;
        EXPECT_FLOAT_EQ(contentY() + inner - c.height, c.hiddenAbove);
    }
}

TEST_F(ListViewTest, RowsOutsideTheViewTakeNoTouch) {
    // Row 0 reaches y 200..300 of the list; with the list lowered by 100 its top part lies
    // above the view.
    list->setPosition(0, -100);
    driver.step();
    press({100, 210});
    release({100, 210});
    EXPECT_TRUE(take().empty());
    press({100, 150});
    release({100, 150});
    EXPECT_EQ(take(), (Journal{"start 0", "end 0", "click"}));
}

TEST_F(ListViewTest, DrawsOnlyWhatIsInsideTheView) {
    png("red.png", 4, 3, RED);
    png("green.png", 4, 3, GREEN);
    ListView* small = ListView::create();
    small->setContentSize(Size(4, 4));
    small->setPosition(1, 1);
    small->setItemsMargin(1);
    small->pushBackCustomItem(ImageView::create("red.png"));
    small->pushBackCustomItem(ImageView::create("green.png"));
    Node* root = Node::create();
    root->addChild(small);
    auto draw = [&] {
        Renderer renderer;
        renderer.setFrameSize(6, 6);
        renderer.renderScene(root);
        return picture(*renderer.getFramebuffer(), basicLegend());
    };
    EXPECT_EQ(draw(),
              "......\n"
              ".RRRR.\n"
              ".RRRR.\n"
              ".RRRR.\n"
              "......\n"
              "......\n");
    small->jumpToBottom();
    EXPECT_EQ(draw(),
              "......\n"
              "......\n"
              ".GGGG.\n"
              ".GGGG.\n"
              ".GGGG.\n"
              "......\n");
}

TEST_F(ListViewTest, ItemsCanBeInsertedAndRemoved) {
    ImageView* extra = ImageView::create();
    extra->ignoreContentAdaptWithSize(false);
    extra->setContentSize(Size(100, 50));
    list->insertCustomItem(extra, 0);
    EXPECT_EQ(list->getIndex(extra), 0);
    EXPECT_EQ(list->getInnerContainerSize().height, 1180 + 70);
    EXPECT_EQ(extra->getPosition(), Vec2(100, 1225));
    list->removeItem(0);
    EXPECT_EQ(list->getIndex(extra), -1);
    list->removeLastItem();
    EXPECT_EQ(list->getItems().size(), 9u);
    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 300));
}

}  // namespace
