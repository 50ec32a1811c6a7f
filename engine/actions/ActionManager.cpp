/*
 * Keeps one element per target with its list of actions, and steps them once per frame. A list
 * owns the elements in stepping order, while a map finds the current element of a target. Removal
 * during a frame only sets flags and stops the action, and the erasing waits until the frame is
 * over; outside a frame it happens at once. Adding starts an action immediately, even in the
 * middle of a frame, but its first step comes with the next one.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

// Entries are only flagged while a frame is being stepped and erased once it is over, so that
// indices stay valid and nothing is freed under a running action.
struct ActionManager::Impl {
    struct Entry {
        RefPtr<Action> action;
        bool removed = false;
    };
    struct Element {
        Node* target = nullptr;
        bool paused = false;
        bool removed = false;
        std::vector<Entry> actions;
    };

    std::vector<std::unique_ptr<Element>> elements;  // in the order targets first ran an action
    // Borrowed pointers into elements. They survive growth of that list because each element is
    // allocated on its own.
    std::unordered_map<const Node*, Element*> byTarget;
    bool updating = false;
    // Something was flagged during the frame and needs erasing after it.
    bool dirty = false;

    Element* find(const Node* target) const {
        auto it = byTarget.find(target);
        return it == byTarget.end() ? nullptr : it->second;
    }

    // Flags the entry and stops its action; the entry goes at the end of the frame (or now).
    void removeEntry(Element& element, std::size_t index) {
        // This reference keeps the action alive through stop(), whatever happens to its entry
        // meanwhile.
        RefPtr<Action> action = element.actions[index].action;
        element.actions[index].removed = true;
        action->stop();
        if (updating) {
            dirty = true;
        } else {
            compact(element);
        }
    }

    void compact(Element& element) {
        std::erase_if(element.actions, [](const Entry& e) { return e.removed; });
        if (element.actions.empty())
            dropElement(element);
    }

    void dropElement(Element& element) {
        // A target can lose its element and get a new one within the same frame. The map then
        // names the new one, which must stay findable, so only the element's own mapping is
        // erased.
        if (find(element.target) == &element)
            byTarget.erase(element.target);
        element.removed = true;
        if (updating) {
            dirty = true;
            return;
        }
        // Destroys the element, so neither this reference nor one held by a caller may be used
        // afterwards.
        std::erase_if(elements, [&](const auto& e) { return e.get() == &element; });
    }

    void compactAll() {
        dirty = false;
        for (auto& element : elements) {
            std::erase_if(element->actions, [](const Entry& e) { return e.removed; });
            if (element->actions.empty() && find(element->target) == element.get()) {
                byTarget.erase(element->target);
            }
        }
        std::erase_if(elements, [](const auto& e) { return e->removed || e->actions.empty(); });
    }
};

ActionManager::ActionManager() : mImpl(std::make_unique<Impl>()) {}

ActionManager::~ActionManager() {
    for (auto& element : mImpl->elements) {
        for (auto& entry : element->actions) {
            // Flagged entries were stopped when they were flagged; skipping them avoids a second
            // stop().
            if (!entry.removed)
                entry.action->stop();
        }
    }
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr)
        return;
    if (action->getTarget() != nullptr) {
        log("ActionManager: an action that is already running was not started again");
        return;
    }
    Impl::Element* element = mImpl->find(target);
    if (element == nullptr) {
        auto created = std::make_unique<Impl::Element>();
        created->target = target;
        // The paused argument counts only for a target without an element; otherwise the new
        // action shares the pause state the target already has.
        created->paused = paused;
        element = created.get();
        mImpl->elements.push_back(std::move(created));
        mImpl->byTarget[target] = element;
    }
    element->actions.push_back({RefPtr<Action>(action), false});
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr)
        return;
    // The original target outlives stop(), unlike the current one. An action that was never
    // started has none, so nothing is found and the call does nothing.
    Impl::Element* element = mImpl->find(action->getOriginalTarget());
    if (element == nullptr)
        return;
    for (std::size_t i = 0; i < element->actions.size(); ++i) {
        if (!element->actions[i].removed && element->actions[i].action.get() == action) {
            mImpl->removeEntry(*element, i);
            return;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Impl::Element* element = mImpl->find(target);
    if (element == nullptr)
        return;
    // Stopping may run code; take the element out of the lists before stopping anything.
    std::vector<RefPtr<Action>> stopped;
    for (auto& entry : element->actions) {
        if (!entry.removed)
            stopped.push_back(entry.action);
        // A step loop that is running over this element sees the flag and does not stop the action
        // a second time.
        entry.removed = true;
    }
    mImpl->dropElement(*element);
    for (auto& action : stopped)
        action->stop();
}

// Removes at most one action, the earliest added that is still active: with two actions under tag
// 7, the second needs another call.
void ActionManager::removeActionByTag(int tag, Node* target) {
    Impl::Element* element = mImpl->find(target);
    if (element == nullptr)
        return;
    for (std::size_t i = 0; i < element->actions.size(); ++i) {
        const auto& entry = element->actions[i];
        if (!entry.removed && entry.action->getTag() == tag) {
            mImpl->removeEntry(*element, i);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Impl::Element* element = mImpl->find(target);
    if (element == nullptr)
        return nullptr;
    for (const auto& entry : element->actions) {
        if (!entry.removed && entry.action->getTag() == tag)
            return entry.action.get();
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Impl::Element* element = mImpl->find(target);
    if (element == nullptr)
        return 0;
    return static_cast<std::size_t>(std::count_if(element->actions.begin(), element->actions.end(),
                                                  [](const auto& e) { return !e.removed; }));
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t count = 0;
    // Goes through the map, so elements dropped during the current frame no longer count, while
    // paused targets do.
    for (const auto& [target, element] : mImpl->byTarget) {
        count += getNumberOfRunningActionsInTarget(target);
    }
    return count;
}

void ActionManager::pauseTarget(Node* target) {
    // Without an element there is nowhere to keep the pause, so the call has no effect on actions
    // added later.
    if (Impl::Element* element = mImpl->find(target))
        element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Impl::Element* element = mImpl->find(target))
        element->paused = false;
}

void ActionManager::update(float dt) {
    Impl& impl = *mImpl;
    impl.updating = true;
    // Targets and actions added during the frame start stepping next frame.
    const std::size_t elementCount = impl.elements.size();
    for (std::size_t e = 0; e < elementCount; ++e) {
        // The list may be reallocated when a callback adds a target, but the element itself does
        // not move, so this pointer stays good for the whole frame.
        Impl::Element* element = impl.elements[e].get();
        if (element->removed || element->paused)
            continue;
        // The target and each action are held while stepping: an end callback may remove the
        // node or stop actions, this one included.
        RefPtr<Node> keepTarget(element->target);
        const std::size_t actionCount = element->actions.size();
        // Removing or pausing the target from a callback ends its turn after the current action;
        // the remaining ones are not stepped this frame.
        for (std::size_t i = 0; i < actionCount && !element->removed && !element->paused; ++i) {
            if (element->actions[i].removed)
                continue;
            RefPtr<Action> action = element->actions[i].action;
            action->step(dt);
            // The entry is looked up by index again because the step may have added actions and
            // moved the vector's storage. If the step removed this action, it has already been
            // stopped.
            if (!element->actions[i].removed && action->isDone()) {
                // Flagged before stop(), so that code run by stop() no longer finds this action
                // among the active ones.
                element->actions[i].removed = true;
                impl.dirty = true;
                action->stop();
            }
        }
    }
    impl.updating = false;
    // Elements added during the frame must be kept too; only flagged entries go.
    if (impl.dirty)
        impl.compactAll();
}

}  // namespace engine
