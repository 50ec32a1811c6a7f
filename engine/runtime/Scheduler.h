#pragma once
// The scheduler: per-frame updates of nodes and keyed callbacks (interval, repeat, delay), and
// the action manager's step, all run from Director::tick. Targets are paused while their node is
// off the stage. Callbacks may schedule, unschedule or remove nodes while the scheduler runs.
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

inline constexpr unsigned REPEAT_FOREVER = UINT_MAX - 1;

class Scheduler {
public:
    using Callback = std::function<void(float)>;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // A keyed callback for a target (any pointer; nodes pass themselves). First call after
    // `delay`, then every `interval` (0: every frame), `repeat` more times, or forever.
    // Scheduling an existing key of the target updates its interval, repeat and delay.
    void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    // A per-frame update; `update` is called with the frame's dt. Lower priority runs first.
    void scheduleUpdate(void* target, int priority, bool paused, std::function<void(float)> update);
    void unscheduleUpdate(void* target);

    // Drops every callback and the update of the target.
    void unscheduleAllForTarget(void* target);
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Time scale for the whole scheduler (1 is real time).
    void setTimeScale(float scale) { mTimeScale = scale; }
    float getTimeScale() const { return mTimeScale; }

    // Runs one frame: updates in priority order, then keyed callbacks, each target in the order
    // it was first scheduled. Removals during the frame take effect at once (a callback that was
    // unscheduled is not called later in the same frame).
    void update(float dt);

    std::size_t callbackCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    float mTimeScale = 1.0f;
};

}  // namespace engine
