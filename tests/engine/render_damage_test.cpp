// Frames composited only where they differ from the last one: a renderer that redraws the changed
// part and one that redraws every frame whole see the same changing scene, and every pixel of
// every frame must agree; a small change composites a small area and leaves the rest alone.
#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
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

// Issues a frame's logged calls straight to pixman, into the replay's frame or layer.
void replay(const CompositeLog& log, Texture* frame, Texture* layer) {
    for (const LoggedCall& call : log) {
        Texture* into = call.intoLayer ? layer : frame;
        const PixelRect& r = call.rect;
        if (call.kind == LoggedCall::Kind::Fill) {
            pixman_fill(into->pixels(), into->getStride() / 4, 32, r.x0, r.y0, r.x1 - r.x0,
                        r.y1 - r.y0, call.color);
            continue;
        }
        pixman_image_t* source = makeLoggedImage(call.source);
        pixman_image_t* mask = makeLoggedImage(call.mask);
        pixman_image_composite32(call.op, source, mask, into->image(), call.sourceX, call.sourceY,
                                 0, 0, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        pixman_image_unref(source);
        if (mask)
            pixman_image_unref(mask);
    }
}

std::vector<std::uint32_t> framePixels(const Renderer& r) {
    const Texture* f = r.getFramebuffer();
    std::vector<std::uint32_t> out;
    for (int y = 0; y < f->getPixelsHigh(); ++y) {
        const std::uint32_t* row = f->pixels() + std::size_t(y) * (f->getStride() / 4);
        out.insert(out.end(), row, row + f->getPixelsWide());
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
        // The reference samples every scaled quad; `parts` keeps copies of those that hold still,
        // as the page's renderers do.
        parts.setScaledCopyMaxPixels(Renderer::TWO_FRAMES);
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
        // The reference records every frame afresh, reusing nothing of the last one.
        whole.invalidate();
        whole.renderScene(root);
        parts.renderScene(root);
        const DamageRegion& d = parts.lastDamage();
        if (!d.isEmpty())
            smallest = std::min(smallest, int(d.area()));
        // The rectangles lie in the frame and never overlap, so no pixel is composited twice.
        const PixelRect frame{0, 0, parts.getFrameWidth(), parts.getFrameHeight()};
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (d[i].isEmpty() || !(d[i].intersection(frame) == d[i]))
                return ::testing::AssertionFailure() << "step " << step << ": a rectangle outside";
            for (std::size_t j = i + 1; j < d.size(); ++j) {
                if (!d[i].intersection(d[j]).isEmpty())
                    return ::testing::AssertionFailure() << "step " << step << ": overlapping";
            }
        }
        std::vector<std::uint32_t> a = framePixels(whole), b = framePixels(parts);
        const std::size_t w = std::size_t(frame.x1);
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                return ::testing::AssertionFailure()
                       << "step " << step << ": pixel (" << i % w << ", " << i / w << ") is "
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
    EXPECT_EQ(whole.lastDamage().bounds(), (PixelRect{0, 0, 96, 128}));
    EXPECT_LT(smallest, 96 * 128 / 10);
}

// Changes in several places of one frame are composited each in a rectangle of its own, and every
// frame still has the pixels of a whole redraw. The scene is laid out in the same 96 x 128 points,
// shown four times larger, so small changes lie far apart in pixels.
TEST_F(DamageTest, SeveralChangedRectanglesGiveExactlyThePixelsOfAWholeRedraw) {
    struct Case {
        const char* name;
        // Builds the scene over the backdrop; gives the change made at each step.
        std::function<std::function<void(int)>()> build;
        std::size_t fewest, most;  // the rectangles of each frame after the first
        bool layer = false;        // the frames end by starting from the cached layer
        int resizeAt = -1;         // the step before which the frame takes a new size
    };
    // Two small sprites moving, drawn before and after a steady one between them, which is
    // composited again only where they cross it.
    auto moving = [this](Vec2 a, Vec2 b) {
        Sprite* first = sprite(root, 6, 6, 1, a);
        sprite(root, 10, 10, 4, {48, 64})->setScale(2);
        Sprite* second = sprite(root, 6, 6, 2, b);
        return [=](int i) {
            first->setPosition(a + Vec2(0.7f * float(i), 0.3f * float(i)));
            second->setPosition(b - Vec2(0.4f * float(i), 0.9f * float(i)));
        };
    };
    const std::vector<Case> cases = {
        {"two changes far apart",
         [&] {
             return moving({12, 12}, {84, 114});
         },
         2, 2},
        {"overlapping changes",
         [this] {
             Sprite* mover = sprite(root, 10, 10, 1, {40, 60});
             Sprite* swell = sprite(root, 10, 10, 2, {44, 63});
             return [=](int i) {
                 mover->setPosition(40 + 0.6f * float(i), 60);
                 swell->setScale(1 + 0.05f * float(i));
             };
         },
         1, 1},
        {"more changes than the cap",
         [this] {
             std::vector<Sprite*> dots;
             for (int k = 0; k < 12; ++k) {
                 Vec2 at{16 + 32 * float(k % 3), 16 + 32 * float(k / 3)};
                 dots.push_back(sprite(root, 8, 8, k, at));
             }
             return [=](int i) {
                 for (Sprite* dot : dots)
                     dot->setRotation(float(i) * 9);
             };
         },
         DamageRegion::MAX_RECTS, DamageRegion::MAX_RECTS},
        {"a change and a resize",
         [&] {
             return moving({14, 20}, {80, 110});
         },
         2, 2, false, 3},
        // The frame the entry first appears in finds the last list at the start of its own:
        // the frame as it stands becomes the cached layer.
        {"an entry added and removed between two changes",
         [&] {
             std::function<void(int)> ends = moving({12, 12}, {84, 114});
             Sprite* middle = sprite(root, 8, 8, 3, {30, 90});
             return [=](int i) {
                 ends(i);
                 middle->setVisible(i % 2 == 0);
             };
         },
         3, 3, true},
        {"a turned one-colour rectangle growing by a fraction of a pixel",
         [this] {
             Layout* panel = Layout::create();
             panel->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
             panel->setBackGroundColor(Color3B{250, 200, 40});
             panel->setContentSize(Size(30, 12));
             panel->setPosition(Vec2(30, 50));
             panel->setRotation(25);
             root->addChild(panel);
             return [=](int i) { panel->setContentSize(Size(30 + 0.03f * float(i), 12)); };
         },
         1, 1},
        {"a picture's own pixels changing, one colour at first",
         [this] {
             Sprite* plain = Sprite::createWithTexture(
                 makeTexture(8, 8, std::vector<Color4B>(64, Color4B{40, 200, 90, 255})));
             plain->setPosition(Vec2(30, 90));
             root->addChild(plain);
             Texture* pixels = plain->getTexture();
             return [=](int i) {
                 pixels->setColor(i % 8, 3, Color4B{255, 0, 0, 255});
                 Node::markSceneDirty();
             };
         },
         1, 1},
        {"a large change over the cached layer and a small one far from it",
         [this] {
             Sprite* panel = sprite(root, 20, 20, 1, {30, 40});
             panel->setOpacity(200);
             Sprite* dot = sprite(root, 6, 6, 2, {88, 120});
             Sprite* mover = sprite(root, 12, 10, 3, {48, 50});
             mover->setScale(8);
             return [=](int i) {
                 mover->setPosition(48 + 0.5f * float(i), 50 + 0.4f * float(i));
                 dot->setPosition(88 - 0.6f * float(i), 120);
                 // The panel under the mover changes once: the layer is mended there.
                 if (i == 5)
                     panel->setColor(Color3B{255, 120, 90});
             };
         },
         2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllChildren();
        for (Renderer* r : {&whole, &parts}) {
            r->setFrameSize(384, 512);
            r->setDesignMapping(4, Vec2(0, 0));
        }
        Sprite* back = sprite(root, 24, 32, 0, {48, 64});
        back->setScale(4);
        std::function<void(int)> change = c.build();
        std::size_t fewest = 99, most = 0;
        ASSERT_TRUE(bothAgree(0));
        for (int i = 1; i <= 8; ++i) {
            if (i == c.resizeAt) {
                for (Renderer* r : {&whole, &parts}) {
                    r->setFrameSize(448, 576);
                    r->setDesignMapping(4.5f, Vec2(0, 0));
                }
            }
            change(i);
            ASSERT_TRUE(bothAgree(i));
            if (i != c.resizeAt) {
                fewest = std::min(fewest, parts.lastDamage().size());
                most = std::max(most, parts.lastDamage().size());
            } else {
                EXPECT_EQ(parts.lastDamage().bounds(), (PixelRect{0, 0, 448, 576}));
            }
        }
        EXPECT_EQ(fewest, c.fewest);
        EXPECT_EQ(most, c.most);
        EXPECT_EQ(parts.getCachedLayerEntries() > 0, c.layer);
    }
}

TEST_F(DamageTest, SmallChangeCompositesOnlyItsOwnPixels) {
    Sprite* back = sprite(root, 24, 32, 0, {48, 64});
    back->setScale(4);
    Sprite* dot = sprite(root, 4, 4, 1, {20.5f, 30.5f});
    dot->setAnchorPoint(Vec2(0, 0));
    parts.renderScene(root);
    EXPECT_EQ(parts.lastDamage().bounds(), (PixelRect{0, 0, 96, 128}));  // the first frame is whole

    // A mark outside the change stays, which shows those pixels were not composited again.
    Texture* frame = parts.getFramebuffer();
    frame->pixels()[5 * 96 + 5] = 0xff123456;
    dot->setPosition(22.5f, 30.5f);
    ASSERT_TRUE(parts.renderScene(root));
    // Frame rows run down: the dot's box at x 20..24 then 22..26, y 128 - 34.5 .. 128 - 30.5.
    const DamageRegion& damage = parts.lastDamage();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], (PixelRect{20, 93, 26, 97}));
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
    EXPECT_EQ(parts.lastDamage().bounds(), (PixelRect{0, 0, 96, 128}));
    EXPECT_NE(frame->pixels()[5 * 96 + 5], 0xff123456u);

    // So does drawing by hand into the frame between two scenes.
    parts.drawSolidRect(Rect(0, 0, 96, 128), Mat4::identity(), RED);
    dot->setPosition(20, 31);
    parts.renderScene(root);
    EXPECT_EQ(parts.lastDamage().bounds(), (PixelRect{0, 0, 96, 128}));
    EXPECT_NE(frame->pixelAt(0, 0), argb(255, 0, 0));
}

