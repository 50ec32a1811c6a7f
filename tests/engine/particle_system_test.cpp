// Particle systems: reading a particle list (both modes, blend, texture beside the list or
// embedded), emission over time, motion, life and stop/reset, refusal of hostile lists, and the
// particles drawn on a tiny frame. Time moves by calling update with fixed steps.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

// Packs three bytes into 24 bits and writes them as four 6-bit symbols. The casts to unsigned
// matter: a char above 127 may be negative, and its sign bits would spill into the other bytes of
// n.
std::string base64(const std::string& bytes) {
    static const char* ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = std::uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= std::uint8_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= std::uint8_t(bytes[i + 2]);
        out += ALPHABET[(n >> 18) & 63];
        out += ALPHABET[(n >> 12) & 63];
        // With one byte left both conditions fail and two padding signs are written; with two
        // bytes left only the last symbol is padding.
        out += i + 1 < bytes.size() ? ALPHABET[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? ALPHABET[n & 63] : '=';
    }
    return out;
}

// Compresses in a single call, which works only if the output has room for everything; hence the
// size from deflateBound, which is asked after the stream is set up because it depends on the
// settings.
std::string gzip(const std::string& bytes) {
    z_stream z{};
    // Window bits of 31 mean the largest window, 15, plus 16, which tells zlib to write a gzip
    // header and trailer and not its own.
    deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case; this cuts it to the bytes actually written.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

class ParticleTest : public RenderTest {
protected:
    // The fixed seed gives every test the same random sequence whatever ran before it, so
    // variances come out alike on each run. star keeps what writePng returned, to be compared with
    // the name of the loaded texture.
    void SetUp() override {
        RenderTest::SetUp();
        seedRandomEngine(7);
        star = writePng("stars.png", *makeTexture(2, 2, {RED, GREEN, BLUE, WHITE}));
    }
    // A particle list: calm defaults (no variance, one-second life, 10 a second for 1 s) with
    // the given entries added or replaced.
    std::string list(const std::map<std::string, std::string>& entries) {
        // Tests name only the settings they care about and inherit the rest. With the blend pair
        // 770 and 771 the emitter reads as Normal, and with 1 as the destination it reads as
        // Additive.
        std::map<std::string, std::string> all = {
            {"maxParticles", "<integer>50</integer>"},
            {"duration", "<real>1</real>"},
            {"emissionRate", "<real>10</real>"},
            {"particleLifespan", "<real>1</real>"},
            {"startParticleSize", "<real>2</real>"},
            {"finishParticleSize", "<real>2</real>"},
            {"startColorRed", "<real>1</real>"},
            {"startColorGreen", "<real>1</real>"},
            {"startColorBlue", "<real>1</real>"},
            {"startColorAlpha", "<real>1</real>"},
            {"finishColorRed", "<real>1</real>"},
            {"finishColorGreen", "<real>1</real>"},
            {"finishColorBlue", "<real>1</real>"},
            {"finishColorAlpha", "<real>1</real>"},
            {"blendFuncSource", "<integer>770</integer>"},
            {"blendFuncDestination", "<integer>771</integer>"},
            {"textureFileName", "<string>stars.png</string>"},
        };
        for (const auto& [key, value] : entries)
            all[key] = value;
        std::string text = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n";
        for (const auto& [key, value] : all) {
            // An entry with an empty value is left out of the text, so a test can take a default
            // away as well as replace it.
            if (!value.empty())
                text += "<key>" + key + "</key>" + value + "\n";
        }
        return text + "</dict></plist>\n";
    }
    // Writes the list and loads it by name. A test that loads a second list gives it a name of its
    // own, so the first file isn't overwritten. The result can be null, so callers check it before
    // use.
    ParticleSystem* load(const std::map<std::string, std::string>& entries,
                         const std::string& name = "burst.plist") {
        dir.write(name, list(entries));
        return ParticleSystem::create(name);
    }
    // Rounds up to whole steps: 0.455 s in steps of 0.01 makes 46 updates, or 0.46 s. The small
    // margin stops the rounding error that builds up in t from adding a step when seconds is
    // already a multiple of the step.
    static void run(ParticleSystem* s, float seconds, float step = 0.01f) {
        for (float t = 0; t < seconds - 1e-4f; t += step)
            s->update(step);
    }
    std::string star;
};

}  // namespace

