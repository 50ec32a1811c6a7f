#pragma once
// Pictures decoded ahead of their first draw on a few worker threads, so that the pictures of a
// first frame are decoded side by side, and while the launch reads its store and catalogue,
// instead of one after another inside that frame.
//
// A PictureJob is shared by the texture that waits for it and the queue. Whoever needs the pixels
// first decodes them: a worker that takes the job from the queue, or the main thread drawing the
// texture before any worker has started it (it never waits for a job still queued); a main thread
// that finds a worker at it waits for that worker only.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/render/ImageCodec.h"

namespace engine {

class PictureJob {
public:
    explicit PictureJob(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

    // On a worker: decodes the picture unless another thread has started it.
    void run();
    // The decoded picture (or why it was refused), decoding it on this thread when nobody has
    // started it and waiting when a worker is at it. It hands the pixels over once; a second
    // call gets a picture without pixels.
    DecodedPicture take();
    // Whether some thread has started decoding (for tests and the queue).
    bool started() const;

private:
    enum class State { Queued, Running, Done };
    // Decodes outside the lock and publishes the result.
    void decode();
    mutable std::mutex mMutex;
    std::condition_variable mFinished;
    State mState = State::Queued;
    std::shared_ptr<const std::vector<std::uint8_t>> mBytes;
    DecodedPicture mResult;
};

class PictureWorkers {
public:
    // The process's workers; their threads start with the first job posted.
    static PictureWorkers& getInstance();
    ~PictureWorkers();
    PictureWorkers(const PictureWorkers&) = delete;
    PictureWorkers& operator=(const PictureWorkers&) = delete;

    // Queues a job. The queue keeps it weakly: a job whose texture is gone before a worker gets
    // to it is dropped undecoded.
    void post(const std::shared_ptr<PictureJob>& job);
    // Threads that decode: a few, leaving a core to the main thread; none where the platform has
    // no threads (a job posted there waits for its take()).
    static int threadCount();

private:
    PictureWorkers() = default;
    void work();
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::weak_ptr<PictureJob>> mQueue;
    std::vector<std::thread> mThreads;
    bool mStopping = false;
    bool mThreadsRefused = false;
};

}  // namespace engine
