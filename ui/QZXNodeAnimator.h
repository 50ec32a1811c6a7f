#pragma once
// The keyed node animator: named groups of scene nodes and canned group animations on them. A
// screen registers the nodes of a group under a key once, then starts an animation by key alone.
// The staggered runners start node i of n after (total delay / (n - 1)) * i seconds (or mirrored)
// and call back once, after the node that starts last. The animator never owns its nodes: a
// screen clears its keys before the nodes go.
#include <concepts>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {
class Action;
class FiniteTimeAction;
class Node;
}  // namespace engine

class QZXNodeAnimator {
public:
    using Callback = std::function<void()>;

    // The one instance of the process, made on first use and kept to the end.
    static QZXNodeAnimator* getInstance();

    // --- groups --------------------------------------------------------------------------------
    void addNodeForKey(const std::string& key, engine::Node* node);
    // The first parent registered for a key stays until the key is cleared.
    void addParentNodeForKey(const std::string& key, engine::Node* node);
    // Forgets the key's group and parent; their nodes and running actions are left alone.
    void onClearNodesForKey(const std::string& key);
    int numNodes(const std::string& key) const;
    // Throws std::out_of_range for an unknown key or an index outside the group.
    engine::Node* getNode(const std::string& key, int index) const;
    // 1 / the scale of the group's first node; 1 for an empty group.
    float getScale(const std::string& key) const;

    // --- setting every node or one -------------------------------------------------------------
    void setNodeScale(const std::string& key, int index, float scale);
    // Opacity is cut to a byte: the fraction dropped, the low eight bits kept.
    void setNodeOpacity(const std::string& key, int index, float opacity);
    void setNodeRotation(const std::string& key, int index, float degrees);
    void setAllNodesScale(const std::string& key, float scale);
    void setAllNodesOpacity(const std::string& key, float opacity);
    void setAllNodesRotation(const std::string& key, float degrees);
    void offsetAllNodesPositionBy(const std::string& key, engine::Vec2 offset);

    // --- running actions -----------------------------------------------------------------------
    // Runs the action itself (not a copy) on one node.
    void runActionOnNodeAtIndex(const std::string& key, int index, engine::Action* action);
    void stopActionsOnAllNodes(const std::string& key);
    // Every node runs its own copy at once; the last entry then calls back and, with the flag,
    // removes itself from its parent.
    void runActionOnAllNodes(const std::string& key, engine::FiniteTimeAction* action) {
        runActionOnAllNodes(key, action, false, nullptr);
    }
    void runActionOnAllNodes(const std::string& key, engine::FiniteTimeAction* action,
                             std::same_as<bool> auto removeLast) {
        runActionOnAllNodes(key, action, removeLast, nullptr);
    }
    void runActionOnAllNodes(const std::string& key, engine::FiniteTimeAction* action,
                             bool removeLast, const Callback& callback);

    // The staggered runners. Forward: node 0 first, the last node after the total delay, which
    // calls back and (with the flag) removes itself. Reverse: the last node first, node 0 last.
    // Both need at least two nodes. The flag overloads take a bool only, so that a callback is
    // never mistaken for it.
    void runActionOnAllNodesSequentially(const std::string& key, engine::FiniteTimeAction* action,
                                         float totalDelay) {
        runActionOnAllNodesSequentially(key, action, totalDelay, false, nullptr);
    }
    void runActionOnAllNodesSequentially(const std::string& key, engine::FiniteTimeAction* action,
                                         float totalDelay, std::same_as<bool> auto remove) {
        runActionOnAllNodesSequentially(key, action, totalDelay, remove, nullptr);
    }
    void runActionOnAllNodesSequentially(const std::string& key, engine::FiniteTimeAction* action,
                                         float totalDelay, const Callback& callback) {
        runActionOnAllNodesSequentially(key, action, totalDelay, false, callback);
    }
    void runActionOnAllNodesSequentially(const std::string& key, engine::FiniteTimeAction* action,
                                         float totalDelay, bool remove, const Callback& callback);

