// The layout and scene-access helpers of Utils.
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "shell/Protocol.h"
#include "ui/ScreenMetrics.h"
#include "ui/Utils.h"

using engine::Director;
using ui::ScreenMetrics;

namespace {
// The two scenes whose layers the bridge callbacks and dialogs look up.
constexpr int kPuzzleSceneTag = protocol::kPuzzleScene;
constexpr int kMainMenuSceneTag = protocol::kMainMenuScene;
}  // namespace

// Squeezes the full design width into a visible band centred in it. With 600 visible, 0 maps to
// 84, 384 stays 384 and 768 maps to 684.
float Utils::getX(float x) {
    const float visibleWidth = ScreenMetrics::current().visibleSize().width;
    return x / ui::kDesignWidth * visibleWidth + (ui::kDesignWidth - visibleWidth) * 0.5f;
}

float Utils::getY(float y) {
    const float visibleHeight = ScreenMetrics::current().visibleSize().height;
    return y / ui::kDesignHeight * visibleHeight + (ui::kDesignHeight - visibleHeight) * 0.5f;
}

// Sizes follow the frame's pixels, not the visible band: on a 1536-pixel-wide frame, 100 becomes
// 200.
float Utils::getSizeWidth(float w) {
    return w * ScreenMetrics::current().frameSize().width / ui::kDesignWidth;
}

float Utils::getSizeHeight(float h) {
    return h * ScreenMetrics::current().frameSize().height / ui::kDesignHeight;
}

engine::Node* Utils::layerWithTag(int tag) {
    // No scene may be running yet, hence the null check before its tag is read.
    engine::Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene)
        return nullptr;
    if (scene->getTag() != kPuzzleSceneTag && scene->getTag() != kMainMenuSceneTag)
        return nullptr;
    // Looks among direct children only; a deeper node with this tag is not found.
    return scene->getChildByTag(tag);
}
