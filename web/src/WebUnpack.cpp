#include "web/src/WebUnpack.h"

#include <emscripten.h>

#include "update/QZXAssetsManager.h"

namespace WebUnpack {

namespace {

struct Job {
    QZXAssetsManager* manager;
    std::function<void(bool)> done;
};
Job* gJob = nullptr;

void run(void*) {
    Job* job = gJob;
    gJob = nullptr;
    if (!job)
        return;
    bool unpacked = job->manager->uncompress();
    job->done(unpacked);
    delete job;
}

}  // namespace

void start(QZXAssetsManager* manager, std::function<void(bool)> done) {
    gJob = new Job{manager, std::move(done)};
    // After the frame that shows the download's end.
    emscripten_async_call(run, nullptr, 20);
}

void cancel() {
    if (Job* job = gJob) {
        gJob = nullptr;
        job->done(false);
        delete job;
    }
}

}  // namespace WebUnpack
