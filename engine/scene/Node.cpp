// The scene-graph node. Sections: life, transform and look, children, geometry, stage hooks,
// actions and scheduling, drawing.
#include "engine/scene/Node.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"

namespace engine {

namespace {
Scheduler& scheduler() {
    return *Director::getInstance()->getScheduler();
}
ActionManager& actionManager() {
    return *Director::getInstance()->getActionManager();
}
EventDispatcher& eventDispatcher() {
    return *Director::getInstance()->getEventDispatcher();
}

// Treats 255 as 1.0 and rounds to the nearest step: 128 x 128 gives (16384 + 127) / 255 = 64.
// Multiplying by 255 returns the other value unchanged, so a full parent never dims a child.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}
}  // namespace

// --- life --------------------------------------------------------------------------------------

Node* Node::create() {
    return makeRef<Node>();
}

Node::~Node() {
    // A node going away takes everything that points at it out of the engine's lists first.
    if (Director::hasInstance()) {
        actionManager().removeAllActionsFromTarget(this);
        scheduler().unscheduleAllForTarget(this);
        eventDispatcher().removeEventListenersForTarget(this);
    }
    // A child that someone else still retains outlives this node, so its parent pointer is cleared
    // before the parent's reference is dropped.
    for (Node* child : mChildren) {
        child->mParent = nullptr;
        child->release();
    }
}

// --- transform and look ------------------------------------------------------------------------

void Node::setPosition(Vec2 position) {
    mPosition = position;
    markSceneDirty();
}

// The position stays put and the content moves around it: going from (0, 0) to (0.5, 0.5) on a 100
// x 50 node shifts what is drawn by (-50, -25), unless the anchor is ignored for position.
void Node::setAnchorPoint(Vec2 anchor) {
    mAnchorPoint = anchor;
    markSceneDirty();
}

Vec2 Node::getAnchorPointInPoints() const {
    return {mAnchorPoint.x * mContentSize.width, mAnchorPoint.y * mContentSize.height};
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    mIgnoreAnchorPointForPosition = ignore;
    markSceneDirty();
}

void Node::setContentSize(const Size& size) {
    mContentSize = size;
    markSceneDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    mScaleX = scaleX;
    mScaleY = scaleY;
    markSceneDirty();
}

void Node::setRotation(float degrees) {
    mRotation3D.z = degrees;
    markSceneDirty();
}

void Node::setRotation3D(const Vec3& degrees) {
    mRotation3D = degrees;
    markSceneDirty();
}

void Node::setVisible(bool visible) {
    mVisible = visible;
    markSceneDirty();
}

// The node's own value is stored apart from the displayed product, so a later change of the parent
// recomputes from the original. Without a cascading parent the factor is 255.
void Node::setOpacity(std::uint8_t opacity) {
    mOpacity = opacity;
    bool inherit = mParent != nullptr && mParent->mCascadeOpacity;
    updateDisplayedOpacity(inherit ? mParent->mDisplayedOpacity : 255);
}

void Node::setColor(const Color3B& color) {
    mColor = color;
    bool inherit = mParent != nullptr && mParent->mCascadeColor;
    updateDisplayedColor(inherit ? mParent->mDisplayedColor : Color3B::WHITE);
}

// Goes down the whole subtree. Own 128 under a parent value of 128 displays 64; the children then
// receive 64, or 255 when this node does not cascade.
void Node::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    mDisplayedOpacity = multiply(mOpacity, parentOpacity);
    markSceneDirty();
    std::uint8_t passed = mCascadeOpacity ? mDisplayedOpacity : 255;
    for (Node* child : mChildren)
        child->updateDisplayedOpacity(passed);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    mDisplayedColor = {multiply(mColor.r, parentColor.r), multiply(mColor.g, parentColor.g),
                       multiply(mColor.b, parentColor.b)};
    markSceneDirty();
    Color3B passed = mCascadeColor ? mDisplayedColor : Color3B::WHITE;
    for (Node* child : mChildren)
        child->updateDisplayedColor(passed);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (mCascadeOpacity == enabled)
        return;
    mCascadeOpacity = enabled;
    // Setting the unchanged value again recomputes the subtree, so the children take up the new
    // cascade rule at once.
    setOpacity(mOpacity);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (mCascadeColor == enabled)
        return;
    mCascadeColor = enabled;
    setColor(mColor);
}

