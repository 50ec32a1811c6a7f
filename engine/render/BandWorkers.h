#pragma once
// A few threads that share one piece of work split into bands (rows of the frame): run() hands
// the bands out one at a time to whichever thread is free, the calling thread among them, and
// returns once every band is done. A helper that wakes late takes fewer bands or none, so the
// call never waits for a thread that is not running, only for bands already begun. The bands
// write disjoint pixels, so the result does not depend on who ran which. On a busy machine
// waking the helpers can cost more than they save (they wake late, or take the caller's core),
// so run() keeps what the work cost per unit shared and alone, and shares only while sharing is
// the quicker, trying the other way now and then.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class BandWorkers {
public:
    // `threads` of at least 1, the calling thread included: threads - 1 helpers are started.
    explicit BandWorkers(int threads);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int getThreads() const { return int(mHelpers.size()) + 1; }
    // Calls work(band) once for every band in [0, bands) and waits for all of them; `units`
    // measures the work (pixels), so that runs of different sizes compare.
    void run(int bands, double units, const std::function<void(int band)>& work);

private:
    bool shareNext();
    void share(int bands, const std::function<void(int band)>& work);
    void loop();
    // Runs bands of the given round until none is left.
    void takeBands(std::uint64_t round);

    std::vector<std::thread> mHelpers;
    std::mutex mMutex;
    std::condition_variable mStart, mFinished;
    // Under mMutex: the round's work, its bands, the next band to hand out.
    const std::function<void(int)>* mWork = nullptr;
    int mBands = 0, mNext = 0;
    bool mStopping = false;
    // The caller's own: seconds per unit of work shared and alone (0: not measured yet), and
    // the runs so far.
    double mSharedCost = 0, mAloneCost = 0;
    std::uint64_t mRuns = 0;
    // Written under mMutex, read without it while spinning.
    std::atomic<std::uint64_t> mRound{0};
    std::atomic<int> mDone{0};
};

}  // namespace engine
