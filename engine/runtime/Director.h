#pragma once
// The scene director: the scene stack, the view (frame size in pixels, design size scaled to
// cover the frame and cropped to it), the frame loop and the engine's per-frame services.
// Main thread only, apart from MainQueue::post.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/runtime/EventListener.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class GLView;
class MainQueue;
class Scene;
class Scheduler;
class TransitionScene;

class Director {
public:
    static Director* getInstance();
    static bool hasInstance();
    // Tears the director down (scenes leave the stage and are cleaned up, queued tasks and input
    // dropped) so that the next getInstance() starts from a clean state. For tests and drivers.
    static void resetInstance();

    // --- scenes ----------------------------------------------------------------------------------
    // The first scene enters the stage at once; later changes take effect at the end of the
    // frame's updates, so they are safe from any callback.
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    // Popping the last scene ends the game.
    void popScene();
    void popToRootScene();
    void replaceScene(Scene* scene);
    // The scene on the stage: during a transition, the transition itself.
    Scene* getRunningScene() const { return mRunning.get(); }
    std::size_t getSceneStackSize() const { return mStack.size(); }
    Scene* getSceneAt(std::size_t index) const;
    // The tags of the stacked scenes, bottom to top; a transition shows its incoming scene's tag.
    std::vector<int> getSceneStackTags() const;
    bool isInSceneStack(const Scene* scene) const;
    // Called by a transition when it is over: the incoming scene takes its place.
    void finishTransition(TransitionScene* transition, Scene* incoming);
    // Where pictures are decoded on the thread that draws (the page), a transition asked for
    // starts in a later frame than the one that asked (which built its scene), once its incoming
    // scene's pictures are decoded, a few in each frame; meanwhile the running scene stays on
    // show and touches and keys are dropped, as during the transition itself. Its time then
    // starts with nothing left to decode in its frames. Off by default.
    void setTransitionsWaitForPictures(bool wait) { mTransitionsWaitForPictures = wait; }
    // The longest a transition waits; what is left then decodes as it is drawn.
    static constexpr float kMaxPictureWait = 1.0f;
    // What a frame spends decoding while a transition waits (at least one slice of a picture).
    static constexpr double kPictureBudgetMs = 8.0;
    // Whether a transition asked for is waiting for its pictures.
    bool isWaitingForPictures() const { return mWaitingForPictures; }

    // --- view ------------------------------------------------------------------------------------
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return mFrameSize; }
    // The design area is scaled by max(frame w / design w, frame h / design h) so that it covers
    // the frame; what overhangs is cropped evenly on both sides.
    void setDesignResolutionSize(float width, float height);
    Size getDesignResolutionSize() const { return mDesignSize; }
    Size getWinSize() const { return mDesignSize; }
    Size getVisibleSize() const { return mVisibleSize; }
    Vec2 getVisibleOrigin() const { return mVisibleOrigin; }
    Rect getVisibleRect() const { return {mVisibleOrigin, mVisibleSize}; }
    // Frame pixels per design point.
    float getFrameScale() const { return mFrameScale; }
    void setContentScaleFactor(float factor) { mContentScaleFactor = factor; }
    float getContentScaleFactor() const { return mContentScaleFactor; }
    // Frame pixels have their origin top-left, as windows report them; design points bottom-left.
    Vec2 convertFramePixelToDesign(Vec2 framePixel) const;
    Vec2 convertDesignToFramePixel(Vec2 designPoint) const;

    // --- frame loop ------------------------------------------------------------------------------
    void setAnimationInterval(float seconds) { mAnimationInterval = seconds; }
    float getAnimationInterval() const { return mAnimationInterval; }
    // A stopped loop ignores ticks: nothing updates, nothing is drawn.
    void stopAnimation() { mAnimating = false; }
    void startAnimation() { mAnimating = true; }
    bool isAnimating() const { return mAnimating; }
    // Flags the game as over; the drivers leave their loops.
    void end() { mEnded = true; }
    bool isEnded() const { return mEnded; }

    // One frame: input, scheduler and actions, main-thread tasks, scene change, release of what
    // nobody owns, and drawing when anything changed.
    void tick(float dt);
    float getDeltaTime() const { return mDeltaTime; }
    std::uint64_t getTotalFrames() const { return mTotalFrames; }
    // Called with the running scene in frames that changed something since the last drawn one.
    void setRenderHook(std::function<void(Scene*)> hook);

    // --- input (queued; dispatched at the start of the next frame)
    // --------------------------------
    void injectTouchBegan(int id, Vec2 framePixel);
    void injectTouchMoved(int id, Vec2 framePixel);
    void injectTouchEnded(int id, Vec2 framePixel);
    void injectTouchCancelled(int id, Vec2 framePixel);
    void injectKeyPressed(KeyCode key);
    void injectKeyReleased(KeyCode key);

    // The view the platform drew into; the director keeps a reference to it.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return mView.get(); }
    // Frame statistics are never drawn by this engine; the switch is kept for callers.
    void setDisplayStats(bool display) { mDisplayStats = display; }
    bool isDisplayStats() const { return mDisplayStats; }

    Scheduler* getScheduler() const { return mScheduler.get(); }
    ActionManager* getActionManager() const { return mActionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return mEventDispatcher.get(); }
    MainQueue* getMainQueue() const { return mMainQueue.get(); }

private:
    Director();
    ~Director();
    void purge();
    void setNextScene();
    // True while the next scene is a transition whose incoming scene's pictures are being
    // decoded (some of them in this call); the scene change waits.
    bool waitForPictures(float dt);
    void endPictureWait();
    void updateView();
    void drainInput();

    struct Input;
    std::vector<Input> mInput;
    struct Touches;
    std::unique_ptr<Touches> mTouches;

    std::unique_ptr<Scheduler> mScheduler;
    std::unique_ptr<ActionManager> mActionManager;
    std::unique_ptr<EventDispatcher> mEventDispatcher;
    std::unique_ptr<MainQueue> mMainQueue;

    std::vector<RefPtr<Scene>> mStack;
    RefPtr<Scene> mRunning, mNext;

    Size mFrameSize{768, 1024}, mDesignSize{768, 1024}, mVisibleSize{768, 1024};
    Vec2 mVisibleOrigin;
    float mFrameScale = 1, mContentScaleFactor = 1;
    float mAnimationInterval = 1.0f / 60, mDeltaTime = 0;
    std::uint64_t mTotalFrames = 0, mRenderedVersion = 0;
    bool mAnimating = true, mEnded = false, mViewChanged = true;
    std::function<void(Scene*)> mRenderHook;
    RefPtr<GLView> mView;
    bool mDisplayStats = false;
    bool mTransitionsWaitForPictures = false, mWaitingForPictures = false, mInputWasEnabled = true;
    float mPictureWait = 0;
};

}  // namespace engine