    void runActionOnAllNodesSequentiallyReverse(const std::string& key,
                                                engine::FiniteTimeAction* action,
                                                float totalDelay) {
        runActionOnAllNodesSequentiallyReverse(key, action, totalDelay, false, nullptr);
    }
    void runActionOnAllNodesSequentiallyReverse(const std::string& key,
                                                engine::FiniteTimeAction* action, float totalDelay,
                                                std::same_as<bool> auto remove) {
        runActionOnAllNodesSequentiallyReverse(key, action, totalDelay, remove, nullptr);
    }
    void runActionOnAllNodesSequentiallyReverse(const std::string& key,
                                                engine::FiniteTimeAction* action, float totalDelay,
                                                const Callback& callback) {
        runActionOnAllNodesSequentiallyReverse(key, action, totalDelay, false, callback);
    }
    void runActionOnAllNodesSequentiallyReverse(const std::string& key,
                                                engine::FiniteTimeAction* action, float totalDelay,
                                                bool remove, const Callback& callback);

    // --- presets (QZXNodeAnimatorPresets.cpp) --------------------------------------------------
    void animateInFlyInFromLeft(const std::string& key, float totalDelay, const Callback& cb = {});
    void animateInFlyInFromRight(const std::string& key, float totalDelay, const Callback& cb = {});
    void animateInFlyInFromTop(const std::string& key, float totalDelay, const Callback& cb = {});
    void animateInFlyInFromBottom(const std::string& key, float totalDelay,
                                  const Callback& cb = {});
    void animateOutFlyOutToLeft(const std::string& key, float totalDelay, const Callback& cb = {});
    void animateOutFlyOutToRight(const std::string& key, float totalDelay, const Callback& cb = {});
    void animateOutFlyOutToTop(const std::string& key, float totalDelay, const Callback& cb = {});
    void animateOutFlyOutToBottom(const std::string& key, float totalDelay,
                                  const Callback& cb = {});
    void animateInTypewriterForward(const std::string& key, float totalDelay,
                                    const Callback& cb = {});
    void animateInTypewriterBackward(const std::string& key, float totalDelay,
                                     const Callback& cb = {});
    void animateInDropFromTop(const std::string& key, float totalDelay, const Callback& cb = {});
    void animateInSwell(const std::string& key, float totalDelay, float startScale,
                        const Callback& cb = {});
    // The swell of nodes shown at a scale of their own (1.0 is animateInSwell's): from that scale
    // up to 1.5 times it and back.
    void animateInSwellAbout(const std::string& key, float totalDelay, float rest,
                             const Callback& cb = {});
    void animateSwell(const std::string& key, float totalDelay, const Callback& cb = {});
    void animateRainbow(const std::string& key, float totalDelay, const Callback& cb = {});
    // Flies the group across the screen; the node that finishes last leaves its parent.
    void flyPastAndRemove(const std::string& key, float totalDelay, const Callback& cb = {});
    // Every node jumps in place once, staggered; the callback follows the last node's jump.
    void animateJump(const std::string& key, float totalDelay, float height,
                     const Callback& cb = {});
    // These three need a parent for the key and throw std::logic_error, changing nothing,
    // without one. The callback follows the end of the whole animation.
    void animateInRevealFromLeft(const std::string& key, float duration, const Callback& cb = {});
    void animateInSpin(const std::string& key, float duration, int turns, const Callback& cb = {});
    void animateStretchElastic(const std::string& key, float outDuration, float returnDuration,
                               float stretchFactor, const Callback& cb = {});

private:
    QZXNodeAnimator() = default;
    // The key's group; an empty one for an unknown key.
    const std::vector<engine::Node*>& nodesFor(const std::string& key) const;
    engine::Node* parentFor(const std::string& key) const;
    // The forward and reverse runners differ only in the order of the delays.
    void runSequentially(const std::string& key, engine::FiniteTimeAction* action, float totalDelay,
                         bool remove, const Callback& callback, bool reverse);

    std::map<std::string, std::vector<engine::Node*>> mNodesForKey;
    std::map<std::string, engine::Node*> mParentNodeForKey;
};
