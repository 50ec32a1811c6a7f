/*
 * Turns the touch callbacks into control events and passes them to the handlers stored in
 * mTargets. onTouchBegan sets mPushed, which the later callbacks rely on to tell a held control
 * from one that was let go by disabling it or leaving the stage. mHighlighted records whether the
 * finger was last inside, which separates entering and leaving from plain moves.
 */
#include "engine/widgets/Control.h"

namespace engine {

bool Control::init() {
    if (!Widget::init())
        return false;
    setTouchEnabled(true);
    return true;
}

void Control::addTargetWithActionForControlEvents(Handler handler, EventType events) {
    // An empty std::function is dropped here because calling it later would throw.
    if (handler)
        mTargets.push_back(Target{unsigned(events), std::move(handler)});
}

void Control::removeTargetsForControlEvents(EventType events) {
    // Clears just the given bits: a handler for TOUCH_DOWN and DRAG_ENTER (1 | 8 = 9) keeps 8 when
    // TOUCH_DOWN is removed, and is erased once nothing is left.
    for (Target& target : mTargets)
        target.events &= ~unsigned(events);
    std::erase_if(mTargets, [](const Target& target) { return target.events == 0; });
}

void Control::sendActionsForControlEvents(EventType events) {
    // The handlers may drop the control's last owner or change its handlers: keep both.
    RefPtr<Control> keep(this);
    // Because of the copy, a handler removed during this send still runs, and one added is first
    // heard at the next send.
    std::vector<Target> targets = mTargets;
    // Events go out from the lowest bit up, and a handler gets one flag per call. The loop ends at
    // VALUE_CHANGED, so a higher flag would need a new bound.
    for (unsigned bit = 1; bit <= unsigned(EventType::VALUE_CHANGED); bit <<= 1) {
        if ((unsigned(events) & bit) == 0)
            continue;
        for (const Target& target : targets) {
            if (target.events & bit)
                target.handler(this, EventType(bit));
        }
    }
}

Control::State Control::getState() const {
    if (!mEnabled)
        return State::DISABLED;
    if (mHighlighted)
        return State::HIGH_LIGHTED;
    if (mSelected)
        return State::SELECTED;
    return State::NORMAL;
}

void Control::setEnabled(bool enabled) {
    if (!enabled) {
        // A touch still held then gives no more drag events, and its end is reported as
        // TOUCH_CANCEL.
        mPushed = false;
        mHighlighted = false;
    }
    Widget::setEnabled(enabled);
}

void Control::setSelected(bool selected) {
    mSelected = selected;
    refreshState();
}

void Control::onExit() {
    mPushed = false;
    setHighlighted(false);
    Widget::onExit();
}

bool Control::isTouchInside(const Touch* touch) const {
    return hitTest(touch->getLocation()) && isClippingParentContainsPoint(touch->getLocation());
}

bool Control::onTouchBegan(Touch* touch, Event* event) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !isAncestorsVisible() ||
        !isAncestorsEnabled()) {
        return false;
    }
    RefPtr<Control> keep(this);
    // Set before the event is sent, so handlers already see the control as pushed.
    mPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void Control::onTouchMoved(Touch* touch, Event* event) {
    if (!mPushed || !isEnabled()) {
        setHighlighted(false);
        return;
    }
    RefPtr<Control> keep(this);
    bool inside = isTouchInside(touch);
    // A finger that leaves, stays out, returns and stays in gives DRAG_EXIT, DRAG_OUTSIDE,
    // DRAG_ENTER and DRAG_INSIDE.
    if (inside && !mHighlighted) {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    } else if (inside) {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    } else if (mHighlighted) {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void Control::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<Control> keep(this);
    // Reads and clears the flag in one step, so isPushed() is already false when the release
    // handlers run.
    bool wasPushed = std::exchange(mPushed, false);
    setHighlighted(false);
    // A control disabled or hidden while it was held (a handler of its touch-down, say, or a
    // dialog hidden around it) ends the touch as a cancel: it never reports a release.
    if (!wasPushed || !isEnabled() || !isVisible() || !isAncestorsVisible()) {
        sendActionsForControlEvents(EventType::TOUCH_CANCEL);
        return;
    }
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE
                                                     : EventType::TOUCH_UP_OUTSIDE);
}

void Control::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<Control> keep(this);
    mPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

}  // namespace engine
