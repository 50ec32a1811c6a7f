// The renderer's sprite batch (particles) beside a plain painter of the same squares written from
// what a batch promises: every frame pixel whose centre lies inside a turned square takes the
// bilinear sample (edges repeated) of the texture, or of its halved copy when the square is drawn
// much smaller, under that centre, tinted and added or blended over; nothing else changes; the
// same pixels whether its loop takes four pixels at a time or eight. And the band threads that
// share large batches.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <random>
#include <vector>

#include "engine/base/Matrix.h"
#include "engine/render/BandWorkers.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteBatch.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

using Channels = std::array<double, 4>;  // b, g, r, a of a premultiplied pixel

Channels channelsOf(std::uint32_t p) {
    return {double(p & 0xff), double((p >> 8) & 0xff), double((p >> 16) & 0xff), double(p >> 24)};
}

// A texture and its halved copies, as premultiplied pixels.
struct Level {
    int width, height;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return pixels[std::size_t(y) * width + x];
    }
};

std::vector<Level> levelsOf(const Texture& t) {
    std::vector<Level> levels{{t.getPixelsWide(), t.getPixelsHigh(), {}}};
    for (int y = 0; y < t.getPixelsHigh(); ++y) {
        for (int x = 0; x < t.getPixelsWide(); ++x)
            levels[0].pixels.push_back(t.pixelAt(x, y));
    }
    while (levels.back().width > 2 && levels.back().height > 2) {
        const Level& big = levels.back();
        Level half{big.width / 2, big.height / 2, {}};
        for (int y = 0; y < half.height; ++y) {
            for (int x = 0; x < half.width; ++x) {
                std::uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    std::uint32_t sum = 2;
                    for (int k = 0; k < 4; ++k)
                        sum += (big.at(2 * x + k % 2, 2 * y + k / 2) >> shift) & 0xff;
                    out |= (sum / 4) << shift;
                }
                half.pixels.push_back(out);
            }
        }
        levels.push_back(std::move(half));
    }
    return levels;
}

// One square: centre and size in design points (origin bottom-left, one point a pixel),
// turned clockwise, with its straight colour.
struct Spark {
    float x, y, size, rotation;
    Color4B color;
};

SpriteInstance instanceOf(const Spark& s) {
    SpriteInstance i;
    i.centre = Vec2(s.x, s.y);
    i.size = s.size;
    i.rotation = s.rotation;
    i.color = s.color;
    return i;
}

// Draws a spark over `frame` (width x height premultiplied pixels) inside the clip; marks the
// pixels whose centres lie so near the square's edge that rounding may put them either side.
void paintReference(std::vector<Channels>& frame, std::vector<bool>& unsure, int width, int height,
                    const PixelRect& clip, const std::vector<Level>& levels, const Spark& s,
                    bool additive) {
    const Level& first = levels[0];
    double perTexel = s.size / std::sqrt(double(first.width) * first.height);
    std::size_t n = 0;
    while (perTexel < 0.5 && n + 1 < levels.size()) {
        ++n;
        perTexel *= 2;
    }
    const Level& l = levels[n];
    const Channels tint = channelsOf(Texture::premultiply(s.color));
    const double rad = s.rotation * M_PI / 180, cs = std::cos(rad), sn = std::sin(rad);
    const double cx = s.x, cy = height - s.y;
    for (int y = clip.y0; y < clip.y1; ++y) {
        for (int x = clip.x0; x < clip.x1; ++x) {
            // Back through the clockwise turn, in a y-up space centred on the square.
            double dx = x + 0.5 - cx, dy = cy - (y + 0.5);
            double lx = dx * cs - dy * sn, ly = dx * sn + dy * cs;
            double u = (lx / s.size + 0.5) * l.width, v = (0.5 - ly / s.size) * l.height;
            double edge = std::min({u, l.width - u, v, l.height - v});
            std::size_t at = std::size_t(y) * width + x;
            if (std::fabs(edge) < 1e-3)
                unsure[at] = true;
            if (edge < 0)
                continue;
            double px = u - 0.5, py = v - 0.5;
            int x0 = int(std::floor(px)), y0 = int(std::floor(py));
            double fx = px - x0, fy = py - y0;
            Channels a = channelsOf(l.at(x0, y0)), b = channelsOf(l.at(x0 + 1, y0));
            Channels c = channelsOf(l.at(x0, y0 + 1)), d = channelsOf(l.at(x0 + 1, y0 + 1));
            Channels sample;
            for (int k = 0; k < 4; ++k) {
                double top = a[k] + (b[k] - a[k]) * fx, bottom = c[k] + (d[k] - c[k]) * fx;
                sample[k] = (top + (bottom - top) * fy) * tint[k] / 255;
            }
            Channels& out = frame[at];
            double keep = additive ? 1 : 1 - sample[3] / 255;
            for (int k = 0; k < 4; ++k)
                out[k] = std::min(255.0, sample[k] + out[k] * keep);
        }
    }
}