// --- children ----------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // Keeps the z-order the child already carries, for instance one set while it had no parent.
    addChild(child, child ? child->mLocalZOrder : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        log("Node::addChild: null child ignored");
        return;
    }
    // The test against this is needed because a root has no parent and would pass the first test.
    if (child->mParent != nullptr || child == this) {
        log("Node::addChild: a node that already has a parent was not added again");
        return;
    }
    // The order matters: the child is linked and has its displayed look before its enter hooks
    // run, so those hooks can rely on its parent, opacity and colour.
    insertChild(child, localZOrder);
    child->updateDisplayedOpacity(mCascadeOpacity ? mDisplayedOpacity : 255);
    child->updateDisplayedColor(mCascadeColor ? mDisplayedColor : Color3B::WHITE);
    if (mRunning) {
        child->onEnter();
        // A child added in mid-transition gets only onEnter here; the second hook reaches it
        // later, when this node's own onEnterTransitionDidFinish passes it on.
        if (mTransitionFinished)
            child->onEnterTransitionDidFinish();
    }
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // A child that already has a parent will be refused below, so its tag is left alone.
    if (child != nullptr && child->mParent == nullptr)
        child->setTag(tag);
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child != nullptr && child->mParent == nullptr)
        child->setName(name);
    addChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
    // This reference is the parent's ownership; detachChild or the parent's destructor gives it
    // back.
    child->retain();
    child->mParent = this;
    child->mLocalZOrder = localZOrder;
    child->mOrderOfArrival = sNextOrderOfArrival++;
    mChildren.push_back(child);
    // Sorting waits until the order is needed, so adding many children in a row costs one sort and
    // not one for each.
    mChildrenNeedSort = true;
    markSceneDirty();
}

Node* Node::getChildByTag(int tag) const {
    // Searches direct children only, in the list's present order, which may not be sorted yet;
    // with duplicate tags the first one found wins. Asking for INVALID_TAG finds the first
    // untagged child.
    for (Node* child : mChildren) {
        if (child->mTag == tag)
            return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : mChildren) {
        if (child->mName == name)
            return child;
    }
    return nullptr;
}

// The reference is to the live list, so adding or removing children while looping over it
// invalidates the loop; copy it first if the body may do so.
const std::vector<Node*>& Node::getChildren() const {
    sortAllChildren();
    return mChildren;
}

