// A letter flying from the pool to its box at a phone's size: the frames of its flight and of its
// landing composite a few small rectangles, never the whole frame, though the pool and the box lie
// far apart, and every frame has the pixels of a whole redraw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/render/Renderer.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "puzzle_fixture.h"

using namespace engine;

namespace {

// The game's frames drawn twice, by parts and whole, as the render hook of the running session.
struct TwoRenderers {
    Renderer parts, whole;
    // Frames compared, the most pixels and rectangles one composited, rows unlike a whole redraw.
    std::size_t frames = 0, largest = 0, mostRects = 0, differing = 0;
    bool anyWhole = false;

    explicit TwoRenderers(Size frame) {
        for (Renderer* r : {&parts, &whole}) {
            r->setFrameSize(int(frame.width), int(frame.height));
            r->setBatchThreads(1);
        }
        whole.setDamageRegions(false);
        Director::getInstance()->setRenderHook([this](Scene* scene) { draw(scene); });
    }
    ~TwoRenderers() { Director::getInstance()->setRenderHook(nullptr); }
    void startCounting() {
        frames = largest = mostRects = 0;
        anyWhole = false;
    }

    void draw(Scene* scene) {
        Director* director = Director::getInstance();
        float scale = director->getFrameScale();
        for (Renderer* r : {&parts, &whole})
            r->setDesignMapping(scale, director->getVisibleOrigin() * -scale);
        // The reference records every frame afresh, reusing nothing of the last one.
        whole.invalidate();
        whole.renderScene(scene);
        if (!parts.renderScene(scene))
            return;
        ++frames;
        const DamageRegion& d = parts.lastDamage();
        largest = std::max(largest, d.area());
        mostRects = std::max(mostRects, d.size());
        const PixelRect all{0, 0, parts.getFrameWidth(), parts.getFrameHeight()};
        anyWhole = anyWhole || (d.size() == 1 && d[0] == all);
        std::size_t bytes = std::size_t(parts.getFrameWidth()) * 4;
        for (int y = 0; y < all.y1; ++y) {
            const std::uint32_t* a = parts.pixels() + std::size_t(y) * parts.getStride() / 4;
            const std::uint32_t* b = whole.pixels() + std::size_t(y) * whole.getStride() / 4;
            differing += std::memcmp(a, b, bytes) != 0;
        }
    }
};

}  // namespace

TEST(PuzzleDamage, ALetterLandingCompositesSmallRectanglesNotTheWholeFrame) {
    const Size phone{780, 1688};
    PuzzleFixture f(
        {.catalogue = "CAKE:pz_cat,DOG:pz_dog", .frame = phone, .stored = [](SettingsStore& s) {
             s.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
         }});
    ASSERT_NE(f.open(1, 1), nullptr);
    f.session().advance(1.0f);
    TwoRenderers renderers(phone);
    f.session().frame();
    // From here on each frame is compared with the one before.
    renderers.startCounting();
    ASSERT_TRUE(f.tapLetter('C'));
    f.session().advance(0.5f);
    ASSERT_EQ(f.boxText(0), "C");
    ASSERT_TRUE(f.tapLetter('A'));
    f.session().advance(0.5f);
    ASSERT_EQ(f.boxText(1), "A");
    EXPECT_GT(renderers.frames, 20u);
    EXPECT_EQ(renderers.differing, 0u);
    EXPECT_FALSE(renderers.anyWhole);
    // The pool and the boxes lie far apart: the landing keeps them in rectangles of their own.
    EXPECT_GE(renderers.mostRects, 2u);
    EXPECT_LT(double(renderers.largest), 0.05 * phone.width * phone.height);
}
