#pragma once
// The headless platform: no window, a virtual clock that advances in fixed frames of 1/60 s,
// and input injected in design points. Tests and the automation runner drive the game with it.
// The driver starts and leaves the director in a clean state.
#include <cstdint>

#include "engine/base/Geometry.h"
#include "engine/runtime/Director.h"

namespace engine {

class HeadlessDriver {
public:
    static constexpr float kFrameTime = 1.0f / 60;

    explicit HeadlessDriver(Size frameSize = {768, 1024});
    ~HeadlessDriver();
    HeadlessDriver(const HeadlessDriver&) = delete;
    HeadlessDriver& operator=(const HeadlessDriver&) = delete;

    Director& director() const { return *Director::getInstance(); }

    // One frame of 1/60 s; nothing once the game has ended.
    void step();
    // round(seconds x 60) frames; stops early when the game ends.
    void advance(float seconds);
    std::uint64_t frames() const { return mFrames; }
    // Virtual seconds since the driver started.
    double time() const { return mFrames * static_cast<double>(kFrameTime); }

    // Touch input in design points, queued for the next frame.
    void touchDown(Vec2 point, int id = 0);
    void touchMove(Vec2 point, int id = 0);
    void touchUp(Vec2 point, int id = 0);
    void touchCancel(Vec2 point, int id = 0);
    // Down, one frame, up, one frame.
    void tap(Vec2 point, int id = 0);

    void keyDown(KeyCode key) { director().injectKeyPressed(key); }
    void keyUp(KeyCode key) { director().injectKeyReleased(key); }
    // Pressed and released, then one frame.
    void pressKey(KeyCode key);

private:
    Vec2 toFrame(Vec2 point) const { return director().convertDesignToFramePixel(point); }
    std::uint64_t mFrames = 0;
};

}  // namespace engine
