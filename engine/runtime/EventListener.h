#pragma once
// Touches, keys and the listeners that receive them. A listener is attached either to a node
// (scene-graph priority: the topmost node in draw order hears first) or given a fixed priority.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Node;

// One finger on the screen. Locations are design points, origin bottom-left. The object handed
// to a handler lives for that call only: keep the id or the locations, not the pointer.
class Touch {
public:
    Touch(int id, Vec2 location)
        : mId(id), mLocation(location), mPrevious(location), mStart(location) {}

    int getId() const { return mId; }
    Vec2 getLocation() const { return mLocation; }
    Vec2 getPreviousLocation() const { return mPrevious; }
    Vec2 getStartLocation() const { return mStart; }
    Vec2 getDelta() const { return mLocation - mPrevious; }
    void moveTo(Vec2 location) {
        mPrevious = mLocation;
        mLocation = location;
    }

private:
    int mId;
    Vec2 mLocation, mPrevious, mStart;
};

enum class KeyCode {
    KEY_NONE,
    // The phone's back key; the desktop's escape key arrives as this too.
    KEY_BACK,
    KEY_BACKSPACE,
    KEY_ENTER,
    KEY_SPACE,
    KEY_MENU,
    KEY_TAB,
    KEY_LEFT_ARROW,
    KEY_RIGHT_ARROW,
    KEY_UP_ARROW,
    KEY_DOWN_ARROW,
};

// The event being dispatched; a listener may stop it from reaching the listeners after it.
class Event {
public:
    enum class Type { TOUCH, KEYBOARD };
    explicit Event(Type type) : mType(type) {}

    Type getType() const { return mType; }
    // The node the current listener is attached to (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return mCurrentTarget; }
    void stopPropagation() { mStopped = true; }
    bool isStopped() const { return mStopped; }
    void setCurrentTarget(Node* node) { mCurrentTarget = node; }

private:
    Type mType;
    Node* mCurrentTarget = nullptr;
    bool mStopped = false;
};

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD };

    Type getType() const { return mType; }
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }
    bool isRegistered() const { return mRegistered; }
    bool isPaused() const { return mPaused; }
    Node* getAssociatedNode() const { return mNode; }
    int getFixedPriority() const { return mFixedPriority; }

protected:
    explicit EventListener(Type type) : mType(type) {}

private:
    friend class EventDispatcher;
    Type mType;
    bool mEnabled = true;
    bool mRegistered = false;
    bool mPaused = false;
    Node* mNode = nullptr;
    int mFixedPriority = 0;
    std::uint64_t mOrder = 0;
};

// A listener for one touch at a time: began claims the touch by returning true, and only the
// listeners that claimed it hear of its moves and end. A swallowing claimant hides the touch
// from every listener below it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
    bool init() { return true; }

    void setSwallowTouches(bool swallow) { mSwallowTouches = swallow; }
    bool isSwallowTouches() const { return mSwallowTouches; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    bool mSwallowTouches = false;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
    bool init() { return true; }

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

}  // namespace engine
