/*
 * Decodes compressed pictures on up to three worker threads, or on the thread that asks for one
 * first. A job moves from Queued to Running to Done under its own mutex; whichever of run() and
 * take() makes the first move does the decoding, so the other never repeats it. The queue has a
 * separate mutex, which a worker releases while it decodes.
 */
#include "engine/render/PictureWorkers.h"

#include <algorithm>
#include <system_error>

#include "engine/base/Log.h"

namespace engine {

PictureJob::PictureJob(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : mBytes(std::move(bytes)) {}

bool PictureJob::started() const {
    std::lock_guard lock(mMutex);
    return mState != State::Queued;
}

void PictureJob::decode() {
    // Reads mBytes without the lock: only the thread that moved the job to Running gets here.
    DecodedPicture picture = mBytes ? decodePicture(mBytes->data(), mBytes->size())
                                    : DecodedPicture{0, 0, nullptr, "it has no bytes"};
    std::lock_guard lock(mMutex);
    mResult = std::move(picture);
    // The compressed bytes are not needed any more.
    mBytes.reset();
    mState = State::Done;
    mFinished.notify_all();
}

void PictureJob::run() {
    {
        std::lock_guard lock(mMutex);
        if (mState != State::Queued)
            return;
        mState = State::Running;
    }
    decode();
}

DecodedPicture PictureJob::take() {
    std::unique_lock lock(mMutex);
    if (mState == State::Queued) {
        mState = State::Running;
        // decode() locks the same non-recursive mutex to publish, so holding it here would
        // deadlock.
        lock.unlock();
        decode();
        lock.lock();
    }
    mFinished.wait(lock, [this] { return mState == State::Done; });
    return std::move(mResult);
}

PictureWorkers& PictureWorkers::getInstance() {
    static PictureWorkers workers;
    return workers;
}

int PictureWorkers::threadCount() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A page without threads decodes every picture when it is first drawn.
    return 0;
#else
    int cores = int(std::thread::hardware_concurrency());
    // 8 cores give 3 threads and 2 give 1; an unknown count, reported as 0, also gives 1.
    return std::clamp(cores - 1, 1, 3);
#endif
}

PictureWorkers::~PictureWorkers() {
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        // Queued jobs are dropped, but join() still waits for a decode already under way.
        mQueue.clear();
    }
    mWake.notify_all();
    for (std::thread& thread : mThreads)
        thread.join();
}

void PictureWorkers::post(const std::shared_ptr<PictureJob>& job) {
    if (!job)
        return;
    {
        std::lock_guard lock(mMutex);
        if (mStopping || threadCount() == 0)
            return;
        try {
            // After a refusal no further threads are tried; those already started keep serving the
            // queue.
            while (!mThreadsRefused && mThreads.size() < std::size_t(threadCount()))
                mThreads.emplace_back([this] { work(); });
        } catch (const std::system_error& error) {
            log("pictures: no more decoding threads could be started (%s)", error.what());
            mThreadsRefused = true;
        }
        // Without a thread the job waits for the main thread's take().
        if (mThreads.empty())
            return;
        mQueue.push_back(job);
    }
    mWake.notify_one();
}

void PictureWorkers::work() {
    std::unique_lock lock(mMutex);
    while (true) {
        mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
        if (mStopping)
            return;
        std::shared_ptr<PictureJob> job = mQueue.front().lock();
        mQueue.pop_front();
        if (!job)
            continue;
        lock.unlock();
        job->run();
        // This may be the last owner, so the job is freed before the queue is locked again.
        job.reset();
        lock.lock();
    }
}

}  // namespace engine
