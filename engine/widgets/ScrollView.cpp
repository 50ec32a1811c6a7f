// The scroll view. Sections: the inner container, life, geometry, scrolling by itself, touches.
#include "engine/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/Easing.h"
#include "engine/base/Log.h"

namespace engine {

namespace {

// The speed (points per second) kept after one second of inertia, as a fraction.
constexpr float kInertiaDecay = 0.02f;
// Inertia ends below this speed, in points per second.
constexpr float kStopSpeed = 10;
constexpr float kMaxSpeed = 6000;
// The finger's speed at release is measured over its last tenth of a second.
constexpr double kSampleWindow = 0.1;

// --- the inner container -----------------------------------------------------------------------

// Holds the content and walks only the children that overlap the view: a long list costs the
// rows on screen, not all of them.
class InnerContainer : public Layout {
public:
    const char* getTypeName() const override { return "Layout"; }

    void visit(Renderer& renderer, const Mat4& parentTransform) override {
        Node* view = getParent();
        if (view == nullptr || !mVisible || mScaleX == 0 || mScaleY == 0 ||
            (mDisplayedOpacity == 0 && mCascadeOpacity)) {
            if (view == nullptr)
                Layout::visit(renderer, parentTransform);
            return;
        }
        Mat4 transform = parentTransform * getNodeToParentTransform();
        // The view's rectangle in the container's space (the container is not scaled).
        const Size& viewSize = view->getContentSize();
        Rect window(-mPosition.x + getAnchorPointInPoints().x,
                    -mPosition.y + getAnchorPointInPoints().y, viewSize.width, viewSize.height);
        sortAllChildren();
        for (Node* child : mChildren) {
            if (child->getBoundingBox().intersectsRect(window))
                child->visit(renderer, transform);
        }
    }
};

}  // namespace

// --- life --------------------------------------------------------------------------------------

ScrollView* ScrollView::create() {
    return makeRef<ScrollView>();
}

bool ScrollView::init() {
    if (!Layout::init())
        return false;
    mInner = makeRef<InnerContainer>();
    if (mInner == nullptr)
        return false;
    addChild(mInner);
    setClippingEnabled(true);
    setTouchEnabled(true);
    scheduleUpdate();
    return true;
}

Widget* ScrollView::createCloneInstance() const {
    log("ScrollView: a scroll view is not copied");
    return nullptr;
}

void ScrollView::dispatchScrollEvent(EventType event) {
    if (!mScrollCallback)
        return;
    RefPtr<ScrollView> keep(this);
    ScrollViewCallback callback = mScrollCallback;
    callback(this, event);
}

// --- geometry ----------------------------------------------------------------------------------

void ScrollView::setInnerContainerSize(const Size& size) {
    Size fitted(std::max(size.width, mContentSize.width),
                std::max(size.height, mContentSize.height));
    Size old = mInner->getContentSize();
    mInner->setContentSize(fitted);
    // The content's top stays where it was, within the ends.
    float y = mInner->getPositionY() - (fitted.height - old.height);
    mInner->setPositionY(std::clamp(y, minContentY(), 0.0f));
}

const Size& ScrollView::getInnerContainerSize() const {
    const_cast<ScrollView*>(this)->ensureLayout();
    return mInner->getContentSize();
}

Vec2 ScrollView::getInnerContainerPosition() const {
    const_cast<ScrollView*>(this)->ensureLayout();
    return mInner->getPosition();
}

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    // The content hangs from the view's top: a taller or shorter view (a frame turned) keeps the
    // line at its top there and shows more or less below it, within the content's ends.
    const float grown = mContentSize.height - mViewHeight;
    mViewHeight = mContentSize.height;
    if (mInner == nullptr)
        return;
    mInner->setPositionY(mInner->getPositionY() + grown);
    setInnerContainerSize(mInner->getContentSize());
}

float ScrollView::minContentY() const {
    return std::min(0.0f, mContentSize.height - mInner->getContentSize().height);
}

void ScrollView::setContentY(float y) {
    if (y == mInner->getPositionY())
        return;
    mInner->setPositionY(y);
    dispatchScrollEvent(EventType::SCROLLING);
    float top = minContentY();
    bool atTop = y <= top, atBottom = y >= 0;
    if (atTop && !mAtTop)
        dispatchScrollEvent(EventType::SCROLL_TO_TOP);
    if (atBottom && !mAtBottom)
        dispatchScrollEvent(EventType::SCROLL_TO_BOTTOM);
    mAtTop = atTop;
    mAtBottom = atBottom;
}

float ScrollView::getScrolledPercentVertical() const {
    const_cast<ScrollView*>(this)->ensureLayout();
    float top = minContentY();
    return top == 0 ? 0.0f : (1.0f - mInner->getPositionY() / top) * 100.0f;
}

// --- scrolling by itself -----------------------------------------------------------------------

void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
    ensureLayout();
    float p = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
    startAutoScroll(minContentY() * (1.0f - p / 100.0f), seconds, attenuated, false);
}

void ScrollView::jumpToPercentVertical(float percent) {
    scrollToPercentVertical(percent, 0, false);
}

