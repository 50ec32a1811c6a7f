// Pictures in and out: decoding, the decoding budget, refusals of hostile files, writing, and
// the texture cache.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "engine/base/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "support/RenderSupport.h"

using namespace engine;
using namespace testing_support;

namespace {

// Builds small pictures with known pixels, stores them as PNG, JPEG or WebP bytes, then decodes
// them whole or damaged and compares pixels, sizes and log lines. Pixels are compared as 32-bit
// premultiplied words with alpha in the top byte. Two helpers call libpng and libjpeg directly to
// make stored forms such as interlaced, palette and CMYK. The cache tests write files under the
// test folder and load them through the one TextureCache, where reading a pending texture's pixels
// is what decodes it. The image size limit is shared state too, so the test that narrows it also
// puts the default back.
class ImageTest : public RenderTest {
protected:
    // Four pixels: opaque red, half-transparent green, opaque blue, fully transparent.
    Texture* sample() { return makeTexture(2, 2, {RED, {0, 255, 0, 128}, BLUE, CLEAR}); }

    std::vector<std::uint8_t> png(const Texture& t, bool alpha = true) {
        return encodeImage(t, ImageFormat::Png, alpha);
    }
};

// A lossless 2 x 2 WebP: red, green / blue, white at alpha 127.
const std::uint8_t WEBP_2X2[] = {
    0x52, 0x49, 0x46, 0x46, 0x30, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50,
    0x38, 0x4c, 0x23, 0x00, 0x00, 0x00, 0x2f, 0x01, 0x40, 0x00, 0x10, 0x1f, 0x20, 0x10,
    0x48, 0xde, 0x1f, 0x3a, 0x8d, 0xf9, 0x17, 0x10, 0x14, 0xfc, 0x1f, 0x9d, 0x80, 0xa0,
    0x68, 0xba, 0xe7, 0x22, 0x66, 0x0f, 0xc2, 0x0d, 0x18, 0x22, 0xfa, 0x1f, 0x02, 0x00};

// Overwrites four bytes in place, highest byte first, which is how PNG stores its numbers: 100000
// is 0x000186a0 and becomes 00 01 86 a0. Nothing is inserted and no bound is checked, so at + 4
// must not pass the end of the vector.
void putBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}

// A PNG of the given stored form, written with libpng itself: `samples` holds each pixel's
// channels in the form's order (palette index; grey; grey, alpha; R, G, B; R, G, B, A), 16-bit
// forms take every sample twice (the same high and low byte).
struct PngForm {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    // Must hold exactly `height` whole rows, because the writer derives the row length from size()
    // rather than from the form.
    std::vector<std::uint8_t> samples;
};

// libpng hands over its output piece by piece. The io pointer is the vector given to
// png_set_write_fn, and each piece is copied because the data belongs to libpng and is good only
// during the call.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Returns the finished file in memory. The libpng calls depend on their order: the header, then
// any palette, then the info, the rows and the end.
std::vector<std::uint8_t> pngOfForm(const PngForm& form, int width, int height) {
    std::vector<std::uint8_t> out;
    // The null handlers leave libpng's default error handling in place, which does not return to
    // this function, so a form passed in has to be a colour type and bit depth that PNG allows
    // together.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), form.bitDepth, form.colorType,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Indexed pixels mean nothing without a palette, so this form alone gets one. Sample values
    // must stay within 0 to 3, the four entries set here.
    if (form.colorType == PNG_COLOR_TYPE_PALETTE) {
        // Red, green at alpha 128, blue, and a transparent entry.
        png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
        png_byte alpha[4] = {255, 128, 255, 0};
        png_set_PLTE(png, info, palette, 4);
        // A palette picture takes one alpha per entry. The last argument, a single transparent
        // colour, is for grey and RGB forms and stays null.
        png_set_tRNS(png, info, alpha, 4, nullptr);
    }
    // Writes the chunks that come before the pixels, palette and transparency among them, so both
    // have to be set by now.
    png_write_info(png, info);
    // Bytes, not pixels: the 2 x 2 "rgba 16" form has 32 samples over 2 rows, giving 16 bytes a
    // row, which is 2 pixels x 4 channels x 2 bytes.
    std::size_t rowBytes = form.samples.size() / std::size_t(height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y)
        rows.push_back(const_cast<png_bytep>(form.samples.data()) + rowBytes * std::size_t(y));
    // Takes the whole picture at once and runs every Adam7 pass itself, so the interlaced form
    // needs no loop of its own. The row pointers lead into form.samples, which must stay alive and
    // unchanged until this returns.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Writing a byte twice scales it exactly from 8 to 16 bits: 128 becomes 0x8080, which is 128 x
// 257, and 255 becomes 65535. With both bytes equal, byte order cannot matter, and the 16-bit form
// can be held to the same expected pixels as the 8-bit one.
std::vector<std::uint8_t> doubled(const std::vector<std::uint8_t>& samples) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t v : samples)
        out.insert(out.end(), {v, v});
    return out;
}

}  // namespace

