// A control that is itself visible, enabled and at full size takes no touch while a layer above
// it is hidden at scale 1 (a closed dialog may sit at scale 1 with only its layer hidden): a
// control button, a list view's row and a menu item, each two levels below the hidden layer.
// The layer is hidden before the press, or while the finger is held and before its release.
#include <gtest/gtest.h>

#include <functional>

#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/Menu.h"
#include "widget_fixture.h"

using namespace engine;
using namespace testing_support;

namespace {

using Journal = std::vector<std::string>;

class HiddenAncestor : public WidgetTest {
public:
    // The layer (at scale 1) and a panel inside it that holds the control.
    Node* panel() {
        layer = Layer::create();
        scene->addChild(layer);
        Node* inner = Node::create();
        layer->addChild(inner);
        return inner;
    }

    // A 40 x 40 control button centred on (200, 200).
    void addButton(Node* parent) {
        ControlButton* button = ControlButton::create(Label::createWithBMFont("blocks.fnt", "AB"),
                                                      slices(40, 40), false);
        button->setPosition(200, 200);
        button->addTargetWithActionForControlEvents(
            [this](Ref*, Control::EventType event) {
                journal.push_back(event == Control::EventType::TOUCH_DOWN ? "down" : "up");
            },
            Control::EventType::TOUCH_DOWN | Control::EventType::TOUCH_UP_INSIDE);
        parent->addChild(button);
    }

    // A 200 x 300 list at (100, 50) of three 150 x 100 rows; row 0 covers y 250..350.
    void addList(Node* parent) {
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
        ListView* list = ListView::create();
        list->setContentSize(Size(200, 300));
        list->setPosition(Vec2(100, 50));
        list->setItemModel(model);
        for (int i = 0; i < 3; ++i)
            list->pushBackDefaultItem();
        // A list's touch always ends; "select" is an end that chose a row.
        list->addEventListener([this, list](Ref*, ListView::EventType event) {
            if (event == ListView::EventType::ON_SELECTED_ITEM_START)
                journal.push_back("start");
            else if (list->getCurSelectedIndex() >= 0)
                journal.push_back("select");
        });
        parent->addChild(list);
    }

    // A menu at (0, 0) with a 40 x 20 item centred on (200, 300).
    void addMenu(Node* parent) {
        MenuItemSprite* item =
            MenuItemSprite::create(Sprite::createWithTexture(makeTexture(40, 20, {})),
                                   Sprite::createWithTexture(makeTexture(40, 20, {})),
                                   [this](Ref*) { journal.push_back("activate"); });
        item->setPosition(200, 300);
        Menu* menu = Menu::create(item);
        menu->setPosition(0, 0);
        parent->addChild(menu);
    }

    Layer* layer = nullptr;
};

struct Target {
    const char* what;
    void (HiddenAncestor::*add)(Node*);
    Vec2 point;
    Journal shown;  // what a press and release give while the layer is shown
};

const Target kTargets[] = {
    {"control button", &HiddenAncestor::addButton, {200, 200}, {"down", "up"}},
    {"list view row", &HiddenAncestor::addList, {200, 300}, {"start", "select", "click"}},
    {"menu item", &HiddenAncestor::addMenu, {200, 300}, {"activate"}},
};

}  // namespace

TEST_F(HiddenAncestor, AControlInsideAHiddenLayerAtFullScaleTakesNoTouch) {
    for (const Target& target : kTargets) {
        SCOPED_TRACE(target.what);
        (this->*target.add)(panel());
        driver.step();
        press(target.point);
        release(target.point);
        EXPECT_EQ(take(), target.shown) << "the control works while its layer is shown";

        layer->setVisible(false);
        press(target.point);
        release(target.point);
        EXPECT_EQ(take(), Journal{});
        layer->removeFromParent();
    }
}

TEST_F(HiddenAncestor, ALayerHiddenWhileTheFingerIsDownLetsNoReleaseActivate) {
    for (const Target& target : kTargets) {
        SCOPED_TRACE(target.what);
        (this->*target.add)(panel());
        driver.step();
        press(target.point);
        take();
        layer->setVisible(false);
        release(target.point);
        for (const std::string& line : take())
            EXPECT_TRUE(line == "start" || line == "down") << line;
        layer->removeFromParent();
    }
}
