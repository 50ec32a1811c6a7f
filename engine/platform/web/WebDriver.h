#pragma once
// The web platform: the director's frames shown on the page's canvas, the browser's pointer
// events as touches, Escape and the browser's back gesture as the back key, the page's visibility
// as going to the background and coming back.
//
// The frame loop runs on requestAnimationFrame. Each frame advances the director by the real time
// elapsed (capped, so a stall slows the game instead of skipping it) and copies to the canvas only
// the rectangle the renderer composited since the canvas last got the frame; a frame in which
// nothing changed costs one tick and touches no canvas pixel.
//
// The canvas has the CSS size of its element times the device pixel ratio, with the ratio capped
// at kMaxPixelRatio and the frame at kMaxFramePixels (see WebDriver.cpp for why), and follows
// every resize and orientation change.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/platform/web/PageFade.h"
#include "engine/render/DamageRegion.h"
#include "engine/render/RenderTypes.h"

namespace engine {

class Renderer;
class Texture;

class WebDriver {
public:
    // The art is drawn for a 768-point-wide design; a phone 390 CSS px wide at a ratio of 2 gives
    // 780 frame pixels, one per art pixel. More costs compositing time and shows nothing new.
    static constexpr float kMaxPixelRatio = 2.0f;
    // A large window at a high ratio (a desktop browser) stays within about a 1536 x 2048 frame.
    static constexpr float kMaxFramePixels = 1536.0f * 2048.0f;
    static constexpr float kMaxFrameTime = 0.25f;
    // The renderer keeps its cached layer (the frame as a steady backdrop leaves it, copied in
    // place of compositing it again) at every frame size here: on the page's one thread a whole
    // phone frame composited again costs tens of milliseconds, as a dialog zooming in over the
    // menu does in each of its frames.
    static constexpr std::size_t kCachedLayerMinPixels = 0;

    // Takes the canvas of the page (the element with id "canvas"), the director's frame size
    // from it and starts listening to the page's events. One driver exists at a time.
    static WebDriver* start();
    static WebDriver* current();
    ~WebDriver();
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    std::function<void()> onEnterBackground;
    std::function<void()> onEnterForeground;
    // After each frame, on the main thread (hosts answer from here, outside the game's frame).
    std::function<void()> afterFrame;
    // Once, after the first frame has reached the canvas (the page drops its loading bar).
    std::function<void()> onFirstFrame;

    // Starts the requestAnimationFrame loop; returns at once.
    void run();
    // One pass of the loop: the director advances by dt and the changed rectangle is shown.
    void frame(float dt);

    Renderer& renderer() const { return *mRenderer; }
    // Frame pixels per CSS pixel of the canvas.
    float pixelRatio() const { return mPixelRatio; }
    Size frameSize() const;
    std::uint64_t framesShown() const { return mShown; }
    std::uint64_t pixelsShown() const { return mPixelsShown; }
    // Milliseconds the last frame spent in the director and in the copy to the canvas.
    double lastTickMs() const { return mTickMs; }
    double lastCopyMs() const { return mCopyMs; }
    // The last frame spent a whole frame's time (a dialog zooming in, the catalogue read again):
    // work between frames that can wait (an unpack's slice, a download's next piece) waits for
    // the next frame, as the two together would hold the page past the 50 ms a frame may take.
    static constexpr double kCostlyFrameMs = 16.7;
    bool lastFrameCostly() const { return mTickMs + mCopyMs >= kCostlyFrameMs; }

    // The cost of each frame while recording (the benchmark's figures): milliseconds in the
    // director and in the copy to the canvas, and the pixels copied.
    struct FrameCost {
        float tickMs, copyMs;
        int pixels;
    };
    void recordFrames(bool on) { mRecording = on; }
    // The next frame composites and shows the whole frame.
    void redrawWhole();
    std::vector<FrameCost> takeRecordedFrames() { return std::move(mRecorded); }

    // Entry points of the page's event handlers (frame pixels, origin top-left).
    void pointer(int kind, float cssX, float cssY, float elementWidth, float elementHeight);
    void backKey();
    void visibility(bool visible);
    void layout();

private:
    WebDriver() = default;
    bool open();
    bool resizeFrame(int width, int height);
    void present();
    void put(const Texture& frame, const PixelRect& part, int canvas);

    std::unique_ptr<Renderer> mRenderer;
    PageFade mFade;
    std::string mTitle;
    // The frame pixels composited since the canvas was last given the frame.
    DamageRegion mUnshown;
    bool mShowWhole = true;
    bool mTouching = false;
    bool mHidden = false;
    bool mFirstShown = false;
    float mPixelRatio = 1;
    double mLastTime = -1;
    double mTickMs = 0, mCopyMs = 0;
    std::uint64_t mShown = 0, mPixelsShown = 0;
    bool mRecording = false;
    std::vector<FrameCost> mRecorded;
};

}  // namespace engine
