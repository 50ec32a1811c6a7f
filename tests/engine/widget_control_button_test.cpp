// The control button through the real touch path: which events a press, a drag and a release
// give, what a disabled or hidden button does, the zoom on touch, the size of its background
// and the title, colour and background of each state.
#include <gtest/gtest.h>

#include "engine/scene/Label.h"
#include "engine/widgets/ControlButton.h"
#include "widget_fixture.h"

using namespace engine;
using namespace testing_support;
using EventType = Control::EventType;
using State = Control::State;

namespace {

// Follows a ControlButton through a touch and records the events it fires as words. addButton
// registers one handler for the whole kAll mask, that handler turns the event into text with this
// function, and the tests compare the journal with the expected order. Other checks read the
// button directly: highlight, scale, sizes, and the title and background of a state. The zoom runs
// on the driver's clock, so a test must call driver.advance before it reads a zoomed scale.
const char* name(EventType event) {
    switch (event) {
        case EventType::TOUCH_DOWN:
            return "down";
        case EventType::DRAG_INSIDE:
            return "drag-inside";
        case EventType::DRAG_OUTSIDE:
            return "drag-outside";
        case EventType::DRAG_ENTER:
            return "drag-enter";
        case EventType::DRAG_EXIT:
            return "drag-exit";
        case EventType::TOUCH_UP_INSIDE:
            return "up-inside";
        case EventType::TOUCH_UP_OUTSIDE:
            return "up-outside";
        case EventType::TOUCH_CANCEL:
            return "cancel";
        case EventType::VALUE_CHANGED:
            return "value";
    }
    return "?";
}

// All of name()'s events but VALUE_CHANGED, joined into one mask; an event left out here never
// reaches the journal through addButton's handler.
constexpr EventType kAll = EventType::TOUCH_DOWN | EventType::DRAG_INSIDE |
                           EventType::DRAG_OUTSIDE | EventType::DRAG_ENTER | EventType::DRAG_EXIT |
                           EventType::TOUCH_UP_INSIDE | EventType::TOUCH_UP_OUTSIDE |
                           EventType::TOUCH_CANCEL;

// Its buttons go under the scene unless a test gives a parent to hide or scale.
class ControlButtonTest : public WidgetTest {
protected:
    // A 40 x 40 button centred on (200, 200), its background kept at its own size.
    ControlButton* addButton(Node* parent = nullptr) {
        ControlButton* button = ControlButton::create(Label::createWithBMFont("blocks.fnt", "AB"),
                                                      slices(40, 40), false);
        button->setPosition(200, 200);
        button->addTargetWithActionForControlEvents(
            [this](Ref*, EventType event) { journal.push_back(name(event)); }, kAll);
        (parent != nullptr ? parent : scene)->addChild(button);
        return button;
    }
};

using Journal = std::vector<std::string>;

TEST_F(ControlButtonTest, PressFiresTouchDownAtOnceAndReleaseInsideFiresUpInside) {
    ControlButton* button = addButton();
    press({200, 200});
    EXPECT_EQ(take(), Journal{"down"});
    EXPECT_TRUE(button->isHighlighted());
    move({205, 195});
    release({205, 195});
    EXPECT_EQ(take(), (Journal{"drag-inside", "up-inside"}));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ControlButtonTest, DragsInAndOutAndReleaseOutsideIsNoUpInside) {
    ControlButton* button = addButton();
    press({200, 200});
    // The button covers x 180..220, so this move leaves it and gives drag-exit; the next one,
    // already outside, gives drag-outside.
    move({300, 200});
    EXPECT_FALSE(button->isHighlighted());
    move({310, 200});
    // Coming back with the finger still down gives drag-enter and lights the button up again, so
    // leaving once more gives a second drag-exit.
    move({201, 201});
    EXPECT_TRUE(button->isHighlighted());
    move({400, 400});
    release({400, 400});
    EXPECT_EQ(take(), (Journal{"down", "drag-exit", "drag-outside", "drag-enter", "drag-exit",
                               "up-outside"}));
}

TEST_F(ControlButtonTest, TouchBesideTheButtonIsNotTaken) {
    addButton();
    // One point beyond the right edge at 220. The release at the centre then shows that a touch
    // which began outside is not picked up later.
    press({221, 200});
    release({200, 200});
    EXPECT_TRUE(take().empty());
}

TEST_F(ControlButtonTest, ButtonThatCannotBeSeenOrIsDisabledFiresNothing) {
    // One way per case to put the button out of reach, run after it has joined the stage. At
    // parent scale 0 it covers no area on screen.
    struct Case {
        const char* what;
        std::function<void(ControlButton*, Node*)> hide;
    } cases[] = {
        {"disabled", [](ControlButton* b, Node*) { b->setEnabled(false); }},
        {"hidden", [](ControlButton* b, Node*) { b->setVisible(false); }},
        {"parent hidden", [](ControlButton*, Node* p) { p->setVisible(false); }},
        {"parent at scale 0", [](ControlButton*, Node* p) { p->setScale(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* parent = Node::create();
        scene->addChild(parent);
        ControlButton* button = addButton(parent);
        c.hide(button, parent);
        press({200, 200});
        release({200, 200});
        EXPECT_TRUE(take().empty());
        EXPECT_FALSE(button->isHighlighted());
        // Leaves the scene empty, so the next case's press can meet just its own button.
        parent->removeFromParent();
    }
}

TEST_F(ControlButtonTest, ButtonDisabledByItsTouchDownReportsNoRelease) {
    ControlButton* button = addButton();
    // Runs in the middle of the touch, on top of the journal handler from addButton. Disabling
    // ends the touch with a cancel, so the later release adds nothing.
    button->addTargetWithActionForControlEvents(
        [button](Ref*, EventType) { button->setEnabled(false); }, EventType::TOUCH_DOWN);
    press({200, 200});
    release({200, 200});
    EXPECT_EQ(take(), (Journal{"down", "cancel"}));
    EXPECT_EQ(button->getState(), State::DISABLED);
}

TEST_F(ControlButtonTest, HandlerMayRemoveTheButton) {
    ControlButton* button = addButton();
    // The button is removed while it is still firing this event. Removal may free it, so the
    // checks after the release read the journal and the scene and not the button.
    button->addTargetWithActionForControlEvents(
        [button](Ref*, EventType) { button->removeFromParent(); }, EventType::TOUCH_UP_INSIDE);
    press({200, 200});
    release({200, 200});
    EXPECT_EQ(take(), (Journal{"down", "up-inside"}));
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ControlButtonTest, ZoomGrowsFromTheRestingScaleAndReturnsToIt) {
    ControlButton* button = addButton();
    button->setScale(0.8f);
    press({200, 200});
    driver.advance(0.1f);
    EXPECT_FLOAT_EQ(button->getScale(), 0.88f);
    // Let go and press again before it has shrunk back: the resting scale stays 0.8.
    release({200, 200});
    press({200, 200});
    driver.advance(0.1f);
    // Were the press to take the scale it finds as the resting one, a start near 0.88 would end
    // near 0.88 x 1.1 = 0.968.
    EXPECT_FLOAT_EQ(button->getScale(), 0.88f);
    release({200, 200});
    driver.advance(0.1f);
    EXPECT_FLOAT_EQ(button->getScale(), 0.8f);

    button->setZoomOnTouchDown(false);
    press({200, 200});
    driver.advance(0.1f);
    EXPECT_FLOAT_EQ(button->getScale(), 0.8f);
}

TEST_F(ControlButtonTest, ButtonHeldAsItLeavesTheStageComesBackAtRest) {
    ControlButton* button = addButton();
    // Holds a reference of its own, so the button outlives its removal from the scene and can be
    // added again.
    RefPtr<ControlButton> keep(button);
    press({200, 200});
    driver.advance(0.1f);
    button->removeFromParent();
    release({200, 200});
    scene->addChild(button);
    driver.advance(0.1f);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    // Leaving the stage mid-touch fires neither a cancel nor an up event, and the release that
    // follows adds nothing.
    EXPECT_EQ(take(), Journal{"down"});
    press({200, 200});
    release({200, 200});
    EXPECT_EQ(take(), (Journal{"down", "up-inside"}));
}

TEST_F(ControlButtonTest, ReleaseOnTheZoomedEdgeCountsAsInside) {
    addButton();
    press({200, 200});
    // The zoom must be finished first: at rest the edge is at 220 and a release at 221.5 would
    // count as outside.
    driver.advance(0.1f);
    // At 1.1 the 40-point button reaches 22 points from its centre.
    release({221.5f, 200});
    EXPECT_EQ(take(), (Journal{"down", "up-inside"}));
}

TEST_F(ControlButtonTest, BackgroundFitsTheTitleOrKeepsItsOwnScaledSize) {
    // With adjust on, the button is the title plus a margin on both sides: 20 + 2 x 24 = 68 wide
    // and 20 + 2 x 12 = 44 high. With it off, it is the background's size times its scale, 40 x 2
    // = 80, while the background's own content size stays 40.
    struct Case {
        const char* what;
        bool adjust;
        Size preferred;
        float backgroundScaleX;
        Size button, background;
    } cases[] = {
        // The title "AB" is 20 x 20; the margins are 24 and 12.
        {"adjusted", true, Size(), 1, Size(68, 44), Size(68, 44)},
        {"own size", false, Size(), 1, Size(40, 40), Size(40, 40)},
        {"own size, scaled", false, Size(), 2, Size(80, 40), Size(40, 40)},
        {"preferred size", true, Size(90, 30), 1, Size(90, 30), Size(90, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NineSliceSprite* background = slices(40, 40);
        background->setScaleX(c.backgroundScaleX);
        ControlButton* button = ControlButton::create(Label::createWithBMFont("blocks.fnt", "AB"),
                                                      background, c.adjust);
        if (c.preferred.width > 0)
            button->setPreferredSize(c.preferred);
        EXPECT_EQ(button->getContentSize(), c.button);
        EXPECT_EQ(background->getContentSize(), c.background);
        EXPECT_EQ(background->getPosition(), Vec2(c.button.width / 2, c.button.height / 2));
        EXPECT_EQ(button->getTitleLabel()->getPosition(), background->getPosition());
    }
}

TEST_F(ControlButtonTest, EachStateShowsItsTitleColourAndBackgroundOrTheNormalOnes) {
    NineSliceSprite* normal = slices(40, 40);
    NineSliceSprite* highlighted = slices(40, 40);
    ControlButton* button = addButton();
    button->setBackgroundSpriteForState(normal, State::NORMAL);
    button->setBackgroundSpriteForState(highlighted, State::HIGH_LIGHTED);
    button->setTitleColorForState(Color3B::BLACK, State::NORMAL);
    button->setTitleColorForState(Color3B::GRAY, State::HIGH_LIGHTED);
    button->setTitleForState("ABC", State::HIGH_LIGHTED);
    // Fetched once: the label is the same object in each state, and its text and colour change.
    Label* title = button->getTitleLabel();

    EXPECT_EQ(button->getBackgroundSprite(), normal);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(highlighted->isVisible());
    EXPECT_EQ(title->getDisplayedColor(), Color3B::BLACK);

    press({200, 200});
    EXPECT_EQ(button->getBackgroundSprite(), highlighted);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(highlighted->isVisible());
    EXPECT_EQ(title->getString(), "ABC");
    EXPECT_EQ(title->getDisplayedColor(), Color3B::GRAY);
    release({200, 200});

    // No disabled background or title: the normal ones show.
    button->setEnabled(false);
    EXPECT_EQ(button->getBackgroundSprite(), normal);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_EQ(title->getString(), "AB");
    EXPECT_EQ(button->getTitleForState(State::DISABLED), "AB");
    EXPECT_EQ(button->getTitleColorForState(State::DISABLED), Color3B::BLACK);
}

TEST_F(ControlButtonTest, RendererNodesAreNotChildrenAndTitleTakesTheButtonsFade) {
    ControlButton* button = addButton();
    EXPECT_EQ(button->getChildrenCount(), 0u);
    // These two are the background and the title label, kept apart so that getChildrenCount() does
    // not count them.
    EXPECT_EQ(button->getProtectedChildren().size(), 2u);
    button->setTitleColorForState(Color3B(200, 100, 50), State::NORMAL);
    button->setOpacity(128);
    // The title takes the button's opacity of 128 but keeps the colour set for its state.
    EXPECT_EQ(button->getTitleLabel()->getDisplayedOpacity(), 128);
    EXPECT_EQ(button->getTitleLabel()->getDisplayedColor(), Color3B(200, 100, 50));
}

}  // namespace
