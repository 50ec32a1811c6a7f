#include "engine/render/BandWorkers.h"

#include <algorithm>

namespace engine {

BandWorkers::BandWorkers(int bands) : mBands(std::max(bands, 1)) {
    for (int band = 1; band < mBands; ++band)
        mThreads.emplace_back([this, band] { loop(band); });
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mStart.notify_all();
    for (std::thread& t : mThreads)
        t.join();
}

void BandWorkers::run(const std::function<void(int)>& work) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWork = &work;
        mPending = mBands - 1;
        ++mRound;
    }
    mStart.notify_all();
    work(0);
    std::unique_lock<std::mutex> lock(mMutex);
    mDone.wait(lock, [this] { return mPending == 0; });
    mWork = nullptr;
}

void BandWorkers::loop(int band) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mStart.wait(lock, [&] { return mStopping || mRound != seen; });
        if (mStopping)
            return;
        seen = mRound;
        const std::function<void(int)>* work = mWork;
        lock.unlock();
        (*work)(band);
        lock.lock();
        if (--mPending == 0)
            mDone.notify_one();
    }
}

}  // namespace engine
