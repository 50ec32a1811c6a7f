// The desktop driver. Sections: opening, the frame loop, events, showing frames.
#include "engine/platform/desktop/DesktopDriver.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/GLView.h"
#include "engine/runtime/MainQueue.h"
#include "engine/scene/Scene.h"

namespace engine {

// --- opening -----------------------------------------------------------------------------------

std::unique_ptr<DesktopDriver> DesktopDriver::create(const Options& options) {
    std::unique_ptr<DesktopDriver> driver(new DesktopDriver());
    if (!driver->open(options))
        return nullptr;
    return driver;
}

bool DesktopDriver::open(const Options& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("desktop: no display (%s)", SDL_GetError());
        return false;
    }
    mVideoStarted = true;
    // The frame is composited on the processor already; it goes to the window through the
    // display's own shared-memory images, not through a GPU driver and its threads.
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still chooses otherwise.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    mTitle = options.title;
    mWindow = SDL_CreateWindow(mTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(options.width, 16), std::max(options.height, 16), flags);
    if (mWindow == nullptr) {
        log("desktop: the window cannot be opened (%s)", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(mWindow, 96, 128);
    mOpened = true;
    Director::resetInstance();
    mRenderer = std::make_unique<Renderer>();
    if (!resizeFrame())
        return false;
    Director::getInstance()->setRenderHook([this](Scene* scene) {
        // The design size and the frame may have changed since the last frame (launch sets the
        // design size, a resize the frame): the mapping follows the director's view.
        Director* director = Director::getInstance();
        float scale = director->getFrameScale();
        mRenderer->setDesignMapping(scale, director->getVisibleOrigin() * -scale);
        if (mRenderer->renderScene(scene))
            mUnshown.add(mRenderer->lastDamage());
        mDrew = true;
        mNeedsPresent = true;
    });
    return true;
}

DesktopDriver::~DesktopDriver() {
    if (mOpened)
        Director::resetInstance();
    if (mWindow)
        SDL_DestroyWindow(mWindow);
    if (mVideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Size DesktopDriver::frameSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(mWindow, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// The frame follows the window's size in pixels: a new framebuffer and a new view for the
// director (whose visible rectangle the next scenes are laid out in).
bool DesktopDriver::resizeFrame() {
    Size size = frameSize();
    int w = std::max(1, static_cast<int>(size.width));
    int h = std::max(1, static_cast<int>(size.height));
    if (mRenderer->getFrameWidth() != w || mRenderer->getFrameHeight() != h) {
        if (!mRenderer->setFrameSize(w, h)) {
            log("desktop: no frame of %dx%d can be had", w, h);
            return false;
        }
        Director::getInstance()->setFrameSize(static_cast<float>(w), static_cast<float>(h));
        mRenderer->invalidate();
    }
    // The window's own pixels are new too: the whole frame goes to them next time.
    mShowWhole = true;
    mNeedsPresent = true;
    return true;
}

// --- the frame loop ----------------------------------------------------------------------------

void DesktopDriver::run() {
    Director* director = Director::getInstance();
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    auto now = [&] { return static_cast<double>(SDL_GetPerformanceCounter()) / ticksPerSecond; };
    double last = now();
    while (!director->isEnded()) {
        double interval = std::max(director->getAnimationInterval(), 1.0f / 240);
        bool waited = isIdle();
        if (waited) {
            // Nothing moves: sleep until an event arrives (left in the queue for frame()).
            SDL_WaitEventTimeout(nullptr, kIdleWaitMs);
        } else {
            double wait = last + interval - now();
            if (wait > 0.001)
                SDL_Delay(static_cast<Uint32>(wait * 1000));
        }
        double current = now();
        float elapsed = static_cast<float>(std::min(current - last, double(kMaxFrameTime)));
        last = current;
        // After a long wait the time passed is given to the game before the input that ended
        // the wait, so an animation a tap starts begins at its first frame.
        if (waited && elapsed > 1.5 * interval) {
            director->tick(elapsed - static_cast<float>(interval));
            elapsed = static_cast<float>(interval);
        }
        frame(elapsed);
    }
}

void DesktopDriver::frame(float dt) {
    Director* director = Director::getInstance();
    SDL_Event event;
    while (!director->isEnded() && SDL_PollEvent(&event))
        handleEvent(event);
    if (director->isEnded())
        return;
    if (GLView* view = director->getOpenGLView(); view && view->getViewName() != mTitle) {
        mTitle = view->getViewName();
        SDL_SetWindowTitle(mWindow, mTitle.c_str());
    }
    mDrew = false;
    director->tick(dt);
    if (mNeedsPresent && !mMinimized)
        present();
    if (afterFrame)
        afterFrame();
}

bool DesktopDriver::isIdle() const {
    Director* director = Director::getInstance();
    if (!director->isAnimating() || mMinimized)
        return true;
    return !mDrew && !mNeedsPresent && !mTouching &&
           director->getActionManager()->getNumberOfRunningActions() == 0 &&
           director->getMainQueue()->pendingCount() == 0;
}

// --- events ------------------------------------------------------------------------------------

namespace {

KeyCode keyFor(SDL_Keycode key) {
    switch (key) {
        // The phone's back key: Escape, Backspace and a keyboard's own back key.
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            return KeyCode::KEY_BACK;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::KEY_ENTER;
        case SDLK_SPACE:
            return KeyCode::KEY_SPACE;
        case SDLK_MENU:
            return KeyCode::KEY_MENU;
        case SDLK_TAB:
            return KeyCode::KEY_TAB;
        case SDLK_LEFT:
            return KeyCode::KEY_LEFT_ARROW;
        case SDLK_RIGHT:
            return KeyCode::KEY_RIGHT_ARROW;
        case SDLK_UP:
            return KeyCode::KEY_UP_ARROW;
        case SDLK_DOWN:
            return KeyCode::KEY_DOWN_ARROW;
        default:
            return KeyCode::KEY_NONE;
    }
}

}  // namespace

Vec2 DesktopDriver::toFramePixel(int windowX, int windowY) const {
    int windowW = 1, windowH = 1;
    SDL_GetWindowSize(mWindow, &windowW, &windowH);
    Size frame = frameSize();
    return {windowX * frame.width / std::max(windowW, 1),
            windowY * frame.height / std::max(windowH, 1)};
}

void DesktopDriver::cancelTouch() {
    if (!mTouching)
        return;
    mTouching = false;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    Director::getInstance()->injectTouchCancelled(0, toFramePixel(x, y));
}

void DesktopDriver::handleEvent(const SDL_Event& event) {
    Director* director = Director::getInstance();
    switch (event.type) {
        case SDL_QUIT:
            director->end();
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(event);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT || mTouching)
                break;
            mTouching = true;
            director->injectTouchBegan(0, toFramePixel(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (mTouching)
                director->injectTouchMoved(0, toFramePixel(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || !mTouching)
                break;
            mTouching = false;
            director->injectTouchEnded(0, toFramePixel(event.button.x, event.button.y));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyCode key = keyFor(event.key.keysym.sym);
            // A held key repeats on the desktop; a phone's key is pressed once.
            if (key == KeyCode::KEY_NONE || event.key.repeat)
                break;
            if (event.type == SDL_KEYDOWN) {
                director->injectKeyPressed(key);
            } else {
                director->injectKeyReleased(key);
            }
            break;
        }
        default:
            break;
    }
}

void DesktopDriver::handleWindowEvent(const SDL_Event& event) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Director::getInstance()->end();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            resizeFrame();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // What the window showed is gone: the whole frame goes to it again.
            mShowWhole = true;
            mNeedsPresent = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (mMinimized)
                break;
            mMinimized = true;
            cancelTouch();
            if (onEnterBackground)
                onEnterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (!mMinimized)
                break;
            mMinimized = false;
            mShowWhole = true;
            mNeedsPresent = true;
            if (onEnterForeground)
                onEnterForeground();
            break;
        default:
            break;
    }
}

// --- showing frames ----------------------------------------------------------------------------

// Only the rectangles of the frame the renderer composited since the window was last shown it
// are copied to the window and sent to the display: a button that swells costs its own pixels,
// not the whole window's, and a letter landing far from where it left costs two small patches.
void DesktopDriver::present() {
    Texture* frame = mRenderer->getFramebuffer();
    SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
    if (frame == nullptr || surface == nullptr) {
        log("desktop: the window has no surface to show the frame on (%s)", SDL_GetError());
        mNeedsPresent = false;
        return;
    }
    mNeedsPresent = false;
    const int width = std::min(frame->getPixelsWide(), surface->w);
    const int height = std::min(frame->getPixelsHigh(), surface->h);
    const int stride = frame->getStride() / 4;
    const PixelRect shown{0, 0, width, height};
    DamageRegion parts = mShowWhole ? DamageRegion(shown) : mUnshown;
    parts.clipTo(shown);
    mShowWhole = false;
    mUnshown.clear();
    if (parts.isEmpty())
        return;
    SDL_Rect rects[DamageRegion::MAX_RECTS];
    int count = 0;
    // The frame is opaque premultiplied ARGB; the window takes it in its own pixel format.
    SDL_LockSurface(surface);
    for (const PixelRect& part : parts) {
        SDL_Rect& rect = rects[count++];
        rect = SDL_Rect{part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0};
        auto* target = static_cast<Uint8*>(surface->pixels) + rect.y * surface->pitch +
                       rect.x * surface->format->BytesPerPixel;
        const std::uint32_t* source =
            frame->pixels() + static_cast<std::size_t>(rect.y) * stride + rect.x;
        SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_ARGB8888, source, frame->getStride(),
                          surface->format->format, target, surface->pitch);
    }
    SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurfaceRects(mWindow, rects, count);
    ++mPresented;
}

}  // namespace engine
