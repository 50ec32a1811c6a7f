#pragma once
// A few threads that share one piece of work split into bands (rows of the frame): run() hands
// band 0 to the calling thread and the others to the workers, and returns once every band is
// done. The bands write disjoint pixels, so the result does not depend on who ran which.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class BandWorkers {
public:
    // `bands` of at least 1; bands - 1 threads are started.
    explicit BandWorkers(int bands);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int getBands() const { return mBands; }
    // Calls work(band) once for every band in [0, bands) and waits for all of them.
    void run(const std::function<void(int band)>& work);

private:
    void loop(int band);

    int mBands = 1;
    std::vector<std::thread> mThreads;
    std::mutex mMutex;
    std::condition_variable mStart, mDone;
    const std::function<void(int)>* mWork = nullptr;
    std::uint64_t mRound = 0;
    int mPending = 0;
    bool mStopping = false;
};

}  // namespace engine
