// The scene director. Sections: instance, scenes, view, frame, input.
#include "engine/runtime/Director.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/render/Texture.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/GLView.h"
#include "engine/runtime/MainQueue.h"
#include "engine/runtime/Scheduler.h"
#include "engine/runtime/Transition.h"
#include "engine/scene/Scene.h"

namespace engine {

struct Director::Input {
    enum class Kind { TOUCH, KEY_PRESSED, KEY_RELEASED };
    Kind kind;
    EventDispatcher::TouchPhase phase = EventDispatcher::TouchPhase::BEGAN;
    int id = 0;
    Vec2 framePixel;
    KeyCode key = KeyCode::KEY_NONE;
};

// The fingers down at the moment, by id.
struct Director::Touches {
    std::map<int, Touch> active;
};

// --- instance ----------------------------------------------------------------------------------

namespace {
Director* sInstance = nullptr;
}

Director* Director::getInstance() {
    if (sInstance == nullptr)
        sInstance = new Director();
    return sInstance;
}

bool Director::hasInstance() {
    return sInstance != nullptr;
}

void Director::resetInstance() {
    if (sInstance == nullptr)
        return;
    // Scenes are taken down while the director still serves them, then what they left goes.
    sInstance->purge();
    AutoreleasePool::drain();
    Director* old = sInstance;
    sInstance = nullptr;
    delete old;
    AutoreleasePool::drain();
}

Director::Director()
    : mTouches(std::make_unique<Touches>()),
      mScheduler(std::make_unique<Scheduler>()),
      mActionManager(std::make_unique<ActionManager>()),
      mEventDispatcher(std::make_unique<EventDispatcher>()),
      mMainQueue(std::make_unique<MainQueue>()) {
    updateView();
}

Director::~Director() = default;

void Director::purge() {
    endPictureWait();
    mNext.reset();
    if (mRunning) {
        RefPtr<Scene> running = std::move(mRunning);
        running->onExitTransitionDidStart();
        running->onExit();
        running->cleanup();
    }
    std::vector<RefPtr<Scene>> stack = std::move(mStack);
    mStack.clear();
    for (auto& scene : stack)
        scene->cleanup();
    stack.clear();
    mMainQueue->clear();
    mInput.clear();
    mTouches->active.clear();
}

// --- scenes ------------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    if (scene == nullptr || mRunning) {
        log("Director::runWithScene: no scene, or a scene runs already");
        return;
    }
    mStack.emplace_back(scene);
    mNext = scene;
    setNextScene();
}

void Director::pushScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::pushScene: no scene");
        return;
    }
    mStack.emplace_back(scene);
    mNext = scene;
}

void Director::popScene() {
    if (mStack.empty())
        return;
    if (mStack.size() == 1) {
        end();
        return;
    }
    mStack.pop_back();
    mNext = mStack.back();
}

void Director::popToRootScene() {
    if (mStack.size() <= 1)
        return;
    // Scenes under the top left the stage when they were covered; they only need cleaning up.
    // The one on the stage leaves it at the scene change.
    std::vector<RefPtr<Scene>> popped(mStack.begin() + 1, mStack.end());
    mStack.resize(1);
    mNext = mStack.back();
    for (auto& scene : popped) {
        if (scene != mRunning && !scene->isRunning())
            scene->cleanup();
    }
}

void Director::replaceScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::replaceScene: no scene");
        return;
    }
    if (mStack.empty()) {
        runWithScene(scene);
        return;
    }
    mStack.back() = scene;
    mNext = scene;
}

Scene* Director::getSceneAt(std::size_t index) const {
    return index < mStack.size() ? mStack[index].get() : nullptr;
}

std::vector<int> Director::getSceneStackTags() const {
    std::vector<int> tags;
    for (const auto& scene : mStack) {
        auto* transition = dynamic_cast<TransitionScene*>(scene.get());
        tags.push_back(transition ? transition->getInScene()->getTag() : scene->getTag());
    }
    return tags;
}

bool Director::isInSceneStack(const Scene* scene) const {
    return std::any_of(mStack.begin(), mStack.end(),
                       [&](const RefPtr<Scene>& s) { return s.get() == scene; });
}

void Director::finishTransition(TransitionScene* transition, Scene* incoming) {
    for (auto& scene : mStack) {
        if (scene.get() == transition)
            scene = incoming;
    }
    if (!mStack.empty() && mStack.back().get() == incoming)
        mNext = incoming;
}

