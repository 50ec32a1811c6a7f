// Pictures decoded ahead on worker threads: whichever thread gets to a picture first decodes it,
// and what is drawn is the same picture, or the same refusal with its log line, as a picture
// decoded on first draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/PictureWorkers.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

// A picture big enough that a worker is still at it while the main thread asks for it, with
// every alpha from transparent to opaque.
Texture* gradient(int width, int height) {
    Texture* texture = Texture::create(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            texture->setColor(x, y,
                              {std::uint8_t(x * 7), std::uint8_t(y * 3), std::uint8_t(x ^ y),
                               std::uint8_t((x + y) % 256)});
        }
    }
    return texture;
}

// The header and the chunk or segment lengths stay whole; some compressed pixels are spoilt.
std::vector<std::uint8_t> spoilt(std::vector<std::uint8_t> bytes) {
    for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
        bytes[i] ^= 0x5a;
    return bytes;
}

std::vector<std::uint32_t> pixelsOf(const Texture& texture) {
    const std::uint32_t* p = texture.pixels();
    return {p, p + std::size_t(texture.getPixelsWide()) * std::size_t(texture.getPixelsHigh())};
}

class DecodeAheadTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RefPtr<Texture> source = gradient(300, 200);
        png = encodeImage(*source, ImageFormat::Png);
        jpeg = encodeImage(*source, ImageFormat::Jpeg);
    }
    std::vector<std::uint8_t> png, jpeg;
};

// When the main thread asks, relative to the worker.
enum class Moment { BeforeAnyWorker, OnceAWorkerStarted, AfterTheWorker };

DecodedPicture takeAt(Moment moment, const std::vector<std::uint8_t>& bytes) {
    auto job =
        std::make_shared<PictureJob>(std::make_shared<const std::vector<std::uint8_t>>(bytes));
    if (moment == Moment::BeforeAnyWorker) {
        DecodedPicture picture = job->take();
        // A worker that gets to it afterwards finds it done and leaves it alone.
        job->run();
        return picture;
    }
    std::thread worker([job] { job->run(); });
    if (moment == Moment::AfterTheWorker)
        worker.join();
    // Most often the worker is still at it then, and the take waits for it.
    while (!job->started())
        std::this_thread::yield();
    DecodedPicture picture = job->take();
    if (worker.joinable())
        worker.join();
    return picture;
}

}  // namespace

TEST_F(DecodeAheadTest, WhicheverThreadDecodesThePictureIsTheSame) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"gradient.png", png},
        {"gradient.jpg", jpeg},
        {"spoilt.png", spoilt(png)},
        {"spoilt.jpg", spoilt(jpeg)},
        {"cut.png", std::vector<std::uint8_t>(png.begin(), png.begin() + long(png.size() / 2))},
        {"text.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}},
    };
    for (const Case& c : cases) {
        CapturingLog log;
        RefPtr<Texture> expected = decodeImage(c.bytes, c.name);
        std::string refusal = log.lines().empty() ? "" : log.lines().back();
        for (Moment moment :
             {Moment::BeforeAnyWorker, Moment::OnceAWorkerStarted, Moment::AfterTheWorker}) {
            SCOPED_TRACE(std::string(c.name) + " taken at moment " + std::to_string(int(moment)));
            DecodedPicture picture = takeAt(moment, c.bytes);
            if (!expected) {
                EXPECT_EQ(picture.pixels, nullptr);
                EXPECT_EQ("image " + std::string(c.name) + " refused: " + picture.error, refusal);
                continue;
            }
            ASSERT_NE(picture.pixels, nullptr);
            ASSERT_EQ(picture.width, expected->getPixelsWide());
            ASSERT_EQ(picture.height, expected->getPixelsHigh());
            std::vector<std::uint32_t> got(picture.pixels.get(),
                                           picture.pixels.get() + picture.width * picture.height);
            EXPECT_EQ(got, pixelsOf(*expected));
        }
    }
}

// Through the cache, as the launch uses it: the texture is pending with its size at once, its
// first draw has the pixels whatever the workers have done by then, and a picture refused on a
// worker is transparent with its log line given on the main thread, at that draw.
TEST_F(DecodeAheadTest, TheFirstDrawHasThePicturesWhateverTheWorkersHaveDone) {
    const int kPictures = 12;
    for (int i = 0; i < kPictures; ++i) {
        const std::vector<std::uint8_t>& bytes = i % 4 == 3 ? spoilt(png) : i % 2 ? jpeg : png;
        dir.write("p" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"),
                  std::string(bytes.begin(), bytes.end()));
    }
    RefPtr<Texture> pngPixels = decodeImage(png, "png");
    RefPtr<Texture> jpegPixels = decodeImage(jpeg, "jpeg");
    TextureCache& cache = *TextureCache::getInstance();
    std::vector<Texture*> ahead;
    for (int i = 0; i < kPictures; ++i) {
        ahead.push_back(
            cache.addImageDecodedAhead("p" + std::to_string(i) + (i % 2 ? ".jpg" : ".png")));
        ASSERT_NE(ahead.back(), nullptr);
        EXPECT_TRUE(ahead.back()->isPending());
        EXPECT_EQ(ahead.back()->getPixelsWide(), 300);
    }
    // Asked for again, the same texture: nothing decodes twice.
    EXPECT_EQ(cache.addImage("p0.png"), ahead[0]);
    for (int i = 0; i < kPictures; ++i) {
        SCOPED_TRACE(i);
        CapturingLog log;
        std::vector<std::uint32_t> drawn = pixelsOf(*ahead[std::size_t(i)]);
        if (i % 4 == 3) {
            EXPECT_EQ(drawn, std::vector<std::uint32_t>(drawn.size(), 0u));
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_TRUE(log.contains("p" + std::to_string(i) + ".jpg refused"));
        } else {
            EXPECT_EQ(drawn, pixelsOf(i % 2 ? *jpegPixels : *pngPixels));
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

// Pictures dropped from the cache before a worker gets to them are never waited for, and a
// picture from the writable folder (outside input) is still checked at once.
TEST_F(DecodeAheadTest, DroppedAndDownloadedPicturesAreNotLeftToTheWorkers) {
    for (int i = 0; i < 8; ++i)
        dir.write("d" + std::to_string(i) + ".png", std::string(png.begin(), png.end()));
    std::vector<std::uint8_t> bad = spoilt(png);
    dir.write("writable/bad.png", std::string(bad.begin(), bad.end()));
    TextureCache& cache = *TextureCache::getInstance();
    for (int i = 0; i < 8; ++i)
        cache.addImageDecodedAhead("d" + std::to_string(i) + ".png");
    cache.removeAllTextures();
    AutoreleasePool::drain();
    EXPECT_EQ(cache.getTextureCount(), 0u);

    CapturingLog log;
    EXPECT_EQ(cache.addImageDecodedAhead(dir / "writable/bad.png"), nullptr);
    EXPECT_TRUE(log.contains("bad.png refused"));
}
