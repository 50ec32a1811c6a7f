// The node animator's groups, setters and runners; the presets are in
// QZXNodeAnimatorPresets.cpp.
#include "ui/QZXNodeAnimator.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

using namespace engine;

namespace {

// Keeps groups of nodes and one optional parent under string keys, and changes or animates a whole
// group by its key. Most methods fetch the group through `nodesFor`, which hands back a shared
// empty list for an unknown key, so their loops then simply do nothing. The setters act at once,
// while the runners clone the caller's action for each node and leave the rest to the nodes. Null
// entries are skipped but keep their index, and so their place in a staggered run. Groups hold
// plain pointers, so a key has to be cleared before its nodes are destroyed.
bool inGroup(const std::vector<Node*>& nodes, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < nodes.size();
}

// The fraction dropped and the low eight bits kept, as a byte conversion would; values that are
// not numbers give 0 instead of undefined behaviour.
std::uint8_t opacityByte(float value) {
    // Catches infinities as well as NaN, since `fmod` of an infinity is NaN and converting that to
    // an integer is undefined.
    if (!std::isfinite(value)) {
        return 0;
    }
    // Works in double and wraps rather than clamps: 300.7 becomes 300, then 44. A negative value
    // keeps its sign through `fmod`, so -1.5 becomes -1 and the step below lifts it to 255.
    double low = std::fmod(std::trunc(static_cast<double>(value)), 256.0);
    if (low < 0) {
        low += 256;
    }
    return static_cast<std::uint8_t>(low);
}

// `action`, then the callback, then the node's removal from its parent, as they apply.
FiniteTimeAction* withEnding(FiniteTimeAction* action, bool remove,
                             const QZXNodeAnimator::Callback& callback) {
    // The order matters: the callback runs while the node is still attached to its parent, and the
    // removal comes after it. With neither asked for, the action is returned as it came, without a
    // sequence around it.
    std::vector<FiniteTimeAction*> parts{action};
    if (callback) {
        parts.push_back(CallFunc::create(callback));
    }
    if (remove) {
        parts.push_back(RemoveSelf::create());
    }
    return parts.size() == 1 ? action : Sequence::create(parts);
}

}  // namespace

QZXNodeAnimator* QZXNodeAnimator::getInstance() {
    // Never destroyed: nodes may still be torn down after static destructors have run.
    static QZXNodeAnimator* instance = new QZXNodeAnimator();
    return instance;
}

// --- groups --------------------------------------------------------------------------------------

const std::vector<Node*>& QZXNodeAnimator::nodesFor(const std::string& key) const {
    // The result is a reference, so the empty case needs a list that outlives the call. Using
    // `find` instead of `operator[]` keeps a mere query from creating a group.
    static const std::vector<Node*> kEmpty;
    auto found = mNodesForKey.find(key);
    // The reference points into the map: clearing the key ends its life, and adding a node may
    // move its elements. Callers that start or stop actions therefore take a copy first.
    return found == mNodesForKey.end() ? kEmpty : found->second;
}

Node* QZXNodeAnimator::parentFor(const std::string& key) const {
    auto found = mParentNodeForKey.find(key);
    return found == mParentNodeForKey.end() ? nullptr : found->second;
}

void QZXNodeAnimator::addNodeForKey(const std::string& key, Node* node) {
    // Creates the group on first use. The order of registration becomes the index and the stagger
    // order; a node added twice gets two entries and so two actions in a group run.
    mNodesForKey[key].push_back(node);
}

void QZXNodeAnimator::addParentNodeForKey(const std::string& key, Node* node) {
    // `try_emplace` does nothing when the key exists, even if the stored parent is null.
    mParentNodeForKey.try_emplace(key, node);
}

void QZXNodeAnimator::onClearNodesForKey(const std::string& key) {
    // An unknown key is harmless here. Actions already handed to the nodes go on, because they
    // don't look the group up again.
    mNodesForKey.erase(key);
    mParentNodeForKey.erase(key);
}