bool Director::waitForPictures(float dt) {
    auto* transition = dynamic_cast<TransitionScene*>(mNext.get());
    if (!mTransitionsWaitForPictures || !transition || !mRunning) {
        endPictureWait();
        return false;
    }
    if (!mWaitingForPictures) {
        // The frame that asked for the transition built its scene: the transition's first frame
        // (a whole picture of the incoming scene) is a later one, after any decoding.
        mWaitingForPictures = true;
        mInputWasEnabled = mEventDispatcher->isEnabled();
        mEventDispatcher->setEnabled(false);
        return true;
    }
    std::vector<const Texture*> pending;
    if (mPictureWait <= kMaxPictureWait)
        pending = transition->getInScene()->pendingPictures();
    if (pending.empty()) {
        endPictureWait();
        return false;
    }
    mPictureWait += dt;
    // A slice at least, then more while the frame's budget lasts (a picture that does not decode
    // in slices is decoded whole).
    const auto start = std::chrono::steady_clock::now();
    double left = kPictureBudgetMs;
    for (const Texture* picture : pending) {
        picture->decodeSome(left);
        std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        left = kPictureBudgetMs - spent.count();
        if (left <= 0)
            break;
    }
    return true;
}

void Director::endPictureWait() {
    if (mWaitingForPictures)
        mEventDispatcher->setEnabled(mInputWasEnabled);
    mWaitingForPictures = false;
    mPictureWait = 0;
}

void Director::setNextScene() {
    RefPtr<Scene> next = std::move(mNext);
    RefPtr<Scene> old = mRunning;
    if (!next || next == old)
        return;
    bool oldIsTransition = dynamic_cast<TransitionScene*>(old.get()) != nullptr;
    auto* transition = dynamic_cast<TransitionScene*>(next.get());
    // A transition taking over from a plain scene lets that scene stay on the stage while it
    // runs; any other change takes the old scene off now.
    if (old && (transition == nullptr || oldIsTransition)) {
        old->onExitTransitionDidStart();
        old->onExit();
        if (!isInSceneStack(old.get()))
            old->cleanup();
    }
    mRunning = next;
    if (transition != nullptr)
        transition->setOutScene(oldIsTransition ? nullptr : old.get());
    // The incoming scene of a finished transition is on the stage already.
    if (!next->isRunning()) {
        next->onEnter();
        next->onEnterTransitionDidFinish();
    }
    mViewChanged = true;
}

// --- view --------------------------------------------------------------------------------------

void Director::setFrameSize(float width, float height) {
    const Size frameBefore = mFrameSize;
    const Rect visibleBefore = getVisibleRect();
    mFrameSize = {width, height};
    updateView();
    if (frameBefore == mFrameSize && visibleBefore == getVisibleRect())
        return;
    // Every scene that can come back lays out again now: the stacked ones, the running one and
    // both halves of a transition. A scene is told once.
    std::vector<RefPtr<Scene>> scenes(mStack.begin(), mStack.end());
    auto add = [&](Scene* scene) {
        if (scene && std::none_of(scenes.begin(), scenes.end(),
                                  [&](const RefPtr<Scene>& s) { return s.get() == scene; })) {
            scenes.emplace_back(scene);
        }
    };
    add(mRunning.get());
    add(mNext.get());
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (auto* transition = dynamic_cast<TransitionScene*>(scenes[i].get())) {
            add(transition->getInScene());
            add(transition->getOutScene());
        }
    }
    for (const RefPtr<Scene>& scene : scenes) {
        if (!dynamic_cast<TransitionScene*>(scene.get()))
            scene->onVisibleRectChanged(visibleBefore, frameBefore);
    }
    Node::markSceneDirty();
}

void Director::setDesignResolutionSize(float width, float height) {
    mDesignSize = {width, height};
    updateView();
}

void Director::updateView() {
    if (mDesignSize.width <= 0 || mDesignSize.height <= 0 || mFrameSize.width <= 0 ||
        mFrameSize.height <= 0) {
        log("Director: frame %gx%g or design %gx%g is empty; the view keeps its last settings",
            mFrameSize.width, mFrameSize.height, mDesignSize.width, mDesignSize.height);
        return;
    }
    mFrameScale =
        std::max(mFrameSize.width / mDesignSize.width, mFrameSize.height / mDesignSize.height);
    mVisibleSize = {mFrameSize.width / mFrameScale, mFrameSize.height / mFrameScale};
    mVisibleOrigin = {(mDesignSize.width - mVisibleSize.width) / 2,
                      (mDesignSize.height - mVisibleSize.height) / 2};
    mViewChanged = true;
}

