#pragma once
// The scene-graph node: transform, colour and opacity, children in z-order, stage hooks, actions
// and scheduled callbacks. Parents own (retain) their children; everything else keeps plain
// pointers. Positions are in the parent's space, design points, origin bottom-left.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Matrix.h"
#include "engine/base/Ref.h"
#include "engine/runtime/Scheduler.h"

namespace engine {

class Action;
class Renderer;
class Texture;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    Node() = default;
    static Node* create();
    virtual bool init() { return true; }
    ~Node() override;

    // The type name the automation dump shows ("Node", "Sprite", "Label", ...).
    virtual const char* getTypeName() const { return "Node"; }

    // --- transform ---------------------------------------------------------------------------
    void setPosition(Vec2 position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return mPosition; }
    void setPositionX(float x) { setPosition(Vec2(x, mPosition.y)); }
    void setPositionY(float y) { setPosition(Vec2(mPosition.x, y)); }
    float getPositionX() const { return mPosition.x; }
    float getPositionY() const { return mPosition.y; }

    // The point of the content, as a fraction of the content size, that sits at the position and
    // about which the node scales and rotates.
    virtual void setAnchorPoint(Vec2 anchor);
    const Vec2& getAnchorPoint() const { return mAnchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    // Scenes and layers place their origin, not their anchor, at the position.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return mIgnoreAnchorPointForPosition; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return mContentSize; }

    void setScale(float scale) { setScale(scale, scale); }
    void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX) { setScale(scaleX, mScaleY); }
    void setScaleY(float scaleY) { setScale(mScaleX, scaleY); }
    // The uniform scale; scale x when the two differ.
    float getScale() const { return mScaleX; }
    float getScaleX() const { return mScaleX; }
    float getScaleY() const { return mScaleY; }

    // Degrees, clockwise.
    void setRotation(float degrees);
    float getRotation() const { return mRotation3D.z; }
    // Degrees about the x, y and z axes; z is the same angle as setRotation.
    void setRotation3D(const Vec3& degrees);
    const Vec3& getRotation3D() const { return mRotation3D; }

    // --- look ----------------------------------------------------------------------------------
    virtual void setVisible(bool visible);
    bool isVisible() const { return mVisible; }

    // Opacity and colour cascade: a node shows its own value times its parent's displayed one
    // (when cascading is on, the default).
    virtual void setOpacity(std::uint8_t opacity);
    std::uint8_t getOpacity() const { return mOpacity; }
    std::uint8_t getDisplayedOpacity() const { return mDisplayedOpacity; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return mColor; }
    const Color3B& getDisplayedColor() const { return mDisplayedColor; }
    void setCascadeOpacityEnabled(bool enabled);
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return mCascadeOpacity; }
    bool isCascadeColorEnabled() const { return mCascadeColor; }

    void setTag(int tag) { mTag = tag; }
    int getTag() const { return mTag; }
    void setName(const std::string& name) { mName = name; }
    const std::string& getName() const { return mName; }
    void setUserData(void* data) { mUserData = data; }
    void* getUserData() const { return mUserData; }

    // --- children ------------------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // Children in draw order (z-order, then order of arrival).
    const std::vector<Node*>& getChildren() const;
    std::size_t getChildrenCount() const { return mChildren.size(); }
    Node* getParent() const { return mParent; }

    // Removing with clean-up stops the child's actions and scheduled callbacks for good.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);

    void setLocalZOrder(int z);
    int getLocalZOrder() const { return mLocalZOrder; }
    void reorderChild(Node* child, int localZOrder);

    // --- geometry ------------------------------------------------------------------------------
    Mat4 getNodeToParentTransform() const;
    Mat4 getNodeToWorldTransform() const;
    Mat4 getWorldToNodeTransform() const;
    // The content rectangle in the parent's space (axis-aligned bounds).
    Rect getBoundingBox() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // The same, measured from the anchor point instead of the content origin.
    Vec2 convertToNodeSpaceAR(Vec2 worldPoint) const;
    Vec2 convertToWorldSpaceAR(Vec2 nodePoint) const;

    // --- stage hooks ---------------------------------------------------------------------------
    // Called as a scene is run, pushed, popped or replaced: enter (parents before children), enter
    // transition finished, exit transition started, exit (children before parents), clean-up.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions, scheduled callbacks and event listeners of this node and its children.
    virtual void cleanup();
    // The frame changed size, and with it the visible rectangle: the nodes that place themselves
    // by it lay out again for the director's new one, keeping their state. `visibleBefore` and
    // `frameBefore` are what they were placed for. Passed on to the children.
    virtual void onVisibleRectChanged(const Rect& visibleBefore, const Size& frameBefore);
    bool isRunning() const { return mRunning; }
    // The outermost ancestor (the scene, for a node on the stage); this node when it has no parent.
    Node* getRoot();

    // --- actions -------------------------------------------------------------------------------
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // --- scheduling ----------------------------------------------------------------------------
    // update(dt) every frame while the node is running.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) {}
    // A callback by key: first after `delay`, then every `interval` seconds, `repeat` more times
    // (repeat forever with REPEAT_FOREVER). The same key replaces an earlier schedule's settings.
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // --- drawing -------------------------------------------------------------------------------
    // Visits the node and its children in draw order; skips what cannot show.
    virtual void visit(Renderer& renderer, const Mat4& parentTransform);
    // Draws this node only, with its node-to-world transform.
    virtual void draw(Renderer& renderer, const Mat4& transform) {}
    // The pictures this node itself draws (not its children's), so that what a scene is about to
    // show can be decoded before its first frame.
    virtual void addPictures(std::vector<const Texture*>& pictures) const {}
    // The pictures the node and its visible children would draw whose pixels are still to be
    // decoded, each once.
    std::vector<const Texture*> pendingPictures() const;

    // Every visual change bumps one process-wide counter, so the renderer can tell that a frame
    // changed nothing since the last one it drew.
    static void markSceneDirty() { ++sSceneVersion; }
    static std::uint64_t sceneVersion() { return sSceneVersion; }

protected:
    // Hooks for subclasses whose drawing depends on the cascaded colour and opacity.
    virtual void updateDisplayedOpacity(std::uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    void sortAllChildren() const;

    Vec2 mPosition;
    Vec2 mAnchorPoint;
    Size mContentSize;
    float mScaleX = 1, mScaleY = 1;
    Vec3 mRotation3D;
    bool mIgnoreAnchorPointForPosition = false;

    bool mVisible = true;
    std::uint8_t mOpacity = 255, mDisplayedOpacity = 255;
    Color3B mColor, mDisplayedColor;
    bool mCascadeOpacity = true, mCascadeColor = true;

    int mTag = INVALID_TAG;
    std::string mName;
    void* mUserData = nullptr;
    int mLocalZOrder = 0;
    std::uint64_t mOrderOfArrival = 0;

    Node* mParent = nullptr;
    mutable std::vector<Node*> mChildren;
    mutable bool mChildrenNeedSort = false;
    bool mRunning = false;

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, std::size_t index, bool cleanup);
    void pauseTarget();
    void resumeTarget();
    // Runs `hook` on a retained snapshot of the children that are still children when reached, so
    // a hook may add or remove nodes.
    template <class Hook>
    void forEachChild(Hook hook);

    bool mTransitionFinished = false;

    static inline std::uint64_t sSceneVersion = 0;
    static inline std::uint64_t sNextOrderOfArrival = 1;
};

}  // namespace engine
