/*
 * Collects tasks from several threads under one mutex and swaps the whole list out, so that
 * drained tasks run with the lock free and may post again.
 */
#include "engine/runtime/MainQueue.h"

namespace engine {

void MainQueue::post(Task task) {
    if (!task)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mTasks.push_back(std::move(task));
}

void MainQueue::drain() {
    std::vector<Task> batch;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        batch.swap(mTasks);
    }
    for (Task& task : batch)
        task();
}

std::size_t MainQueue::pendingCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mTasks.size();
}

void MainQueue::clear() {
    // Outlives the lock below, so the dropped tasks' captures are destroyed after it is released.
    std::vector<Task> dropped;
    std::lock_guard<std::mutex> lock(mMutex);
    dropped.swap(mTasks);
}

}  // namespace engine
