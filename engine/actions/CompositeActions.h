#pragma once
// Actions made of other actions: waits, sequences, simultaneous groups and repeats. The parts
// are copies owned by the composite. Any part may call back into the game, and that call may
// remove the node or stop the composite; the composite then stops at once and touches nothing
// more, not even its target.
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Ref.h"

namespace engine {

// Does nothing for a while; the building block of staggered animations.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
};

// Runs its parts one after another. A part with no duration happens in the frame the sequence
// reaches it, so a call after a wait of 0.5 s comes in the frame where 0.5 s have passed.
class Sequence : public ActionInterval {
public:
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... More>
    static Sequence* create(FiniteTimeAction* first, More*... more) {
        return create(std::vector<FiniteTimeAction*>{first, more...});
    }
    bool init(const std::vector<FiniteTimeAction*>& actions);

    Sequence* clone() const override;
    // The reversed parts in the opposite order.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    std::vector<RefPtr<FiniteTimeAction>> mActions;
    // When each part ends, in seconds from the start of the sequence.
    std::vector<float> mEnds;
    std::size_t mNext = 0;
    bool mNextStarted = false;
    unsigned mRun = 0;
};

// Runs its parts together; it lasts as long as the longest of them.
class Spawn : public ActionInterval {
public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... More>
    static Spawn* create(FiniteTimeAction* first, More*... more) {
        return create(std::vector<FiniteTimeAction*>{first, more...});
    }
    bool init(const std::vector<FiniteTimeAction*>& actions);

    Spawn* clone() const override;
    // Each part reversed, and the shorter ones delayed so that all of them end together, as
    // they began together before.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    std::vector<RefPtr<FiniteTimeAction>> mActions;
    std::vector<bool> mRunning;
    unsigned mRun = 0;
};

// Runs an action a number of times in a row.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    bool init(FiniteTimeAction* action, unsigned times);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    // Ends the current round and starts the next; false when the repeat was stopped meanwhile.
    bool finishRound(unsigned run);

    RefPtr<FiniteTimeAction> mInner;
    unsigned mTimes = 1;
    unsigned mDone = 0;
    bool mInnerRunning = false;
    unsigned mRun = 0;
};

// Runs an action again and again until it is stopped. Time left over when a round ends goes to
// the next round, so the rhythm does not drift with the frame rate.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    bool init(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    bool isDone() const override { return false; }

private:
    RefPtr<ActionInterval> mInner;
    unsigned mRun = 0;
};

// Runs an action on another node than the one it was run on: a sequence on a button can move
// its label. The other node is held for as long as the action exists.
class TargetedAction : public ActionInterval {
public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    bool init(Node* target, FiniteTimeAction* action);
    ~TargetedAction() override;

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Node* getForcedTarget() const { return mForcedTarget.get(); }

private:
    RefPtr<Node> mForcedTarget;
    RefPtr<FiniteTimeAction> mInner;
    bool mInnerRunning = false;
    unsigned mRun = 0;
};

}  // namespace engine
