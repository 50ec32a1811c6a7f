#pragma once
// The game's frames drawn twice while a test plays, by damage rectangles and whole, so that a test
// sees every frame that composited pixels unlike a whole redraw of the same scene.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/render/Renderer.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"

// The game's frames drawn twice, by parts and whole, as the render hook of the running session.
struct TwoRenderers {
    engine::Renderer parts, whole;
    // Frames compared, the most pixels and rectangles one composited, rows unlike a whole redraw.
    std::size_t frames = 0, largest = 0, mostRects = 0, differing = 0;
    bool anyWhole = false;

    explicit TwoRenderers(engine::Size frame) {
        for (engine::Renderer* r : {&parts, &whole}) {
            r->setFrameSize(int(frame.width), int(frame.height));
            r->setBatchThreads(1);
        }
        whole.setDamageRegions(false);
        engine::Director::getInstance()->setRenderHook(
            [this](engine::Scene* scene) { draw(scene); });
    }
    ~TwoRenderers() { engine::Director::getInstance()->setRenderHook(nullptr); }
    void startCounting() {
        frames = largest = mostRects = 0;
        anyWhole = false;
    }

    void draw(engine::Scene* scene) {
        engine::Director* director = engine::Director::getInstance();
        float scale = director->getFrameScale();
        // A frame that changes size is followed, as the session's own renderer follows it.
        const engine::Size frame = director->getFrameSize();
        for (engine::Renderer* r : {&parts, &whole}) {
            r->setFrameSize(int(frame.width), int(frame.height));
            r->setDesignMapping(scale, director->getVisibleOrigin() * -scale);
        }
        // The reference records every frame afresh, reusing nothing of the last one.
        whole.invalidate();
        whole.renderScene(scene);
        if (!parts.renderScene(scene))
            return;
        ++frames;
        const engine::DamageRegion& d = parts.lastDamage();
        largest = std::max(largest, d.area());
        mostRects = std::max(mostRects, d.size());
        const engine::PixelRect all{0, 0, parts.getFrameWidth(), parts.getFrameHeight()};
        anyWhole = anyWhole || (d.size() == 1 && d[0] == all);
        std::size_t bytes = std::size_t(parts.getFrameWidth()) * 4;
        for (int y = 0; y < all.y1; ++y) {
            const std::uint32_t* a = parts.pixels() + std::size_t(y) * parts.getStride() / 4;
            const std::uint32_t* b = whole.pixels() + std::size_t(y) * whole.getStride() / 4;
            differing += std::memcmp(a, b, bytes) != 0;
        }
    }
};
