#pragma once
// Runs the actions of every node, one step per frame. Actions run in the order they were added;
// an action's callbacks may stop actions (its own included) or remove nodes during the step.
#include <cstddef>
#include <memory>

namespace engine {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Retains the action and starts it on the target at once.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // One frame: steps every action of every unpaused target, then stops and releases the
    // finished ones.
    void update(float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace engine
