#pragma once
// The unpack of a downloaded pack into the staging folder, as a series of steps: the first checks
// the whole archive (its first pass) and makes the staging folder, each later step writes one
// entry, and the last ones read the staged catalogue and check it, a few puzzles a step. The worker
// of the other platforms runs every step at once (QZXAssetsManager::uncompress); the web, with one
// thread, runs a few between frames so that the page keeps drawing.
//
// A failed or abandoned unpack (destroyed before it is done) leaves nothing staged: what was
// installed before is untouched, as PackInstall promises.
#include <cstddef>
#include <memory>
#include <string>

#include "update/PackInstall.h"
#include "update/QZXAssetsManager.h"

class PackUnpack {
public:
    enum class Step { More, Done, Failed };

    PackUnpack(const std::string& storagePath, const QZXAssetsManager::Limits& limits);
    ~PackUnpack();
    PackUnpack(const PackUnpack&) = delete;
    PackUnpack& operator=(const PackUnpack&) = delete;

    // One step; Done and Failed are final (a further call repeats them).
    Step step();
    // After Done: what the staged pack brings, for PackInstall::commit.
    PackInstall::Plan takePlan();
    // The entries written so far and the archive's count (0 before the first step).
    std::size_t entriesWritten() const;
    std::size_t entryCount() const;

private:
    struct State;
    Step fail();
    std::unique_ptr<State> mState;
};