struct Case {
    const char* name;
    int width, height;
    RefPtr<Texture> texture;
    std::vector<Spark> sparks;
    PixelRect clip;  // frame pixels; empty for the whole frame
    int threads = 1;
};

RefPtr<Texture> textureOf(int width, int height, auto&& colourAt) {
    RefPtr<Texture> t = Texture::create(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            t->setColor(x, y, colourAt(x, y));
    }
    return t;
}

// A soft round spark, and a picture with a colour of its own in every texel.
RefPtr<Texture> roundSpark(int side) {
    return textureOf(side, side, [side](int x, int y) {
        double d = std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0) / (side / 2.0);
        return Color4B{255, 230, 160, std::uint8_t(255 * std::clamp(1 - d, 0.0, 1.0))};
    });
}
RefPtr<Texture> patchwork(int width, int height) {
    return textureOf(width, height, [](int x, int y) {
        return Color4B{std::uint8_t(40 + 50 * x), std::uint8_t(220 - 30 * y),
                       std::uint8_t((x * 7 + y * 13) * 9 % 256), std::uint8_t(255 - 20 * (x + y))};
    });
}

std::vector<Spark> scattered(int count, int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<Spark> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({unit(random) * width, unit(random) * height, 6 + 30 * unit(random),
                       360 * unit(random),
                       Color4B{255, std::uint8_t(150 + 100 * unit(random)),
                               std::uint8_t(20 + 60 * unit(random)),
                               std::uint8_t(120 + 135 * unit(random))}});
    }
    return out;
}

// A backdrop of every kind of pixel, translucent ones among them.
Color4B backdrop(int x, int y) {
    return Color4B{std::uint8_t(x * 5), std::uint8_t(y * 6), std::uint8_t(90),
                   std::uint8_t(255 - (x + y) % 200)};
}

PixelRect clipOf(const Case& c) {
    return c.clip.isEmpty() ? PixelRect{0, 0, c.width, c.height} : c.clip;
}

// The batch's frame over the backdrop, its loop taking eight pixels at a time where it can, or
// four.
std::vector<std::uint32_t> drawBatch(const Case& c, bool additive, bool wide) {
    allowWideSpriteLanes(wide);
    Renderer renderer;
    renderer.setFrameSize(c.width, c.height);
    renderer.setBatchThreads(c.threads);
    renderer.beginFrame();
    Texture* frame = renderer.getFramebuffer();
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x)
            frame->setColor(x, y, backdrop(x, y));
    }
    if (!c.clip.isEmpty()) {
        const PixelRect& clip = c.clip;
        renderer.pushClip(Rect(float(clip.x0), float(c.height - clip.y1), float(clip.x1 - clip.x0),
                               float(clip.y1 - clip.y0)),
                          Mat4::identity());
    }
    std::vector<SpriteInstance> instances;
    for (const Spark& s : c.sparks)
        instances.push_back(instanceOf(s));
    renderer.drawSprites(c.texture.get(), instances.data(), instances.size(), Mat4::identity(),
                         additive ? BlendMode::Additive : BlendMode::Normal);
    allowWideSpriteLanes(true);
    return std::vector<std::uint32_t>(frame->pixels(), frame->pixels() + c.width * c.height);
}

