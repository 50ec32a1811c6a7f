#include "web/src/WebUnpack.h"

#include <emscripten.h>

#include <memory>

#include "update/PackUnpack.h"
#include "update/QZXAssetsManager.h"

namespace WebUnpack {

namespace {

// Each slice writes entries for about this long, then gives the page back to the browser, which
// draws its frames (the progress dialog animating) before the next slice.
constexpr double kSliceMs = 6.0;

struct Job {
    QZXAssetsManager* manager;
    std::unique_ptr<PackUnpack> unpack;
    std::function<void(bool)> done;
};
Job* gJob = nullptr;

void slice(void*) {
    Job* job = gJob;
    if (!job)
        return;
    double end = emscripten_get_now() + kSliceMs;
    PackUnpack::Step step = PackUnpack::Step::More;
    do {
        step = job->unpack->step();
    } while (step == PackUnpack::Step::More && emscripten_get_now() < end);
    if (step == PackUnpack::Step::More) {
        emscripten_async_call(slice, nullptr, 0);
        return;
    }
    gJob = nullptr;
    if (step == PackUnpack::Step::Done)
        job->manager->setStagedPlan(job->unpack->takePlan());
    job->done(step == PackUnpack::Step::Done);
    delete job;
}

}  // namespace

void start(QZXAssetsManager* manager, std::function<void(bool)> done) {
    cancel();
    gJob = new Job{manager,
                   std::make_unique<PackUnpack>(manager->getStoragePath(), manager->getLimits()),
                   std::move(done)};
    emscripten_async_call(slice, nullptr, 0);
}

void cancel() {
    if (Job* job = gJob) {
        gJob = nullptr;
        job->done(false);
        delete job;
    }
}

}  // namespace WebUnpack