TEST_F(ParticleTest, ReadsGravityAndRadiusSettings) {
    ParticleSystem* s = load({{"angle", "<real>90</real>"},
                              {"angleVariance", "<real>15</real>"},
                              {"gravityx", "<real>1</real>"},
                              {"gravityy", "<real>-260</real>"},
                              {"speed", "<real>300</real>"},
                              {"radialAcceleration", "<real>-120</real>"},
                              {"sourcePositionx", "<real>40</real>"},
                              {"sourcePositiony", "<real>50</real>"},
                              {"blendFuncDestination", "<integer>1</integer>"},
                              {"finishColorAlpha", "<real>0.25</real>"}});
    ASSERT_NE(s, nullptr);
    const ParticleEmitter& e = s->getEmitter();
    EXPECT_EQ(e.mode, ParticleEmitter::Mode::GRAVITY);
    EXPECT_EQ(e.totalParticles, 50);
    EXPECT_FLOAT_EQ(e.angle, 90);
    EXPECT_FLOAT_EQ(e.angleVar, 15);
    EXPECT_EQ(e.gravity, Vec2(1, -260));
    EXPECT_FLOAT_EQ(e.speed, 300);
    EXPECT_FLOAT_EQ(e.radialAccel, -120);
    EXPECT_FLOAT_EQ(e.endColor.a, 0.25f);
    EXPECT_EQ(e.blend, BlendMode::Additive);
    // The source position isn't an emitter setting here: it becomes the position of the node
    // itself.
    EXPECT_EQ(s->getPosition(), Vec2(40, 50));
    ASSERT_NE(s->getTexture(), nullptr);
    EXPECT_EQ(s->getTexture()->getName(), star);

    // In radius mode maxRadius is where a particle starts and minRadius where it ends. The list
    // has no emission rate, so the expected rate is the capacity over the life: 50 particles / 2 s
    // = 25 a second.
    ParticleSystem* r = load({{"emitterType", "<integer>1</integer>"},
                              {"maxRadius", "<real>100</real>"},
                              {"minRadius", "<real>5</real>"},
                              {"rotatePerSecond", "<real>45</real>"},
                              {"emissionRate", ""},
                              {"particleLifespan", "<real>2</real>"}},
                             "ring.plist");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getEmitter().mode, ParticleEmitter::Mode::RADIUS);
    EXPECT_FLOAT_EQ(r->getEmitter().startRadius, 100);
    EXPECT_FLOAT_EQ(r->getEmitter().endRadius, 5);
    EXPECT_FLOAT_EQ(r->getEmitter().rotatePerSecond, 45);
    // Without a rate the list fills itself over one life.
    EXPECT_FLOAT_EQ(r->getEmissionRate(), 25);
    EXPECT_EQ(r->getEmitter().blend, BlendMode::Normal);
}

