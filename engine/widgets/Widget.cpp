// The widget base. Sections: life, state, touch, size, clone, renderer nodes and the stage.
#include "engine/widgets/Widget.h"

#include <algorithm>

#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/NodeClone.h"

namespace engine {

bool hitTestNode(const Node& node, Vec2 worldPoint) {
    // The walk starts at the node itself and goes up to the root. A zero scale anywhere on the way
    // makes the transform impossible to invert, so this must be settled before
    // convertToNodeSpace() below.
    for (const Node* n = &node; n != nullptr; n = n->getParent()) {
        if (n->getScaleX() == 0 || n->getScaleY() == 0)
            return false;
    }
    Vec2 local = node.convertToNodeSpace(worldPoint);
    const Size& size = node.getContentSize();
    // The test is made in the node's own space, so rotation and scale are already accounted for: a
    // node 100 wide at scale 2 is still tested against 0 to 100.
    return Rect(0, 0, size.width, size.height).containsPoint(local);
}

// --- life --------------------------------------------------------------------------------------

Widget* Widget::create() {
    return makeRef<Widget>();
}

bool Widget::init() {
    if (!Node::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

Widget::~Widget() {
    // The listener's callbacks hold a bare pointer to this widget, so it has to go before the
    // widget does. The releases below balance the retain in addProtectedChild().
    detachTouchListener();
    for (ProtectedChild& child : mProtected)
        child.node->release();
}

// --- state -------------------------------------------------------------------------------------

void Widget::setEnabled(bool enabled) {
    mEnabled = enabled;
    // Enabling also sets the look, overriding an earlier setBright(). The reverse does not hold:
    // setBright() alone leaves touch handling as it was, because onTouchBegan() asks isEnabled().
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    mBright = bright;
    refreshState();
}

void Widget::setHighlighted(bool highlighted) {
    // Moves call this again and again during a touch; returning early keeps the state hooks from
    // restarting their picture swaps or zooms each time.
    if (highlighted == mHighlighted)
        return;
    mHighlighted = highlighted;
    refreshState();
}

void Widget::refreshState() {
    // The disabled look wins over the pressed one, so a widget that is highlighted but not bright
    // still shows as disabled.
    if (!mBright)
        onPressStateChangedToDisabled();
    else if (mHighlighted)
        onPressStateChangedToPressed();
    else
        onPressStateChangedToNormal();
    markSceneDirty();
}

// --- touch -------------------------------------------------------------------------------------

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == mTouchEnabled)
        return;
    mTouchEnabled = enabled;
    // Off the stage just the flag changes; onEnter() attaches the listener later if the flag is
    // still set.
    if (!enabled)
        detachTouchListener();
    else if (isRunning())
        attachTouchListener();
}

void Widget::setSwallowTouches(bool swallow) {
    mSwallowTouches = swallow;
    if (mTouchListener)
        mTouchListener->setSwallowTouches(swallow);
}

void Widget::attachTouchListener() {
    // A listener that is held but no longer registered is replaced with a new one, not registered
    // again.
    if (mTouchListener && mTouchListener->isRegistered())
        return;
    mTouchListener = EventListenerTouchOneByOne::create();
    mTouchListener->setSwallowTouches(mSwallowTouches);
    mTouchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    mTouchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    mTouchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    mTouchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        mTouchListener.get(), this);
}

void Widget::detachTouchListener() {
    if (!mTouchListener)
        return;
    // A widget may be destroyed after the Director is gone; the check keeps this teardown from
    // asking for an instance then.
    if (mTouchListener->isRegistered() && Director::hasInstance())
        Director::getInstance()->getEventDispatcher()->removeEventListener(mTouchListener.get());
    mTouchListener.reset();
}

bool Widget::isAncestorsEnabled() const {
    for (Widget* w = getWidgetParent(); w != nullptr; w = w->getWidgetParent()) {
        if (!w->isEnabled())
            return false;
    }
    return true;
}

