#include "engine/runtime/Transition.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"

namespace engine {

TransitionScene* TransitionScene::create(float duration, Scene* scene) {
    return makeRef<TransitionScene>(
        [&](TransitionScene& t) { return t.initWithDuration(duration, scene); });
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (scene == nullptr) {
        log("TransitionScene: no incoming scene");
        return false;
    }
    if (!Scene::init())
        return false;
    mDuration = std::max(duration, 0.0f);
    mInScene = scene;
    return true;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    // The two scenes are half on the stage; nothing may tap or key into either of them.
    Director::getInstance()->getEventDispatcher()->setEnabled(false);
    if (mOutScene)
        mOutScene->onExitTransitionDidStart();
    mInScene->onEnter();
    progress(0);
    scheduleUpdate();
}

void TransitionScene::update(float dt) {
    mElapsed += dt;
    // The same tolerance as timed actions: 30 frames of 1/60 s make 0.5 s.
    if (mElapsed >= mDuration - 1e-4) {
        finish();
        return;
    }
    progress(static_cast<float>(mElapsed / mDuration));
}

void TransitionScene::finish() {
    if (mFinished)
        return;
    mFinished = true;
    unscheduleUpdate();
    progress(1);
    restoreScenes();
    Director::getInstance()->finishTransition(this, mInScene.get());
}

void TransitionScene::onExit() {
    Scene::onExit();
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    if (!mFinished) {
        // Interrupted by another scene change: both scenes leave the stage.
        restoreScenes();
        if (mInScene->isRunning()) {
            mInScene->onExitTransitionDidStart();
            mInScene->onExit();
        }
    }
    if (mOutScene && mOutScene->isRunning())
        mOutScene->onExit();
    if (mFinished)
        mInScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    Director* director = Director::getInstance();
    // A scene still on the stack (pushed over) comes back later; any other is gone for good.
    if (mOutScene && !director->isInSceneStack(mOutScene.get()) && !mOutScene->isRunning()) {
        mOutScene->cleanup();
    }
    if (!mFinished && !director->isInSceneStack(mInScene.get()) && !mInScene->isRunning()) {
        mInScene->cleanup();
    }
    mOutScene.reset();
}

void TransitionScene::visit(Renderer& renderer, const Mat4& parentTransform) {
    mInScene->visit(renderer, parentTransform);
    if (mOutScene)
        mOutScene->visit(renderer, parentTransform);
}

TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene) {
    return makeRef<TransitionCrossFade>(
        [&](TransitionCrossFade& t) { return t.initWithDuration(duration, scene); });
}

TransitionCrossFade::TransitionCrossFade() = default;
TransitionCrossFade::~TransitionCrossFade() = default;

void TransitionCrossFade::progress(float t) {
    mProgress = std::clamp(t, 0.0f, 1.0f);
    // The blend changes every frame even when neither scene does.
    Node::markSceneDirty();
}

namespace {
// Draws the scene into the picture, at the frame's size and with its design mapping.
void drawPicture(std::unique_ptr<Renderer>& picture, const Renderer& frame, Scene* scene) {
    if (!picture)
        picture = std::make_unique<Renderer>();
    if (picture->getFrameWidth() != frame.getFrameWidth() ||
        picture->getFrameHeight() != frame.getFrameHeight()) {
        picture->setFrameSize(frame.getFrameWidth(), frame.getFrameHeight());
    }
    if (!(picture->getDesignScale() == frame.getDesignScale()) ||
        !(picture->getDesignOffset() == frame.getDesignOffset())) {
        picture->setDesignMapping(frame.getDesignScale(), frame.getDesignOffset());
    }
    picture->renderScene(scene);
}
}  // namespace

void TransitionCrossFade::visit(Renderer& renderer, const Mat4& parentTransform) {
    Scene* out = getOutScene();
    if (out == nullptr || renderer.getFrameWidth() <= 0 || renderer.getFrameHeight() <= 0) {
        TransitionScene::visit(renderer, parentTransform);
        return;
    }
    drawPicture(mInPicture, renderer, getInScene());
    drawPicture(mOutPicture, renderer, out);
    // Each picture covers the frame exactly: one picture pixel on one frame pixel.
    Quad quad;
    quad.rect = renderer.getVisibleRect();
    quad.texture = mInPicture->getFramebuffer();
    renderer.drawQuad(quad, Mat4::identity());
    quad.texture = mOutPicture->getFramebuffer();
    quad.opacity = static_cast<std::uint8_t>(std::lround(255 * (1 - mProgress)));
    if (quad.opacity > 0)
        renderer.drawQuad(quad, Mat4::identity());
}

}  // namespace engine
