// The page's cross-fade. Sections: the page's side (JavaScript), the frame's scene, the overlay.
#include "engine/platform/web/PageFade.h"

#include <emscripten.h>

#include <cmath>

#include "engine/platform/web/WebDriver.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Transition.h"

// --- the page's side -----------------------------------------------------------------------------

EM_JS(int, quiz_page_fades, (),
      { return new URLSearchParams(location.search).has("frame-fade") ? 0 : 1; });
// The overlay canvas (id "fade", laid over the game's canvas by the page's style sheet): its size,
// and shown at an opacity, or hidden below 0.
EM_JS(void, quiz_fade_overlay, (int width, int height, double opacity), {
    var c = document.getElementById("fade");
    if (!c)
        return;
    if (opacity < 0) {
        c.style.display = "none";
        return;
    }
    if (c.width != width || c.height != height) {
        c.width = width;
        c.height = height;
    }
    c.style.opacity = String(opacity);
    c.style.display = "block";
});

// The overlay takes the game canvas's pixels as they are shown (the same size), one copy by the
// browser.
EM_JS(void, quiz_fade_overlay_from_canvas, (), {
    var c = document.getElementById("fade");
    if (!c || !Module.canvas)
        return;
    if (!c.quizContext)
        c.quizContext = c.getContext("2d", {alpha : false});
    c.quizContext.drawImage(Module.canvas, 0, 0);
});

// The overlay's pixels made ready at the frame's size while it is hidden: the first fade does
// not pay for them.
EM_JS(void, quiz_fade_overlay_prepare, (int width, int height), {
    var c = document.getElementById("fade");
    if (!c)
        return;
    if (c.width != width || c.height != height) {
        c.width = width;
        c.height = height;
    }
    if (!c.quizContext)
        c.quizContext = c.getContext("2d", {alpha : false});
    c.quizContext.fillRect(0, 0, 1, 1);
});

namespace engine {

PageFade::PageFade() : mEnabled(quiz_page_fades() != 0) {}
PageFade::~PageFade() = default;

// --- the frame's scene ---------------------------------------------------------------------------

namespace {
// `to` takes the size and the design mapping of `from`; true when its size changed.
bool follow(Renderer& to, const Renderer& from) {
    bool resized = false;
    if (to.getFrameWidth() != from.getFrameWidth() ||
        to.getFrameHeight() != from.getFrameHeight()) {
        to.setFrameSize(from.getFrameWidth(), from.getFrameHeight());
        to.invalidate();
        resized = true;
    }
    if (!(to.getDesignScale() == from.getDesignScale()) ||
        !(to.getDesignOffset() == from.getDesignOffset())) {
        to.setDesignMapping(from.getDesignScale(), from.getDesignOffset());
    }
    return resized;
}
}  // namespace

static std::unique_ptr<Renderer> newFadeRenderer() {
    auto renderer = std::make_unique<Renderer>();
    renderer->setBatchThreads(1);
    renderer->setCachedLayerMinPixels(WebDriver::kCachedLayerMinPixels);
    renderer->setScaledCopyMaxPixels(Renderer::TWO_FRAMES);
    renderer->setZeroColumnsSkipped(true);
    return renderer;
}

void PageFade::followFrame(const Renderer& frame) {
    if (!mEnabled)
        return;
    if (!mOther)
        mOther = newFadeRenderer();
    // During a fade the fade's renderer is the outgoing scene's, and follows in frameScene.
    if (!mFade) {
        follow(*mOther, frame);
        quiz_fade_overlay_prepare(frame.getFrameWidth(), frame.getFrameHeight());
    }
}

Scene* PageFade::frameScene(Scene* running, std::unique_ptr<Renderer>& frame, bool& frameLost,
                            bool canvasCurrent) {
    auto* fade = mEnabled ? dynamic_cast<TransitionCrossFade*>(running) : nullptr;
    if (fade == nullptr || fade->getOutScene() == nullptr) {
        end();
        return running;
    }
    if (mFade.get() != fade) {
        // The frame's pixels are the outgoing scene's (or, when one fade follows another, the
        // last incoming scene's, which is this one's outgoing scene): they go to the overlay,
        // and the other renderer draws the incoming scene from nothing.
        mFade = fade;
        if (!mOther)
            mOther = newFadeRenderer();
        frame.swap(mOther);
        follow(*frame, *mOther);
        frame->invalidate();
        frameLost = true;
        mShowWhole = !canvasCurrent;
        mCopyCanvas = canvasCurrent;
        mUnshown.clear();
    }
    // The driver sizes and maps the frame's renderer; the outgoing scene's follows it.
    Renderer& out = *mOther;
    if (follow(out, *frame))
        mShowWhole = true;
    if (out.renderScene(fade->getOutScene()))
        mUnshown.add(out.lastDamage());
    // The renderer's blend: the outgoing picture at a whole step of 255.
    mOpacity = static_cast<double>(std::lround(255 * (1 - fade->getProgress()))) / 255.0;
    return fade->getInScene();
}

void PageFade::end() {
    mFade.reset();
    mUnshown.clear();
}

// --- the overlay ---------------------------------------------------------------------------------

// The outgoing picture's parts to put on the overlay (none when no fade runs, or nothing of it
// changed); the overlay's opacity and visibility are set here.
const Texture* PageFade::pictureToShow(DamageRegion& parts) {
    if (!mFade) {
        if (mOverlayShown) {
            quiz_fade_overlay(0, 0, -1);
            mOverlayShown = false;
        }
        return nullptr;
    }
    Texture* picture = mOther ? mOther->getFramebuffer() : nullptr;
    if (picture == nullptr)
        return nullptr;
    const PixelRect whole{0, 0, picture->getPixelsWide(), picture->getPixelsHigh()};
    quiz_fade_overlay(whole.x1, whole.y1, mOpacity);
    mOverlayShown = true;
    // The game's canvas still shows the outgoing picture (the frame's new pixels go to it after
    // this): the overlay starts as its copy, and takes only what changed since.
    if (mCopyCanvas && !mShowWhole)
        quiz_fade_overlay_from_canvas();
    mCopyCanvas = false;
    parts = mShowWhole ? DamageRegion(whole) : mUnshown;
    parts.clipTo(whole);
    mShowWhole = false;
    mUnshown.clear();
    return picture;
}

}  // namespace engine
