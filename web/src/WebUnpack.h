#pragma once
// The unpack of a downloaded pack and its move into place on the page's one thread, run between
// frames so that the page keeps drawing (the progress dialog animates) while the archive is
// written out and the pack installed.
#include <functional>

class QZXAssetsManager;

namespace WebUnpack {

// Unpacks the manager's downloaded archive; `done` is called on the main thread with the result.
// One unpack or install runs at a time (the manager's downloading flag sees to it).
void start(QZXAssetsManager* manager, std::function<void(bool unpacked)> done);
// Moves the pack the unpack staged into place and records it (PackCommit), a few steps between
// frames; `done` is called as soon as the keys are recorded, and the clean-up goes on after. No
// step runs while the page's storage is being written out, so that each copy the browser keeps
// holds the files as they stood between two steps, which the next start recovers as it recovers a
// kill; the moves are written out before the keys that name them are recorded.
void install(QZXAssetsManager* manager, std::function<void(bool installed)> done);
// Stops an unpack under way; its `done` is called with false. An install is left as a kill would
// leave it (the next start puts it right); its `done` says whether its keys were recorded.
void cancel();

}  // namespace WebUnpack
