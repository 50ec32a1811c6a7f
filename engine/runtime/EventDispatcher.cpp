/*
 * Keeps registered touch and key listeners and calls them in hearing order for each event.
 * Registration puts a listener either under its node or in a list sorted by fixed priority. For a
 * touch's beginning or a key, the dispatcher flattens both into one snapshot and rechecks each
 * listener just before calling it, so handlers may change registrations midway. Listeners that
 * accept a touch's beginning are remembered by touch id, and its later phases go to them alone,
 * without another walk of the scene.
 */
#include "engine/runtime/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return makeRef<EventListenerTouchOneByOne>();
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return makeRef<EventListenerKeyboard>();
}

struct EventDispatcher::Impl {
    using Listeners = std::vector<RefPtr<EventListener>>;
    // Keys are plain pointers that don't keep a node alive. An entry exists only while it holds at
    // least one listener.
    std::unordered_map<Node*, Listeners> byNode;
    Listeners fixed;  // by priority, then order of adding
    // The listeners that claimed each touch, in the order they heard its beginning.
    std::unordered_map<int, Listeners> claims;
    std::uint64_t nextOrder = 1;

    // Asked again right before each call, because an earlier handler in the same dispatch may have
    // removed, disabled or paused this listener or taken its node off the stage. Fixed-priority
    // listeners have no node and skip the last test.
    static bool usable(const EventListener& l) {
        return l.isRegistered() && l.isEnabled() && !l.isPaused() &&
               (l.getAssociatedNode() == nullptr || l.getAssociatedNode()->isRunning());
    }

    // Nodes with listeners in draw order: children below zero, the node, the other children.
    void collect(Node* node, bool visibleOnly, std::vector<Node*>& out) const {
        // Returning here cuts off the whole subtree, which is how a hidden ancestor silences its
        // descendants.
        if (visibleOnly && !node->isVisible())
            return;
        const auto& children = node->getChildren();
        std::size_t i = 0;
        // Relies on the children being sorted by local z-order. With -2, -1, 0 and 3, this loop
        // takes the first two, then the node itself is added, and the last loop takes 0 and 3.
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
            collect(children[i], visibleOnly, out);
        }
        if (byNode.count(node) != 0)
            out.push_back(node);
        for (; i < children.size(); ++i)
            collect(children[i], visibleOnly, out);
    }

    // Every listener of the type in the order it hears: negative fixed priorities, the scene
    // graph from the top down, then the other fixed priorities.
    Listeners ordered(EventListener::Type type, Node* root, bool visibleOnly) const {
        // The result holds references, so a listener removed during the dispatch stays alive until
        // the walk is over.
        Listeners out;
        auto addFixed = [&](bool negative) {
            for (const auto& l : fixed) {
                if ((l->getFixedPriority() < 0) == negative && l->getType() == type) {
                    out.push_back(l);
                }
            }
        };
        addFixed(true);
        if (root != nullptr && !byNode.empty()) {
            std::vector<Node*> nodes;
            collect(root, visibleOnly, nodes);
            // Both loops run backwards: the node drawn last hears first, and on one node the
            // listener added last hears first.
            for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
                const Listeners& own = byNode.at(*node);
                for (auto l = own.rbegin(); l != own.rend(); ++l) {
                    if ((*l)->getType() == type)
                        out.push_back(*l);
                }
            }
        }
        addFixed(false);
        return out;
    }

    // Clears the listener's own marks only; the caller takes it out of its container. A claim may
    // still hold the listener, but the cleared registration makes usable() reject it.
    void unregister(EventListener& l) {
        l.mRegistered = false;
        l.mNode = nullptr;
    }

    // The visitor may erase the entry it is given: the iterator is not used afterwards, and the
    // recursion follows the node's children, not the map. A node without listeners still passes
    // the call on to its children.
    template <class Visit>
    void forTarget(Node* node, bool recursive, Visit visit) {
        if (node == nullptr)
            return;
        auto it = byNode.find(node);
        if (it != byNode.end())
            visit(it);
        if (!recursive)
            return;
        for (Node* child : node->getChildren())
            forTarget(child, true, visit);
    }
};

