#pragma once
// A cross-fade between two scenes shown by the page instead of blended by the renderer: the
// outgoing scene's picture is put once on a second canvas laid over the game's canvas, and the
// page fades that canvas out with its opacity while the incoming scene is drawn on the game's
// canvas as any scene is. A blend of two whole frames in every frame of the fade (two
// full-frame composites) becomes the changed parts of each scene and one style change.
//
// The renderers trade places as the fade starts: the frame's renderer, whose pixels and last
// display list are the outgoing scene's, becomes the fade's, so the outgoing scene costs nothing
// more unless it changes; a second renderer draws the incoming scene, and stays the frame's when
// the fade ends, so the first frame after the fade composites only what changed.
//
// The page's opacity is the renderer's blend quantised the same way (a step of 1/255), so a fade
// looks as the built-in one does; the frames after it are the renderer's own.
#include <memory>

#include "engine/base/Ref.h"
#include "engine/render/DamageRegion.h"

namespace engine {

class Renderer;
class Scene;
class Texture;
class TransitionCrossFade;

class PageFade {
public:
    // Fading on the page can be turned off (the page's address asks for "frame-fade"): every
    // cross-fade is then blended by the renderer, for comparisons.
    PageFade();
    ~PageFade();
    PageFade(const PageFade&) = delete;
    PageFade& operator=(const PageFade&) = delete;

    // The scene the frame's renderer draws this frame: the incoming scene of a cross-fade the
    // page shows (the outgoing one is drawn here), else the running scene itself. Swaps `frame`
    // with the fade's renderer as a fade starts; `frameLost` is then set, as the game's canvas
    // must be given the new frame renderer's pixels whole. `canvasCurrent` says that the game's
    // canvas shows the frame's pixels as they are: the overlay then starts as a copy of it,
    // made by the page, instead of taking the outgoing picture whole from the program.
    Scene* frameScene(Scene* running, std::unique_ptr<Renderer>& frame, bool& frameLost,
                      bool canvasCurrent);
    // The fade's renderer and the overlay's pixels are made, and sized, with the frame's: the
    // first fade does not pay for a frame's memory.
    void followFrame(const Renderer& frame);
    // Shows the outgoing picture's changed parts and the fade's opacity on the overlay, or hides
    // the overlay once no fade runs. `put` copies a rectangle of a frame to the overlay canvas.
    template <typename Put>
    void present(Put&& put);
    // The overlay's pixels are gone (the page was hidden, or resized): whole next time.
    void pageLost() { mShowWhole = true; }
    bool fading() const { return static_cast<bool>(mFade); }
    // The overlay is on show fully opaque (a fade's first frame): the game's canvas underneath
    // cannot be seen, and may take its pixels a frame later.
    bool hidesCanvas() const { return mFade && mOverlayShown && mOpacity >= 1.0; }

private:
    void end();
    const Texture* pictureToShow(DamageRegion& parts);

    std::unique_ptr<Renderer> mOther;
    // The fade being shown, held so that a fade that follows it is never taken for it.
    RefPtr<TransitionCrossFade> mFade;
    bool mEnabled = true;
    bool mShowWhole = true;
    bool mCopyCanvas = false;
    bool mOverlayShown = false;
    DamageRegion mUnshown;
    double mOpacity = -1;
};

template <typename Put>
void PageFade::present(Put&& put) {
    DamageRegion parts;
    const Texture* picture = pictureToShow(parts);
    if (picture == nullptr)
        return;
    for (const PixelRect& part : parts)
        put(*picture, part);
}

}  // namespace engine
