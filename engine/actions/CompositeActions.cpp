// Composite actions. Sections: helpers, DelayTime, Sequence, Spawn, Repeat, RepeatForever,
// TargetedAction.
//
// Every composite counts its runs: starting and stopping bump `mRun`. After each call into a
// part (which may run game code) the composite compares the count with the one it began with;
// if they differ it was stopped (or restarted) from inside that call and returns at once,
// because its target may already be gone.
#include "engine/actions/CompositeActions.h"

#include <algorithm>

#include "engine/actions/InstantActions.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

// Elapsed time is summed in floats frame by frame; a part counts as reached when the sequence's
// clock is this close to its end, so that 30 frames of 1/60 s reach 0.5 s in the 30th frame.
constexpr float kTimeEpsilon = 1e-4f;

// Copies (or reverses) every part; an empty result when any copy fails.
template <class Make>
std::vector<FiniteTimeAction*> mapParts(const std::vector<RefPtr<FiniteTimeAction>>& parts,
                                        Make make) {
    std::vector<FiniteTimeAction*> out;
    out.reserve(parts.size());
    for (const auto& part : parts) {
        FiniteTimeAction* copy = make(*part);
        // One failed copy gives up the whole list. Callers can take an empty result as failure
        // because init refuses a composite without parts.
        if (copy == nullptr) {
            return {};
        }
        out.push_back(copy);
    }
    return out;
}

// An empty list or a null entry makes the caller's init fail. Entries ahead of a null one are
// already in `parts` by then, so its contents count only when the result is true.
bool collectParts(const std::vector<FiniteTimeAction*>& actions,
                  std::vector<RefPtr<FiniteTimeAction>>& parts) {
    if (actions.empty()) {
        return false;
    }
    for (FiniteTimeAction* action : actions) {
        if (action == nullptr) {
            return false;
        }
        parts.emplace_back(action);
    }
    return true;
}

}  // namespace

// --- DelayTime ----------------------------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    return makeRef<DelayTime>([&](DelayTime& a) { return a.initWithDuration(duration); });
}

DelayTime* DelayTime::clone() const {
    return DelayTime::create(mDuration);
}

DelayTime* DelayTime::reverse() const {
    return clone();
}

// --- Sequence -----------------------------------------------------------------------------------

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return makeRef<Sequence>([&](Sequence& a) { return a.init(actions); });
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    if (!collectParts(actions, mActions)) {
        return false;
    }
    // Running sums: parts of 0.5, 0 and 1 s give the ends 0.5, 0.5 and 1.5, and the last sum is
    // the length of the sequence.
    float total = 0;
    for (const auto& part : mActions) {
        total += part->getDuration();
        mEnds.push_back(total);
    }
    return initWithDuration(total);
}

Sequence* Sequence::clone() const {
    auto parts = mapParts(mActions, [](const FiniteTimeAction& a) { return a.clone(); });
    return parts.empty() ? nullptr : Sequence::create(parts);
}

Sequence* Sequence::reverse() const {
    auto parts = mapParts(mActions, [](const FiniteTimeAction& a) { return a.reverse(); });
    std::reverse(parts.begin(), parts.end());
    return parts.empty() ? nullptr : Sequence::create(parts);
}

// No part is started here: update() starts each one when its turn comes, so it begins from the
// state the parts before it left on the target.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ++mRun;
    mNext = 0;
    mNextStarted = false;
}

void Sequence::update(float t) {
    const unsigned run = mRun;
    // Progress becomes seconds, the unit of mEnds. With ends 0.5, 0.5 and 1.5 and t = 0.4 the
    // clock reads 0.6 s: the first two parts finish in this pass and the third gets (0.6 - 0.5) /
    // 1 = 0.1.
    const float now = t * mDuration;
    // Finish every part whose end the clock has reached, in order, then advance the part the
    // clock is in. Parts without duration finish in the same pass as the part before them.
    while (mTarget != nullptr && mNext < mActions.size()) {
        FiniteTimeAction* part = mActions[mNext].get();
        if (!mNextStarted) {
            part->startWithTarget(mTarget);
            mNextStarted = true;
        }
        // At t = 1 the clock is no longer consulted, so rounding in the sums cannot leave a part
        // unfinished.
        if (t < 1 && mEnds[mNext] > now + kTimeEpsilon) {
            float begin = mEnds[mNext] - part->getDuration();
            // The part before may have finished up to kTimeEpsilon early, which puts `now` just
            // short of `begin`; the clamp turns that small negative fraction into 0.
            part->update(std::clamp((now - begin) / part->getDuration(), 0.0f, 1.0f));
            return;
        }
        part->update(1);
        if (mRun != run) {
            return;
        }
        // Moved on before part->stop(): if that call leads back into Sequence::stop(), the cleared
        // flag keeps the part from being stopped twice.
        ++mNext;
        mNextStarted = false;
        part->stop();
        if (mRun != run) {
            return;
        }
    }
}