TEST_F(ParticleTest, EmitsAtItsRateForItsDurationAndParticlesDieAtTheEndOfTheirLife) {
    // Times are read halfway between births (one every 0.1 s) so no step lands on one.
    ParticleSystem* s = load({{"particleLifespan", "<real>0.5</real>"}});
    ASSERT_NE(s, nullptr);
    // This runs to 0.46 s, after the births at 0.1, 0.2, 0.3 and 0.4 s. The first particle lives
    // until 0.6 s, so all four are still there.
    run(s, 0.455f);
    EXPECT_EQ(s->getParticleCount(), 4);
    run(s, 0.4f);  // 0.86 s: eight born, the first three dead
    EXPECT_EQ(s->getParticleCount(), 5);
    EXPECT_TRUE(s->isActive());
    run(s, 0.4f);  // 1.26 s: emission is over
    EXPECT_FALSE(s->isActive());
    // The clock is now near 1.76 s. Nothing is born after 1 s, so the last life ended by 1.5 s at
    // the latest.
    run(s, 0.5f);
    EXPECT_EQ(s->getParticleCount(), 0);

    // The capacity bounds the particles alive at once, whatever the rate.
    ParticleEmitter e = s->getEmitter();
    // A life of 100 s rules out deaths during the run, and 1000 a second for 3 s would ask for
    // 3000 particles. A count of 4 can then only come from the capacity. The endless duration
    // keeps the system active even though it is full.
    e.life = 100;
    e.emissionRate = 1000;
    e.totalParticles = 4;
    e.duration = ParticleSystem::DURATION_INFINITY;
    s->setEmitter(e);
    s->resetSystem();
    run(s, 3);
    EXPECT_EQ(s->getParticleCount(), 4);
    EXPECT_TRUE(s->isActive());
}

TEST_F(ParticleTest, StopLetsParticlesPlayOutAndResetStartsAfresh) {
    ParticleSystem* s = load({});
    ASSERT_NE(s, nullptr);
    run(s, 0.5f);
    int alive = s->getParticleCount();
    EXPECT_GT(alive, 0);
    // Ends the births but leaves the living alone. The two runs after it add up to 1.3 s, longer
    // than the one-second life, so the count first can't grow and then reaches zero.
    s->stopSystem();
    run(s, 0.3f);
    EXPECT_FALSE(s->isActive());
    EXPECT_LE(s->getParticleCount(), alive);
    run(s, 1);
    EXPECT_EQ(s->getParticleCount(), 0);
    // Reset: emitting again for a new duration, without the old particles.
    s->setDuration(0.55f);
    s->resetSystem();
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->getElapsed(), 0);
    // Births fall at 0.1 to 0.5 s, which makes five. The duration of 0.55 s ends halfway to the
    // sixth, and none of the five has reached the end of its one-second life.
    run(s, 0.6f);
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->getParticleCount(), 5);

    // Once stopped and empty, an emitter set to remove itself leaves its parent.
    Node* parent = Node::create();
    // Holds the parent until the end of the test, since nothing else here keeps it alive.
    parent->retain();
    parent->addChild(s);
    s->setAutoRemoveOnFinish(true);
    // Five particles are still alive at this point, the youngest born about 0.1 s ago. 1.1 s
    // outlasts them all, so the system becomes empty during this run and takes itself off its
    // parent.
    run(s, 1.1f);
    EXPECT_EQ(s->getParent(), nullptr);
    parent->release();
}

