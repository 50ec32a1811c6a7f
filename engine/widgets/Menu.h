#pragma once
// The menu: a layer holding menu items that takes one touch at a time. The item under a new
// touch is selected; as the finger moves the selection follows it from item to item (or to none);
// the item selected when the finger is lifted is activated. A hidden, disabled or shrunk menu,
// and disabled or hidden items, take no touch. The menu swallows the touches it takes.
#include <vector>

#include "engine/runtime/EventListener.h"
#include "engine/scene/Layer.h"
#include "engine/widgets/MenuItem.h"

namespace engine {

class Menu : public Layer {
public:
    // An empty menu, centred on the visible area with the visible size.
    static Menu* create();
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    template <class... Items>
    static Menu* create(MenuItem* first, Items*... rest) {
        return createWithArray({first, rest...});
    }
    bool init() override;
    bool initWithArray(const std::vector<MenuItem*>& items);
    ~Menu() override;
    const char* getTypeName() const override { return "Menu"; }

    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }
    // The item under the finger, or null.
    MenuItem* getSelectedItem() const { return mSelectedItem.get(); }

    // Stacks the items centred on the menu's origin, top to bottom / left to right.
    void alignItemsVertically() { alignItemsVerticallyWithPadding(5); }
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5); }
    void alignItemsHorizontallyWithPadding(float padding);

    void onEnter() override;
    void onExit() override;

private:
    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchMoved(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    void onTouchCancelled(Touch* touch, Event* event);
    MenuItem* getItemForTouch(const Touch* touch) const;
    bool isShown() const;
    void select(MenuItem* item);
    void detachListener();

    RefPtr<EventListenerTouchOneByOne> mListener;
    // Kept alive while selected: the item may leave the menu during the touch.
    RefPtr<MenuItem> mSelectedItem;
    bool mEnabled = true;
    bool mTracking = false;
};

}  // namespace engine
