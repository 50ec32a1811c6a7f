/*
 * Runs per-frame updates and keyed timers from a single update call, which advances the frame
 * number, walks the updates, then the targets with their timers, and compacts at the end. Owning
 * vectors give the running order, while maps from the target pointer find the live entries.
 * Removal sets a flag, and compact erases flagged entries, at once between frames or when the
 * running frame is over. Entries added during a frame are kept out of its loops by the pending
 * list, by counts taken beforehand or by armedFrame.
 */
#include "engine/runtime/Scheduler.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace engine {

// Entries are flagged while a frame runs and erased once it is over, so that nothing a running
// callback belongs to is freed under it. Callbacks are shared so that rescheduling a key from
// inside its own callback does not destroy the function being run.
struct Scheduler::Impl {
    struct Timer {
        std::string key;
        std::shared_ptr<Callback> callback;
        double interval = 0, delay = 0, elapsed = 0;
        unsigned repeat = 0, executed = 0;
        // Bumped each time the key is scheduled, so a callback that schedules its own key again
        // is seen to have started it over.
        unsigned generation = 0;
        bool useDelay = false, removed = false;
        // The first frame this timer counts time in; one scheduled during a frame waits for the
        // next one.
        std::uint64_t armedFrame = 0;
    };
    struct Target {
        void* target = nullptr;
        bool paused = false, removed = false;
        std::vector<std::unique_ptr<Timer>> timers;
    };
    struct Update {
        void* target = nullptr;
        int priority = 0;
        Callback callback;
        bool paused = false, removed = false;
    };

    std::vector<std::unique_ptr<Target>> targets;  // in the order first scheduled
    std::unordered_map<void*, Target*> targetOf;
    std::vector<std::unique_ptr<Update>> updates;  // by priority, then order scheduled
    std::vector<std::unique_ptr<Update>> pendingUpdates;
    std::unordered_map<void*, Update*> updateOf;
    std::uint64_t frame = 0;
    bool updating = false;

    Target* findTarget(void* target) const {
        auto it = targetOf.find(target);
        return it == targetOf.end() ? nullptr : it->second;
    }
    Update* findUpdate(void* target) const {
        auto it = updateOf.find(target);
        return it == updateOf.end() ? nullptr : it->second;
    }
    Timer* findTimer(Target* t, const std::string& key) const {
        if (t == nullptr)
            return nullptr;
        for (auto& timer : t->timers) {
            // A flagged timer is passed over, so a key unscheduled and scheduled again within one
            // frame gets a new timer beside the old one.
            if (!timer->removed && timer->key == key)
                return timer.get();
        }
        return nullptr;
    }

    void insertUpdate(std::unique_ptr<Update> update) {
        // Finds the place after equal priorities: into 0, 0, 5 a new 0 goes third, which keeps
        // equals in the order scheduled.
        auto at = std::upper_bound(updates.begin(), updates.end(), update->priority,
                                   [](int p, const auto& u) { return p < u->priority; });
        updates.insert(at, std::move(update));
    }

    // Erases what was flagged; only between frames.
    void compact() {
        std::erase_if(updates, [](const auto& u) { return u->removed; });
        for (auto& update : pendingUpdates) {
            if (!update->removed)
                insertUpdate(std::move(update));
        }
        pendingUpdates.clear();
        for (auto& t : targets) {
            std::erase_if(t->timers, [](const auto& timer) { return timer->removed; });
            // A target already flagged has lost its map entry, and the same pointer may since have
            // been scheduled afresh. Erasing by pointer again would unhook that new target.
            if (t->timers.empty() && !t->removed) {
                targetOf.erase(t->target);
                t->removed = true;
            }
        }
        std::erase_if(targets, [](const auto& t) { return t->removed; });
    }

    void runTimer(Timer& timer, float dt);
};

void Scheduler::Impl::runTimer(Timer& timer, float dt) {
    // Returns whether the timer goes on in this frame.
    auto fire = [&](double value) {
        std::shared_ptr<Callback> callback = timer.callback;
        const unsigned generation = timer.generation;
        (*callback)(static_cast<float>(value));
        // A callback that scheduled its own key again has reset the counts, so this call must not
        // be added to them.
        if (timer.removed || timer.generation != generation)
            return false;
        timer.executed += 1;
        // The first call is not a repeat: with repeat 2 the timer goes on at executed 1 and 2, and
        // is flagged at 3, after three calls.
        if (timer.repeat != REPEAT_FOREVER && timer.executed > timer.repeat) {
            timer.removed = true;
            return false;
        }
        return true;
    };
    timer.elapsed += dt;
    if (timer.useDelay) {
        if (timer.elapsed < timer.delay)
            return;
        timer.useDelay = false;
        // Time past the delay counts towards the first interval: delay 1, interval 0.5 and elapsed
        // 1.25 leave 0.25.
        timer.elapsed -= timer.delay;
        if (!fire(timer.delay))
            return;
    }
    // An interval of 0 means once every frame, with the frame's time.
    double interval = timer.interval > 0 ? timer.interval : timer.elapsed;
    // A long frame is caught up in several calls: interval 0.5 and elapsed 1.2 fire twice, leaving
    // 0.7 and then 0.2 to carry over. The time is taken off before the call, because a callback
    // that schedules its key again sets elapsed to 0 and that must stand.
    while (timer.elapsed >= interval) {
        timer.elapsed -= interval;
        if (!fire(interval) || timer.elapsed <= 0)
            break;
    }
}