TEST_F(ParticleTest, ParticlesMoveSizeColourAndSpinOverTheirLife) {
    // One particle, thrown along +x at 100 points a second, pulled down by gravity.
    ParticleSystem* g = load({{"maxParticles", "<integer>1</integer>"},
                              {"emissionRate", "<real>1000</real>"},
                              {"speed", "<real>100</real>"},
                              {"gravityy", "<real>-50</real>"},
                              {"finishParticleSize", "<real>12</real>"},
                              {"finishColorGreen", "<real>0</real>"},
                              {"rotationEnd", "<real>90</real>"}});
    ASSERT_NE(g, nullptr);
    g->setPosition(0, 0);
    // At 1000 a second a birth is due within this one step, and a capacity of one keeps it at a
    // single particle. After the run that follows it is halfway through its life, where the
    // expected numbers are easy to work out.
    g->update(0.002f);
    ASSERT_EQ(g->getParticleCount(), 1);
    run(g, 0.5f);
    Renderer renderer;
    renderer.setFrameSize(200, 200);
    renderer.setDesignMapping(1, Vec2(100, 100));  // design (0, 0) at the frame's centre
    renderer.setClearColor({0, 0, 0, 255});
    g->setTexture(TextureCache::getInstance()->addImage("stars.png"));
    renderer.renderScene(g);
    // After ~0.5 s: x = 50, y = -0.5 * 50 * 0.25 = -6.25; size 2 -> 7, green 1 -> 0.5.
    // The particle's square is about 7 points wide around (50, -6.25); look for it there.
    int found = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (renderer.getFramebuffer()->pixelAt(x, y) != argb(0, 0, 0)) {
                ++found;
                // Design (0, 0) lies at pixel (100, 100), so subtracting 100 gives points. Rows
                // count downwards while y points up, hence the reversed subtraction for y.
                EXPECT_NEAR(x - 100, 50, 5) << x << "," << y;
                EXPECT_NEAR(100 - y, -6.25, 5) << x << "," << y;
            }
        }
    }
    // A square of side 7 covers about 49 pixels. By now it has also turned about 45 degrees, so
    // its edges cut across pixels and the bounds leave room for that.
    EXPECT_GE(found, 36);
    EXPECT_LE(found, 100);

    // Radius mode: a particle circles at a radius shrinking from 20 to 10 over its life.
    ParticleSystem* r = load({{"emitterType", "<integer>1</integer>"},
                              {"maxParticles", "<integer>1</integer>"},
                              {"emissionRate", "<real>1000</real>"},
                              {"maxRadius", "<real>20</real>"},
                              {"minRadius", "<real>10</real>"},
                              {"rotatePerSecond", "<real>180</real>"}},
                             "ring.plist");
    ASSERT_NE(r, nullptr);
    r->setPosition(0, 0);
    r->update(0.002f);
    run(r, 0.5f);
    renderer.renderScene(r);
    // Angle 0 + 90 degrees, radius 15: the particle sits at (0, -15).
    double sumX = 0, sumY = 0, weight = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            std::uint32_t p = renderer.getFramebuffer()->pixelAt(x, y);
            if (p != argb(0, 0, 0)) {
                // Adding a half takes the middle of the pixel, so the average is the centre of the
                // lit area: columns 99 and 100 give 99.5 and 100.5, which average to 100, or x = 0
                // in points.
                sumX += x + 0.5;
                sumY += y + 0.5;
                weight += 1;
            }
        }
    }
    // Must stop the test when nothing was drawn, because the next lines divide by weight.
    ASSERT_GT(weight, 0);
    EXPECT_NEAR(sumX / weight - 100, 0, 1.5);
    EXPECT_NEAR(100 - sumY / weight, -15, 1.5);
}

