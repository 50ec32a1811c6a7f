#pragma once
// The base of timed actions. An action is started on a target node, stepped once per frame by
// the action manager, and stopped when done or when the node's actions are stopped. Interval
// actions map elapsed time to a progress t in [0, 1] and receive it in update(t).
#include "engine/base/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // A fresh copy that has not been started; returned handed to the pool.
    virtual Action* clone() const = 0;
    // The action that undoes this one, where that makes sense (a copy otherwise).
    virtual Action* reverse() const = 0;

    virtual void startWithTarget(Node* target);
    // Called once when the action ends or is stopped; the target is forgotten afterwards.
    virtual void stop();
    // Advances by dt seconds (the manager calls this once per frame).
    virtual void step(float dt) = 0;
    // Applies progress t in [0, 1].
    virtual void update(float t) {}
    virtual bool isDone() const { return true; }

    Node* getTarget() const { return mTarget; }
    Node* getOriginalTarget() const { return mOriginalTarget; }
    void setTag(int tag) { mTag = tag; }
    int getTag() const { return mTag; }

protected:
    Node* mTarget = nullptr;
    Node* mOriginalTarget = nullptr;
    int mTag = INVALID_TAG;
};

// An action with a duration (intervals and instants).
class FiniteTimeAction : public Action {
public:
    // Copies and reverses keep their kind, so they can go straight into sequences and repeats.
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;
    float getDuration() const { return mDuration; }
    void setDuration(float duration) { mDuration = duration; }

protected:
    float mDuration = 0;
};

// An action spread over a duration. A duration of 0 completes on its first step with t = 1.
class ActionInterval : public FiniteTimeAction {
public:
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;
    bool initWithDuration(float duration);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return mElapsed >= mDuration && !mFirstTick; }
    float getElapsed() const { return mElapsed; }

protected:
    float mElapsed = 0;
    bool mFirstTick = true;
};

// An action that happens at once, in the frame it starts.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return mDone; }

protected:
    bool mDone = false;
};

}  // namespace engine
