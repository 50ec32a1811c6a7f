#pragma once
// Scene transitions: a scene that holds the outgoing and the incoming scene for a while, then
// hands the stage to the incoming one. Use with Director::pushScene or replaceScene. Touches and
// keys are dropped while a transition runs.
//
// Stage hooks: the outgoing scene hears exit-transition-started and the incoming one enter when
// the transition starts; when it is over the outgoing one exits (and is cleaned up if it left the
// scene stack) and the incoming one hears enter-transition-finished.
#include <memory>

#include "engine/base/Ref.h"
#include "engine/scene/Scene.h"

namespace engine {

class TransitionScene : public Scene {
public:
    static TransitionScene* create(float duration, Scene* scene);
    bool initWithDuration(float duration, Scene* scene);
    const char* getTypeName() const override { return "TransitionScene"; }

    Scene* getInScene() const { return mInScene.get(); }
    Scene* getOutScene() const { return mOutScene.get(); }
    float getDuration() const { return mDuration; }
    bool isFinished() const { return mFinished; }

    // Set by the director as the transition takes the stage.
    void setOutScene(Scene* scene) { mOutScene = scene; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const Mat4& parentTransform) override;

protected:
    // Shows progress t in [0, 1]; at 1 the incoming scene must look as it will on its own.
    virtual void progress(float t) {}
    // Puts both scenes back as they were before the transition touched them.
    virtual void restoreScenes() {}

private:
    void finish();

    RefPtr<Scene> mInScene, mOutScene;
    float mDuration = 0;
    double mElapsed = 0;
    bool mFinished = false;
};

// The picture of the outgoing scene fades out over the picture of the incoming one: each scene
// is drawn whole into a picture of its own the size of the frame, and the two are blended, so
// half way every pixel is the mean of the two scenes' pixels (a scene's own parts never show
// through each other as they would if every node faded by itself).
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float duration, Scene* scene);
    TransitionCrossFade();
    ~TransitionCrossFade() override;
    const char* getTypeName() const override { return "TransitionCrossFade"; }
    void visit(Renderer& renderer, const Mat4& parentTransform) override;
    // How far the fade has come, 0 to 1: the outgoing picture is drawn at 1 - progress.
    float getProgress() const { return mProgress; }

protected:
    void progress(float t) override;

private:
    std::unique_ptr<Renderer> mInPicture, mOutPicture;
    float mProgress = 0;
};

}  // namespace engine
