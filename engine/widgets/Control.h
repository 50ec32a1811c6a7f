#pragma once
// The base of the controls: a widget that tracks one touch and reports it as control events to
// the handlers registered for them. A press on the control is a touch-down at once; the finger
// moving in and out gives the drag events; the release is a touch-up-inside when it lands on the
// control and a touch-up-outside otherwise. A disabled, hidden or shrunk control takes no touch
// and reports nothing.
#include <functional>
#include <vector>

#include "engine/widgets/Widget.h"

namespace engine {

class Control : public Widget {
public:
    // Bit flags: one handler may listen to several events at once.
    enum class EventType : unsigned {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    enum class State { NORMAL, HIGH_LIGHTED, DISABLED, SELECTED };
    using Handler = std::function<void(Ref* sender, EventType event)>;

    bool init() override;
    const char* getTypeName() const override { return "Control"; }

    // The handler hears every event of the set; handlers run in the order they were added.
    void addTargetWithActionForControlEvents(Handler handler, EventType events);
    // Forgets the handlers of every event of the set.
    void removeTargetsForControlEvents(EventType events);
    void sendActionsForControlEvents(EventType events);

    // The state the control shows: disabled, else highlighted, else selected, else normal.
    State getState() const;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected);
    bool isSelected() const { return mSelected; }
    // True while a touch that began on the control is held.
    bool isPushed() const { return mPushed; }
    // Whether the touch is on the control as it is shown now (zoom included).
    bool isTouchInside(const Touch* touch) const;
    // A control held as it leaves the stage lets go: it comes back in its normal look.
    void onExit() override;

protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    Widget* createCloneInstance() const override { return nullptr; }

private:
    struct Target {
        unsigned events;
        Handler handler;
    };
    std::vector<Target> mTargets;
    bool mSelected = false;
    bool mPushed = false;
};

constexpr Control::EventType operator|(Control::EventType a, Control::EventType b) {
    return Control::EventType(unsigned(a) | unsigned(b));
}

}  // namespace engine