bool Widget::isAncestorsVisible() const {
    for (const Node* n = getParent(); n != nullptr; n = n->getParent()) {
        if (!n->isVisible())
            return false;
    }
    return true;
}

bool Widget::isClippingParentContainsPoint(Vec2 worldPoint) const {
    // Each clipping layout on the way up must contain the point, so a row scrolled out of its view
    // takes no touch even though its own rectangle does contain the point.
    for (const Node* n = getParent(); n != nullptr; n = n->getParent()) {
        auto* layout = dynamic_cast<const Layout*>(n);
        if (layout != nullptr && layout->isClippingEnabled() && !hitTestNode(*layout, worldPoint))
            return false;
    }
    return true;
}

Widget* Widget::getWidgetParent() const {
    return dynamic_cast<Widget*>(getParent());
}

bool Widget::onTouchBegan(Touch* touch, Event* event) {
    mHit = false;
    // A yield lasts for one touch, so the next press starts with the mark cleared.
    mTouchYielded = false;
    Vec2 point = touch->getLocation();
    if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible() &&
        hitTest(point) && isClippingParentContainsPoint(point)) {
        mHit = true;
    }
    if (!mHit)
        return false;
    // The callbacks may remove the widget; it stays alive until they are done.
    RefPtr<Widget> keep(this);
    mTouchBeganPosition = point;
    setHighlighted(true);
    // The parents are told before the widget's own callback runs, so a scrolling parent has noted
    // the press by the time that callback acts.
    propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* event) {
    RefPtr<Widget> keep(this);
    mTouchMovePosition = touch->getLocation();
    // The highlight follows the finger off the widget and back on again. After a yield it must
    // stay off, or a drag now owned by a parent would light the widget up again.
    if (!mTouchYielded)
        setHighlighted(hitTest(mTouchMovePosition));
    propagateTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<Widget> keep(this);
    mTouchEndPosition = touch->getLocation();
    // A widget hidden, or inside a layer hidden, while the finger was down ends the touch as a
    // cancel: nothing the player can no longer see is activated.
    if (!isVisible() || !isAncestorsVisible()) {
        // Leaving here means the parents get CANCELED and no ENDED for this touch.
        onTouchCancelled(touch, event);
        return;
    }
    // Parents hear of the end while the widget still shows whether the release is on it.
    propagateTouchEvent(TouchEventType::ENDED, this, touch);
    // Read after the parents have been told, since one of them may call yieldTouch() in response,
    // and before the highlight is cleared on the next line, which would turn every release into a
    // cancel.
    bool onWidget = mHighlighted && !mTouchYielded;
    setHighlighted(false);
    if (onWidget)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<Widget> keep(this);
    setHighlighted(false);
    propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    cancelUpEvent();
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // The flag is checked at each level: a parent with it off still receives its child's event in
    // interceptTouchEvent(), but the default there passes it no further.
    if (!mPropagateTouchEvents)
        return;
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(event, sender, touch);
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    propagateTouchEvent(event, sender, touch);
}

void Widget::yieldTouch() {
    mTouchYielded = true;
    setHighlighted(false);
}

void Widget::pushDownEvent() {
    if (mTouchCallback)
        mTouchCallback(this, TouchEventType::BEGAN);
}

void Widget::moveEvent() {
    if (mTouchCallback)
        mTouchCallback(this, TouchEventType::MOVED);
}

void Widget::releaseUpEvent() {
    // Copies: a callback may replace the callbacks or drop the widget's last owner.
    TouchCallback touchCallback = mTouchCallback;
    ClickCallback clickCallback = mClickCallback;
    if (touchCallback)
        touchCallback(this, TouchEventType::ENDED);
    if (clickCallback)
        clickCallback(this);
}

void Widget::cancelUpEvent() {
    if (mTouchCallback)
        mTouchCallback(this, TouchEventType::CANCELED);
}

