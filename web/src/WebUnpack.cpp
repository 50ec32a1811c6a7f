#include "web/src/WebUnpack.h"

#include <emscripten.h>

#include <memory>
#include <string>

#include "engine/platform/web/WebDriver.h"
#include "engine/platform/web/WebStorage.h"
#include "update/PackCommit.h"
#include "update/PackUnpack.h"
#include "update/QZXAssetsManager.h"
#include "web/src/WebMarks.h"

namespace WebUnpack {

namespace {

// Each slice runs steps for about this long, then gives the page back to the browser, which
// draws its frames (the progress dialog animating) before the next slice.
constexpr double kSliceMs = 6.0;
// How soon a commit waiting for the storage's write looks again.
constexpr int kStorageWaitMs = 16;
// A slice that would run after a costly frame (WebDriver::lastFrameCostly) waits for the next
// frame, at most kMostWaits times in a row, so the install goes on while every frame is costly.
constexpr int kMostWaits = 4, kFrameWaitMs = 16;
// How long the clean-up waits after the listeners heard of the install: three frames, the
// catalogue's reload among them.
constexpr int kAfterReportMs = 50;

enum class Result { More, Done, Failed };

// One unpack or one install; `work` runs one step.
struct Job {
    QZXAssetsManager* manager;
    std::unique_ptr<PackUnpack> unpack;
    std::unique_ptr<PackCommit> commit;
    std::function<void(bool)> done;
    // The install asked the storage to write out its moves.
    bool movesWritten = false;
    // The times in a row a slice waited for a cheaper frame.
    int waits = 0;
};
Job* gJob = nullptr;

template <class Step>
Result resultOf(Step step) {
    return step == Step::More ? Result::More : step == Step::Done ? Result::Done : Result::Failed;
}

// Whether the install's next step must wait for the storage: none runs while it writes, and the
// keys wait until the moves before them are written out.
bool commitWaits(Job& job) {
    if (engine::WebStorage::writing())
        return true;
    if (job.commit->next() == PackCommit::Next::Keys && !job.movesWritten) {
        job.movesWritten = true;
        engine::WebStorage::persist();
        return true;
    }
    return false;
}

// What the step just run did, for the timeline.
std::string stepName(const Job& job) {
    if (job.unpack) {
        return "quiz: unpack step, " + std::to_string(job.unpack->entriesWritten()) + " of " +
               std::to_string(job.unpack->entryCount()) + " entries written";
    }
    return "quiz: install step " + std::to_string(job.commit->stepsTaken());
}

void finish(Job* job, bool ok) {
    gJob = nullptr;
    // The install's clean-up removed its working folder: the page's storage forgets it too.
    if (ok && job->commit)
        engine::WebStorage::persist();
    if (ok && job->unpack)
        job->manager->setStagedPlan(job->unpack->takePlan());
    if (job->done)
        job->done(ok);
    delete job;
}

// Once the keys are recorded the install has happened: the listeners hear of it at once (the
// catalogue is read again two frames on), and the clean-up goes on after it. True when they were
// told.
bool reportInstalled(Job& job) {
    if (job.commit && job.done && job.commit->next() == PackCommit::Next::CleanUp) {
        auto done = std::move(job.done);
        job.done = nullptr;
        done(true);
        return true;
    }
    return false;
}

// Whether the slice waits for the next frame: the last one shown was costly, and it has not
// waited too often in a row.
bool waitsForCheaperFrame(Job& job) {
    engine::WebDriver* driver = engine::WebDriver::current();
    if (!driver || !driver->lastFrameCostly() || job.waits >= kMostWaits) {
        job.waits = 0;
        return false;
    }
    ++job.waits;
    return true;
}

void slice(void*) {
    Job* job = gJob;
    if (!job)
        return;
    if (waitsForCheaperFrame(*job)) {
        emscripten_async_call(slice, nullptr, kFrameWaitMs);
        return;
    }
    WebMarks::Span span(job->unpack ? "quiz: unpack slice" : "quiz: install slice");
    double end = emscripten_get_now() + kSliceMs;
    Result result = Result::More;
    do {
        if (job->commit && commitWaits(*job)) {
            emscripten_async_call(slice, nullptr, kStorageWaitMs);
            return;
        }
        double stepStart = emscripten_get_now();
        result = job->unpack ? resultOf(job->unpack->step()) : resultOf(job->commit->step());
        bool reported = reportInstalled(*job);
        // A step that alone fills most of a slice is named on the timeline.
        if (emscripten_get_now() - stepStart > kSliceMs / 2)
            WebMarks::measure(stepName(*job).c_str(), stepStart);
        // The clean-up waits until the catalogue has been read again: the frame after the keys'
        // step and the reload's own frame are left to themselves.
        if (reported && result == Result::More) {
            emscripten_async_call(slice, nullptr, kAfterReportMs);
            return;
        }
    } while (result == Result::More && emscripten_get_now() < end);
    if (result == Result::More) {
        emscripten_async_call(slice, nullptr, 0);
        return;
    }
    finish(job, result == Result::Done);
}

}  // namespace

void start(QZXAssetsManager* manager, std::function<void(bool)> done) {
    cancel();
    gJob = new Job{manager,
                   std::make_unique<PackUnpack>(manager->getStoragePath(), manager->getLimits()),
                   nullptr, std::move(done)};
    emscripten_async_call(slice, nullptr, 0);
}

void install(QZXAssetsManager* manager, std::function<void(bool)> done) {
    cancel();
    gJob = new Job{manager, nullptr,
                   std::make_unique<PackCommit>(manager->getStoragePath(), manager->stagedPlan()),
                   std::move(done)};
    emscripten_async_call(slice, nullptr, 0);
}

void cancel() {
    if (Job* job = gJob) {
        PackCommit::Next next = job->commit ? job->commit->next() : PackCommit::Next::Journal;
        finish(job, next == PackCommit::Next::CleanUp || next == PackCommit::Next::Finished);
    }
}

}  // namespace WebUnpack
