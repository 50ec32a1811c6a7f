#pragma once
// Shared set-up of the action tests: a root node on stage, nodes under it, and frames of 1/60 s
// stepped through the director's action manager with the release pool drained after each frame,
// as the frame loop does, so that a node removed by an action is really gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionManager.h"
#include "engine/actions/Actions.h"
#include "engine/base/Ref.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Node.h"

namespace actions_test {

inline constexpr float kFrame = 1.0f / 60.0f;

class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AutoreleasePool::drain();
        mRoot = engine::Node::create();
        mRoot->retain();
        mRoot->onEnter();
    }

    void TearDown() override {
        mRoot->removeAllChildren();
        mRoot->onExit();
        mRoot->release();
        frames(1);
    }

    engine::ActionManager& manager() {
        return *engine::Director::getInstance()->getActionManager();
    }

    // A node under the root, owned by the root alone once the frame's pool has drained.
    engine::Node* addNode(engine::Vec2 position = {}) {
        engine::Node* node = engine::Node::create();
        node->setPosition(position);
        mRoot->addChild(node);
        return node;
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            manager().update(kFrame);
            engine::AutoreleasePool::drain();
        }
    }

    // The first frame in which an action run before the first frame has seen `seconds` pass:
    // every frame it is stepped in, its first included, adds 1/60 s.
    static int frameAt(float seconds) {
        return std::max(1, static_cast<int>(std::ceil(seconds * 60.0f - 1e-3f)));
    }

    engine::Node* mRoot = nullptr;
};

}  // namespace actions_test
