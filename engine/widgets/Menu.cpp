/*
 * Follows one touch at a time over the items of a layer and activates the item under it on
 * release. The listener exists from onEnter to onExit, and a touch is claimed only if it begins on
 * a usable item. From then on each change of highlight goes through select, which keeps
 * mSelectedItem and the items' look in step. The align methods spread the children about the
 * menu's origin, which the initialiser puts at the centre of the visible area.
 */
#include "engine/widgets/Menu.h"

#include <algorithm>

#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"

namespace engine {

Menu* Menu::create() {
    return createWithArray({});
}

Menu* Menu::createWithItem(MenuItem* item) {
    return createWithArray({item});
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    return makeRef<Menu>([&](Menu& menu) { return menu.initWithArray(items); });
}

bool Menu::init() {
    return initWithArray({});
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Layer::init())
        return false;
    Director* director = Director::getInstance();
    Size visible = director->getVisibleSize();
    Vec2 origin = director->getVisibleOrigin();
    setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    int z = 0;
    for (MenuItem* item : items) {
        // Later items get a higher order and so lie on top; null entries are skipped and use up no
        // number.
        if (item != nullptr)
            addChild(item, z++);
    }
    return true;
}

Menu::~Menu() {
    detachListener();
}

void Menu::onEnter() {
    Layer::onEnter();
    if (mListener)
        return;
    mListener = EventListenerTouchOneByOne::create();
    // A touch claimed by onTouchBegan is kept from listeners behind the menu; one it refuses
    // passes on to them.
    mListener->setSwallowTouches(true);
    mListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    mListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    mListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    mListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        mListener.get(), this);
}

void Menu::onExit() {
    // A touch held as the menu leaves the stage ends without activating anything.
    if (mSelectedItem)
        mSelectedItem->unselected();
    mSelectedItem.reset();
    mTracking = false;
    detachListener();
    Layer::onExit();
}

void Menu::detachListener() {
    if (!mListener)
        return;
    // The callbacks hold a plain pointer to the menu, so the listener must not outlive it. The
    // destructor comes here as well, possibly after the director is gone, hence the check for an
    // instance.
    if (mListener->isRegistered() && Director::hasInstance())
        Director::getInstance()->getEventDispatcher()->removeEventListener(mListener.get());
    mListener.reset();
}

// A hidden or zero-scaled ancestor makes the menu unusable too, so the whole chain of parents is
// checked.
bool Menu::isShown() const {
    for (const Node* n = this; n != nullptr; n = n->getParent()) {
        if (!n->isVisible() || n->getScaleX() == 0 || n->getScaleY() == 0)
            return false;
    }
    return true;
}

MenuItem* Menu::getItemForTouch(const Touch* touch) const {
    const std::vector<Node*>& children = getChildren();
    // Hit-testing goes against draw order: the item drawn last is on top.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item == nullptr || !item->isVisible() || !item->isEnabled())
            continue;
        // A zero scale has no inverse, so the touch could not be converted into the item's space
        // below.
        if (item->getScaleX() == 0 || item->getScaleY() == 0)
            continue;
        Vec2 local = item->convertToNodeSpace(touch->getLocation());
        const Size& size = item->getContentSize();
        if (Rect(0, 0, size.width, size.height).containsPoint(local))
            return item;
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    // Moves within one item stop here, so it is not selected afresh each time.
    if (item == mSelectedItem.get())
        return;
    if (mSelectedItem)
        mSelectedItem->unselected();
    mSelectedItem = item;
    if (item != nullptr)
        item->selected();
}

bool Menu::onTouchBegan(Touch* touch, Event* event) {
    if (mTracking || !mEnabled || !isShown())
        return false;
    MenuItem* item = getItemForTouch(touch);
    if (item == nullptr)
        return false;
    mTracking = true;
    select(item);
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event* event) {
    // Sliding off every item clears the highlight but not the tracking, so sliding back selects
    // again.
    if (mTracking)
        select(getItemForTouch(touch));
}

void Menu::onTouchEnded(Touch* touch, Event* event) {
    if (!mTracking)
        return;
    // Activating an item may remove it or the whole menu, so both are held until the call returns.
    // Selection and tracking are reset first, which leaves the menu ready for a new touch before
    // any outside code runs.
    RefPtr<Menu> keep(this);
    RefPtr<MenuItem> item = mSelectedItem;
    select(nullptr);
    mTracking = false;
    // An item that left the menu during the touch, or a menu hidden meanwhile, activates nothing.
    if (item && item->getParent() == this && mEnabled && isShown())
        item->activate();
}

void Menu::onTouchCancelled(Touch* touch, Event* event) {
    select(nullptr);
    mTracking = false;
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    // Starting at minus one padding cancels the extra one the loop adds. Two items 40 high with a
    // padding of 10 give 90, so y starts at 45 and the items land at 25 and -25. Hidden children
    // take up room as well.
    float height = -padding;
    for (Node* child : getChildren())
        height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.0f;
    for (Node* child : getChildren()) {
        float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(0, y - h / 2.0f);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    float width = -padding;
    for (Node* child : getChildren())
        width += child->getContentSize().width * child->getScaleX() + padding;
    // Runs from the left edge to the right: widths of 60 and 100 with a padding of 20 make 180, so
    // x starts at -90 and the items land at -60 and 40.
    float x = -width / 2.0f;
    for (Node* child : getChildren()) {
        float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + w / 2.0f, 0);
        x += w + padding;
    }
}

}  // namespace engine
