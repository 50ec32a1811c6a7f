// PNG, JPEG and WebP decoded straight into premultiplied ARGB rows: libpng, libjpeg and libwebp
// write the rows in a texture's own byte order (B, G, R, A in memory), so no
// intermediate picture is allocated, converted and copied. libpng and libjpeg report errors by a
// long jump back to the decoding function; nothing with a destructor lives between the jump's
// start and its target.
#include "engine/render/ImageDecoders.h"

// jpeglib.h uses FILE without including its header.
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "engine/render/Texture.h"

namespace engine {

namespace {

// Premultiplies the colour of every pixel whose alpha is neither 0 nor 255 (those two are done:
// 255 leaves the colour as it is, 0 is transparent black).
void premultiplyRows(std::uint32_t* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t argb = p[i];
        std::uint8_t a = argb >> 24;
        if (a == 255)
            continue;
        if (a == 0) {
            p[i] = 0;
        } else {
            p[i] = Texture::premultiply(
                {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), a});
        }
    }
}

// --- PNG ----------------------------------------------------------------------------------------

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX];
};

void pngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->pos)
        png_error(png, "read past the end");
    std::memcpy(out, source->data + source->pos, count);
    source->pos += count;
}

void pngError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->reason, sizeof source->reason, "%s", message);
    std::longjmp(source->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// --- JPEG ---------------------------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX];
};

void jpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->manager.format_message(info, errors->reason);
    std::longjmp(errors->jump, 1);
}

// CMYK rows (four bytes a pixel) turned into opaque B, G, R, A in place. Pictures written with an
// Adobe marker store the inks inverted, as nearly every CMYK JPEG does.
void cmykToBgra(std::uint8_t* row, unsigned width, bool inverted) {
    for (unsigned x = 0; x < width; ++x, row += 4) {
        unsigned c = row[0], m = row[1], y = row[2], k = row[3];
        if (!inverted) {
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        }
        row[0] = std::uint8_t(y * k / 255);
        row[1] = std::uint8_t(m * k / 255);
        row[2] = std::uint8_t(c * k / 255);
        row[3] = 0xff;
    }
}

void jpegMessage(j_common_ptr) {}

// --- rows a few at a time
// -------------------------------------------------------------------------

class PngRows : public RowDecoder {
public:
    PngRows(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
            std::uint32_t* out)
        : mSource{data, size, 0, {}, "it is not the picture its header declares"},
          mWidth(width),
          mHeight(height),
          mOut(out) {
        mPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &mSource, pngError, pngWarning);
        mInfo = mPng ? png_create_info_struct(mPng) : nullptr;
        if (mInfo == nullptr) {
            fail("no memory to decode");
            return;
        }
        if (setjmp(mSource.jump) == 0) {
            png_set_read_fn(mPng, &mSource, pngRead);
            png_set_user_limits(mPng, width, height);
            png_read_info(mPng, mInfo);
            if (png_get_image_width(mPng, mInfo) != width ||
                png_get_image_height(mPng, mInfo) != height) {
                fail(mSource.reason);
                return;
            }
            // Whatever the stored form (palette, grey, 16 bits, with or without alpha): 8-bit B,
            // G, R, A.
            png_set_expand(mPng);
            png_set_strip_16(mPng);
            png_set_gray_to_rgb(mPng);
            png_set_bgr(mPng);
            png_set_filler(mPng, 0xff, PNG_FILLER_AFTER);
            mPasses = unsigned(png_set_interlace_handling(mPng));
            png_read_update_info(mPng, mInfo);
            if (png_get_rowbytes(mPng, mInfo) != std::size_t(width) * 4)
                fail(mSource.reason);
        } else {
            fail(mSource.reason);
        }
    }
    ~PngRows() override { png_destroy_read_struct(&mPng, &mInfo, nullptr); }

    bool readRows(unsigned rows) override {
        if (finished())
            return ok();
        // Every pass reads every row; a row is whole after the last pass, and premultiplied then.
        const unsigned total = mPasses * mHeight, lastPass = (mPasses - 1) * mHeight;
        if (setjmp(mSource.jump) == 0) {
            for (unsigned n = 0; n < rows && mNext < total; ++n, ++mNext) {
                std::uint32_t* row = mOut + std::size_t(mNext % mHeight) * mWidth;
                png_read_row(mPng, reinterpret_cast<png_bytep>(row), nullptr);
                if (mNext >= lastPass)
                    premultiplyRows(row, mWidth);
            }
            if (mNext == total) {
                png_read_end(mPng, nullptr);
                mDone = true;
            }
        } else {
            fail(mSource.reason);
        }
        return ok();
    }
    bool finished() const override { return mDone || !ok(); }