// PNG keeps colour unmultiplied while a texture holds it premultiplied, so the half-transparent
// green shows whether the conversion happens exactly once. Multiplying twice would leave green
// near 64 instead of 128.
TEST_F(ImageTest, PngRoundTripKeepsPremultipliedPixels) {
    Texture* original = sample();
    Texture* decoded = decodeImage(png(*original), "sample.png");
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->getPixelsWide(), 2);
    ASSERT_EQ(decoded->getPixelsHigh(), 2);
    EXPECT_EQ(decoded->pixelAt(0, 0), argb(255, 0, 0));
    EXPECT_EQ(decoded->pixelAt(1, 0), 0x80008000u);  // green 255 at alpha 128, premultiplied
    EXPECT_EQ(decoded->pixelAt(0, 1), argb(0, 0, 255));
    EXPECT_EQ(decoded->pixelAt(1, 1), 0u);
}

TEST_F(ImageTest, EveryPngStoredFormDecodesToThePremultipliedPixels) {
    // 2 x 2: red, green at alpha 128 / blue, transparent (colour forms); white, grey 128 at alpha
    // 128 / black, transparent (grey forms). Forms without alpha have the last pixel opaque black.
    const std::vector<std::uint8_t> rgba = {255, 0, 0,   255, 0, 255, 0, 128,
                                            0,   0, 255, 255, 0, 0,   0, 0};
    const std::vector<std::uint8_t> greyAlpha = {255, 255, 128, 128, 0, 255, 0, 0};
    // Shared by the RGBA forms and the palette form, whose indices 0 to 3 pick the same four
    // colours from the palette written by pngOfForm.
    const std::uint32_t colour[4] = {argb(255, 0, 0), 0x80008000u, argb(0, 0, 255), 0u};
    // Grey 128 at alpha 128 premultiplies to 128 x 128 / 255, about 64, hence 0x40 in all three
    // colour bytes below an alpha of 0x80.
    const std::uint32_t grey[4] = {argb(255, 255, 255), 0x80404040u, argb(0, 0, 0), 0u};
    const std::uint32_t opaque[4] = {argb(255, 0, 0), argb(0, 255, 0), argb(0, 0, 255),
                                     argb(0, 0, 0)};
    struct Case {
        PngForm form;
        const std::uint32_t* expected;
    } cases[] = {
        {{"rgba 8", PNG_COLOR_TYPE_RGBA, 8, false, rgba}, colour},
        {{"rgba 8 interlaced", PNG_COLOR_TYPE_RGBA, 8, true, rgba}, colour},
        {{"rgba 16", PNG_COLOR_TYPE_RGBA, 16, false, doubled(rgba)}, colour},
        {{"palette with alpha", PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2, 3}}, colour},
        {{"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, greyAlpha}, grey},
        {{"rgb", PNG_COLOR_TYPE_RGB, 8, false, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}}, opaque},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.name);
        Texture* decoded = decodeImage(pngOfForm(c.form, 2, 2), c.form.name);
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(decoded->getPixelsWide(), 2);
        ASSERT_EQ(decoded->getPixelsHigh(), 2);
        // Pixels are listed row by row, so i = 2 is x 0, y 1, the blue or black one at the lower
        // left.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(decoded->pixelAt(i % 2, i / 2), c.expected[i]) << "pixel " << i;
    }
}