// --- size --------------------------------------------------------------------------------------

void Widget::setContentSize(const Size& size) {
    // The request is stored even when it is not applied. With mIgnoreSize set and contents of
    // 120x30, asking for 200x50 gives 120x30; a later ignoreContentAdaptWithSize(false) brings out
    // the 200x50.
    mCustomSize = size;
    Node::setContentSize(mIgnoreSize ? getVirtualRendererSize() : size);
    // Runs even when the size comes out the same, which subclasses can use to place their renderer
    // nodes again.
    onSizeChanged();
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    mIgnoreSize = ignore;
    Node::setContentSize(ignore ? getVirtualRendererSize() : mCustomSize);
    onSizeChanged();
}

// --- clone -------------------------------------------------------------------------------------

Widget* Widget::createCloneInstance() const {
    return Widget::create();
}

Widget* Widget::clone() const {
    // This virtual call decides the class of the copy. Overrides must return their own kind, or
    // copySpecialProperties() finds a mismatched type.
    Widget* copy = createCloneInstance();
    if (copy == nullptr)
        return nullptr;
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

void Widget::copyProperties(const Widget* model) {
    copyNodeProperties(*this, *model);
    setTouchEnabled(model->mTouchEnabled);
    setSwallowTouches(model->mSwallowTouches);
    mPropagateTouchEvents = model->mPropagateTouchEvents;
    // The function objects are copied with whatever they captured, so pointers inside them still
    // refer to the model's surroundings; the sender they are given is the copy.
    mTouchCallback = model->mTouchCallback;
    mClickCallback = model->mClickCallback;
    copySpecialProperties(model);
    // The size last: it may depend on the pictures the kind's own properties loaded.
    mIgnoreSize = model->mIgnoreSize;
    setContentSize(model->mCustomSize);
    // Written directly because setEnabled() would also overwrite mBright, losing a model whose
    // look and enabled state differ. refreshState() then shows the result once.
    mEnabled = model->mEnabled;
    mBright = model->mBright;
    refreshState();
}

void Widget::copyClonedWidgetChildren(const Widget* model) {
    for (Node* child : model->getChildren()) {
        // A child for which cloneNode() gives null is left out, and the remaining children are
        // still copied.
        if (Node* copy = cloneNode(*child))
            addChild(copy, child->getLocalZOrder());
    }
}

// --- renderer nodes and the stage --------------------------------------------------------------

void Widget::addProtectedChild(Node* child, int localZOrder) {
    if (child == nullptr)
        return;
    // The widget holds its own reference because the node does not go through addChild();
    // removeProtectedChild() or the destructor gives it back.
    child->retain();
    // upper_bound finds the place after nodes of equal order, so equals draw in the order they
    // were added: adding order 0 to 0, 0, 1 inserts it at index 2.
    auto at =
        std::upper_bound(mProtected.begin(), mProtected.end(), localZOrder,
                         [](int z, const ProtectedChild& other) { return z < other.localZOrder; });
    mProtected.insert(at, ProtectedChild{child, localZOrder});
    cascadeToProtected(child);
    // A node added while the widget is on the stage has missed the widget's onEnter(), so it gets
    // its own here.
    if (isRunning())
        child->onEnter();
    markSceneDirty();
}

void Widget::removeProtectedChild(Node* child) {
    auto it = std::find_if(mProtected.begin(), mProtected.end(),
                           [child](const ProtectedChild& p) { return p.node == child; });
    if (it == mProtected.end())
        return;
    mProtected.erase(it);
    if (child->isRunning())
        child->onExit();
    child->cleanup();
    // The release comes last because it may destroy the node, which must still be alive for
    // onExit() and cleanup().
    child->release();
    markSceneDirty();
}

std::vector<Node*> Widget::getProtectedChildren() const {
    std::vector<Node*> nodes;
    for (const ProtectedChild& child : mProtected)
        nodes.push_back(child.node);
    return nodes;
}

namespace {

// Reaches the cascade hooks of a node that is not a child: a renderer node keeps its own colour
// and opacity and shows them times the widget's displayed ones.
struct CascadeAccess : Node {
    // C++ allows a protected member to be named through the derived struct, and the resulting
    // member pointer belongs to Node, so it works on any node. The call is still virtual and
    // reaches overrides.
    static void apply(Node* node, std::uint8_t opacity, const Color3B& color) {
        (node->*(&CascadeAccess::updateDisplayedOpacity))(opacity);
        (node->*(&CascadeAccess::updateDisplayedColor))(color);
    }
};

}  // namespace

void Widget::cascadeToProtected(Node* child) {
    // 255 and white are the neutral factors: with cascading off the renderer node shows its own
    // values, while a widget displayed at opacity 128 passes 128 on.
    CascadeAccess::apply(child, mCascadeOpacity ? mDisplayedOpacity : 255,
                         mCascadeColor ? mDisplayedColor : Color3B::WHITE);
}

void Widget::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    // The base call must come first, as it updates the displayed opacity that cascadeToProtected()
    // reads.
    Node::updateDisplayedOpacity(parentOpacity);
    for (ProtectedChild& child : mProtected)
        cascadeToProtected(child.node);
}

