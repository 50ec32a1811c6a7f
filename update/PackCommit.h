#pragma once
// The move of a staged pack into place (PackInstall) as a series of short steps, so that a
// platform with one thread (the web) can run a few between frames. The steps:
//   - the journal: the keys before the install are read and the moves it will make are written;
//   - one step for each top-level name of the pack: what it replaces goes aside, the pack's moves
//     into place;
//   - the keys: recorded in one store transaction, the point of no return;
//   - the clean-up: the staging folder removed, a bounded number of files a step.
// Between any two steps the files are as a kill at that moment would leave them: the next start's
// PackInstall::recover() puts back the packs installed before when the keys were not committed,
// and keeps the new pack when they were. PackInstall::commit runs every step at once.
#include <cstddef>
#include <memory>
#include <string>

#include "update/PackInstall.h"

class PackCommit {
public:
    enum class Step { More, Done, Failed };
    // What the next step does; the platform may wait before some (the web lets its storage write
    // out the moves before it records the keys).
    enum class Next { Journal, Move, Keys, CleanUp, Finished };

    PackCommit(const std::string& writable, const PackInstall::Plan& plan);
    ~PackCommit();
    PackCommit(const PackCommit&) = delete;
    PackCommit& operator=(const PackCommit&) = delete;

    // One step. Failed leaves the packs installed before (with a log line); Done the new pack in
    // place and recorded. Both are final: a further call repeats them. Abandoning the object
    // part-way does nothing more, as a kill would not: PackInstall::recover() puts things right.
    Step step();
    Next next() const;
    // The steps run so far.
    std::size_t stepsTaken() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};