void Node::sortAllChildren() const {
    if (!mChildrenNeedSort)
        return;
    // Arrival numbers come from one growing counter, so no two children tie and the unstable
    // std::sort still gives a fixed order. Pairs of (z, arrival) (1, 4), (0, 7), (0, 5) become (0,
    // 5), (0, 7), (1, 4).
    std::sort(mChildren.begin(), mChildren.end(), [](const Node* a, const Node* b) {
        if (a->mLocalZOrder != b->mLocalZOrder)
            return a->mLocalZOrder < b->mLocalZOrder;
        return a->mOrderOfArrival < b->mOrderOfArrival;
    });
    mChildrenNeedSort = false;
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return;
    detachChild(child, static_cast<std::size_t>(it - mChildren.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    Node* child = getChildByTag(tag);
    if (child == nullptr) {
        log("Node::removeChildByTag: no child with tag %d", tag);
        return;
    }
    removeChild(child, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (mParent != nullptr)
        mParent->removeChild(this, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // The list is read afresh on each turn because the exit and clean-up hooks may change it.
    while (!mChildren.empty()) {
        detachChild(mChildren.back(), mChildren.size() - 1, cleanup);
    }
}

void Node::detachChild(Node* child, std::size_t index, bool cleanup) {
    // The hooks may run game code; hold the child until it is fully detached.
    RefPtr<Node> keep(child);
    // The exit hooks run while the child is still linked, so they can still reach its parent and
    // the scene.
    if (child->mRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without clean-up the child's actions and callbacks stay registered, paused by onExit, and go
    // on when it enters a stage again.
    if (cleanup)
        child->cleanup();
    // The hooks may have changed the list; find the child again.
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    // A hook may already have removed the child through a nested call. That call released the
    // parent's reference, so a second release here would be one too many.
    if (it == mChildren.end())
        return;
    (void)index;
    mChildren.erase(it);
    child->mParent = nullptr;
    // With no parent left to dim or tint it, the child goes back to displaying its own opacity and
    // colour.
    child->updateDisplayedOpacity(255);
    child->updateDisplayedColor(Color3B::WHITE);
    child->release();
    markSceneDirty();
}

void Node::setLocalZOrder(int z) {
    if (z == mLocalZOrder)
        return;
    // Going through the parent also flags its list for sorting and gives this node a new arrival
    // number.
    if (mParent != nullptr) {
        mParent->reorderChild(this, z);
    } else {
        mLocalZOrder = z;
        markSceneDirty();
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr || child->mParent != this)
        return;
    // A reordered child counts as the latest arrival among its equals, as when added anew.
    child->mLocalZOrder = localZOrder;
    // This happens even when the z-order is unchanged, so the call can bring a child in front of
    // its equals; setLocalZOrder returns early in that case.
    child->mOrderOfArrival = sNextOrderOfArrival++;
    mChildrenNeedSort = true;
    markSceneDirty();
}

Node* Node::getRoot() {
    Node* node = this;
    while (node->mParent != nullptr)
        node = node->mParent;
    return node;
}

// --- geometry ----------------------------------------------------------------------------------

Mat4 Node::getNodeToParentTransform() const {
    Vec2 anchor = getAnchorPointInPoints();
    // When the anchor is ignored it is added here and taken off again at the end, so it remains
    // only the pivot. At position (10, 20), with a 100 x 50 content and anchor (0.5, 0.5), the
    // origin is (60, 45) and the content's corner lands on (10, 20); otherwise the corner would be
    // at (-40, -5).
    Vec2 origin = mIgnoreAnchorPointForPosition ? mPosition + anchor : mPosition;
    // Scale and turn about the anchor, then put the anchor at the position.
    Mat4 t = Mat4::translation(origin.x, origin.y);
    if (mRotation3D.z != 0)
        t = t * Mat4::rotationZ(mRotation3D.z);
    if (mRotation3D.y != 0)
        t = t * Mat4::rotationY(mRotation3D.y);
    if (mRotation3D.x != 0)
        t = t * Mat4::rotationX(mRotation3D.x);
    if (mScaleX != 1 || mScaleY != 1)
        t = t * Mat4::scale(mScaleX, mScaleY);
    // The rightmost factor acts on a point first: the anchor moves to zero, then come scale, the
    // x, y and z turns, and last the move to the origin. Changing the order of the factors changes
    // the result.
    if (anchor.x != 0 || anchor.y != 0)
        t = t * Mat4::translation(-anchor.x, -anchor.y);
    return t;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    for (const Node* p = mParent; p != nullptr; p = p->mParent) {
        // Each ancestor goes on the left, so it applies after everything nearer the node. Nothing
        // is cached; each call climbs to the root.
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

Mat4 Node::getWorldToNodeTransform() const {
    Mat4 inverse;
    if (!getNodeToWorldTransform().inverse(inverse)) {
        // A node scaled to 0 has no inverse; every point maps to its origin.
        Mat4 zero;
        for (float& v : zero.m)
            v = 0;
        return zero;
    }
    return inverse;
}

Rect Node::getBoundingBox() const {
    Rect content(0, 0, mContentSize.width, mContentSize.height);
    // Children reaching outside the content rectangle do not count. A 100 x 50 node at (10, 10),
    // anchor (0, 0), scale 2, gives a 200 x 100 box at (10, 10).
    return getNodeToParentTransform().toAffine().apply(content);
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return getWorldToNodeTransform().transformPoint(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return getNodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(Vec2 worldPoint) const {
    // For a 100 x 50 node with anchor (0.5, 0.5), a point on the anchor gives (0, 0) and one on
    // the content's origin gives (-50, -25).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(Vec2 nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

// --- stage hooks -------------------------------------------------------------------------------

template <class Hook>
void Node::forEachChild(Hook hook) {
    sortAllChildren();
    std::vector<RefPtr<Node>> snapshot(mChildren.begin(), mChildren.end());
    for (const RefPtr<Node>& child : snapshot) {
        // Skips a child that an earlier hook removed or moved to another parent. Children added
        // during the pass are not in the snapshot.
        if (child->mParent == this)
            hook(child.get());
    }
}

void Node::onEnter() {
    mTransitionFinished = false;
    // Set before the children's pass: a child that a hook adds is then entered by addChild and,
    // being outside the snapshot, is not entered twice.
    mRunning = true;
    // Also starts what runAction and the schedule calls registered as paused while the node was
    // off the stage.
    resumeTarget();
    forEachChild([](Node* child) { child->onEnter(); });
}

void Node::onEnterTransitionDidFinish() {
    mTransitionFinished = true;
    forEachChild([](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
    forEachChild([](Node* child) { child->onExitTransitionDidStart(); });
}

void Node::onExit() {
    // Mirrors onEnter in reverse: while the children leave, this node still counts as running, and
    // only then is it paused.
    forEachChild([](Node* child) { child->onExit(); });
    pauseTarget();
    mRunning = false;
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    eventDispatcher().removeEventListenersForTarget(this);
    forEachChild([](Node* child) { child->cleanup(); });
}

// An override has to call this version too, or its children never hear of the change.
void Node::onVisibleRectChanged(const Rect& visibleBefore, const Size& frameBefore) {
    forEachChild([&](Node* child) { child->onVisibleRectChanged(visibleBefore, frameBefore); });
}

void Node::pauseTarget() {
    // The scheduler, the action manager and the event dispatcher are each told separately, so this
    // list and the one in resumeTarget must match; a target paused in one and not resumed there
    // would stay stuck.
    scheduler().pauseTarget(this);
    actionManager().pauseTarget(this);
    eventDispatcher().pauseEventListenersForTarget(this);
}

void Node::resumeTarget() {
    scheduler().resumeTarget(this);
    actionManager().resumeTarget(this);
    eventDispatcher().resumeEventListenersForTarget(this);
}

// --- actions and scheduling --------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (action == nullptr) {
        log("Node::runAction: null action ignored");
        return nullptr;
    }
    // Off the stage the action is added paused and waits for onEnter.
    actionManager().addAction(action, this, !mRunning);
    return action;
}

void Node::stopAllActions() {
    actionManager().removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    actionManager().removeAction(action);
}

void Node::stopActionByTag(int tag) {
    actionManager().removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return actionManager().getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const {
    return actionManager().getNumberOfRunningActionsInTarget(this);
}

// The lambda holds a plain pointer, so it does not itself keep the node alive; the destructor
// takes the node out of the scheduler before that pointer could dangle.
void Node::scheduleUpdate() {
    // The node stays alive for the length of its own update, even if it removes itself.
    scheduler().scheduleUpdate(this, 0, !mRunning, [this](float dt) {
        RefPtr<Node> keep(this);
        update(dt);
    });
}

void Node::unscheduleUpdate() {
    scheduler().unscheduleUpdate(this);
}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat,
                    float delay, const std::string& key) {
    // The wrapper holds the node while the callback runs, so a callback that removes the node can
    // still use it until it returns.
    auto guarded = [this, callback = std::move(callback)](float dt) {
        RefPtr<Node> keep(this);
        callback(dt);
    };
    scheduler().schedule(std::move(guarded), this, interval, repeat, delay, !mRunning, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, REPEAT_FOREVER, 0, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // The repeat count excludes the first run, so 0 means a single call after the delay.
    schedule(std::move(callback), 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    scheduler().unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return scheduler().isScheduled(key, const_cast<Node*>(this));
}

void Node::unscheduleAllCallbacks() {
    scheduler().unscheduleAllForTarget(this);
}

// --- drawing -----------------------------------------------------------------------------------

std::vector<const Texture*> Node::pendingPictures() const {
    std::vector<const Texture*> drawn, pending;
    // Hidden nodes are passed over; nodes at scale 0 or transparent are about to show.
    std::function<void(const Node&)> walk = [&](const Node& node) {
        if (!node.mVisible)
            return;
        node.addPictures(drawn);
        // The list is used unsorted, since draw order does not matter for collecting pictures.
        for (const Node* child : node.mChildren)
            walk(*child);
    };
    walk(*this);
    for (const Texture* picture : drawn) {
        // Two nodes sharing one undecoded picture put it in the first list twice, and the search
        // keeps it to one entry here.
        if (picture->isPending() &&
            std::find(pending.begin(), pending.end(), picture) == pending.end())
            pending.push_back(picture);
    }
    return pending;
}

void Node::visit(Renderer& renderer, const Mat4& parentTransform) {
    // What cannot show is not walked: hidden, flattened, or transparent with its children.
    if (!mVisible || mScaleX == 0 || mScaleY == 0)
        return;
    // With cascading off the children do not inherit the zero, so they are still visited and only
    // this node's own draw is skipped.
    bool transparent = mDisplayedOpacity == 0;
    if (transparent && mCascadeOpacity)
        return;

    // Carrying the product down the tree spares each node the climb to the root that
    // getNodeToWorldTransform makes.
    Mat4 transform = parentTransform * getNodeToParentTransform();
    sortAllChildren();
    std::size_t i = 0;
    // Children below zero are drawn under this node and the rest over it. With children at -1, 0
    // and 2 the order is -1, the node, 0, 2; the second loop goes on from where this one stopped,
    // so it relies on the sort above.
    for (; i < mChildren.size() && mChildren[i]->mLocalZOrder < 0; ++i) {
        mChildren[i]->visit(renderer, transform);
    }
    if (!transparent)
        draw(renderer, transform);
    for (; i < mChildren.size(); ++i) {
        mChildren[i]->visit(renderer, transform);
    }
}

}  // namespace engine