void ScrollView::startAutoScroll(float target, float seconds, bool attenuated, bool bounce) {
    mVelocity = 0;
    mAuto = AutoScroll{};
    if (!(seconds > 0)) {
        setContentY(target);
        if (bounce)
            dispatchScrollEvent(EventType::AUTOSCROLL_ENDED);
        return;
    }
    mAuto = AutoScroll{.active = true,
                       .attenuated = attenuated,
                       .bounce = bounce,
                       .from = mInner->getPositionY(),
                       .to = target,
                       .duration = seconds};
}

void ScrollView::stopAutoScroll() {
    mAuto.active = false;
    mVelocity = 0;
}

void ScrollView::update(float dt) {
    mClock += dt;
    // Content changed during the frame is placed before the next touches are hit-tested.
    ensureLayout();
    if (mAuto.active)
        stepAutoScroll(dt);
    else if (mVelocity != 0)
        stepInertia(dt);
}

void ScrollView::stepAutoScroll(float dt) {
    mAuto.elapsed += dt;
    float t = std::min(1.0f, mAuto.elapsed / mAuto.duration);
    float eased = mAuto.attenuated ? ease(Curve::CubicOut, t) : t;
    setContentY(mAuto.from + (mAuto.to - mAuto.from) * eased);
    if (t >= 1.0f) {
        mAuto.active = false;
        dispatchScrollEvent(EventType::AUTOSCROLL_ENDED);
    }
}

void ScrollView::stepInertia(float dt) {
    float y = mInner->getPositionY() + mVelocity * dt;
    mVelocity *= std::pow(kInertiaDecay, dt);
    float top = minContentY();
    if (y < top || y > 0) {
        mVelocity = 0;
        if (mBounceEnabled) {
            // Past an end the content overshoots a little and springs back.
            setContentY(y);
            bounceBackIfOutside();
        } else {
            setContentY(std::clamp(y, top, 0.0f));
        }
        return;
    }
    setContentY(y);
    if (std::abs(mVelocity) < kStopSpeed)
        mVelocity = 0;
}

bool ScrollView::bounceBackIfOutside() {
    float y = mInner->getPositionY(), top = minContentY();
    if (y >= top && y <= 0)
        return false;
    dispatchScrollEvent(y < top ? EventType::BOUNCE_TOP : EventType::BOUNCE_BOTTOM);
    startAutoScroll(std::clamp(y, top, 0.0f), kBounceTime, true, true);
    return true;
}

// --- touches -----------------------------------------------------------------------------------

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    if (!Layout::onTouchBegan(touch, event))
        return false;
    handlePress(touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    handleMove(this, touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    handleRelease(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    handleRelease(touch);
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    switch (event) {
        case TouchEventType::BEGAN:
            handlePress(touch);
            break;
        case TouchEventType::MOVED:
            handleMove(sender, touch);
            break;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            handleRelease(touch);
            break;
    }
    Layout::interceptTouchEvent(event, sender, touch);
}

void ScrollView::handlePress(Touch* touch) {
    ensureLayout();
    // A finger on the content stops it where it is.
    mAuto.active = false;
    mVelocity = 0;
    mPressed = true;
    mDragging = false;
    mPressY = touch->getLocation().y;
    mPressContentY = mInner->getPositionY();
    mSamples.clear();
    mSamples.push_back(Sample{mClock, mPressY});
}

void ScrollView::handleMove(Widget* sender, Touch* touch) {
    if (!mPressed || mDirection == Direction::NONE)
        return;
    float y = touch->getLocation().y;
    if (!mDragging) {
        if (std::abs(y - mPressY) < kDragThreshold)
            return;
        mDragging = true;
        // The content follows the finger from here on, without a jump.
        mPressY = y;
        mPressContentY = mInner->getPositionY();
        if (sender != nullptr && sender != this)
            sender->yieldTouch();
        onDragStarted(sender);
        dispatchScrollEvent(EventType::SCROLLING_BEGAN);
    }
    float target = mPressContentY + (y - mPressY);
    float top = minContentY();
    if (target < top || target > 0) {
        float end = target < top ? top : 0.0f;
        target = mBounceEnabled ? end + (target - end) * 0.5f : end;
    }
    setContentY(target);
    mSamples.push_back(Sample{mClock, y});
    std::erase_if(mSamples,
                  [this](const Sample& s) { return s.time < mClock - kSampleWindow - 1e-6; });
}

void ScrollView::handleRelease(Touch* touch) {
    if (!mPressed)
        return;
    mPressed = false;
    bool dragged = std::exchange(mDragging, false);
    if (bounceBackIfOutside()) {
        if (dragged)
            dispatchScrollEvent(EventType::SCROLLING_ENDED);
        return;
    }
    // A finger that stood still before letting go flings nothing.
    std::erase_if(mSamples,
                  [this](const Sample& s) { return s.time < mClock - kSampleWindow - 1e-6; });
    if (dragged && mInertiaEnabled && mSamples.size() >= 2) {
        const Sample& first = mSamples.front();
        const Sample& last = mSamples.back();
        double span = last.time - first.time;
        if (span > 0)
            mVelocity = std::clamp(float((last.y - first.y) / span), -kMaxSpeed, kMaxSpeed);
    }
    if (dragged)
        dispatchScrollEvent(EventType::SCROLLING_ENDED);
}

}  // namespace engine
