#pragma once
// Tasks for the main thread. Any thread may post; the director runs the queue once per frame on
// the main thread, in the order posted. A task posted while the queue runs waits for the next
// frame, so a task that posts again cannot stall a frame.
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainQueue {
public:
    using Task = std::function<void()>;

    void post(Task task);
    // Runs the tasks posted before the call. Main thread only.
    void drain();
    std::size_t pendingCount() const;
    // Drops every waiting task without running it.
    void clear();

private:
    mutable std::mutex mMutex;
    std::vector<Task> mTasks;
};

}  // namespace engine
