// Keyed callbacks (interval, repeat, delay, replacing a key), per-frame updates, pausing, and
// changes made from inside callbacks while the scheduler runs.
#include "engine/runtime/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::REPEAT_FOREVER;
using engine::Scheduler;

// Frames of a quarter second keep the arithmetic exact.
constexpr float kQuarter = 0.25f;

// Runs `frames` frames and returns the 1-based frames in which `calls` grew, once per call.
std::vector<int> firingFrames(Scheduler& s, int frames, const int& calls) {
    std::vector<int> out;
    for (int f = 1; f <= frames; ++f) {
        int before = calls;
        s.update(kQuarter);
        for (int i = before; i < calls; ++i)
            out.push_back(f);
    }
    return out;
}

TEST(Scheduler, IntervalRepeatAndDelay) {
    struct Case {
        const char* name;
        float interval;
        unsigned repeat;
        float delay;
        std::vector<int> frames;
    };
    const Case cases[] = {
        {"once at once", 0, 0, 0, {1}},
        {"once after a delay", 0, 0, 1.0f, {4}},
        {"every half second, two more times", 0.5f, 2, 0, {2, 4, 6}},
        {"after a delay, then every half second", 0.5f, 2, 1.0f, {4, 6, 8}},
        {"every frame", 0, REPEAT_FOREVER, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"every second", 1.0f, REPEAT_FOREVER, 0, {4, 8}},
        {"shorter than a frame catches up", 0.125f, 3, 0, {1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler s;
        int target = 0, calls = 0;
        s.schedule([&](float) { ++calls; }, &target, c.interval, c.repeat, c.delay, false, "k");
        EXPECT_EQ(firingFrames(s, 10, calls), c.frames);
        bool endless = c.repeat == REPEAT_FOREVER;
        EXPECT_EQ(s.isScheduled("k", &target), endless) << "a finished callback is dropped";
    }
}

TEST(Scheduler, SchedulingAKeyAgainReplacesIt) {
    Scheduler s;
    int target = 0, first = 0, second = 0;
    s.schedule([&](float) { ++first; }, &target, 0, 0, 1.0f, false, "k");
    s.update(kQuarter);
    s.schedule([&](float) { ++second; }, &target, 0, 0, 0.5f, false, "k");
    EXPECT_EQ(s.callbackCount(), 1u);
    s.update(kQuarter);
    EXPECT_EQ(second, 0) << "the new delay counts from the new schedule";
    s.update(kQuarter);
    s.update(kQuarter);
    s.update(kQuarter);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(s.isScheduled("k", &target));

    // The same key on another target is another callback.
    int other = 0;
    s.schedule([](float) {}, &target, 0, 0, 1, false, "k");
    s.schedule([](float) {}, &other, 0, 0, 1, false, "k");
    EXPECT_EQ(s.callbackCount(), 2u);
    s.unschedule("k", &target);
    EXPECT_FALSE(s.isScheduled("k", &target));
    EXPECT_TRUE(s.isScheduled("k", &other));
}

TEST(Scheduler, ChangesFromInsideCallbacks) {
    Scheduler s;
    int a = 0, b = 0;
    std::vector<std::string> calls;
    // "first" drops "second" (later in the same frame) and adds "third", which waits a frame.
    s.schedule(
        [&](float) {
            calls.push_back("first");
            s.unschedule("second", &b);
            s.schedule([&](float) { calls.push_back("third"); }, &a, 0, 0, 0, false, "third");
        },
        &a, 0, 0, 0, false, "first");
    s.schedule([&](float) { calls.push_back("second"); }, &b, 0, 0, 0, false, "second");
    s.update(kQuarter);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    s.update(kQuarter);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));

    // A one-shot that schedules its own key again runs once more, a frame later.
    int again = 0;
    std::function<void(float)> rearm = [&](float) {
        if (++again < 3)
            s.schedule(rearm, &a, 0, 0, 0, false, "again");
    };
    s.schedule(rearm, &a, 0, 0, 0, false, "again");
    EXPECT_EQ(firingFrames(s, 5, again), (std::vector<int>{1, 2, 3}));

    // A callback that drops every callback of its own target, itself included.
    int self = 0;
    s.schedule([&](float) { s.unscheduleAllForTarget(&b); }, &b, 0, REPEAT_FOREVER, 0, false, "x");
    s.schedule([&](float) { ++self; }, &b, 0, REPEAT_FOREVER, 0, false, "y");
    s.scheduleUpdate(&b, 0, false, [&](float) { ++self; });
    s.update(kQuarter);
    EXPECT_EQ(self, 1) << "the update ran before the drop, the later callback did not";
    s.update(kQuarter);
    EXPECT_EQ(self, 1);
    EXPECT_EQ(s.callbackCount(), 0u);
}

TEST(Scheduler, UpdatesRunByPriorityBeforeKeyedCallbacks) {
    Scheduler s;
    int t1 = 0, t2 = 0, t3 = 0, t4 = 0;
    std::string order;
    s.schedule([&](float) { order += "k"; }, &t4, 0, REPEAT_FOREVER, 0, false, "k");
    s.scheduleUpdate(&t1, 1, false, [&](float) { order += "1"; });
    s.scheduleUpdate(&t2, -1, false, [&](float) { order += "-"; });
    s.scheduleUpdate(&t3, 0, false, [&](float) {
        order += "0";
        // Added during the frame: runs from the next frame on, in its place.
        s.scheduleUpdate(&t4, -5, false, [&](float) { order += "n"; });
    });
    s.update(kQuarter);
    EXPECT_EQ(order, "-01k");
    order.clear();
    s.update(kQuarter);
    EXPECT_EQ(order, "n-01k");
    s.unscheduleUpdate(&t2);
    order.clear();
    s.update(kQuarter);
    EXPECT_EQ(order, "n01k");
}

TEST(Scheduler, PausedTargetsStandStillAndTimeScales) {
    Scheduler s;
    int target = 0, calls = 0, updates = 0;
    s.schedule([&](float) { ++calls; }, &target, 0, 0, 1.0f, false, "k");
    s.scheduleUpdate(&target, 0, false, [&](float) { ++updates; });
    s.update(kQuarter);
    s.update(kQuarter);
    s.pauseTarget(&target);
    EXPECT_TRUE(s.isTargetPaused(&target));
    for (int i = 0; i < 8; ++i)
        s.update(kQuarter);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(updates, 2);
    s.resumeTarget(&target);
    s.update(kQuarter);
    EXPECT_EQ(calls, 0) << "paused time does not count towards the delay";
    s.update(kQuarter);
    EXPECT_EQ(calls, 1);

    // Paused from the start; twice the speed halves the wait.
    int late = 0;
    s.schedule([&](float) { ++late; }, &late, 0, 0, 1.0f, true, "late");
    s.update(kQuarter);
    s.setTimeScale(2);
    s.resumeTarget(&late);
    s.update(kQuarter);
    EXPECT_EQ(late, 0);
    s.update(kQuarter);
    EXPECT_EQ(late, 1);
}

}  // namespace