// The sample has a half-transparent and a fully transparent pixel, so alpha 255 everywhere shows
// that the stored picture carried no alpha. Only the top byte is compared; the colours are left
// open.
TEST_F(ImageTest, PngWithoutAlphaAndJpegAreOpaque) {
    Texture* original = sample();
    for (auto format : {ImageFormat::Png, ImageFormat::Jpeg}) {
        SCOPED_TRACE(int(format));
        Texture* decoded = decodeImage(encodeImage(*original, format, false), "opaque");
        ASSERT_NE(decoded, nullptr);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(decoded->pixelAt(x, y) >> 24, 255u);
        }
    }
}

// JPEG is lossy and rounds again when converting colours, so each channel may be off by 4. The
// block is one flat colour and is read near its middle.
TEST_F(ImageTest, JpegDecodesCloseToTheOriginal) {
    Texture* block = Texture::create(16, 16);
    block->fill(argb(200, 40, 90));
    Texture* decoded = decodeImage(encodeImage(*block, ImageFormat::Jpeg), "block.jpg");
    ASSERT_NE(decoded, nullptr);
    Color4B c = decoded->colorAt(8, 8);
    EXPECT_NEAR(c.r, 200, 4);
    EXPECT_NEAR(c.g, 40, 4);
    EXPECT_NEAR(c.b, 90, 4);
}

// A CMYK JPEG of one colour written with libjpeg itself, which stores the inks inverted under an
// Adobe marker as nearly every CMYK JPEG does (255: no ink).
std::vector<std::uint8_t> cmykJpeg(int width, int height, const std::uint8_t inks[4]) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null pointer and a zero size tell jpeg_mem_dest to allocate the buffer itself. It may grow
    // while writing, and the caller has to free it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    // Has to be set before jpeg_set_defaults, which picks the file's colour space from it. For
    // CMYK that means four stored components and an Adobe marker.
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    // Comes after jpeg_set_defaults, which would otherwise put its own quality tables back.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row is enough: every scanline is the same colour, so the loop below hands over this row
    // again and again.
    std::vector<std::uint8_t> row(std::size_t(width) * 4);
    for (int x = 0; x < width; ++x)
        std::memcpy(&row[std::size_t(x) * 4], inks, 4);
    // jpeg_write_scanlines advances next_scanline, and that is what ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    // Flushes the last bytes and stores the final address and length in buffer and size, so
    // neither may be read before this call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied before the free below; destroying the compressor does not release this buffer.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// With inverted inks, a channel is its ink times K over 255. Red has C 255 and K 255, giving 255;