void Widget::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    for (ProtectedChild& child : mProtected)
        cascadeToProtected(child.node);
}

void Widget::visit(Renderer& renderer, const Mat4& parentTransform) {
    if (mProtected.empty()) {
        Node::visit(renderer, parentTransform);
        return;
    }
    // The walk of Node::visit, with the renderer nodes between the widget and its children.
    if (!mVisible || mScaleX == 0 || mScaleY == 0)
        return;
    bool transparent = mDisplayedOpacity == 0;
    // With cascading on, the children are invisible as well and the whole branch is skipped. With
    // it off they may still show, so the walk goes on and leaves out just the widget's own
    // drawing.
    if (transparent && mCascadeOpacity)
        return;
    Mat4 transform = parentTransform * getNodeToParentTransform();
    // The loop below stops at the first child whose order is not negative, so the children must be
    // sorted by then.
    sortAllChildren();
    std::size_t i = 0;
    for (; i < mChildren.size() && mChildren[i]->getLocalZOrder() < 0; ++i)
        mChildren[i]->visit(renderer, transform);
    if (!transparent) {
        draw(renderer, transform);
        for (ProtectedChild& child : mProtected)
            child.node->visit(renderer, transform);
    }
    // Carries on from where the first loop stopped. With children of order -1, 0 and 2, the first
    // is drawn behind the renderer nodes and the other two in front of them.
    for (; i < mChildren.size(); ++i)
        mChildren[i]->visit(renderer, transform);
}

void Widget::onEnter() {
    Node::onEnter();
    for (ProtectedChild& child : mProtected)
        child.node->onEnter();
    // Comes last, so the widget and its renderer nodes have entered the stage before touches can
    // arrive.
    if (mTouchEnabled)
        attachTouchListener();
}

void Widget::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    for (ProtectedChild& child : mProtected)
        child.node->onEnterTransitionDidFinish();
}

void Widget::onExitTransitionDidStart() {
    // Leaving runs in the reverse order of entering: the renderer nodes go first, then the widget
    // and its children through Node.
    for (ProtectedChild& child : mProtected)
        child.node->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void Widget::onExit() {
    // Detaching before anything else keeps new touches out while the nodes are being shut down;
    // onEnter() attaches a new listener if the widget returns.
    detachTouchListener();
    // A widget held as it leaves the stage comes back unpressed.
    setHighlighted(false);
    for (ProtectedChild& child : mProtected)
        child.node->onExit();
    Node::onExit();
}

void Widget::cleanup() {
    for (ProtectedChild& child : mProtected)
        child.node->cleanup();
    Node::cleanup();
}

}  // namespace engine