// The plain painter's frame of the case: the backdrop, then every spark.
void paintReference(const Case& c, bool additive, std::vector<Channels>& frame,
                    std::vector<bool>& unsure) {
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x)
            frame.push_back(channelsOf(Texture::premultiply(backdrop(x, y))));
    }
    unsure.assign(frame.size(), false);
    std::vector<Level> levels = levelsOf(*c.texture);
    for (const Spark& s : c.sparks)
        paintReference(frame, unsure, c.width, c.height, clipOf(c), levels, s, additive);
}

class SpriteBatchTest : public RenderTest {};

}  // namespace

TEST_F(SpriteBatchTest, DrawsWhatAPlainPainterDrawsWithinAFewLevels) {
    const Color4B orange{255, 160, 40, 230}, white{255, 255, 255, 255};
    Case cases[] = {
        {"one texel a pixel, upright", 16, 12, patchwork(4, 4), {{8, 6, 4, 0, white}}, {}},
        {"magnified and turned", 64, 48, patchwork(5, 7), {{30.3f, 22.8f, 37.3f, 33, orange}}, {}},
        {"quarter turns",
         64,
         48,
         patchwork(6, 3),
         {{14, 14, 20, 90, white}, {40, 14, 19.5f, 180, orange}, {30, 34, 17, 270, white}},
         {}},
        {"shrunk to a halved copy",
         40,
         40,
         roundSpark(32),
         {{12.2f, 20.6f, 6, 71, orange}, {28, 18, 2.5f, 10, white}, {20, 32, 0.7f, 0, white}},
         {}},
        {"over the frame's edges",
         48,
         40,
         roundSpark(16),
         {{-3, 20, 18, 20, orange}, {47.5f, 39, 22, 200, white}, {24, 0.5f, 15, 725, orange}},
         {}},
        {"clipped",
         48,
         40,
         patchwork(4, 4),
         {{20, 20, 30, 15, orange}, {36, 10, 12, 300, white}},
         PixelRect{9, 7, 31, 26}},
        {"many, on four threads", 256, 256, roundSpark(32), scattered(300, 256, 256, 5), {}, 4},
    };
    for (const Case& c : cases) {
        for (bool additive : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (additive ? ", added" : ", over"));
            std::vector<std::uint32_t> got = drawBatch(c, additive, true);
            EXPECT_EQ(got, drawBatch(c, additive, false));
            std::vector<Channels> expected;
            std::vector<bool> unsure;
            paintReference(c, additive, expected, unsure);
            double largest = 0;
            std::size_t worst = 0;
            for (std::size_t at = 0; at < got.size(); ++at) {
                Channels mine = channelsOf(got[at]);
                for (int k = 0; k < 4 && !unsure[at]; ++k) {
                    double diff = std::fabs(mine[k] - expected[at][k]);
                    if (diff > largest)
                        largest = diff, worst = at;
                }
            }
            EXPECT_LE(largest, 3) << "at " << worst % c.width << ", " << worst / c.width;
        }
    }
}

TEST(BandWorkers, EveryBandRunsOnceAndIsDoneWhenRunReturns) {
    struct Case {
        int threads, bands;
    } cases[] = {{1, 5}, {2, 1}, {3, 0}, {4, 3}, {4, 64}, {8, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.bands) + " bands");
        BandWorkers workers(c.threads);
        EXPECT_EQ(workers.getThreads(), c.threads);
        // Round after round, as frames come: no band is lost, run twice or left running.
        for (int round = 0; round < 300; ++round) {
            std::vector<std::atomic<int>> runs(std::size_t(c.bands) + 1);
            workers.run(c.bands, 1, [&](int band) {
                if (band >= 0 && band < c.bands)
                    runs[std::size_t(band)].fetch_add(1);
                else
                    runs[std::size_t(c.bands)].fetch_add(1);
            });
            for (int band = 0; band <= c.bands; ++band) {
                ASSERT_EQ(runs[std::size_t(band)].load(), band < c.bands ? 1 : 0)
                    << "band " << band << ", round " << round;
            }
        }
    }
}