// half grey has 255 x 128 / 255, giving 128; and K 0 makes black whatever the other inks say. The
// margin of 4 covers JPEG loss, but alpha has to be exact because CMYK has none to store.
TEST_F(ImageTest, CmykJpegDecodesToItsColours) {
    struct Case {
        const char* name;
        std::uint8_t inks[4];  // inverted C, M, Y, K
        Color4B expected;
    } cases[] = {
        {"red", {255, 0, 0, 255}, {255, 0, 0, 255}},
        {"white", {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"black", {255, 255, 255, 0}, {0, 0, 0, 255}},
        {"half grey", {255, 255, 255, 128}, {128, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* decoded = decodeImage(cmykJpeg(8, 8, c.inks), c.name);
        ASSERT_NE(decoded, nullptr);
        Color4B got = decoded->colorAt(4, 4);
        EXPECT_NEAR(got.r, c.expected.r, 4);
        EXPECT_NEAR(got.g, c.expected.g, 4);
        EXPECT_NEAR(got.b, c.expected.b, 4);
        EXPECT_EQ(got.a, 255);
    }
}

// The WebP is lossless, so the pixels must match exactly. White at alpha 127 premultiplies to 127,
// or 0x7f, in every byte.
TEST_F(ImageTest, WebPDecodes) {
    Texture* decoded = decodeImage(WEBP_2X2, sizeof WEBP_2X2, "2x2.webp");
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->pixelAt(0, 0), argb(255, 0, 0));
    EXPECT_EQ(decoded->pixelAt(1, 0), argb(0, 255, 0));
    EXPECT_EQ(decoded->pixelAt(0, 1), argb(0, 0, 255));
    EXPECT_EQ(decoded->pixelAt(1, 1), 0x7f7f7f7fu);
}

TEST_F(ImageTest, HeadersGiveFormatAndSize) {
    std::vector<std::uint8_t> p = png(*sample());
    // Width and height differ here, so a reader that swapped them would be noticed; the two 2 x 2
    // pictures could not show it.
    std::vector<std::uint8_t> j = encodeImage(*Texture::create(5, 3), ImageFormat::Jpeg);
    ImageHeader hp = readImageHeader(p.data(), p.size());
    ImageHeader hj = readImageHeader(j.data(), j.size());
    ImageHeader hw = readImageHeader(WEBP_2X2, sizeof WEBP_2X2);
    EXPECT_EQ(hp.format, ImageFormat::Png);
    EXPECT_EQ(hj.format, ImageFormat::Jpeg);
    EXPECT_EQ(hw.format, ImageFormat::WebP);
    EXPECT_EQ(std::make_pair(hp.width, hp.height), std::make_pair(2u, 2u));
    EXPECT_EQ(std::make_pair(hj.width, hj.height), std::make_pair(5u, 3u));
    EXPECT_EQ(std::make_pair(hw.width, hw.height), std::make_pair(2u, 2u));
    EXPECT_TRUE(hp.complete && hj.complete && hw.complete);
}

TEST_F(ImageTest, HostilePicturesAreRefusedWithALogLine) {
    std::vector<std::uint8_t> good = png(*sample());
    std::vector<std::uint8_t> huge = good;
    // Width sits at byte 16, after the 8-byte signature and the IHDR chunk's 4-byte length and
    // 4-byte type; height follows at 20. The chunk's checksum is left as it was, so the expected
    // reason appears only if the size is judged without relying on it.
    putBigEndian(huge, 16, 100000);
    putBigEndian(huge, 20, 100000);
    std::vector<std::uint8_t> hugeWebP(WEBP_2X2, WEBP_2X2 + sizeof WEBP_2X2);
    // The chunk type follows RIFF, the file length and WEBP, hence byte 12. A VP8X chunk keeps
    // width and height as 24-bit values less one at bytes 24 and 27, so 0xffffff in each reads as
    // 16777216.
    std::memcpy(&hugeWebP[12], "VP8X", 4);
    for (int i = 24; i < 30; ++i)
        hugeWebP[std::size_t(i)] = 0xff;  // 16777216 x 16777216
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    std::vector<std::uint8_t> corrupt = good;
    corrupt[corrupt.size() - 20] ^= 0x5a;  // inside the image data: its checksum fails
    Texture* big = Texture::create(64, 64);
    std::vector<std::uint8_t> jpeg = encodeImage(*big, ImageFormat::Jpeg);
    std::vector<std::uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 3 / 4));
    // The RIFF length still announces all 56 bytes (0x30 plus the 8 before it), but only 46 are
    // present.
    std::vector<std::uint8_t> cutWebP(WEBP_2X2, WEBP_2X2 + sizeof WEBP_2X2 - 10);
    std::vector<std::uint8_t> corruptWebP(WEBP_2X2, WEBP_2X2 + sizeof WEBP_2X2);
    // Byte 20 is the lossless signature and bytes 21 to 24 hold the size, the alpha flag and the
    // version, so 25 is the first byte that can be spoilt with the header still readable.
    for (std::size_t i = 25; i < corruptWebP.size(); ++i)
        corruptWebP[i] = 0xff;  // the compressed pixels after the size
    std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'n', 'g'};

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // Text the log must contain. The two corrupt cases ask only for the name and "refused",
        // which leaves the decoder's own wording open.
        const char* reason;
    } cases[] = {
        {"huge.png", huge, "declares 100000 x 100000"},
        {"huge.webp", hugeWebP, "declares 16777216 x 16777216"},
        {"truncated.png", truncated, "truncated"},
        {"corrupt.png", corrupt, "corrupt.png refused"},
        {"cut.jpg", cutJpeg, "truncated"},
        {"cut.webp", cutWebP, "truncated"},
        {"corrupt.webp", corruptWebP, "corrupt.webp refused"},
        {"text.png", text, "not a PNG, JPEG or WebP"},
        {"empty.png", {}, "not a PNG, JPEG or WebP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case keeps an earlier refusal's lines from satisfying these checks.
        CapturingLog log;
        EXPECT_EQ(decodeImage(c.bytes, c.name), nullptr);
        EXPECT_TRUE(log.contains(c.name));
        EXPECT_TRUE(log.contains(c.reason));
    }
}