void Sequence::stop() {
    // Raised before anything else, so an update() still on the call stack sees the change as soon
    // as its part returns.
    ++mRun;
    if (mNextStarted && mNext < mActions.size()) {
        mNextStarted = false;
        mActions[mNext]->stop();
    }
    ActionInterval::stop();
}

// --- Spawn --------------------------------------------------------------------------------------

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return makeRef<Spawn>([&](Spawn& a) { return a.init(actions); });
}

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    if (!collectParts(actions, mActions)) {
        return false;
    }
    float longest = 0;
    for (const auto& part : mActions) {
        longest = std::max(longest, part->getDuration());
    }
    mRunning.assign(mActions.size(), false);
    return initWithDuration(longest);
}

Spawn* Spawn::clone() const {
    auto parts = mapParts(mActions, [](const FiniteTimeAction& a) { return a.clone(); });
    return parts.empty() ? nullptr : Spawn::create(parts);
}

// For parts of 1 s and 3 s the total is 3: the first becomes a sequence of a 2 s wait and its 1 s
// reverse, the second has nothing to wait for and is used as it is.
Spawn* Spawn::reverse() const {
    const float total = mDuration;
    auto parts = mapParts(mActions, [total](const FiniteTimeAction& a) -> FiniteTimeAction* {
        FiniteTimeAction* back = a.reverse();
        float wait = total - a.getDuration();
        // A failed reverse is passed on as null, so that mapParts gives up. A wait within
        // kTimeEpsilon is left out; the part then ends early by no more than that.
        if (back == nullptr || wait <= kTimeEpsilon) {
            return back;
        }
        return Sequence::create(DelayTime::create(wait), back);
    });
    return parts.empty() ? nullptr : Spawn::create(parts);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ++mRun;
    for (std::size_t i = 0; i < mActions.size(); ++i) {
        mActions[i]->startWithTarget(target);
        mRunning[i] = true;
    }
}

// Each part runs on its own scale. For lengths of 1 s and 3 s, t = 0.5 means 1.5 s: the first part
// gets 1 and is stopped, the second gets 1.5 / 3 = 0.5.
void Spawn::update(float t) {
    const unsigned run = mRun;
    const float now = t * mDuration;
    for (std::size_t i = 0; i < mActions.size() && mTarget != nullptr; ++i) {
        if (!mRunning[i]) {
            continue;
        }
        FiniteTimeAction* part = mActions[i].get();
        float length = part->getDuration();
        // With the clock at 0 or later, a part without duration counts as ended at once, so its
        // length is not used as a divisor.
        bool ended = t >= 1 || length <= now + kTimeEpsilon;
        part->update(ended ? 1.0f : std::clamp(now / length, 0.0f, 1.0f));
        if (mRun != run) {
            return;
        }
        if (ended) {
            mRunning[i] = false;
            part->stop();
            if (mRun != run) {
                return;
            }
        }
    }
}

void Spawn::stop() {
    ++mRun;
    for (std::size_t i = 0; i < mActions.size(); ++i) {
        // Should a part's stop lead back here, the inner call stops the remaining parts and this
        // loop then finds their flags cleared.
        if (mRunning[i]) {
            mRunning[i] = false;
            mActions[i]->stop();
        }
    }
    ActionInterval::stop();
}

// --- Repeat -------------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    return makeRef<Repeat>([&](Repeat& a) { return a.init(action, times); });
}

// Four rounds of 0.5 s make 2 s. Zero times is accepted: the duration is 0, and neither the start
// nor update() touches the inner action.
bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (action == nullptr) {
        return false;
    }
    mInner = action;
    mTimes = times;
    return initWithDuration(action->getDuration() * static_cast<float>(times));
}

Repeat* Repeat::clone() const {
    FiniteTimeAction* inner = mInner->clone();
    return inner == nullptr ? nullptr : Repeat::create(inner, mTimes);
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* inner = mInner->reverse();
    return inner == nullptr ? nullptr : Repeat::create(inner, mTimes);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ++mRun;
    mDone = 0;
    mInnerRunning = mTimes > 0;
    if (mInnerRunning) {
        mInner->startWithTarget(target);
    }
}

// `run` is the count update() began with, so a stop or restart at any point of the pass ends it.
// The round is counted and the flag cleared before mInner->stop(), which may lead back into
// Repeat::stop().
bool Repeat::finishRound(unsigned run) {
    mInner->update(1);
    if (mRun != run) {
        return false;
    }
    ++mDone;
    mInnerRunning = false;
    mInner->stop();
    if (mRun != run) {
        return false;
    }
    if (mDone < mTimes) {
        mInner->startWithTarget(mTarget);
        mInnerRunning = true;
    }
    return true;
}

