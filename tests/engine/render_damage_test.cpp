// Frames composited only where they differ from the last one: a renderer that redraws the changed
// part and one that redraws every frame whole see the same changing scene, and every pixel of
// every frame must agree; a small change composites a small area and leaves the rest alone.
#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Layout.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

// A picture of soft colour ramps with a see-through corner, so sampling and blending both show.
Texture* rampTexture(int w, int h, int seed) {
    std::vector<Color4B> pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            auto a = std::uint8_t(x + y < 3 ? 90 : 255);
            pixels.push_back(Color4B{std::uint8_t((x * 37 + seed * 50) & 255),
                                     std::uint8_t((y * 53 + seed * 20) & 255),
                                     std::uint8_t(((x ^ y) * 29 + seed) & 255), a});
        }
    }
    return makeTexture(w, h, pixels);
}

std::vector<std::uint32_t> framePixels(const Renderer& r) {
    const Texture* f = r.getFramebuffer();
    std::vector<std::uint32_t> out;
    for (int y = 0; y < f->getPixelsHigh(); ++y) {
        for (int x = 0; x < f->getPixelsWide(); ++x)
            out.push_back(f->pixelAt(x, y));
    }
    return out;
}

class DamageTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        root = Node::create();
        root->retain();
        for (Renderer* r : {&whole, &parts}) {
            r->setFrameSize(96, 128);
            r->setClearColor({20, 30, 40, 255});
            r->setBatchThreads(1);
            // The cached layer at this small size too.
            r->setCachedLayerMinPixels(0);
        }
        whole.setDamageRegions(false);
    }
    void TearDown() override {
        root->release();
        RenderTest::TearDown();
    }
    Sprite* sprite(Node* parent, int w, int h, int seed, Vec2 at) {
        Sprite* s = Sprite::createWithTexture(rampTexture(w, h, seed));
        s->setPosition(at);
        parent->addChild(s);
        return s;
    }
    // Draws the scene both ways; false (with a message) at the first pixel that differs.
    ::testing::AssertionResult bothAgree(int step) {
        whole.renderScene(root);
        parts.renderScene(root);
        PixelRect d = parts.lastDamage();
        if (!d.isEmpty())
            smallest = std::min(smallest, (d.x1 - d.x0) * (d.y1 - d.y0));
        std::vector<std::uint32_t> a = framePixels(whole), b = framePixels(parts);
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                return ::testing::AssertionFailure()
                       << "step " << step << ": pixel (" << i % 96 << ", " << i / 96 << ") is "
                       << std::hex << b[i] << " instead of " << a[i];
            }
        }
        return ::testing::AssertionSuccess();
    }

    Renderer whole, parts;
    Node* root = nullptr;
    int smallest = 96 * 128;  // the smallest area a frame of `parts` composited
};

}  // namespace