// The limit is inclusive, and each side is checked by itself: 8 x 4 passes at exactly 8 x 4, and
// is refused when either side is one less.
TEST_F(ImageTest, DecodingBudgetIsChecked) {
    std::vector<std::uint8_t> bytes = png(*Texture::create(8, 4));
    setImageSizeLimit({8, 4});
    EXPECT_NE(decodeImage(bytes, "fits.png"), nullptr);
    setImageSizeLimit({7, 4});
    EXPECT_EQ(decodeImage(bytes, "wide.png"), nullptr);
    setImageSizeLimit({8, 3});
    EXPECT_EQ(decodeImage(bytes, "tall.png"), nullptr);
    // The limit stays in force between decodes, so the default goes back here; its width is 4096.
    setImageSizeLimit({});
    EXPECT_EQ(getImageSizeLimit().maxWidth, 4096);
}

TEST_F(ImageTest, SaveWritesAWholeFile) {
    std::string path = dir / "out.png";
    ASSERT_TRUE(saveImage(*sample(), path, ImageFormat::Png));
    Texture* back = decodeImage(files().getDataFromFile(path), path);
    ASSERT_NE(back, nullptr);
    // The blue pixel is the first of the second row, so this also catches rows written in the
    // wrong order.
    EXPECT_EQ(back->pixelAt(0, 1), argb(0, 0, 255));

    CapturingLog log;
    EXPECT_FALSE(saveImage(*sample(), dir / "no/such/folder/x.png", ImageFormat::Png));
    EXPECT_FALSE(saveImage(*sample(), dir / "x.webp", ImageFormat::WebP));
    EXPECT_TRUE(log.contains("folder/x.png could not be written"));
    EXPECT_TRUE(log.contains("only PNG and JPEG can be written"));
}

// The text after the last dot decides, in either case, so "a.b.JPG" is a JPEG. A name with no dot
// has no extension, even when it reads "png".
TEST_F(ImageTest, FormatFromFileName) {
    EXPECT_EQ(imageFormatForFileName("quizgame.png"), ImageFormat::Png);
    EXPECT_EQ(imageFormatForFileName("a.b.JPG"), ImageFormat::Jpeg);
    EXPECT_EQ(imageFormatForFileName("x.jpeg"), ImageFormat::Jpeg);
    EXPECT_EQ(imageFormatForFileName("pic.webp"), ImageFormat::WebP);
    EXPECT_EQ(imageFormatForFileName("png"), ImageFormat::Unknown);
    EXPECT_EQ(imageFormatForFileName("a.gif"), ImageFormat::Unknown);
}

// A short name found through the search paths and the full path must lead to one entry, whose name
// is the full path. Loading by either therefore returns the same pointer, and the count stays at
// 1.
TEST_F(ImageTest, CacheSharesOneTexturePerFile) {
    std::string path = writePng("pics/c1.png", *sample());
    files().setSearchPaths({dir / "pics/"});
    TextureCache& cache = *TextureCache::getInstance();
    EXPECT_EQ(cache.getTextureForKey("c1.png"), nullptr);  // looking up never loads

    Texture* byName = cache.addImage("c1.png");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(cache.addImage("c1.png"), byName);
    EXPECT_EQ(cache.addImage(path), byName);
    EXPECT_EQ(cache.getTextureForKey(path), byName);
    EXPECT_EQ(cache.getTextureForKey("c1.png"), byName);
    EXPECT_EQ(byName->getName(), path);
    EXPECT_EQ(cache.getTextureCount(), 1u);
    // A packaged picture is decoded when first needed.
    EXPECT_EQ(cache.getTotalBytes(), 0u);
    EXPECT_EQ(byName->pixelAt(1, 1), sample()->pixelAt(1, 1));
    // 2 x 2 pixels at 4 bytes each, counted now that the pixel read above has decoded the picture.
    EXPECT_EQ(cache.getTotalBytes(), 16u);

    CapturingLog log;
    EXPECT_EQ(cache.addImage("missing.png"), nullptr);
    EXPECT_TRUE(log.contains("missing.png not found"));
}

