#pragma once
// The scroll view: a clipping container whose content (the inner container, usually larger than
// the view) is moved up and down by dragging. A drag that begins on a widget inside the view
// takes the touch over from it once the finger has moved kDragThreshold points, so the widget
// reports no release. When the finger lets go the content keeps its speed and slows down
// (inertia); content dragged past an end is pulled with half the finger's travel and springs
// back when let go (bounce). The content can also be scrolled to a vertical percentage over a
// time, 0 showing its top and 100 its bottom. Only the content inside the view is drawn.
#include <functional>
#include <vector>

#include "engine/widgets/Layout.h"

namespace engine {

class ScrollView : public Layout {
public:
    enum class Direction { NONE, VERTICAL };
    enum class EventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        // Every frame in which the content moved, by a drag or by itself.
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        SCROLLING_BEGAN,
        SCROLLING_ENDED,
        AUTOSCROLL_ENDED,
    };
    using ScrollViewCallback = std::function<void(Ref* sender, EventType event)>;

    static constexpr float kDragThreshold = 10;
    static constexpr float kBounceTime = 0.3f;

    static ScrollView* create();
    bool init() override;
    const char* getTypeName() const override { return "ScrollView"; }

    void setDirection(Direction direction) { mDirection = direction; }
    Direction getDirection() const { return mDirection; }
    void setBounceEnabled(bool enabled) { mBounceEnabled = enabled; }
    bool isBounceEnabled() const { return mBounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { mInertiaEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return mInertiaEnabled; }

    // The inner container is never smaller than the view; a change keeps the content's top
    // where it was.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    Layout* getInnerContainer() const { return mInner; }
    Vec2 getInnerContainerPosition() const;

    // Percentages outside 0..100 are taken as the nearer end.
    void scrollToPercentVertical(float percent, float seconds, bool attenuated);
    void scrollToTop(float seconds, bool attenuated) {
        scrollToPercentVertical(0, seconds, attenuated);
    }
    void scrollToBottom(float seconds, bool attenuated) {
        scrollToPercentVertical(100, seconds, attenuated);
    }
    void jumpToPercentVertical(float percent);
    void jumpToTop() { jumpToPercentVertical(0); }
    void jumpToBottom() { jumpToPercentVertical(100); }
    float getScrolledPercentVertical() const;
    bool isAutoScrolling() const { return mAuto.active; }
    bool isDragging() const { return mDragging; }
    void stopAutoScroll();

    void addEventListener(ScrollViewCallback callback) { mScrollCallback = std::move(callback); }

    void update(float dt) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void onSizeChanged() override;
    Widget* createCloneInstance() const override;

    // Lays the content out before it is measured; the list view places its items here.
    virtual void ensureLayout() {}
    // A drag took the touch over from `sender` (this view itself for a touch on empty space).
    virtual void onDragStarted(Widget* sender) {}
    void dispatchScrollEvent(EventType event);

private:
    void handlePress(Touch* touch);
    void handleMove(Widget* sender, Touch* touch);
    void handleRelease(Touch* touch);
    float minContentY() const;
    void setContentY(float y);
    void startAutoScroll(float target, float seconds, bool attenuated, bool bounce);
    void stepInertia(float dt);
    void stepAutoScroll(float dt);
    bool bounceBackIfOutside();

    struct AutoScroll {
        bool active = false;
        bool attenuated = false;
        bool bounce = false;
        float from = 0, to = 0, duration = 0, elapsed = 0;
    };
    struct Sample {
        double time;
        float y;
    };

    Layout* mInner = nullptr;
    Direction mDirection = Direction::VERTICAL;
    bool mBounceEnabled = false;
    bool mInertiaEnabled = true;
    bool mPressed = false;
    bool mDragging = false;
    bool mAtTop = false, mAtBottom = false;
    float mPressY = 0, mPressContentY = 0;
    float mVelocity = 0;
    // The view's height when its size last changed.
    float mViewHeight = 0;
    double mClock = 0;
    std::vector<Sample> mSamples;
    AutoScroll mAuto;
    ScrollViewCallback mScrollCallback;
};

}  // namespace engine