TEST_F(DamageTest, ChangedPartsGiveExactlyThePixelsOfAWholeRedraw) {
    // A backdrop over most of the frame (the clear colour shows above it).
    Sprite* back = sprite(root, 24, 25, 0, {48, 50});
    back->setScale(4);
    Sprite* mover = sprite(root, 10, 8, 1, {20, 20});
    Sprite* swell = sprite(root, 12, 12, 2, {70, 30});
    Sprite* fade = sprite(root, 9, 11, 3, {30, 90});
    Sprite* turn = sprite(root, 14, 10, 4, {70, 95});
    Sprite* tilt = sprite(root, 16, 16, 5, {48, 64});
    Layout* clip = Layout::create();
    clip->setContentSize(Size(30, 20));
    clip->setPosition(Vec2(5, 100));
    clip->setClippingEnabled(true);
    root->addChild(clip);
    Sprite* clipped = sprite(clip, 12, 12, 6, {0, 10});
    ParticleSystem* sparks = ParticleSystem::createWithTotalParticles(40);
    ASSERT_NE(sparks, nullptr);
    ParticleEmitter e = sparks->getEmitter();
    e.totalParticles = 40;
    e.emissionRate = 60;
    e.life = 0.6f;
    e.angleVar = 180;
    e.speed = 60;
    e.startSize = 24;
    e.startSizeVar = 8;
    e.endSize = 10;
    sparks->setEmitter(e);
    sparks->setTexture(rampTexture(4, 4, 7));
    sparks->setBlendFunc(BlendMode::Additive);
    sparks->setPosition(60, 60);
    root->addChild(sparks);
    Sprite* added = nullptr;

    // Each step changes the scene a little, the way frames of a running game do.
    const std::vector<std::function<void(int)>> changes = {
        [&](int i) { mover->setPosition(20 + i * 1.37f, 20 + i * 0.61f); },
        [&](int i) { swell->setScale(1 + 0.09f * float(i % 5)); },
        [&](int i) { fade->setOpacity(std::uint8_t(255 - i * 23)); },
        [&](int i) {
            fade->setColor(Color3B{255, std::uint8_t(200 - i * 9), 120});
        },
        [&](int i) { turn->setRotation(float(i) * 17.5f); },
        [&](int i) {
            tilt->setRotation3D({0, float(i) * 8, 0});
        },
        [&](int i) { clipped->setPosition(Vec2(float(i) * 3.3f - 8, 10)); },
        [&](int) { sparks->update(1.0f / 30); },
        [&](int i) {
            if (i == 3)
                added = sprite(root, 8, 8, 8, {10, 60});
            if (i == 7 && added)
                added->removeFromParent();
        },
        [&](int i) { root->reorderChild(mover, i % 2 == 0 ? 0 : 10); },
    };
    ASSERT_TRUE(bothAgree(0));
    for (int i = 1; i <= 10; ++i) {
        for (const auto& change : changes)
            change(i);
        ASSERT_TRUE(bothAgree(i));
        // One change at a time as well, so each is checked alone.
        for (std::size_t k = 0; k < changes.size(); ++k) {
            changes[k](i + 11);
            ASSERT_TRUE(bothAgree(int(100 * k) + i));
        }
    }
    // The redraws were of parts: single changes composited a small share of the frame.
    EXPECT_EQ(whole.lastDamage(), (PixelRect{0, 0, 96, 128}));
    EXPECT_LT(smallest, 96 * 128 / 10);
}

TEST_F(DamageTest, SmallChangeCompositesOnlyItsOwnPixels) {
    Sprite* back = sprite(root, 24, 32, 0, {48, 64});
    back->setScale(4);
    Sprite* dot = sprite(root, 4, 4, 1, {20.5f, 30.5f});
    dot->setAnchorPoint(Vec2(0, 0));
    parts.renderScene(root);
    EXPECT_EQ(parts.lastDamage(), (PixelRect{0, 0, 96, 128}));  // the first frame is whole

    // A mark outside the change stays, which shows those pixels were not composited again.
    Texture* frame = parts.getFramebuffer();
    frame->pixels()[5 * 96 + 5] = 0xff123456;
    dot->setPosition(22.5f, 30.5f);
    ASSERT_TRUE(parts.renderScene(root));
    // Frame rows run down: the dot's box at x 20..24 then 22..26, y 128 - 34.5 .. 128 - 30.5.
    PixelRect damage = parts.lastDamage();
    EXPECT_EQ(damage, (PixelRect{20, 93, 26, 97}));
    EXPECT_EQ(frame->pixels()[5 * 96 + 5], 0xff123456u);

    // Nothing that is drawn changes: nothing is composited.
    dot->setPosition(22.5f, 30.5f);
    root->addChild(Node::create());
    parts.renderScene(root);
    EXPECT_TRUE(parts.lastDamage().isEmpty());

    // A change of set-up redraws the whole frame, mark and all.
    parts.setClearColor({0, 0, 0, 255});
    dot->setPosition(21, 31);
    parts.renderScene(root);
    EXPECT_EQ(parts.lastDamage(), (PixelRect{0, 0, 96, 128}));
    EXPECT_NE(frame->pixels()[5 * 96 + 5], 0xff123456u);

    // So does drawing by hand into the frame between two scenes.
    parts.drawSolidRect(Rect(0, 0, 96, 128), Mat4::identity(), RED);
    dot->setPosition(20, 31);
    parts.renderScene(root);
    EXPECT_EQ(parts.lastDamage(), (PixelRect{0, 0, 96, 128}));
    EXPECT_NE(frame->pixelAt(0, 0), argb(255, 0, 0));
}