TEST_F(ParticleTest, DrawsTurnedTintedParticlesAddedOrBlended) {
    // A 2 x 2 particle on a 4 x 4 frame, one pixel per texel, so every sample hits a texel
    // centre and the frame shows the texture exactly.
    ParticleSystem* s = ParticleSystem::createWithTotalParticles(1);
    ASSERT_NE(s, nullptr);
    ParticleEmitter e = s->getEmitter();
    e.totalParticles = 1;
    // Ensures a birth within the single 0.002 s update. Start and end values are equal and the
    // life is long, so the particle looks the same whenever it is drawn.
    e.emissionRate = 1000;
    e.life = 10;
    e.startSize = e.endSize = 2;
    e.startColor = e.endColor = Color4F{1, 1, 1, 1};
    s->setEmitter(e);
    s->setTexture(makeTexture(2, 2, {RED, GREEN, BLUE, WHITE}));
    s->setPosition(2, 2);
    s->update(0.002f);
    Renderer renderer;
    renderer.setFrameSize(4, 4);
    renderer.setClearColor({0, 0, 0, 255});
    // Forces a new drawing each time, including when only the clear colour has changed since the
    // last one, and turns the frame into letters, one text line for each pixel row.
    auto frame = [&] {
        renderer.invalidate();
        renderer.renderScene(s);
        return picture(*renderer.getFramebuffer(), basicLegend());
    };
    EXPECT_EQ(frame(), "....\n.RG.\n.BW.\n....\n");
    // A quarter turn clockwise.
    e.startSpin = e.endSpin = 90;
    s->setEmitter(e);
    // Takes the old particle away, so the update below gives birth to one with the new spin. The
    // same pair of calls follows each later change to the emitter.
    s->resetSystem();
    s->update(0.002f);
    EXPECT_EQ(frame(), "....\n.BR.\n.WG.\n....\n");
    // Tinted yellow over a blue frame: normal blending replaces, additive adds.
    e.startSpin = e.endSpin = 0;
    e.startColor = e.endColor = Color4F{1, 1, 0, 1};
    s->setEmitter(e);
    s->resetSystem();
    s->update(0.002f);
    // Yellow has no blue, so the texels red, green, blue and white become red, green, black and
    // yellow. Normal blending shows them as they are over the blue frame.
    renderer.setClearColor({0, 0, 255, 255});
    EXPECT_EQ(frame(), "BBBB\nBRGB\nB.YB\nBBBB\n");
    // Adding blue to red, green, black and yellow gives magenta, cyan, blue and white. The blend
    // mode applies when drawing, so the living particle is drawn again without a reset.
    s->setBlendFunc(BlendMode::Additive);
    EXPECT_EQ(frame(), "BBBB\nBMCB\nBBWB\nBBBB\n");
    // Half transparent particle over blue: half of each.
    e.startColor = e.endColor = Color4F{1, 1, 1, 0.5f};
    s->setEmitter(e);
    s->setBlendFunc(BlendMode::Normal);
    s->resetSystem();
    s->update(0.002f);
    // Called only to draw; the mixed colour is checked by its numbers below, not by a letter.
    frame();
    // Pixel (1, 1) shows the red texel. An alpha of 0.5 is 128 of 255, so red comes to 128 and the
    // blue behind keeps the remaining 127.
    EXPECT_EQ(renderer.getFramebuffer()->pixelAt(1, 1), argb(128, 0, 127));
}