// More entries change than the shortest edit follows (two rows of buttons sliding, entries
// appearing and going among them): the entries that did not change between the changes are still
// matched, so a steady panel drawn between the two rows is not composited again, and every frame
// keeps the pixels of a whole redraw.
TEST_F(DamageTest, ManyChangesLeaveASteadyEntryBetweenThemAlone) {
    Sprite* back = sprite(root, 24, 32, 0, {48, 64});
    back->setScale(4);
    std::vector<Sprite*> movers;
    auto row = [&](float y, int seed) {
        for (int k = 0; k < 20; ++k)
            movers.push_back(sprite(root, 3, 3, seed + k, {4 + 4.5f * float(k), y}));
    };
    row(118, 1);
    sprite(root, 20, 20, 30, {48, 64});  // the steady panel
    row(106, 40);
    // Among the second row: three that appear at the second step, two that go at the fifth.
    std::vector<Sprite*> appearing, going;
    for (int k = 0; k < 3; ++k) {
        appearing.push_back(sprite(root, 4, 4, 70 + k, {10 + 20 * float(k), 100}));
        appearing.back()->setVisible(false);
    }
    for (int k = 0; k < 2; ++k)
        going.push_back(sprite(root, 4, 4, 80 + k, {60 + 20 * float(k), 100}));
    row(96, 90);
    ASSERT_TRUE(bothAgree(0));
    const PixelRect steadyBox{38, 54, 58, 74};
    for (int i = 1; i <= 8; ++i) {
        for (std::size_t k = 0; k < movers.size(); ++k)
            movers[k]->setPositionX(4 + 4.5f * float(k % 20) + 0.35f * float(i));
        if (i == 2) {
            for (Sprite* s : appearing)
                s->setVisible(true);
        }
        if (i == 5) {
            for (Sprite* s : going)
                s->setVisible(false);
        }
        ASSERT_TRUE(bothAgree(i));
        for (const PixelRect& d : parts.lastDamage()) {
            if (!d.intersection(steadyBox).isEmpty()) {
                ADD_FAILURE() << "step " << i << ": the steady panel is composited again";
                break;
            }
        }
    }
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

// A frame that draws the same as the last one takes the last list whole and composites nothing;
// any one change after it, at the list's start, middle or end, in what a quad, a one-colour
// rectangle or a batch of squares is drawn from, is still found and composited, and the frame
// after it is again the same.
TEST_F(DamageTest, EveryChangeAfterAFrameThatDrawsTheSameIsComposited) {
    const Color4B W = WHITE, _ = CLEAR;
    writePng("fonts/tiny.png", *makeTexture(8, 4, {W, W, _, W, W, _, _, _,  //
                                                   W, W, _, W, _, _, _, _,  //
                                                   W, W, _, W, W, _, _, _,  //
                                                   _, _, _, _, _, _, _, _}));
    dir.write("fonts/tiny.fnt",
              "info face=\"Tiny\" size=4\ncommon lineHeight=4 base=3 scaleW=8 scaleH=4 pages=1\n"
              "page id=0 file=\"tiny.png\"\nchars count=2\n"
              "char id=65 x=0 y=0 width=2 height=3 xoffset=0 yoffset=1 xadvance=3 page=0\n"
              "char id=66 x=3 y=0 width=2 height=3 xoffset=0 yoffset=1 xadvance=3 page=0\n");
    files().setSearchPaths({dir / "fonts/"});
    // The scene's parts, in the order they are drawn.
    struct Parts {
        Sprite *back, *clipped, *top;
        NineSliceSprite* panel;
        Label* text;
        Layout *clip, *fill;
        ParticleSystem* sparks;
    };
    auto build = [this] {
        Parts p{};
        p.back = sprite(root, 24, 32, 0, {48, 64});
        p.back->setScale(4);
        p.panel = NineSliceSprite::createWithTexture(rampTexture(12, 12, 1));
        p.panel->setContentSize(Size(30, 20));
        p.panel->setPosition(Vec2(30, 100));
        p.panel->setColor(Color3B{200, 230, 255});
        root->addChild(p.panel);
        p.text = Label::createWithBMFont("tiny.fnt", "AB", TextHAlignment::LEFT);
        p.text->setScale(3);
        p.text->setPosition(Vec2(70, 110));
        p.text->setColor(Color3B{250, 90, 40});
        root->addChild(p.text);
        p.clip = Layout::create();
        p.clip->setContentSize(Size(24, 16));
        p.clip->setPosition(Vec2(8, 60));
        p.clip->setClippingEnabled(true);
        root->addChild(p.clip);
        p.clipped = sprite(p.clip, 14, 14, 2, {20, 8});
        p.fill = Layout::create();
        p.fill->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        p.fill->setBackGroundColor(Color3B{40, 200, 120});
        p.fill->setBackGroundColorOpacity(160);
        p.fill->setContentSize(Size(20, 10));
        p.fill->setPosition(Vec2(60, 70));
        root->addChild(p.fill);
        p.sparks = ParticleSystem::createWithTotalParticles(16);
        ParticleEmitter e = p.sparks->getEmitter();
        e.totalParticles = 16;
        e.emissionRate = 200;
        e.life = 5;
        e.angleVar = 180;
        e.speed = 40;
        e.startSize = 10;
        e.startSizeVar = 4;
        e.startSpinVar = 90;
        p.sparks->setEmitter(e);
        p.sparks->setTexture(rampTexture(4, 4, 7));
        p.sparks->setBlendFunc(BlendMode::Additive);
        p.sparks->setPosition(48, 30);
        root->addChild(p.sparks);
        for (int i = 0; i < 10; ++i)
            p.sparks->update(1.0f / 60);
        p.top = sprite(root, 10, 8, 3, {80, 20});
        return p;
    };
    struct Case {
        const char* name;
        std::function<void(Parts&)> change;
    };
    const std::vector<Case> cases = {
        {"the first entry moved a fraction of a pixel",
         [](Parts& p) { p.back->setPositionX(48.3f); }},
        {"a picture swapped for one of the same size",
         [](Parts& p) { p.top->setTexture(rampTexture(10, 8, 9)); }},
        {"a picture's own pixels",
         [](Parts& p) {
             p.top->getTexture()->setColor(4, 4, Color4B{255, 0, 0, 255});
             Node::markSceneDirty();
         }},
        {"another part of the picture", [](Parts& p) { p.top->setTextureRect(Rect(1, 0, 9, 8)); }},
        {"a flip", [](Parts& p) { p.top->setFlippedX(true); }},
        {"the last entry hidden", [](Parts& p) { p.top->setVisible(false); }},
        {"an entry added at the end",
         [this](Parts&) {
             sprite(root, 6, 6, 4, {12, 12});
         }},
        {"a panel's steady tint",
         [](Parts& p) {
             p.panel->setColor(Color3B{255, 230, 255});
         }},
        {"a panel's opacity", [](Parts& p) { p.panel->setOpacity(254); }},
        {"a panel turned", [](Parts& p) { p.panel->setRotation(2); }},
        {"the text", [](Parts& p) { p.text->setString("BA"); }},
        {"the text's tint",
         [](Parts& p) {
             p.text->setColor(Color3B{250, 91, 40});
         }},
        {"a clip narrowed, what it clips unmoved",
         [](Parts& p) { p.clip->setContentSize(Size(20, 16)); }},
        {"a one-colour rectangle's colour",
         [](Parts& p) {
             p.fill->setBackGroundColor(Color3B{41, 200, 120});
         }},
        {"a one-colour rectangle's opacity",
         [](Parts& p) { p.fill->setBackGroundColorOpacity(161); }},
        {"the sparks moved on", [](Parts& p) { p.sparks->update(1.0f / 240); }},
        {"the sparks faded where they are", [](Parts& p) { p.sparks->setOpacity(200); }},
        {"the sparks tinted where they are",
         [](Parts& p) {
             p.sparks->setColor(Color3B{255, 254, 255});
         }},
        {"the sparks' picture",
         [](Parts& p) {
             p.sparks->getTexture()->setColor(1, 1, Color4B{0, 0, 255, 255});
             Node::markSceneDirty();
         }},
        {"the sparks' node scaled", [](Parts& p) { p.sparks->setScale(1.05f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->removeAllChildren();
        Parts p = build();
        ASSERT_TRUE(bothAgree(0));
        Node::markSceneDirty();
        ASSERT_TRUE(bothAgree(1));
        EXPECT_TRUE(parts.lastDamage().isEmpty());
        c.change(p);
        ASSERT_TRUE(bothAgree(2));
        EXPECT_FALSE(parts.lastDamage().isEmpty());
        // What the changed frame recorded is what the next one, drawing the same, is taken from.
        Node::markSceneDirty();
        ASSERT_TRUE(bothAgree(3));
        EXPECT_TRUE(parts.lastDamage().isEmpty());
    }
    // Without damage regions a frame that draws the same is still composited whole.
    Renderer plain;
    plain.setFrameSize(96, 128);
    plain.setDamageRegions(false);
    for (int i = 0; i < 3; ++i) {
        Node::markSceneDirty();
        ASSERT_TRUE(plain.renderScene(root));
        EXPECT_EQ(plain.lastDamage().bounds(), (PixelRect{0, 0, 96, 128}));
    }
}

// A dialog opening over a screen whose button keeps pulsing, as the screen hides the button that
// opened it or leaves it: the frame as the screen left it becomes the cached layer (one copy,
// composited again where the pulsing button changes and the hidden one was), so the dialog
// zooming in does not composite the screen again; every frame keeps the pixels of a whole
// redraw, and the composite log replays to them.
TEST_F(DamageTest, ADialogOpeningOverAScreenTakesTheLayerFromTheFrame) {
    for (bool hidesOpener : {false, true}) {
        SCOPED_TRACE(hidesOpener ? "the opener hidden as the dialog opens" : "a still opener");
        root->removeAllChildren();
        whole.invalidate();
        parts.invalidate();
        Sprite* back = sprite(root, 24, 32, 0, {48, 64});
        back->setScale(4);
        Sprite* pulse = sprite(root, 12, 8, 1, {30, 40});
        Sprite* opener = sprite(root, 10, 6, 4, {70, 20});
        RefPtr<Node> dialog = Node::create();
        Sprite* dim = sprite(dialog.get(), 24, 32, 2, {0, 0});
        dim->setScale(4);
        dim->setOpacity(120);
        sprite(dialog.get(), 16, 12, 3, {0, 10});
        dialog->setPosition(48, 64);
        RefPtr<Texture> frame = Texture::create(96, 128), layer = Texture::create(96, 128);
        const float scales[] = {0.1f, 0.4f, 0.9f, 1.15f, 0.95f, 1.0f};
        for (int step = 0; step < 9; ++step) {
            pulse->setScale(1 + 0.05f * float(step % 4));
            int opened = step - 3;
            if (opened == 0) {
                root->addChild(dialog.get());
                opener->setVisible(!hidesOpener);
            }
            if (opened >= 0)
                dialog->setScale(scales[std::min(opened, 5)]);
            CompositeLog log;
            parts.setCompositeLog(&log);
            ASSERT_TRUE(bothAgree(step));
            parts.setCompositeLog(nullptr);
            replay(log, frame.get(), layer.get());
            for (int i = 0; i < 96 * 128; ++i) {
                ASSERT_EQ(frame->pixels()[i], parts.getFramebuffer()->pixels()[i])
                    << "step " << step << ", pixel " << i;
            }
            // The screen's entries come from the layer from the dialog's first frame on (the
            // backdrop and the pulsing button, and the opener while it shows); before it,
            // nothing large changed.
            std::size_t screen = hidesOpener ? 2 : 3;
            EXPECT_EQ(parts.getCachedLayerEntries(), opened >= 0 ? screen : 0u) << "step " << step;
        }
    }
}

// A dialog zooming out past the frame's edges and back: its dimming, one colour, covers the
// whole frame in every frame and is not composited again; only the panel's part changes. A
// dimming whose edges lie inside the frame is composited where they move.
TEST_F(DamageTest, ADimmingThatCoversTheFrameAsItsDialogZoomsIsNotCompositedAgain) {
    sprite(root, 24, 32, 0, {48, 64})->setScale(4);
    RefPtr<Node> dialog = Node::create();
    Sprite* dim = Sprite::createWithTexture(
        makeTexture(8, 8, std::vector<Color4B>(64, Color4B{10, 10, 10, 140})));
    dialog->addChild(dim);
    sprite(dialog.get(), 16, 12, 3, {0, 10});
    dialog->setPosition(48, 64);
    root->addChild(dialog.get());
    for (bool covers : {true, false}) {
        SCOPED_TRACE(covers ? "covering the frame" : "edges inside the frame");
        dim->setScale(covers ? 20 : 6);
        ASSERT_TRUE(bothAgree(0));
        const float scales[] = {1.3f, 1.2f, 1.1f, 1.05f, 1.0f};
        for (int step = 0; step < 5; ++step) {
            dialog->setScale(scales[step]);
            ASSERT_TRUE(bothAgree(step + 1));
            const std::size_t damaged = parts.lastDamage().area();
            if (covers) {
                EXPECT_LT(damaged * 4, std::size_t(96 * 128)) << "step " << step;
            } else {
                // At least the dimming's box, 48 x 48 at the smallest.
                EXPECT_GE(damaged, std::size_t(48 * 48)) << "step " << step;
            }
        }
    }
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
        replay(log, frame.get(), layer.get());
        // The replay's layer copies read our layer's pixels, as the log shares them.
        for (int i = 0; i < 96 * 128; ++i) {
            ASSERT_EQ(frame->pixels()[i], parts.getFramebuffer()->pixels()[i])
                << "step " << step << ", pixel " << i;
        }
    }
    EXPECT_GT(parts.getCachedLayerEntries(), 0u);
}

// The region keeps every pixel added, in rectangles that never overlap: far ones apart, ones that
// overlap or nearly touch merged, and no more than the cap however many are added.
TEST(DamageRegionTest, HoldsEveryPixelAddedInFewRectanglesThatNeverOverlap) {
    struct Case {
        const char* name;
        std::vector<PixelRect> added;
        std::size_t rects;
    };
    std::vector<PixelRect> many;
    for (int k = 0; k < 20; ++k)
        many.push_back({(k % 5) * 200, (k / 5) * 300, (k % 5) * 200 + 40, (k / 5) * 300 + 40});
    const std::vector<Case> cases = {
        {"none", {}, 0},
        {"empty ones", {{5, 5, 5, 9}, {3, 8, 1, 9}}, 0},
        {"far apart", {{0, 0, 40, 40}, {700, 1500, 760, 1560}}, 2},
        {"overlapping", {{0, 0, 40, 40}, {30, 30, 70, 70}}, 1},
        {"side by side", {{0, 0, 40, 40}, {40, 0, 80, 40}}, 1},
        {"a union that overlaps a third",
         {{0, 0, 10, 100}, {0, 400, 10, 500}, {5, 120, 300, 130}, {0, 100, 10, 400}},
         1},
        {"more than the cap", many, DamageRegion::MAX_RECTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DamageRegion region;
        for (const PixelRect& r : c.added)
            region.add(r);
        EXPECT_EQ(region.size(), c.rects);
        std::size_t area = 0;
        for (std::size_t i = 0; i < region.size(); ++i) {
            area += areaOf(region[i]);
            for (std::size_t j = i + 1; j < region.size(); ++j)
                EXPECT_TRUE(region[i].intersection(region[j]).isEmpty());
        }
        EXPECT_EQ(region.area(), area);
        for (const PixelRect& r : c.added) {
            for (int y = r.y0; y < r.y1; y += 3) {
                for (int x = r.x0; x < r.x1; x += 3) {
                    bool held = std::any_of(region.begin(), region.end(), [&](const PixelRect& p) {
                        return p.x0 <= x && x < p.x1 && p.y0 <= y && y < p.y1;
                    });
                    ASSERT_TRUE(held) << "(" << x << ", " << y << ")";
                }
            }
        }
        // Clipping keeps what lies inside and drops what does not.
        region.clipTo({0, 0, 100, 100});
        for (const PixelRect& p : region)
            EXPECT_TRUE(p.x1 <= 100 && p.y1 <= 100 && !p.isEmpty());
    }
}