private:
    PngSource mSource;
    png_structp mPng = nullptr;
    png_infop mInfo = nullptr;
    unsigned mWidth, mHeight, mPasses = 1, mNext = 0;
    std::uint32_t* mOut;
    bool mDone = false;
};

class JpegRows : public RowDecoder {
public:
    JpegRows(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
             std::uint32_t* out)
        : mWidth(width), mOut(out) {
        mInfo.err = jpeg_std_error(&mErrors.manager);
        mErrors.manager.error_exit = jpegError;
        mErrors.manager.output_message = jpegMessage;
        std::snprintf(mErrors.reason, sizeof mErrors.reason,
                      "it is not the picture its header declares");
        jpeg_create_decompress(&mInfo);
        if (setjmp(mErrors.jump) == 0) {
            jpeg_mem_src(&mInfo, data, static_cast<unsigned long>(size));
            jpeg_read_header(&mInfo, TRUE);
            // Grey and YCbCr pictures come out as B, G, R, A; CMYK ones as four inks to convert.
            mCmyk = mInfo.jpeg_color_space == JCS_CMYK || mInfo.jpeg_color_space == JCS_YCCK;
            if (mInfo.image_width != width || mInfo.image_height != height) {
                fail(mErrors.reason);
                return;
            }
            mInfo.out_color_space = mCmyk ? JCS_CMYK : JCS_EXT_BGRA;
            jpeg_start_decompress(&mInfo);
            if (mInfo.output_components != 4 || mInfo.output_width != width ||
                mInfo.output_height != height) {
                fail(mErrors.reason);
            }
        } else {
            fail(mErrors.reason);
        }
    }
    ~JpegRows() override { jpeg_destroy_decompress(&mInfo); }

    bool readRows(unsigned rows) override {
        if (finished())
            return ok();
        if (setjmp(mErrors.jump) == 0) {
            for (unsigned n = 0; n < rows && mInfo.output_scanline < mInfo.output_height; ++n) {
                auto* out = reinterpret_cast<std::uint8_t*>(
                    mOut + std::size_t(mInfo.output_scanline) * mWidth);
                JSAMPROW row = out;
                jpeg_read_scanlines(&mInfo, &row, 1);
                if (mCmyk)
                    cmykToBgra(out, mWidth, mInfo.saw_Adobe_marker);
            }
            if (mInfo.output_scanline == mInfo.output_height) {
                jpeg_finish_decompress(&mInfo);
                mDone = true;
            }
        } else {
            fail(mErrors.reason);
        }
        return ok();
    }
    bool finished() const override { return mDone || !ok(); }

private:
    jpeg_decompress_struct mInfo;
    JpegErrors mErrors;
    unsigned mWidth;
    std::uint32_t* mOut;
    bool mCmyk = false, mDone = false;
};

}  // namespace

std::unique_ptr<RowDecoder> startPngRows(const std::uint8_t* data, std::size_t size, unsigned width,
                                         unsigned height, std::uint32_t* out) {
    return std::make_unique<PngRows>(data, size, width, height, out);
}

std::unique_ptr<RowDecoder> startJpegRows(const std::uint8_t* data, std::size_t size,
                                          unsigned width, unsigned height, std::uint32_t* out) {
    return std::make_unique<JpegRows>(data, size, width, height, out);
}

namespace {
bool readAll(RowDecoder& rows, std::string& error) {
    rows.readRows(~0u);
    if (!rows.ok())
        error = rows.error();
    return rows.ok();
}
}  // namespace

bool decodePngInto(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
                   std::uint32_t* out, std::string& error) {
    PngRows rows(data, size, width, height, out);
    return readAll(rows, error);
}

bool decodeJpegInto(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
                    std::uint32_t* out, std::string& error) {
    JpegRows rows(data, size, width, height, out);
    return readAll(rows, error);
}

bool decodeWebPInto(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
                    std::uint32_t* out, std::string& error) {
    int w = 0, h = 0;
    if (!WebPGetInfo(data, size, &w, &h) || unsigned(w) != width || unsigned(h) != height) {
        error = "it is not the picture its header declares";
        return false;
    }
    int stride = w * 4;
    if (WebPDecodeBGRAInto(data, size, reinterpret_cast<std::uint8_t*>(out),
                           std::size_t(stride) * std::size_t(h), stride) == nullptr) {
        error = "its compressed data is damaged";
        return false;
    }
    premultiplyRows(out, std::size_t(w) * std::size_t(h));
    return true;
}

}  // namespace engine
