#include "engine/render/BandWorkers.h"

#include <algorithm>
#include <chrono>

namespace engine {

namespace {

// How long a thread spins before it sleeps: the caller for the last bands to end (they are
// short), a helper for the next round (a frame's next batch, if any). On a busy machine a
// spinning helper takes a core from someone, the caller among them, so helpers spin less.
constexpr auto CALLER_SPIN = std::chrono::microseconds(50);
constexpr auto HELPER_SPIN = std::chrono::microseconds(10);

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() holds or the spin time is over; whether it holds.
template <class Done>
bool spinFor(std::chrono::microseconds spin, Done done) {
    auto until = std::chrono::steady_clock::now() + spin;
    for (int i = 1;; ++i) {
        if (done())
            return true;
        relax();
        if (i % 64 == 0 && std::chrono::steady_clock::now() > until)
            return done();
    }
}

}  // namespace

BandWorkers::BandWorkers(int threads) {
    for (int i = 1; i < std::max(threads, 1); ++i)
        mHelpers.emplace_back([this] { loop(); });
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mStart.notify_all();
    for (std::thread& t : mHelpers)
        t.join();
}

void BandWorkers::run(int bands, double units, const std::function<void(int)>& work) {
    if (bands <= 0)
        return;
    const bool shared = bands > 1 && !mHelpers.empty() && shareNext();
    const auto start = std::chrono::steady_clock::now();
    if (shared) {
        share(bands, work);
    } else {
        for (int band = 0; band < bands; ++band)
            work(band);
    }
    const double cost =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        std::max(units, 1.0);
    // Sharing must pay steadily: a slow shared run counts at once, quick ones only bit by bit.
    double& kept = shared ? mSharedCost : mAloneCost;
    double blended = kept == 0 ? cost : 0.75 * kept + 0.25 * cost;
    kept = shared ? std::max(blended, cost) : blended;
}

// The way that was quicker lately; the other one every eighth run, so a change of load shows.
bool BandWorkers::shareNext() {
    constexpr std::uint64_t TRY_OTHER = 8;
    ++mRuns;
    if (mSharedCost == 0 || mAloneCost == 0)
        return mSharedCost == 0;
    bool quicker = mSharedCost <= mAloneCost;
    return mRuns % TRY_OTHER == 0 ? !quicker : quicker;
}

void BandWorkers::share(int bands, const std::function<void(int)>& work) {
    std::uint64_t round = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWork = &work;
        mBands = bands;
        mNext = 0;
        mDone.store(0);
        round = mRound.load() + 1;
        mRound.store(round);
    }
    if (bands > 1)
        mStart.notify_all();
    takeBands(round);
    auto finished = [&] { return mDone.load(std::memory_order_acquire) == bands; };
    std::unique_lock<std::mutex> lock(mMutex);
    if (!finished()) {
        lock.unlock();
        if (!spinFor(CALLER_SPIN, finished)) {
            lock.lock();
            mFinished.wait(lock, finished);
        } else {
            lock.lock();
        }
    }
    mWork = nullptr;
    mBands = 0;
}

void BandWorkers::takeBands(std::uint64_t round) {
    for (;;) {
        const std::function<void(int)>* work = nullptr;
        int band = 0, bands = 0;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mRound.load() != round || mNext >= mBands)
                return;
            band = mNext++;
            bands = mBands;
            work = mWork;
        }
        // The round cannot end, nor its work go, before this band is counted done.
        (*work)(band);
        if (mDone.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) {
            std::lock_guard<std::mutex> lock(mMutex);
            mFinished.notify_one();
        }
    }
}

void BandWorkers::loop() {
    std::uint64_t seen = 0;
    for (;;) {
        spinFor(HELPER_SPIN, [&] { return mRound.load(std::memory_order_acquire) != seen; });
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mStart.wait(lock, [&] { return mStopping || mRound.load() != seen; });
            if (mStopping)
                return;
            seen = mRound.load();
        }
        takeBands(seen);
    }
}

}  // namespace engine