int QZXNodeAnimator::numNodes(const std::string& key) const {
    return static_cast<int>(nodesFor(key).size());
}

Node* QZXNodeAnimator::getNode(const std::string& key, int index) const {
    // Looks the key up itself instead of using `nodesFor`, so that an unknown key and a bad index
    // give different messages.
    auto found = mNodesForKey.find(key);
    if (found == mNodesForKey.end()) {
        throw std::out_of_range("QZXNodeAnimator::getNode - no nodes for key " + key);
    }
    if (!inGroup(found->second, index)) {
        throw std::out_of_range("QZXNodeAnimator::getNode - index out of bounds");
    }
    // The entry may be null if null was registered; only the index is checked.
    return found->second[static_cast<std::size_t>(index)];
}

float QZXNodeAnimator::getScale(const std::string& key) const {
    for (Node* node : nodesFor(key)) {
        // The first entry that is not null speaks for the whole group: a scale of 0.5 gives 2, so
        // distances multiplied by it double.
        if (node != nullptr) {
            // A node shrunk to nothing (a typewriter start) would make every distance infinite.
            return node->getScale() != 0 ? 1.0f / node->getScale() : 1.0f;
        }
    }
    return 1.0f;
}

// --- setting every node or one -------------------------------------------------------------------

void QZXNodeAnimator::setNodeScale(const std::string& key, int index, float scale) {
    const auto& nodes = nodesFor(key);
    // A bad index, or an unknown key with its empty group, is logged and ignored here, unlike in
    // `getNode`, which throws.
    if (!inGroup(nodes, index)) {
        log("QZXNodeAnimator - Could not set character sprite scale, index out of bounds");
        return;
    }
    if (Node* node = nodes[static_cast<std::size_t>(index)]) {
        node->setScale(scale);
    }
}

void QZXNodeAnimator::setNodeOpacity(const std::string& key, int index, float opacity) {
    const auto& nodes = nodesFor(key);
    if (!inGroup(nodes, index)) {
        log("QZXNodeAnimator - Could not set character sprite opacity, index out of bounds");
        return;
    }
    if (Node* node = nodes[static_cast<std::size_t>(index)]) {
        node->setOpacity(opacityByte(opacity));
    }
}

void QZXNodeAnimator::setNodeRotation(const std::string& key, int index, float degrees) {
    const auto& nodes = nodesFor(key);
    if (!inGroup(nodes, index)) {
        log("QZXNodeAnimator - Could not set character sprite rotation, index out of bounds");
        return;
    }
    if (Node* node = nodes[static_cast<std::size_t>(index)]) {
        node->setRotation(degrees);
    }
}

void QZXNodeAnimator::setAllNodesScale(const std::string& key, float scale) {
    for (Node* node : nodesFor(key)) {
        if (node != nullptr) {
            node->setScale(scale);
        }
    }
}

void QZXNodeAnimator::setAllNodesOpacity(const std::string& key, float opacity) {
    // Converted once before the loop, so the whole group gets the same byte.
    const std::uint8_t byte = opacityByte(opacity);
    for (Node* node : nodesFor(key)) {
        if (node != nullptr) {
            node->setOpacity(byte);
        }
    }
}

void QZXNodeAnimator::setAllNodesRotation(const std::string& key, float degrees) {
    for (Node* node : nodesFor(key)) {
        if (node != nullptr) {
            node->setRotation(degrees);
        }
    }
}

void QZXNodeAnimator::offsetAllNodesPositionBy(const std::string& key, Vec2 offset) {
    for (Node* node : nodesFor(key)) {
        if (node != nullptr) {
            // Relative to where each node stands now, so repeated calls add up. The fly-in presets
            // use this to set the starting places.
            node->setPosition(node->getPosition() + offset);
        }
    }
}

// --- running actions -----------------------------------------------------------------------------