TEST_F(ImageTest, CacheDropsOnlyUnusedTextures) {
    writePng("a.png", *sample());
    writePng("b.png", *Texture::create(3, 3));
    TextureCache& cache = *TextureCache::getInstance();
    RefPtr<Texture> kept = cache.addImage("a.png");
    cache.addImage("b.png");
    // Lets go of references waiting in the autorelease pool, which could otherwise make b.png look
    // used. After this only a.png has a holder besides the cache.
    AutoreleasePool::drain();

    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureCount(), 1u);
    EXPECT_EQ(cache.getTextureForKey("a.png"), kept.get());
    // Asking for the pixels decodes the pending picture, which is why the total below is 16 bytes
    // and not 0.
    kept->pixels();
    EXPECT_EQ(cache.getTotalBytes(), 16u);
    // Removal by key takes the entry out even while someone holds the texture, unlike
    // removeUnusedTextures. The holder's reference keeps the object itself alive.
    cache.removeTextureForKey("a.png");
    EXPECT_EQ(cache.getTextureCount(), 0u);
    EXPECT_EQ(kept->getPixelsWide(), 2);  // still alive for its holder
}

// A packaged picture is decoded on first use: until then it holds no pixels, and one whose body
// turns out bad is transparent with its log line. A picture from the writable folder comes from
// outside and is decoded, or refused, at once.
TEST_F(ImageTest, PackagedPicturesDecodeOnFirstUseAndDownloadedOnesAtOnce) {
    TextureCache& cache = *TextureCache::getInstance();
    writePng("fine.png", *sample());
    std::vector<std::uint8_t> png = encodeImage(*sample(), ImageFormat::Png);
    // The header stays whole, the pixel data is spoilt.
    for (std::size_t i = 40; i < png.size() - 12; ++i)
        png[i] ^= 0x5a;
    // The same bytes go to both places, so the folder alone decides whether the refusal comes at
    // addImage or at the first pixel read.
    dir.write("spoilt.png", std::string(png.begin(), png.end()));
    dir.write("writable/spoilt.png", std::string(png.begin(), png.end()));
    writePng("writable/fine.png", *sample());

    Texture* fine = cache.addImage("fine.png");
    Texture* spoilt = cache.addImage("spoilt.png");
    ASSERT_NE(fine, nullptr);
    ASSERT_NE(spoilt, nullptr);
    EXPECT_TRUE(fine->isPending());
    EXPECT_EQ(fine->getPixelsWide(), 2);
    EXPECT_EQ(cache.getTotalBytes(), 0u);
    EXPECT_EQ(fine->pixelAt(0, 1), sample()->pixelAt(0, 1));
    EXPECT_FALSE(fine->isPending());
    // Created after addImage has returned, so the line it catches belongs to the decode set off by
    // the pixel read below.
    CapturingLog log;
    EXPECT_EQ(spoilt->pixelAt(0, 0), 0u);
    EXPECT_FALSE(log.lines().empty());

    Texture* downloaded = cache.addImage(dir / "writable/fine.png");
    ASSERT_NE(downloaded, nullptr);
    EXPECT_FALSE(downloaded->isPending());
    EXPECT_EQ(cache.addImage(dir / "writable/spoilt.png"), nullptr);
}

