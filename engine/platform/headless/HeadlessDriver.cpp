/*
 * Runs the game frame by frame without a window, turning design points into frame pixels and
 * queuing input on the shared director. Creating or destroying a driver resets that director, so
 * two drivers must not overlap.
 */
#include "engine/platform/headless/HeadlessDriver.h"

#include <cmath>

namespace engine {

HeadlessDriver::HeadlessDriver(Size frameSize) {
    Director::resetInstance();
    director().setFrameSize(frameSize.width, frameSize.height);
}

HeadlessDriver::~HeadlessDriver() {
    Director::resetInstance();
}

void HeadlessDriver::step() {
    if (director().isEnded())
        return;
    director().tick(kFrameTime);
    ++mFrames;
}

void HeadlessDriver::advance(float seconds) {
    // Rounded to whole frames: 0.25 s gives 15, while 0.005 s gives 0.3 and so none.
    long frames = std::lround(static_cast<double>(seconds) * 60.0);
    for (long i = 0; i < frames && !director().isEnded(); ++i)
        step();
}

void HeadlessDriver::touchDown(Vec2 point, int id) {
    director().injectTouchBegan(id, toFrame(point));
}
void HeadlessDriver::touchMove(Vec2 point, int id) {
    director().injectTouchMoved(id, toFrame(point));
}
void HeadlessDriver::touchUp(Vec2 point, int id) {
    director().injectTouchEnded(id, toFrame(point));
}
void HeadlessDriver::touchCancel(Vec2 point, int id) {
    director().injectTouchCancelled(id, toFrame(point));
}

void HeadlessDriver::tap(Vec2 point, int id) {
    touchDown(point, id);
    // A frame between the two lets the game handle the press before the release.
    step();
    touchUp(point, id);
    step();
}

void HeadlessDriver::pressKey(KeyCode key) {
    keyDown(key);
    keyUp(key);
    step();
}

}  // namespace engine