void QZXNodeAnimator::runActionOnNodeAtIndex(const std::string& key, int index, Action* action) {
    const auto& nodes = nodesFor(key);
    if (!inGroup(nodes, index)) {
        log("QZXNodeAnimator::runActionOnSpriteAtIndex - index out of bounds");
        return;
    }
    Node* node = nodes[static_cast<std::size_t>(index)];
    // A null node or a null action is passed over silently; only a bad index is logged.
    if (node != nullptr && action != nullptr) {
        node->runAction(action);
    }
}

void QZXNodeAnimator::stopActionsOnAllNodes(const std::string& key) {
    // A copy: stopping may run game code that registers nodes.
    const std::vector<Node*> nodes = nodesFor(key);
    for (Node* node : nodes) {
        if (node != nullptr) {
            node->stopAllActions();
        }
    }
}

void QZXNodeAnimator::runActionOnAllNodes(const std::string& key, FiniteTimeAction* action,
                                          bool removeLast, const Callback& callback) {
    if (action == nullptr) {
        log("QZXNodeAnimator::runActionOnAllNodes - no action to run");
        return;
    }
    const std::vector<Node*> nodes = nodesFor(key);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] == nullptr) {
            continue;
        }
        // The caller's action serves as a template only: each node runs a clone, and the original
        // is never started.
        FiniteTimeAction* copy = action->clone();
        // All clones start together and last equally long, so the ending on the final index also
        // marks the end of the group's run.
        nodes[i]->runAction(i + 1 == nodes.size() ? withEnding(copy, removeLast, callback) : copy);
    }
}

void QZXNodeAnimator::runActionOnAllNodesSequentially(const std::string& key,
                                                      FiniteTimeAction* action, float totalDelay,
                                                      bool remove, const Callback& callback) {
    runSequentially(key, action, totalDelay, remove, callback, false);
}

void QZXNodeAnimator::runActionOnAllNodesSequentiallyReverse(const std::string& key,
                                                             FiniteTimeAction* action,
                                                             float totalDelay, bool remove,
                                                             const Callback& callback) {
    runSequentially(key, action, totalDelay, remove, callback, true);
}

void QZXNodeAnimator::runSequentially(const std::string& key, FiniteTimeAction* action,
                                      float totalDelay, bool remove, const Callback& callback,
                                      bool reverse) {
    // A copy: the nodes' first steps come later, but a caller may clear the key meanwhile.
    const std::vector<Node*> nodes = nodesFor(key);
    const std::size_t n = nodes.size();
    // Leaves before the division by n - 1, which would be by zero for one node and by a wrapped
    // unsigned value for none. The callback is not called on this path.
    if (n <= 1) {
        log(reverse ? "QZXNodeAnimator - runActionOnAllSpritesSequentiallyReverse() requires at "
                      "least 2 children to operate"
                    : "QZXNodeAnimator - runActionOnAllSpritesSequentially() requires at least 2 "
                      "children to operate");
        return;
    }
    if (action == nullptr) {
        log("QZXNodeAnimator - no action to run sequentially");
        return;
    }
    // Five nodes over 2 s give a step of 0.5 s, so the starts fall at 0, 0.5, 1, 1.5 and 2 s. The
    // total delay covers the starts only; the action's own length comes on top.
    const float step = totalDelay / static_cast<float>(n - 1);
    // The node that starts last carries the callback and the removal.
    const std::size_t last = reverse ? 0 : n - 1;
    for (std::size_t i = 0; i < n; ++i) {
        if (nodes[i] == nullptr) {
            continue;
        }
        // Mirrors the index for the reverse run: of five nodes, index 4 gets place 0 and index 0
        // gets place 4.
        const std::size_t place = reverse ? n - 1 - i : i;
        FiniteTimeAction* run =
            Sequence::create(DelayTime::create(step * static_cast<float>(place)), action->clone());
        // The ending wraps the delay and the action together, so with a total delay of 2 s and an
        // action of 0.5 s the callback comes after 2.5 s. The removal takes away this one node;
        // the others stay with their parent.
        nodes[i]->runAction(i == last ? withEnding(run, remove, callback) : run);
    }
}
