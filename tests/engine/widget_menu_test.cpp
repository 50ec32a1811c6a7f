// Menus and sprite menu items through the real touch path: activation on release, the pressed
// image while held, the selection following the finger, refusals, and items made from files.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/widgets/Menu.h"
#include "widget_fixture.h"

using namespace engine;
using namespace testing_support;

namespace {

using Journal = std::vector<std::string>;

// Sends presses, moves and releases to a menu with two sprite items and checks the outcome from
// two sides: the selection flags and images of the items, and the journal into which an item's
// callback writes its label. take() hands over the journal and leaves it empty, so a check sees
// just what was activated since the one before it.
class MenuTest : public WidgetTest {
protected:
    // A menu at (0, 0) with 40 x 20 items "a" centred on (100, 100) and "b" on (200, 100).
    void SetUp() override {
        WidgetTest::SetUp();
        a = item("a", {100, 100});
        b = item("b", {200, 100});
        menu = Menu::create(a, b);
        // With the menu at the origin, item positions and touch points are the same numbers.
        menu->setPosition(0, 0);
        scene->addChild(menu);
    }
    MenuItemSprite* item(const std::string& label, Vec2 centre) {
        Sprite* normal = Sprite::createWithTexture(makeTexture(40, 20, {}));
        Sprite* pressed = Sprite::createWithTexture(makeTexture(40, 20, {}));
        MenuItemSprite* made = MenuItemSprite::create(
            normal, pressed, [this, label](Ref*) { journal.push_back(label); });
        made->setPosition(centre);
        return made;
    }
    void tap(Vec2 point) {
        press(point);
        release(point);
    }

    Menu* menu = nullptr;
    MenuItemSprite* a = nullptr;
    MenuItemSprite* b = nullptr;
};

TEST_F(MenuTest, ReleaseOnTheItemActivatesItAndThePressedImageShowsWhileHeld) {
    EXPECT_EQ(a->getContentSize(), Size(40, 20));
    // The point is 19 and 9 from the centre of a, one unit inside its half size of 20 by 10, so
    // the touch area has to reach almost to the corner.
    press({119, 109});
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(a->getSelectedImage()->isVisible());
    EXPECT_FALSE(a->getNormalImage()->isVisible());
    EXPECT_TRUE(take().empty());
    release({119, 109});
    EXPECT_EQ(take(), Journal{"a"});
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(a->getNormalImage()->isVisible());
    EXPECT_FALSE(a->getSelectedImage()->isVisible());
}

TEST_F(MenuTest, SelectionFollowsTheFinger) {
    press({100, 100});
    // b is activated although the press began on a: what counts is the item under the finger at
    // release.
    move({200, 100});
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    release({200, 100});
    EXPECT_EQ(take(), Journal{"b"});

    press({100, 100});
    // x = 150 lies in the gap between a, which ends at 120, and b, which starts at 180.
    move({150, 100});
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    release({150, 100});
    EXPECT_TRUE(take().empty());
}

TEST_F(MenuTest, RefusesTouchesWhenItCannotBeUsed) {
    struct Case {
        const char* what;
        std::function<void()> change, undo;
    } cases[] = {
        {"item disabled", [&] { a->setEnabled(false); }, [&] { a->setEnabled(true); }},
        {"item hidden", [&] { a->setVisible(false); }, [&] { a->setVisible(true); }},
        {"menu disabled", [&] { menu->setEnabled(false); }, [&] { menu->setEnabled(true); }},
        {"menu hidden", [&] { menu->setVisible(false); }, [&] { menu->setVisible(true); }},
        {"menu at scale 0", [&] { menu->setScale(0); }, [&] { menu->setScale(1); }},
    };
    // Each change is undone before the next, so a case tests one condition alone. The tap after
    // the loop shows that the menu works again, and so that the empty journals came from the
    // changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        tap({100, 100});
        EXPECT_TRUE(take().empty());
        c.undo();
    }
    tap({100, 100});
    EXPECT_EQ(take(), Journal{"a"});
}

TEST_F(MenuTest, DisabledItemShowsItsDisabledImage) {
    Sprite* disabled = Sprite::createWithTexture(makeTexture(40, 20, {}));
    a->setDisabledImage(disabled);
    a->setEnabled(false);
    EXPECT_TRUE(disabled->isVisible());
    EXPECT_FALSE(a->getNormalImage()->isVisible());
    a->setEnabled(true);
    EXPECT_FALSE(disabled->isVisible());
    EXPECT_TRUE(a->getNormalImage()->isVisible());
}

TEST_F(MenuTest, CallbackMayRemoveTheMenu) {
    a->setCallback([this](Ref*) {
        // The journal is written before the removal, because dropping the menu may also drop the
        // item that holds this lambda.
        journal.push_back("gone");
        menu->removeFromParent();
    });
    tap({100, 100});
    EXPECT_EQ(take(), Journal{"gone"});
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(MenuTest, ImageItemsLoadTheirPicturesAndRefuseAMissingNormalOne) {
    png("back.png", 30, 10);
    png("back_act.png", 30, 10);
    MenuItemImage* item = MenuItemImage::create("back.png", "back_act.png");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getContentSize(), Size(30, 10));
    EXPECT_NE(item->getSelectedImage(), nullptr);
    EXPECT_EQ(item->getNormalFile(), "back.png");

    // The pressed picture is optional: the item is still made, and selected() then has nothing to
    // swap in and leaves the normal image showing.
    MenuItemImage* withoutPressed = MenuItemImage::create("back.png", "missing.png");
    ASSERT_NE(withoutPressed, nullptr);
    EXPECT_EQ(withoutPressed->getSelectedImage(), nullptr);
    withoutPressed->selected();
    EXPECT_TRUE(withoutPressed->getNormalImage()->isVisible());

    EXPECT_EQ(MenuItemImage::create("missing.png", "back_act.png"), nullptr);
}

}  // namespace