// Decoded a slice at a time (as the page does between frames), a picture gives exactly the pixels
// of a whole decode, or the same refusal; a phone-sized one takes many slices, and a texture of
// the cache made from it stays pending until its last slice.
TEST_F(ImageTest, SlicedDecodingGivesTheWholeDecodesPixelsOrItsRefusal) {
    // Every row and column differs and the alpha varies, so a slice that was skipped, repeated or
    // put at the wrong row would change the pixels.
    Texture* big = Texture::create(300, 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x)
            big->setColor(x, y,
                          {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y),
                           std::uint8_t((x * 3 + y) % 256)});
    }
    const std::vector<std::uint8_t> pngBytes = png(*big),
                                    jpegBytes = encodeImage(*big, ImageFormat::Jpeg);
    std::vector<std::uint8_t> interlacedSamples;
    for (int i = 0; i < 64 * 48; ++i)
        interlacedSamples.insert(interlacedSamples.end(),
                                 {std::uint8_t(i), std::uint8_t(i / 64 * 5), std::uint8_t(i * 7),
                                  std::uint8_t(i % 200)});
    const std::uint8_t inks[4] = {200, 30, 120, 250};
    // Flips bits in 64 bytes starting a third of the way in, past the header of these files. The
    // input needs at least 96 bytes, or the loop would run off its end.
    auto spoilt = [](std::vector<std::uint8_t> bytes) {
        for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
            bytes[i] ^= 0x5a;
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // Least number of steps expected. Counting starts at 1, so 0 and 1 ask for nothing beyond
        // finishing.
        int minSlices;
    };
    const std::vector<Case> cases{
        {"png", pngBytes, 8},
        {"png, interlaced",
         pngOfForm({"i", PNG_COLOR_TYPE_RGBA, 8, true, interlacedSamples}, 64, 48), 8},
        {"jpeg", jpegBytes, 8},
        {"cmyk jpeg", cmykJpeg(40, 40, inks), 1},
        {"webp", {WEBP_2X2, WEBP_2X2 + sizeof WEBP_2X2}, 0},
        {"png, damaged", spoilt(pngBytes), 0},
        {"jpeg, damaged", spoilt(jpegBytes), 0},
        {"png, cut short", {pngBytes.begin(), pngBytes.begin() + pngBytes.size() / 2}, 0},
        {"not a picture", {'h', 'e', 'l', 'l', 'o'}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedPicture whole = decodePicture(c.bytes.data(), c.bytes.size());
        SlicedPicture sliced(std::make_shared<const std::vector<std::uint8_t>>(c.bytes));
        // step returns true on the call that finishes, which the loop body does not count, hence
        // the start at 1. A picture that is refused also has to end the loop by returning true.
        int slices = 1;
        while (!sliced.step(0))
            ++slices;
        EXPECT_GE(slices, c.minSlices);
        DecodedPicture part = sliced.take();
        EXPECT_EQ(part.error, whole.error);
        // Asserted rather than expected, because the comparison below would otherwise read through
        // a null pointer. The size assertions likewise keep memcmp inside both buffers.
        ASSERT_EQ(bool(part.pixels), bool(whole.pixels));
        if (whole.pixels) {
            ASSERT_EQ(part.width, whole.width);
            ASSERT_EQ(part.height, whole.height);
            EXPECT_EQ(std::memcmp(part.pixels.get(), whole.pixels.get(),
                                  std::size_t(whole.width) * std::size_t(whole.height) * 4),
                      0);
        }
    }

    // Taken before its last slice, a picture is finished at once.
    SlicedPicture early(std::make_shared<const std::vector<std::uint8_t>>(pngBytes));
    // Shows that the picture is still unfinished, so the take below has to do the remaining work
    // itself.
    EXPECT_FALSE(early.step(0));
    DecodedPicture finished = early.take();
    ASSERT_TRUE(finished.pixels);
    // Also serves as the reference for the cached texture at the end of the test.
    DecodedPicture whole = decodePicture(pngBytes.data(), pngBytes.size());
    EXPECT_EQ(std::memcmp(finished.pixels.get(), whole.pixels.get(), 300 * 200 * 4), 0);

    // Through the cache: pending until its last slice, then the whole decode's pixels.
    dir.write("big.png", std::string(pngBytes.begin(), pngBytes.end()));
    Texture* texture = TextureCache::getInstance()->addImage("big.png");
    ASSERT_NE(texture, nullptr);
    int slices = 1;
    // The texture's own stepping follows the same rule as SlicedPicture: true on the last slice,
    // so the count again starts at 1.
    while (!texture->decodeSome(0))
        ++slices;
    EXPECT_GE(slices, 8);
    // Checked before pixels() is called, since that call would decode a pending texture and hide
    // slices that had not finished the job.
    EXPECT_FALSE(texture->isPending());
    EXPECT_EQ(std::memcmp(texture->pixels(), whole.pixels.get(), 300 * 200 * 4), 0);
}