EventDispatcher::EventDispatcher() : mImpl(std::make_unique<Impl>()) {}
EventDispatcher::~EventDispatcher() {
    // Listeners that someone else still holds are marked unregistered, so they can be added again
    // elsewhere.
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (listener == nullptr || node == nullptr || listener->mRegistered) {
        log("EventDispatcher: listener not added (null, or added already)");
        return;
    }
    listener->mRegistered = true;
    listener->mNode = node;
    listener->mFixedPriority = 0;
    listener->mPaused = !node->isRunning();
    listener->mOrder = mImpl->nextOrder++;
    mImpl->byNode[node].emplace_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (listener == nullptr || listener->mRegistered || priority == 0) {
        log("EventDispatcher: listener not added (null, added already, or priority 0)");
        return;
    }
    listener->mRegistered = true;
    listener->mNode = nullptr;
    listener->mFixedPriority = priority;
    listener->mPaused = false;
    listener->mOrder = mImpl->nextOrder++;
    auto& fixed = mImpl->fixed;
    // The upper bound puts a listener behind those of equal priority. With -1, 2, 2 in the list, a
    // new 2 goes last and a new 1 goes right after -1.
    auto at = std::upper_bound(fixed.begin(), fixed.end(), priority,
                               [](int p, const auto& l) { return p < l->getFixedPriority(); });
    fixed.emplace(at, listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener == nullptr || !listener->mRegistered)
        return;
    // Hold it: erasing drops the dispatcher's reference, which may be the last one.
    RefPtr<EventListener> keep(listener);
    // Read before unregister() clears it, since it decides which container holds the listener.
    Node* node = listener->mNode;
    mImpl->unregister(*listener);
    if (node != nullptr) {
        auto it = mImpl->byNode.find(node);
        if (it == mImpl->byNode.end())
            return;
        std::erase(it->second, keep);
        if (it->second.empty())
            mImpl->byNode.erase(it);
    } else {
        std::erase(mImpl->fixed, keep);
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    mImpl->forTarget(node, recursive, [&](auto it) {
        // The listeners are moved out first, so their references drop only after the map entry is
        // gone and the marks are cleared.
        Impl::Listeners taken = std::move(it->second);
        mImpl->byNode.erase(it);
        for (auto& l : taken)
            mImpl->unregister(*l);
    });
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& [node, listeners] : mImpl->byNode) {
        for (auto& l : listeners)
            mImpl->unregister(*l);
    }
    for (auto& l : mImpl->fixed)
        mImpl->unregister(*l);
    // The locals release the listeners at the end of the function, when the members are already
    // empty.
    Impl::Listeners fixed = std::move(mImpl->fixed);
    auto byNode = std::move(mImpl->byNode);
    mImpl->fixed.clear();
    mImpl->byNode.clear();
    mImpl->claims.clear();
}

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    mImpl->forTarget(node, recursive, [](auto it) {
        for (auto& l : it->second)
            l->mPaused = true;
    });
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    mImpl->forTarget(node, recursive, [](auto it) {
        for (auto& l : it->second)
            l->mPaused = false;
    });
}

// Paused and disabled listeners count too.
std::size_t EventDispatcher::listenerCount() const {
    std::size_t count = mImpl->fixed.size();
    for (const auto& [node, listeners] : mImpl->byNode)
        count += listeners.size();
    return count;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, Touch& touch, Node* root) {
    bool ending = phase == TouchPhase::ENDED || phase == TouchPhase::CANCELLED;
    if (!mEnabled) {
        // An ending touch gives up its claims even while events are dropped, so its claimants are
        // not held on to after the finger is gone.
        if (ending)
            mImpl->claims.erase(touch.getId());
        return;
    }
    Event event(Event::Type::TOUCH);
    if (phase == TouchPhase::BEGAN) {
        // A reused id starts without claimants, even if the end of its earlier touch never
        // arrived.
        mImpl->claims.erase(touch.getId());
        for (const auto& l : mImpl->ordered(EventListener::Type::TOUCH_ONE_BY_ONE, root, true)) {
            auto& listener = static_cast<EventListenerTouchOneByOne&>(*l);
            if (!Impl::usable(listener) || !listener.onTouchBegan)
                continue;
            // Copies of the node and the handler stay valid whatever the handler changes.
            RefPtr<Node> keepNode(listener.getAssociatedNode());
            auto began = listener.onTouchBegan;
            event.setCurrentTarget(keepNode.get());
            bool claimed = began(&touch, &event);
            // A handler may have removed its own listener. Such a listener gets no claim and
            // swallows nothing, so the walk goes on to the next one.
            if (claimed && listener.isRegistered()) {
                mImpl->claims[touch.getId()].push_back(l);
                // Listeners further down never hear the beginning, so they hold no claim and miss
                // the moves and the end as well.
                if (listener.isSwallowTouches())
                    break;
            }
            if (event.isStopped())
                break;
        }
        return;
    }
    auto it = mImpl->claims.find(touch.getId());
    if (it == mImpl->claims.end())
        return;
    // A handler may change the claims, for example through removeAllEventListeners(), so the loop
    // runs over a copy.
    Impl::Listeners claimants = it->second;
    if (ending)
        mImpl->claims.erase(it);
    for (const auto& l : claimants) {
        auto& listener = static_cast<EventListenerTouchOneByOne&>(*l);
        // A claimant skipped during a move keeps its claim and hears later phases if it becomes
        // usable again.
        if (!Impl::usable(listener))
            continue;
        auto handler = phase == TouchPhase::MOVED   ? listener.onTouchMoved
                       : phase == TouchPhase::ENDED ? listener.onTouchEnded
                                                    : listener.onTouchCancelled;
        if (!handler)
            continue;
        RefPtr<Node> keepNode(listener.getAssociatedNode());
        event.setCurrentTarget(keepNode.get());
        handler(&touch, &event);
        // Stopping affects this event only; the remaining claimants still hear the touch's next
        // phase.
        if (event.isStopped())
            break;
    }
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed, Node* root) {
    if (!mEnabled)
        return;
    Event event(Event::Type::KEYBOARD);
    // Keys reach listeners on hidden nodes too. Nothing is claimed: a release walks all the
    // listeners afresh, whoever handled the press.
    for (const auto& l : mImpl->ordered(EventListener::Type::KEYBOARD, root, false)) {
        auto& listener = static_cast<EventListenerKeyboard&>(*l);
        if (!Impl::usable(listener))
            continue;
        auto handler = pressed ? listener.onKeyPressed : listener.onKeyReleased;
        if (!handler)
            continue;
        RefPtr<Node> keepNode(listener.getAssociatedNode());
        event.setCurrentTarget(keepNode.get());
        handler(key, &event);
        if (event.isStopped())
            break;
    }
}

}  // namespace engine