Scheduler::Scheduler() : mImpl(std::make_unique<Impl>()) {}
Scheduler::~Scheduler() = default;

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned repeat,
                         float delay, bool paused, const std::string& key) {
    Impl& impl = *mImpl;
    Impl::Target* t = impl.findTarget(target);
    if (t == nullptr) {
        auto created = std::make_unique<Impl::Target>();
        created->target = target;
        // Read for a new target alone; a known target keeps its present state whatever is passed.
        created->paused = paused;
        t = created.get();
        impl.targets.push_back(std::move(created));
        impl.targetOf[target] = t;
    }
    Impl::Timer* timer = impl.findTimer(t, key);
    if (timer == nullptr) {
        t->timers.push_back(std::make_unique<Impl::Timer>());
        timer = t->timers.back().get();
        timer->key = key;
    }
    // A key scheduled again starts over with the new settings.
    timer->callback = std::make_shared<Callback>(std::move(callback));
    timer->interval = std::max(interval, 0.0f);
    timer->delay = std::max(delay, 0.0f);
    timer->useDelay = delay > 0;
    timer->repeat = repeat;
    timer->elapsed = 0;
    timer->executed = 0;
    timer->generation += 1;
    // The frame number is raised before callbacks run. A timer set during frame 7 gets 8 and first
    // counts in frame 8; one set after frame 7 is over gets 7 and also starts in frame 8.
    timer->armedFrame = impl.frame + (impl.updating ? 1 : 0);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (Impl::Timer* timer = mImpl->findTimer(mImpl->findTarget(target), key)) {
        timer->removed = true;
        // If this was the target's last timer, compact drops the target as well, and its paused
        // flag with it.
        if (!mImpl->updating)
            mImpl->compact();
    }
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    return mImpl->findTimer(mImpl->findTarget(target), key) != nullptr;
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused,
                               std::function<void(float)> update) {
    Impl& impl = *mImpl;
    if (Impl::Update* existing = impl.findUpdate(target)) {
        // Already updated every frame: only the priority may change, between frames.
        if (existing->priority == priority || impl.updating)
            return;
        // Replaced rather than moved: the new entry takes the function and paused state passed now
        // and goes behind others of its priority.
        unscheduleUpdate(target);
    }
    auto entry = std::make_unique<Impl::Update>();
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    entry->callback = std::move(update);
    impl.updateOf[target] = entry.get();
    if (impl.updating) {
        impl.pendingUpdates.push_back(std::move(entry));
    } else {
        impl.insertUpdate(std::move(entry));
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    Impl::Update* update = mImpl->findUpdate(target);
    if (update == nullptr)
        return;
    update->removed = true;
    // Unhooked at once, so that scheduling the target again in the same frame makes a fresh entry
    // instead of finding the flagged one.
    mImpl->updateOf.erase(target);
    if (!mImpl->updating)
        mImpl->compact();
}

void Scheduler::unscheduleAllForTarget(void* target) {
    Impl& impl = *mImpl;
    bool found = false;
    if (Impl::Target* t = impl.findTarget(target)) {
        // The timers need their own flags: one of them may be running now, and its catch-up loop
        // looks at the timer's flag, not the target's.
        for (auto& timer : t->timers)
            timer->removed = true;
        t->removed = true;
        impl.targetOf.erase(target);
        found = true;
    }
    if (Impl::Update* update = impl.findUpdate(target)) {
        update->removed = true;
        impl.updateOf.erase(target);
        found = true;
    }
    if (found && !impl.updating)
        impl.compact();
}

// The flag lives in the entries, so pausing a target with nothing scheduled has no effect on what
// is scheduled for it later.
void Scheduler::pauseTarget(void* target) {
    if (Impl::Target* t = mImpl->findTarget(target))
        t->paused = true;
    if (Impl::Update* update = mImpl->findUpdate(target))
        update->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (Impl::Target* t = mImpl->findTarget(target))
        t->paused = false;
    if (Impl::Update* update = mImpl->findUpdate(target))
        update->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const {
    if (Impl::Target* t = mImpl->findTarget(target))
        return t->paused;
    if (Impl::Update* update = mImpl->findUpdate(target))
        return update->paused;
    return false;
}

void Scheduler::update(float dt) {
    Impl& impl = *mImpl;
    dt *= mTimeScale;
    ++impl.frame;
    impl.updating = true;
    // Per-frame updates first; entries scheduled now wait in the pending list.
    for (std::size_t i = 0; i < impl.updates.size(); ++i) {
        Impl::Update* update = impl.updates[i].get();
        if (!update->removed && !update->paused)
            update->callback(dt);
    }
    // Then the keyed callbacks; targets and timers added now are appended and skipped.
    const std::size_t targetCount = impl.targets.size();
    for (std::size_t t = 0; t < targetCount; ++t) {
        // Callbacks may grow the vectors and move their slots, so the loop holds the heap object's
        // address, which stays put until compact.
        Impl::Target* target = impl.targets[t].get();
        const std::size_t timerCount = target->timers.size();
        // Tested again before each timer, so a callback that pauses or removes its target also
        // silences the timers after it.
        for (std::size_t k = 0; k < timerCount && !target->removed && !target->paused; ++k) {
            Impl::Timer* timer = target->timers[k].get();
            if (!timer->removed && timer->armedFrame <= impl.frame)
                impl.runTimer(*timer, dt);
        }
    }
    impl.updating = false;
    impl.compact();
}

std::size_t Scheduler::callbackCount() const {
    std::size_t count = mImpl->updateOf.size();
    for (const auto& [target, t] : mImpl->targetOf) {
        count += static_cast<std::size_t>(std::count_if(
            t->timers.begin(), t->timers.end(), [](const auto& timer) { return !timer->removed; }));
    }
    return count;
}

}  // namespace engine