TEST_F(ParticleTest, EmbeddedImagesAreDecodedAndBadOnesRefusedWithALogLine) {
    // The second pixel is half transparent, so the check further down also shows that alpha
    // survives decoding.
    std::vector<std::uint8_t> png =
        encodeImage(*makeTexture(2, 1, {RED, {0, 0, 255, 128}}), ImageFormat::Png);
    std::string bytes(png.begin(), png.end());
    // Embedded data may be gzipped or a bare image. The refused ones fail at different stages:
    // text that isn't Base64, a gzip stream cut after 20 bytes, and a sound gzip stream without an
    // image in it. The last case keeps the real PNG but replaces bytes 16 to 23, where the format
    // stores width and height; the explicit length of 8 keeps the zero bytes in that string.
    struct Case {
        const char* name;
        std::string data;
        bool loads;
    } cases[] = {
        {"gzip", base64(gzip(bytes)), true},
        {"plain", base64(bytes), true},
        {"not-an-image", base64(gzip("hello, particles")), false},
        {"truncated-gzip", base64(gzip(bytes).substr(0, 20)), false},
        {"not-base64", "!!!!", false},
        {"huge-image",
         base64(gzip(bytes.substr(0, 16) + std::string("\0\1\206\240\0\1\206\240", 8) +
                     bytes.substr(24))),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file name for each case lets the log check below ask for the very list that was
        // refused.
        std::string file = std::string(c.name) + ".plist";
        CapturingLog log;
        // No texture file: the embedded image is the only picture.
        ParticleSystem* s =
            load({{"textureFileName", "<string>" + std::string(c.name) + ".png</string>"},
                  {"textureImageData", "<string>" + c.data + "</string>"}},
                 file);
        // An unreadable picture doesn't cost the caller the whole system: it is still created,
        // only without a texture.
        ASSERT_NE(s, nullptr);
        if (c.loads) {
            ASSERT_NE(s->getTexture(), nullptr);
            EXPECT_EQ(s->getTexture()->pixelAt(0, 0), argb(255, 0, 0));
            EXPECT_EQ(s->getTexture()->pixelAt(1, 0), argb(0, 0, 255, 128));
        } else {
            EXPECT_EQ(s->getTexture(), nullptr);
            EXPECT_TRUE(log.contains(file + ": its embedded image is unreadable"));
        }
        // Drawing and updating a system without a picture is harmless.
        run(s, 0.2f);
        Renderer renderer;
        renderer.setFrameSize(4, 4);
        renderer.renderScene(s);
    }
}

TEST_F(ParticleTest, HostileListsAreCappedOrRefused) {
    CapturingLog log;
    ParticleSystem* huge = load({{"maxParticles", "<integer>2000000000</integer>"},
                                 {"emissionRate", "<real>1e30</real>"},
                                 {"duration", "<real>-1</real>"}},
                                "huge.plist");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->getTotalParticles(), ParticleSystem::MAX_PARTICLES);
    EXPECT_TRUE(log.contains("huge.plist asks for 2000000000 particles; 10000 are used"));
    // At a rate of 1e30 one step of 0.1 s makes far more births due than could ever be carried
    // out. The count must stop exactly at the capacity, and the call must return.
    huge->update(0.1f);
    EXPECT_EQ(huge->getParticleCount(), ParticleSystem::MAX_PARTICLES);

    // Numbers that are no numbers read as their defaults; negative counts as none.
    ParticleSystem* odd = load({{"maxParticles", "<integer>-5</integer>"},
                                {"particleLifespan", "<real>nan</real>"},
                                {"speed", "<real>inf</real>"}},
                               "odd.plist");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->getTotalParticles(), 0);
    EXPECT_FLOAT_EQ(odd->getEmitter().life, 0);
    EXPECT_FLOAT_EQ(odd->getEmitter().speed, 0);
    run(odd, 0.5f);
    EXPECT_EQ(odd->getParticleCount(), 0);

    // A texture name leaving the list's folder is not followed.
    ParticleSystem* escape =
        load({{"textureFileName", "<string>../stars.png</string>"}}, "esc.plist");
    ASSERT_NE(escape, nullptr);
    EXPECT_EQ(escape->getTexture(), nullptr);
    EXPECT_TRUE(log.contains("texture name ../stars.png leaves its folder"));

    // Not found, and not a particle list at all: no system.
    EXPECT_EQ(ParticleSystem::create("absent.plist"), nullptr);
    EXPECT_TRUE(log.contains("particle file absent.plist not found"));
    // A sound property list with a dict at its root, but without a single particle setting.
    dir.write("other.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>levels</key>"
              "<array/></dict></plist>");
    EXPECT_EQ(ParticleSystem::create("other.plist"), nullptr);
    EXPECT_TRUE(log.contains("other.plist refused"));
}

TEST_F(ParticleTest, LargeBatchesGiveTheSamePixelsOnAnyNumberOfThreads) {
    ParticleSystem* s = ParticleSystem::createWithTotalParticles(300);
    ASSERT_NE(s, nullptr);
    ParticleEmitter e = s->getEmitter();
    e.totalParticles = 300;
    // 1e6 a second over the first step of 0.001 s makes 1000 births due, so all 300 places are
    // filled at once, and the life of 10 s keeps them filled for the whole run.
    e.emissionRate = 1e6f;
    e.life = 10;
    e.angleVar = 180;
    // The fastest particles move at 150 + 100 = 250 points a second, or about 125 in half a
    // second. From the middle at 128 their centres stay inside the 256-pixel frame, so all 300 are
    // expected in the count of drawn quads.
    e.speed = 150;
    e.speedVar = 100;
    e.startSize = 24;
    e.startSizeVar = 12;
    e.endSize = ParticleSystem::START_EQUALS_END;
    // Varied alpha together with many overlaps makes normal blending depend on the drawing order,
    // so threads that changed the order would show up as different pixels.
    e.startColorVar = e.endColorVar = Color4F{0.5f, 0.5f, 0.5f, 0.5f};
    e.startSpinVar = 180;
    s->setEmitter(e);
    s->setTexture(makeTexture(2, 2, {RED, GREEN, BLUE, {255, 255, 255, 100}}));
    s->setPosition(128, 128);
    s->update(0.001f);
    run(s, 0.5f);
    ASSERT_EQ(s->getParticleCount(), 300);
    for (BlendMode blend : {BlendMode::Normal, BlendMode::Additive}) {
        s->setBlendFunc(blend);
        std::vector<std::vector<std::uint32_t>> frames;
        // The picture from one thread is the reference for the other two. The system isn't updated
        // in between, so each renderer draws the same particles.
        for (int threads : {1, 3, 4}) {
            Renderer renderer;
            renderer.setFrameSize(256, 256);
            renderer.setBatchThreads(threads);
            renderer.renderScene(s);
            EXPECT_EQ(renderer.getStats().quadsDrawn, 300u);
            // Copies the pixels out, because the renderer goes away at the end of each round.
            frames.emplace_back(renderer.pixels(), renderer.pixels() + 256 * 256);
        }
        EXPECT_EQ(frames[0], frames[1]);
        EXPECT_EQ(frames[0], frames[2]);
    }
}

