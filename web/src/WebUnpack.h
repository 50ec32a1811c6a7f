#pragma once
// The unpack of a downloaded pack on the page's one thread, run between frames so that the page
// keeps drawing (the progress dialog animates) while the archive is written out.
#include <functional>

class QZXAssetsManager;

namespace WebUnpack {

// Unpacks the manager's downloaded archive; `done` is called on the main thread with the result.
// One unpack runs at a time (the manager's downloading flag sees to it).
void start(QZXAssetsManager* manager, std::function<void(bool unpacked)> done);
// Stops an unpack under way; its `done` is called with false.
void cancel();

}  // namespace WebUnpack
