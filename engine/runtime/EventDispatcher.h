#pragma once
// Hands touches and keys to listeners. Scene-graph listeners hear in reverse draw order of the
// running scene (topmost first), and only while their node and all its ancestors are visible
// (touches) and running; fixed-priority listeners with a negative priority hear before them, the
// others after, lower first. Listeners may be added or removed while an event is dispatched:
// removed ones hear nothing more, added ones hear from the next event on.
#include <cstdint>
#include <memory>

#include "engine/runtime/EventListener.h"

namespace engine {

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Retains the listener. A node that is not running keeps its listeners paused until it
    // enters the stage.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // The priority must not be 0 (that place belongs to the scene graph).
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);
    std::size_t listenerCount() const;

    // While disabled (during a scene transition) events are dropped.
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }

    // Dispatch, from the director's input step. `root` is the running scene.
    enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };
    void dispatchTouch(TouchPhase phase, Touch& touch, Node* root);
    void dispatchKey(KeyCode key, bool pressed, Node* root);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    bool mEnabled = true;
};

}  // namespace engine