TEST_F(ParticleTest, FireworkInARunningSceneBurstsWhereItIsPlacedAndRestartsOnDemand) {
    // The win firework: made stopped, then given its picture and duration, placed, restarted.
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    driver.director().runWithScene(scene);
    ParticleSystem* firework = load({{"duration", "<real>-1</real>"},
                                     {"emissionRate", "<real>100</real>"},
                                     {"speed", "<real>100</real>"}});
    ASSERT_NE(firework, nullptr);
    // Stopped before it joins the scene, so the half second that follows gives birth to nothing.
    firework->stopSystem();
    scene->addChild(firework, 10);
    driver.advance(0.5f);
    EXPECT_EQ(firework->getParticleCount(), 0);

    firework->setTexture(TextureCache::getInstance()->addImage("stars.png"));
    firework->setDuration(0.5f);
    firework->setPosition(384, 172);
    firework->resetSystem();
    driver.advance(0.25f);
    EXPECT_TRUE(firework->isActive());
    // 100 a second for 0.25 s makes 25. The margin allows for the way births fall on the driver's
    // frames.
    EXPECT_NEAR(firework->getParticleCount(), 25, 2);
    driver.advance(0.5f);
    EXPECT_FALSE(firework->isActive());
    // Emission ended after 0.5 s, which makes about 50. Only 0.75 s have passed since the reset,
    // so nobody has reached the end of the one-second life.
    int born = firework->getParticleCount();
    EXPECT_NEAR(born, 50, 2);

    // Free particles stay where they were born when the emitter moves away.
    std::vector<SpriteInstance> before, after;
    // No time passes between the calls to fillSprites, so a difference in the centres can only
    // come from the move or from the position type.
    firework->fillSprites(before);
    firework->setPosition(100, 100);
    firework->fillSprites(after);
    ASSERT_EQ(before.size(), after.size());
    // Centres are given relative to the emitter. It moved from (384, 172) to (100, 100), so a
    // particle that stays put in the world shifts by +284 and +72 in those terms.
    EXPECT_NEAR(after[0].centre.x - before[0].centre.x, 284, 1e-3);
    EXPECT_NEAR(after[0].centre.y - before[0].centre.y, 72, 1e-3);
    // Grouped ones move with it.
    firework->setPositionType(ParticleSystem::PositionType::GROUPED);
    firework->fillSprites(after);
    // Grouped particles keep their offset from the emitter, so the centres match those taken
    // before the move.
    EXPECT_NEAR(after[0].centre.x, before[0].centre.x, 1e-3);
    EXPECT_NEAR(after[0].centre.y, before[0].centre.y, 1e-3);

    // Restarting drops what is left and bursts again.
    firework->resetSystem();
    // The count is zero straight after the call, before any update has run.
    EXPECT_EQ(firework->getParticleCount(), 0);
    driver.advance(0.1f);
    EXPECT_GT(firework->getParticleCount(), 0);
}