Vec2 Director::convertFramePixelToDesign(Vec2 p) const {
    return {mVisibleOrigin.x + p.x / mFrameScale,
            mVisibleOrigin.y + mVisibleSize.height - p.y / mFrameScale};
}

Vec2 Director::convertDesignToFramePixel(Vec2 p) const {
    return {(p.x - mVisibleOrigin.x) * mFrameScale,
            (mVisibleOrigin.y + mVisibleSize.height - p.y) * mFrameScale};
}

// --- frame -------------------------------------------------------------------------------------

void Director::setRenderHook(std::function<void(Scene*)> hook) {
    mRenderHook = std::move(hook);
    mViewChanged = true;
}

void Director::tick(float dt) {
    if (mEnded || !mAnimating)
        return;
    mDeltaTime = dt;
    ++mTotalFrames;
    // 1. Touches and keys that arrived since the last frame.
    drainInput();
    // 2. Timed callbacks and per-frame updates, then the actions.
    mScheduler->update(dt);
    mActionManager->update(dt);
    // 3. Tasks posted by worker threads.
    mMainQueue->drain();
    // A scene change asked for during the frame happens before anything is drawn (unless its
    // transition waits for pictures).
    if (mNext && !waitForPictures(dt))
        setNextScene();
    // 4. What was created this frame and given to no owner goes.
    AutoreleasePool::drain();
    // 5. Draw only when something changed since the last drawn frame.
    if (mRenderHook && mRunning && (mViewChanged || Node::sceneVersion() != mRenderedVersion)) {
        mViewChanged = false;
        mRenderedVersion = Node::sceneVersion();
        mRenderHook(mRunning.get());
    }
}

// --- input -------------------------------------------------------------------------------------

void Director::injectTouchBegan(int id, Vec2 p) {
    mInput.push_back({Input::Kind::TOUCH, EventDispatcher::TouchPhase::BEGAN, id, p});
}
void Director::injectTouchMoved(int id, Vec2 p) {
    mInput.push_back({Input::Kind::TOUCH, EventDispatcher::TouchPhase::MOVED, id, p});
}
void Director::injectTouchEnded(int id, Vec2 p) {
    mInput.push_back({Input::Kind::TOUCH, EventDispatcher::TouchPhase::ENDED, id, p});
}
void Director::injectTouchCancelled(int id, Vec2 p) {
    mInput.push_back({Input::Kind::TOUCH, EventDispatcher::TouchPhase::CANCELLED, id, p});
}
void Director::injectKeyPressed(KeyCode key) {
    mInput.push_back({Input::Kind::KEY_PRESSED, {}, 0, {}, key});
}
void Director::injectKeyReleased(KeyCode key) {
    mInput.push_back({Input::Kind::KEY_RELEASED, {}, 0, {}, key});
}

void Director::drainInput() {
    using Phase = EventDispatcher::TouchPhase;
    std::vector<Input> batch;
    batch.swap(mInput);
    for (const Input& in : batch) {
        // The scene is looked up per event: a handler may have changed the stage.
        Scene* root = mRunning.get();
        if (in.kind != Input::Kind::TOUCH) {
            mEventDispatcher->dispatchKey(in.key, in.kind == Input::Kind::KEY_PRESSED, root);
            continue;
        }
        Vec2 location = convertFramePixelToDesign(in.framePixel);
        auto& active = mTouches->active;
        auto it = active.find(in.id);
        if (in.phase == Phase::BEGAN) {
            if (it != active.end()) {
                log("Director: touch %d began twice; the first one is cancelled", in.id);
                Touch stale = it->second;
                active.erase(it);
                mEventDispatcher->dispatchTouch(Phase::CANCELLED, stale, root);
            }
            it = active.emplace(in.id, Touch(in.id, location)).first;
            Touch touch = it->second;
            mEventDispatcher->dispatchTouch(Phase::BEGAN, touch, root);
            continue;
        }
        // Moves and ends of a finger that never went down are noise.
        if (it == active.end())
            continue;
        it->second.moveTo(location);
        Touch touch = it->second;
        if (in.phase != Phase::MOVED)
            active.erase(it);
        mEventDispatcher->dispatchTouch(in.phase, touch, root);
    }
}

void Director::setOpenGLView(GLView* view) {
    mView = view;
}

}  // namespace engine