// For 4 rounds of 0.5 s, t = 0.6 gives rounds = 2.4: from mDone = 0 two rounds are finished in
// turn, each with its own update(1) and restart, and the third is then set to 0.4.
void Repeat::update(float t) {
    const unsigned run = mRun;
    const float length = mInner->getDuration();
    // Rounds without duration all happen at once; otherwise count finished rounds on the clock.
    const float rounds = length > 0 ? t * static_cast<float>(mTimes) : 0;
    // The tolerance in seconds turned into rounds: 0.0001 s is 0.0002 of a 0.5 s round.
    const float slack = length > 0 ? kTimeEpsilon / length : 0;
    while (mTarget != nullptr && mDone < mTimes &&
           (t >= 1 || length <= 0 || rounds + slack >= static_cast<float>(mDone + 1))) {
        if (!finishRound(run)) {
            return;
        }
    }
    if (mTarget != nullptr && mDone < mTimes && length > 0) {
        mInner->update(std::clamp(rounds - static_cast<float>(mDone), 0.0f, 1.0f));
    }
}

void Repeat::stop() {
    ++mRun;
    if (mInnerRunning) {
        mInnerRunning = false;
        mInner->stop();
    }
    ActionInterval::stop();
}

// --- RepeatForever ------------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return makeRef<RepeatForever>([&](RepeatForever& a) { return a.init(action); });
}

bool RepeatForever::init(ActionInterval* action) {
    if (action == nullptr) {
        return false;
    }
    mInner = action;
    // The duration covers one round only; isDone() stays false, so it does not end the action.
    return initWithDuration(action->getDuration());
}

RepeatForever* RepeatForever::clone() const {
    ActionInterval* inner = mInner->clone();
    return inner == nullptr ? nullptr : RepeatForever::create(inner);
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* inner = mInner->reverse();
    return inner == nullptr ? nullptr : RepeatForever::create(inner);
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ++mRun;
    mInner->startWithTarget(target);
}

// Overrides step() and not update(), because the inner action keeps its own clock and decides when
// a round ends. If that clock reads 0.7 s when a 0.5 s round is done, the next round receives the
// remaining 0.2 s.
void RepeatForever::step(float dt) {
    // A frame longer than a round may finish several rounds; beyond this many the rest of the
    // frame's time is dropped rather than looping on.
    constexpr int kMaxRoundsPerFrame = 64;
    const unsigned run = mRun;
    mInner->step(dt);
    for (int round = 0; mRun == run && mInner->isDone(); ++round) {
        float leftover = mInner->getElapsed() - mInner->getDuration();
        mInner->stop();
        if (mRun != run) {
            return;
        }
        mInner->startWithTarget(mTarget);
        // A round without duration would end again at once: it gets one go per frame.
        if (mInner->getDuration() <= 0 || round >= kMaxRoundsPerFrame) {
            return;
        }
        mInner->step(0);
        // A leftover longer than a round may end the new round too; the loop then takes another
        // turn with what remains.
        if (mRun == run && leftover > 0 && !mInner->isDone()) {
            mInner->step(leftover);
        }
    }
}

void RepeatForever::stop() {
    ++mRun;
    mInner->stop();
    ActionInterval::stop();
}

// --- TargetedAction -----------------------------------------------------------------------------

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    return makeRef<TargetedAction>([&](TargetedAction& a) { return a.init(target, action); });
}

bool TargetedAction::init(Node* target, FiniteTimeAction* action) {
    if (target == nullptr || action == nullptr) {
        return false;
    }
    mForcedTarget = target;
    mInner = action;
    return initWithDuration(action->getDuration());
}

// Defined here, where Node.h is included, so that releasing mForcedTarget sees the full Node type.
TargetedAction::~TargetedAction() = default;

TargetedAction* TargetedAction::clone() const {
    FiniteTimeAction* inner = mInner->clone();
    return inner == nullptr ? nullptr : TargetedAction::create(mForcedTarget.get(), inner);
}

TargetedAction* TargetedAction::reverse() const {
    FiniteTimeAction* inner = mInner->reverse();
    return inner == nullptr ? nullptr : TargetedAction::create(mForcedTarget.get(), inner);
}

// The base class gets the node the action was run on, the inner action the forced one. The flag is
// set before the inner start, so a stop() made during that start still reaches the inner action.
void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ++mRun;
    mInnerRunning = true;
    mInner->startWithTarget(mForcedTarget.get());
}

void TargetedAction::update(float t) {
    if (mInnerRunning) {
        // Nothing is touched after this call, so the run count need not be compared here.
        mInner->update(t);
    }
}

void TargetedAction::stop() {
    ++mRun;
    if (mInnerRunning) {
        mInnerRunning = false;
        mInner->stop();
    }
    ActionInterval::stop();
}

}  // namespace engine
