#pragma once
// The desktop platform: an SDL2 window in which the director's frames are shown, the mouse as the
// touch, the keyboard's Escape and Backspace as the back key, minimising and restoring as going to
// the background and coming back, and closing the window as the end of the game.
//
// The frame loop advances the director by the real time elapsed (capped, so a stall slows the game
// instead of skipping it) at the director's frame interval. It never spins: between frames it
// sleeps, and while nothing moves (the last frame drew nothing, no action runs, no task waits) it
// waits for the next event, waking now and then so timed callbacks still fire.
//
// The driver starts and leaves the director in a clean state, as the headless driver does.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/render/DamageRegion.h"
#include "engine/render/RenderTypes.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class Renderer;

class DesktopDriver {
public:
    struct Options {
        std::string title = "quizgame";
        // The window's size in screen coordinates; portrait by default.
        int width = 576;
        int height = 768;
        bool resizable = true;
    };
    // Frames never advance the game by more than this, however long the loop stood still.
    static constexpr float kMaxFrameTime = 0.25f;
    // The longest wait for an event while nothing moves.
    static constexpr int kIdleWaitMs = 100;

    // Opens the window; null (with a log line) when no display can be had.
    static std::unique_ptr<DesktopDriver> create(const Options& options);
    ~DesktopDriver();
    DesktopDriver(const DesktopDriver&) = delete;
    DesktopDriver& operator=(const DesktopDriver&) = delete;

    // Called when the window is minimised and when it is restored.
    std::function<void()> onEnterBackground;
    std::function<void()> onEnterForeground;
    // Called on the main thread after each frame has been shown; the place for work that may
    // block (a host's message box) without holding a frame half done.
    std::function<void()> afterFrame;

    // Runs frames until the game ends or the window is closed.
    void run();
    // One pass of the loop without waiting: the events waiting are handled, the director advances
    // by dt, and the frame is shown when it changed.
    void frame(float dt);
    // Whether the last frame drew nothing and nothing is under way that needs the next one soon.
    bool isIdle() const;

    SDL_Window* window() const { return mWindow; }
    Renderer& renderer() const { return *mRenderer; }
    // Frames shown in the window since it opened.
    std::uint64_t framesPresented() const { return mPresented; }
    // The window's drawable size in pixels (the director's frame size).
    Size frameSize() const;

private:
    DesktopDriver() = default;
    bool open(const Options& options);
    void handleEvent(const SDL_Event& event);
    void handleWindowEvent(const SDL_Event& event);
    bool resizeFrame();
    void present();
    Vec2 toFramePixel(int windowX, int windowY) const;
    void cancelTouch();

    SDL_Window* mWindow = nullptr;
    std::unique_ptr<Renderer> mRenderer;
    std::string mTitle;
    // The frame pixels composited since the window was last shown the frame (the renderer's
    // damaged rectangles put together); the whole frame when the window's pixels are new.
    DamageRegion mUnshown;
    bool mShowWhole = true;
    std::uint64_t mPresented = 0;
    bool mDrew = false;         // the last tick rendered a new frame
    bool mNeedsPresent = true;  // the window needs the frame shown again
    bool mTouching = false;     // the mouse button is down over the game
    bool mMinimized = false;
    bool mVideoStarted = false;
    bool mOpened = false;
};

}  // namespace engine
