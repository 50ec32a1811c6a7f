// The layout and scene-access helpers of Utils.
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "shell/Protocol.h"
#include "ui/Utils.h"

using engine::Director;

namespace {
// The two scenes whose layers the bridge callbacks and dialogs look up.
constexpr int kPuzzleSceneTag = protocol::kPuzzleScene;
constexpr int kMainMenuSceneTag = protocol::kMainMenuScene;
}  // namespace

float Utils::getX(float x) {
    float visibleWidth = Director::getInstance()->getVisibleSize().width;
    return x / 768.0f * visibleWidth + (768.0f - visibleWidth) * 0.5f;
}

float Utils::getY(float y) {
    float visibleHeight = Director::getInstance()->getVisibleSize().height;
    return y / 1024.0f * visibleHeight + (1024.0f - visibleHeight) * 0.5f;
}

float Utils::getSizeWidth(float w) {
    return w * Director::getInstance()->getFrameSize().width / 768.0f;
}

float Utils::getSizeHeight(float h) {
    return h * Director::getInstance()->getFrameSize().height / 1024.0f;
}

engine::Node* Utils::layerWithTag(int tag) {
    engine::Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene)
        return nullptr;
    if (scene->getTag() != kPuzzleSceneTag && scene->getTag() != kMainMenuSceneTag)
        return nullptr;
    return scene->getChildByTag(tag);
}