// A large change over a steady backdrop starts from a cached copy of what lies under it; the copy
// is mended where the backdrop changes, and every frame keeps the pixels of a whole redraw.
TEST_F(DamageTest, ChangesOverASteadyBackdropStartFromTheCachedLayer) {
    Sprite* back = sprite(root, 24, 32, 0, {48, 64});
    back->setScale(4);
    Sprite* panel = sprite(root, 20, 20, 1, {40, 70});
    panel->setOpacity(200);
    // Half the frame and more, as a dialog zooming in over a screen.
    Sprite* mover = sprite(root, 12, 10, 2, {40, 50});
    mover->setScale(8);
    ASSERT_TRUE(bothAgree(0));
    for (int i = 1; i <= 4; ++i) {
        mover->setPosition(40 + 3.1f * float(i), 50 + 2.3f * float(i));
        ASSERT_TRUE(bothAgree(i));
    }
    // The backdrop and the panel come from the layer; the mover is composited.
    EXPECT_EQ(parts.getCachedLayerEntries(), 2u);

    // The panel under the mover changes: the layer is mended where the panel lies.
    panel->setColor(Color3B{255, 120, 90});
    mover->setPosition(50, 60);
    ASSERT_TRUE(bothAgree(10));
    EXPECT_EQ(parts.getCachedLayerEntries(), 2u);
    panel->setRotation(20);
    ASSERT_TRUE(bothAgree(11));
    back->setOpacity(200);
    ASSERT_TRUE(bothAgree(12));
    for (int i = 13; i <= 16; ++i) {
        mover->setPosition(50 - 2.7f * float(i - 10), 60);
        ASSERT_TRUE(bothAgree(i));
    }
    EXPECT_EQ(parts.getCachedLayerEntries(), 2u);

    // Something new drawn below the mover, and a change of set-up.
    Sprite* added = sprite(root, 8, 8, 3, {70, 100});
    root->reorderChild(added, -1);
    mover->setPosition(45, 55);
    ASSERT_TRUE(bothAgree(20));
    whole.setClearColor({200, 10, 10, 255});
    parts.setClearColor({200, 10, 10, 255});
    back->setScale(3);
    for (int i = 21; i <= 24; ++i) {
        mover->setPosition(45 - 4.0f * float(i - 20), 55);
        ASSERT_TRUE(bothAgree(i));
    }
    EXPECT_GT(parts.getCachedLayerEntries(), 0u);
}

// The composite log holds every call a frame made: replayed straight to pixman, frame after
// frame into one frame and one layer, it leaves exactly our pixels (scaled, turned, faded and
// tinted quads, fills, the cached layer and its copies).
TEST_F(DamageTest, TheCompositeLogReplaysToTheSamePixels) {
    Sprite* back = sprite(root, 24, 32, 0, {48, 64});
    back->setScale(4);
    Sprite* turn = sprite(root, 14, 10, 1, {30, 40});
    turn->setRotation(30);
    Sprite* tint = sprite(root, 10, 10, 2, {70, 90});
    tint->setColor(Color3B{255, 100, 50});
    tint->setOpacity(180);
    Sprite* mover = sprite(root, 12, 10, 3, {40, 50});
    mover->setScale(8);
    RefPtr<Texture> frame = Texture::create(96, 128), layer = Texture::create(96, 128);
    for (int step = 0; step < 8; ++step) {
        mover->setPosition(40 + 2.5f * float(step), 50);
        turn->setRotation(30 + 11.0f * float(step));
        CompositeLog log;
        parts.setCompositeLog(&log);
        parts.renderScene(root);
        parts.setCompositeLog(nullptr);
        ASSERT_FALSE(log.empty());
        for (const LoggedCall& call : log) {
            Texture* into = call.intoLayer ? layer.get() : frame.get();
            const PixelRect& r = call.rect;
            if (call.kind == LoggedCall::Kind::Fill) {
                pixman_fill(into->pixels(), into->getStride() / 4, 32, r.x0, r.y0, r.x1 - r.x0,
                            r.y1 - r.y0, call.color);
                continue;
            }
            pixman_image_t* source = makeLoggedImage(call.source);
            pixman_image_t* mask = makeLoggedImage(call.mask);
            pixman_image_composite32(call.op, source, mask, into->image(), call.sourceX,
                                     call.sourceY, 0, 0, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
            pixman_image_unref(source);
            if (mask)
                pixman_image_unref(mask);
        }
        // The replay's layer copies read our layer's pixels, as the log shares them.
        for (int i = 0; i < 96 * 128; ++i) {
            ASSERT_EQ(frame->pixels()[i], parts.getFramebuffer()->pixels()[i])
                << "step " << step << ", pixel " << i;
        }
    }
    EXPECT_GT(parts.getCachedLayerEntries(), 0u);
}
