#pragma once
// The base of the UI widgets: a node that takes touches on its content rectangle (clipped by
// clipping ancestors), has an enabled and a highlighted (pressed) state, reports touches to its
// callbacks, hands every touch event up to its widget parents (so a list can take over a drag
// that began on one of its rows) and can be cloned together with its children. A widget draws
// through renderer nodes of its own that are not in the child list, so a screen's getChildren()
// and getChildByName() see only what the screen added.
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/EventListener.h"
#include "engine/scene/Node.h"

namespace engine {

// True when the world point lies on the node's content rectangle. A node flattened to scale 0,
// or inside such a node, covers nothing.
bool hitTestNode(const Node& node, Vec2 worldPoint);

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;

    static Widget* create();
    bool init() override;
    ~Widget() override;
    const char* getTypeName() const override { return "Widget"; }
    // The class name layouts and the widget factory know the widget by.
    virtual std::string getDescription() const { return getTypeName(); }

    // --- state ---------------------------------------------------------------------------------
    // A disabled widget takes no touches and shows its disabled look.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    // Bright is the look of an enabled widget; a widget that is not bright shows its disabled look.
    void setBright(bool bright);
    bool isBright() const { return mBright; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return mHighlighted; }

    // --- touch ---------------------------------------------------------------------------------
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return mTouchEnabled; }
    // A swallowing widget (the default) hides the touches it takes from the listeners below it.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return mSwallowTouches; }
    // Whether touch events reach the widget parents' interceptTouchEvent (on by default).
    void setPropagateTouchEvents(bool propagate) { mPropagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return mPropagateTouchEvents; }
    // BEGAN on a press, MOVED, then ENDED for a release that is still highlighted (on the
    // widget) or CANCELED otherwise.
    void addTouchEventListener(TouchCallback callback) { mTouchCallback = std::move(callback); }
    // Called on a release on the widget.
    void addClickEventListener(ClickCallback callback) { mClickCallback = std::move(callback); }

    virtual bool hitTest(Vec2 worldPoint) const { return hitTestNode(*this, worldPoint); }
    // False when a clipping ancestor hides the point.
    bool isClippingParentContainsPoint(Vec2 worldPoint) const;
    Vec2 getTouchBeganPosition() const { return mTouchBeganPosition; }
    Vec2 getTouchMovePosition() const { return mTouchMovePosition; }
    Vec2 getTouchEndPosition() const { return mTouchEndPosition; }

    // The nearest ancestor that is a widget, or null.
    Widget* getWidgetParent() const;
    // Hears every event of a touch held by a descendant; the default passes it further up.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    // Gives the current touch up to an ancestor (a scroll that took over a drag): the widget
    // loses its highlight for the rest of the touch and its release is a cancel.
    void yieldTouch();

    // --- size ----------------------------------------------------------------------------------
    // Widgets that ignore a requested size (the default for pictures and texts) keep the size of
    // what they show; the others take the requested size and fit their pictures into it.
    void setContentSize(const Size& size) override;
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return mIgnoreSize; }
    const Size& getCustomSize() const { return mCustomSize; }
    // The natural size of what the widget shows.
    virtual Size getVirtualRendererSize() const { return mContentSize; }

    // --- clone ---------------------------------------------------------------------------------
    // A deep copy (properties, callbacks and children), handed to reference counting.
    Widget* clone() const;
    // Takes the properties of the model: the common ones, then the kind's own.
    void copyProperties(const Widget* model);

    // --- drawing and the stage -----------------------------------------------------------------
    // The renderer nodes, in drawing order (for inspection; they are not children).
    std::vector<Node*> getProtectedChildren() const;
    void visit(Renderer& renderer, const Mat4& parentTransform) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

protected:
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    // The callbacks of a press, move, release on the widget and release elsewhere.
    virtual void pushDownEvent();
    virtual void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();

    // The look of each state; subclasses swap pictures and run their zooms here.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void onSizeChanged() {}

    virtual Widget* createCloneInstance() const;
    virtual void copySpecialProperties(const Widget* model) {}
    virtual void copyClonedWidgetChildren(const Widget* model);

    // Renderer nodes draw after the widget's own draw() and before its children of z >= 0.
    void addProtectedChild(Node* child, int localZOrder = 0);
    void removeProtectedChild(Node* child);
    // Shows a renderer node's own colour and opacity times the widget's again (after a change
    // of the renderer's own values).
    void cascadeToProtected(Node* child);
    void updateDisplayedOpacity(std::uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    bool isAncestorsEnabled() const;
    bool isAncestorsVisible() const;

    bool mEnabled = true;
    bool mBright = true;
    bool mHighlighted = false;
    bool mTouchEnabled = false;
    bool mSwallowTouches = true;
    bool mPropagateTouchEvents = true;
    bool mIgnoreSize = false;
    Size mCustomSize;

    // Shows the look of the current state again.
    void refreshState();

private:
    void attachTouchListener();
    void detachTouchListener();

    struct ProtectedChild {
        Node* node;
        int localZOrder;
    };
    std::vector<ProtectedChild> mProtected;
    RefPtr<EventListenerTouchOneByOne> mTouchListener;
    TouchCallback mTouchCallback;
    ClickCallback mClickCallback;
    bool mHit = false;
    bool mTouchYielded = false;
    Vec2 mTouchBeganPosition, mTouchMovePosition, mTouchEndPosition;
};

}  // namespace engine
