// The web driver. Sections: the page's side (JavaScript), opening, the frame loop, events,
// showing frames, the entry points of the page's event handlers.
#include "engine/platform/web/WebDriver.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/GLView.h"
#include "engine/scene/Scene.h"

// --- the page's side -----------------------------------------------------------------------------

// The canvas element's size in CSS pixels, and the device pixel ratio.
EM_JS(double, quiz_canvas_css_width, (), {
    var c = Module.canvas;
    return c ? Math.max(1, c.clientWidth) : 1;
});
EM_JS(double, quiz_canvas_css_height, (), {
    var c = Module.canvas;
    return c ? Math.max(1, c.clientHeight) : 1;
});
EM_JS(double, quiz_device_pixel_ratio, (), { return window.devicePixelRatio || 1; });
EM_JS(void, quiz_canvas_set_size, (int width, int height), {
    var c = Module.canvas;
    if (c && (c.width != width || c.height != height)) {
        c.width = width;
        c.height = height;
    }
});
// Copies w x h RGBA pixels (rows packed) to the game's canvas (0) or the fade's overlay (1) at
// (x, y).
EM_JS(void, quiz_canvas_put, (int target, const void* rgba, int x, int y, int w, int h), {
    var c = target == 0 ? Module.canvas : document.getElementById("fade");
    if (!c)
        return;
    if (!c.quizContext)
        c.quizContext = c.getContext("2d", {alpha : false});
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4);
    c.quizContext.putImageData(new ImageData(bytes, w, h), x, y);
});
EM_JS(void, quiz_title, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(void, quiz_first_frame, (), {
    if (Module.onFirstFrame)
        Module.onFirstFrame();
});
EM_JS(void, quiz_game_ended, (), {
    if (Module.onGameEnded)
        Module.onGameEnded();
});

namespace engine {

namespace {

WebDriver* gCurrent = nullptr;
// A task that decodes one of the pictures a coming dialog shows is waiting to run.
bool gDecodeWaiting = false;

// A slice of the pictures listed to decode soon, in a task of its own between two frames: a
// frame that would decode them is spared.
void decodeOneSoon(void*) {
    gDecodeWaiting = false;
    TextureCache::getInstance()->decodeNextSoon();
}
// The RGBA rows of the rectangle being copied; kept between frames, grown (never filled first) as
// a larger rectangle comes.
std::unique_ptr<std::uint32_t[]> gStaging;
std::size_t gStagingSize = 0;

EM_BOOL onAnimationFrame(double timeMs, void* data) {
    auto* driver = static_cast<WebDriver*>(data);
    driver->frame(0);
    if (!Director::getInstance()->isEnded())
        return EM_TRUE;
    // The game has ended (the player confirmed leaving): the loop stops and the page says so.
    quiz_game_ended();
    return EM_FALSE;
}

}  // namespace

// --- opening -------------------------------------------------------------------------------------

WebDriver* WebDriver::start() {
    if (gCurrent)
        return gCurrent;
    auto* driver = new WebDriver();
    if (!driver->open()) {
        delete driver;
        return nullptr;
    }
    gCurrent = driver;
    return driver;
}

WebDriver* WebDriver::current() {
    return gCurrent;
}

WebDriver::~WebDriver() {
    if (gCurrent == this)
        gCurrent = nullptr;
    Director::resetInstance();
}

bool WebDriver::open() {
    Director::resetInstance();
    mRenderer = std::make_unique<Renderer>();
    // One thread: this build has no others, and the page's thread is this one.
    mRenderer->setBatchThreads(1);
    mRenderer->setCachedLayerMinPixels(kCachedLayerMinPixels);
    mRenderer->setScaledCopyMaxPixels(Renderer::TWO_FRAMES);
    mRenderer->setZeroColumnsSkipped(true);
    // Pictures decode on this thread: a screen coming in gets them decoded before its fade.
    Director::getInstance()->setTransitionsWaitForPictures(true);
    layout();
    if (mRenderer->getFrameWidth() <= 0)
        return false;
    Director::getInstance()->setRenderHook([this](Scene* scene) {
        Director* director = Director::getInstance();
        float scale = director->getFrameScale();
        mRenderer->setDesignMapping(scale, director->getVisibleOrigin() * -scale);
        // During a cross-fade the frame shows the incoming scene; the page fades the other.
        bool frameLost = false;
        const bool canvasCurrent = !mShowWhole && mUnshown.isEmpty() && !mHidden;
        Scene* drawn = mFade.frameScene(scene, mRenderer, frameLost, canvasCurrent);
        if (frameLost)
            mShowWhole = true;
        if (mRenderer->renderScene(drawn))
            mUnshown.add(mRenderer->lastDamage());
    });
    return true;
}

Size WebDriver::frameSize() const {
    return {static_cast<float>(mRenderer->getFrameWidth()),
            static_cast<float>(mRenderer->getFrameHeight())};
}

// The canvas follows its element: CSS size times the capped pixel ratio, in whole pixels.
void WebDriver::layout() {
    double cssW = quiz_canvas_css_width(), cssH = quiz_canvas_css_height();
    double ratio = std::min<double>(quiz_device_pixel_ratio(), kMaxPixelRatio);
    ratio = std::min(ratio, std::sqrt(kMaxFramePixels / (cssW * cssH)));
    ratio = std::max(ratio, 0.25);
    int width = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    int height = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    mPixelRatio = static_cast<float>(ratio);
    resizeFrame(width, height);
}

bool WebDriver::resizeFrame(int width, int height) {
    if (mRenderer->getFrameWidth() != width || mRenderer->getFrameHeight() != height) {
        if (!mRenderer->setFrameSize(width, height)) {
            log("web: no frame of %dx%d can be had", width, height);
            return false;
        }
        quiz_canvas_set_size(width, height);
        mFade.followFrame(*mRenderer);
        Director::getInstance()->setFrameSize(static_cast<float>(width),
                                              static_cast<float>(height));
        mRenderer->invalidate();
    }
    // A resized canvas has lost its pixels: the whole frame goes to it next time.
    mShowWhole = true;
    mFade.pageLost();
    return true;
}

// --- the frame loop ------------------------------------------------------------------------------

void WebDriver::run() {
    emscripten_request_animation_frame_loop(onAnimationFrame, this);
}

void WebDriver::frame(float dt) {
    Director* director = Director::getInstance();
    if (director->isEnded())
        return;
    double now = emscripten_get_now();
    if (dt <= 0) {
        double elapsed =
            mLastTime < 0 ? director->getAnimationInterval() : (now - mLastTime) / 1000;
        dt = static_cast<float>(std::min<double>(elapsed, kMaxFrameTime));
    }
    mLastTime = now;
    // The page's title follows the view's name, written only when it changes.
    if (GLView* view = director->getOpenGLView(); view && view->getViewName() != mTitle) {
        mTitle = view->getViewName();
        quiz_title(mTitle.c_str());
    }
    director->tick(dt);
    double ticked = emscripten_get_now();
    mTickMs = ticked - now;
    std::uint64_t pixelsBefore = mPixelsShown;
    if (!mHidden)
        present();
    mCopyMs = emscripten_get_now() - ticked;
    if (mRecording && mRecorded.size() < 100000) {
        mRecorded.push_back({static_cast<float>(mTickMs), static_cast<float>(mCopyMs),
                             static_cast<int>(mPixelsShown - pixelsBefore)});
    }
    if (afterFrame)
        afterFrame();
    if (!gDecodeWaiting && TextureCache::getInstance()->hasPicturesToDecodeSoon()) {
        gDecodeWaiting = true;
        emscripten_async_call(decodeOneSoon, nullptr, 0);
    }
}

// --- showing frames ------------------------------------------------------------------------------

// Only the rectangles of the frame the renderer composited since the canvas last got the frame
// are converted to the canvas's byte order and put there, each on its own.
void WebDriver::present() {
    Texture* frame = mRenderer->getFramebuffer();
    if (frame == nullptr)
        return;
    const int width = frame->getPixelsWide(), height = frame->getPixelsHigh();
    const PixelRect shown{0, 0, width, height};
    // The overlay's opacity moves in every frame of a fade, even when no pixel changes.
    mFade.present([this](const Texture& picture, const PixelRect& part) { put(picture, part, 1); });
    // Under a fully opaque overlay (a fade's first frame, which composited the whole incoming
    // picture) the canvas takes its pixels in the next frame.
    if (mFade.hidesCanvas() && mFirstShown)
        return;
    DamageRegion parts = mShowWhole ? DamageRegion(shown) : mUnshown;
    parts.clipTo(shown);
    mShowWhole = false;
    mUnshown.clear();
    if (parts.isEmpty())
        return;
    for (const PixelRect& part : parts)
        put(*frame, part, 0);
    ++mShown;
    if (!mFirstShown) {
        mFirstShown = true;
        if (onFirstFrame)
            onFirstFrame();
        quiz_first_frame();
    }
}

// One rectangle of a frame to a canvas (0: the game's, 1: the fade's), through one putImageData.
void WebDriver::put(const Texture& frame, const PixelRect& part, int canvas) {
    const int w = part.x1 - part.x0, h = part.y1 - part.y0;
    const int stride = frame.getStride() / 4;
    if (const std::size_t size = static_cast<std::size_t>(w) * h; size > gStagingSize) {
        gStaging.reset(new std::uint32_t[size]);
        gStagingSize = size;
    }
    // The frame is opaque premultiplied ARGB words (bytes B, G, R, A); the canvas takes R, G, B, A:
    // four pixels at a time, one byte shuffle each.
    std::uint32_t* out = gStaging.get();
    for (int y = part.y0; y < part.y1; ++y) {
        const std::uint32_t* row = frame.pixels() + static_cast<std::size_t>(y) * stride + part.x0;
        int x = 0;
#ifdef __wasm_simd128__
        for (; x + 4 <= w; x += 4, out += 4) {
            v128_t p = wasm_v128_load(row + x);
            wasm_v128_store(out, wasm_i8x16_shuffle(p, p, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14,
                                                    13, 12, 15));
        }
#endif
        for (; x < w; ++x) {
            std::uint32_t p = row[x];
            *out++ = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        }
    }
    quiz_canvas_put(canvas, gStaging.get(), part.x0, part.y0, w, h);
    mPixelsShown += static_cast<std::uint64_t>(w) * h;
}

void WebDriver::redrawWhole() {
    mRenderer->invalidate();
    mShowWhole = true;
}

// --- events --------------------------------------------------------------------------------------

// kind: 0 down, 1 move, 2 up, 3 cancel. The page passes only its first pointer.
void WebDriver::pointer(int kind, float cssX, float cssY, float elementWidth, float elementHeight) {
    Director* director = Director::getInstance();
    Size frame = frameSize();
    Vec2 at{cssX * frame.width / std::max(elementWidth, 1.0f),
            cssY * frame.height / std::max(elementHeight, 1.0f)};
    switch (kind) {
        case 0:
            if (mTouching)
                return;
            mTouching = true;
            director->injectTouchBegan(0, at);
            break;
        case 1:
            if (mTouching)
                director->injectTouchMoved(0, at);
            break;
        case 2:
            if (!mTouching)
                return;
            mTouching = false;
            director->injectTouchEnded(0, at);
            break;
        default:
            if (!mTouching)
                return;
            mTouching = false;
            director->injectTouchCancelled(0, at);
            break;
    }
}

void WebDriver::backKey() {
    Director* director = Director::getInstance();
    director->injectKeyPressed(KeyCode::KEY_BACK);
    director->injectKeyReleased(KeyCode::KEY_BACK);
}

void WebDriver::visibility(bool visible) {
    if (visible == !mHidden)
        return;
    mHidden = !visible;
    if (mHidden) {
        // A finger on the glass when the page goes away is lifted nowhere.
        if (mTouching) {
            mTouching = false;
            Director::getInstance()->injectTouchCancelled(0, Vec2{-1, -1});
        }
        if (onEnterBackground)
            onEnterBackground();
    } else {
        // The page's pixels may be gone, and the time away is not game time.
        mShowWhole = true;
        mFade.pageLost();
        mLastTime = -1;
        if (onEnterForeground)
            onEnterForeground();
    }
}

}  // namespace engine

// --- entry points of the page's event handlers
// -----------------------------------------------------

extern "C" {

EMSCRIPTEN_KEEPALIVE void quiz_web_pointer(int kind, float x, float y, float w, float h) {
    if (auto* driver = engine::WebDriver::current())
        driver->pointer(kind, x, y, w, h);
}

EMSCRIPTEN_KEEPALIVE void quiz_web_back() {
    if (auto* driver = engine::WebDriver::current())
        driver->backKey();
}

EMSCRIPTEN_KEEPALIVE void quiz_web_visibility(int visible) {
    if (auto* driver = engine::WebDriver::current())
        driver->visibility(visible != 0);
}

EMSCRIPTEN_KEEPALIVE void quiz_web_layout() {
    if (auto* driver = engine::WebDriver::current())
        driver->layout();
}

}  // extern "C"
