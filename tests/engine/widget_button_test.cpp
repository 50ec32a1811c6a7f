// The button widget through the real touch path: its pictures per state, the click on a release
// on the button only, the zoom of the pressed action, nine-slice sizing and the clone step.
#include <gtest/gtest.h>

#include "engine/widgets/Button.h"
#include "widget_fixture.h"

using namespace engine;
using namespace testing_support;
using TouchEventType = Widget::TouchEventType;

namespace {

using Journal = std::vector<std::string>;

// Drives a Button with presses, moves and releases and checks what it shows, how large it is and
// which events it reports. The fixture writes three pictures of equal size, and addButton builds
// its button from them with handlers that append to the inherited journal. Where events matter,
// take() reads and empties that journal, so a check sees just what happened since the one before.
class ButtonTest : public WidgetTest {
protected:
    void SetUp() override {
        // gtest calls just this override, so the base set-up must be called here, and first: it
        // creates the scene that addButton adds to.
        WidgetTest::SetUp();
        png("nml.png", 40, 20);
        png("act.png", 40, 20);
        png("dis.png", 40, 20);
    }
    // A 40 x 20 button centred on (100, 100) that writes its touch events and clicks down.
    Button* addButton(const std::string& pressed = "act.png",
                      const std::string& disabled = "dis.png") {
        Button* button = Button::create("nml.png", pressed, disabled);
        button->setPosition(100, 100);
        button->addTouchEventListener([this](Ref*, TouchEventType type) {
            // The event's value is the index, so the names must stand in the order of the enum; a
            // value above 3 would read past the array.
            const char* names[] = {"began", "moved", "ended", "canceled"};
            journal.push_back(names[int(type)]);
        });
        button->addClickEventListener([this](Ref*) { journal.push_back("click"); });
        scene->addChild(button);
        return button;
    }
};

TEST_F(ButtonTest, ShowsThePictureOfEachState) {
    Button* button = addButton();
    EXPECT_EQ(button->getContentSize(), Size(40, 20));
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    EXPECT_FALSE(button->getRendererClicked()->isVisible());
    press({100, 100});
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    EXPECT_TRUE(button->getRendererClicked()->isVisible());
    release({100, 100});
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    button->setEnabled(false);
    EXPECT_TRUE(button->getRendererDisabled()->isVisible());
    EXPECT_FALSE(button->getRendererNormal()->isVisible());

    // Without a disabled picture the normal one shows.
    Button* plain = addButton("act.png", "");
    plain->setEnabled(false);
    EXPECT_TRUE(plain->getRendererNormal()->isVisible());
    EXPECT_FALSE(plain->getRendererDisabled()->isVisible());
}

TEST_F(ButtonTest, ClicksOnlyOnAReleaseOnTheButton) {
    addButton();
    press({100, 100});
    release({110, 105});
    // The release at (110, 105) is inside the button, which covers x 80..120 and y 90..110. The
    // outer parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(take(), (Journal{"began", "ended", "click"}));

    press({100, 100});
    // 80 points beyond the right edge at 120, so the release there ends as a cancel with no click.
    move({200, 100});
    release({200, 100});
    EXPECT_EQ(take(), (Journal{"began", "moved", "canceled"}));
}

TEST_F(ButtonTest, DisabledButtonReportsNothing) {
    Button* button = addButton();
    button->setEnabled(false);
    press({100, 100});
    release({100, 100});
    EXPECT_TRUE(take().empty());
}

TEST_F(ButtonTest, PressedActionZoomsThePictureAndTitle) {
    Button* button = addButton();
    button->setPressedActionEnabled(true);
    button->setTitleText("AB");
    press({100, 100});
    // With a pressed picture the zoom takes time, so the clock must run before the scales are
    // read; the 1.1 comes without any call to setZoomScale.
    driver.advance(0.1f);
    EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScale(), 1.1f);
    release({100, 100});
    EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScale(), 1.0f);

    // Without a pressed picture the normal one zooms at once.
    Button* plain = addButton("", "");
    press({100, 100});
    EXPECT_FLOAT_EQ(plain->getRendererNormal()->getScaleX(), 1.1f);
    release({100, 100});
    EXPECT_FLOAT_EQ(plain->getRendererNormal()->getScaleX(), 1.0f);
}

TEST_F(ButtonTest, NineSliceButtonTakesTheSizeItIsGiven) {
    Button* button = addButton();
    button->setContentSize(Size(90, 60));
    // With nine-slice off the size stays that of the picture, so the size is given again once it
    // is on.
    EXPECT_EQ(button->getContentSize(), Size(40, 20));
    button->setScale9Enabled(true);
    button->setContentSize(Size(90, 60));
    EXPECT_EQ(button->getContentSize(), Size(90, 60));
    EXPECT_EQ(button->getRendererNormal()->getContentSize(), Size(90, 60));
    EXPECT_EQ(button->getRendererNormal()->getPosition(), Vec2(45, 30));
    // The bigger button takes touches over its whole size.
    press({140, 125});
    // The button now covers x 55..145 and y 70..130; at 40 x 20 this point would miss it.
    release({140, 125});
    EXPECT_EQ(take(), (Journal{"began", "ended", "click"}));
}

TEST_F(ButtonTest, MissingPictureLeavesTheStateWithout) {
    Button* button = Button::create("nml.png", "missing.png");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->getPressedFile().empty());
    scene->addChild(button);
    button->setPosition(100, 100);
    press({100, 100});
    // With no pressed picture to swap in, the normal one must stay visible during the press.
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    release({100, 100});
}

TEST_F(ButtonTest, CloneCopiesPicturesTitleZoomAndHandlers) {
    Button* model = addButton();
    // Must come before the size, which a button without nine-slice ignores.
    model->setScale9Enabled(true);
    model->setContentSize(Size(80, 30));
    model->setTitleFontName("blocks.fnt");
    model->setTitleText("AB");
    model->setTitleColor(Color3B::RED);
    model->setPressedActionEnabled(true);
    model->setZoomScale(0.3f);
    model->setName("BGButton");

    auto* copy = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "BGButton");
    EXPECT_EQ(copy->getNormalFile(), "nml.png");
    EXPECT_EQ(copy->getPressedFile(), "act.png");
    EXPECT_EQ(copy->getContentSize(), Size(80, 30));
    EXPECT_EQ(copy->getTitleText(), "AB");
    EXPECT_EQ(copy->getTitleColor(), Color3B::RED);
    EXPECT_EQ(copy->getTitleRenderer()->getBMFontFilePath(),
              model->getTitleRenderer()->getBMFontFilePath());
    EXPECT_TRUE(copy->isPressedActionEnabled());
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);

    // Both buttons would stand at (100, 100), so the model leaves first. Handlers were added to
    // the model alone, which makes the three journal entries proof that clone() copied them.
    model->removeFromParent();
    copy->setPosition(100, 100);
    scene->addChild(copy);
    press({100, 100});
    release({100, 100});
    EXPECT_EQ(take(), (Journal{"began", "ended", "click"}));
}

}  // namespace
