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

// False when the picture is not what its header said. The row table is freed by the caller, so
// the long jump leaks nothing.
bool readPng(png_structp png, png_infop info, std::uint32_t* out, png_bytep* volatile& rows,
             unsigned width, unsigned height) {
    png_set_user_limits(png, width, height);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height)
        return false;
    // Whatever the stored form (palette, grey, 16 bits, with or without alpha): 8-bit B, G, R, A.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4)
        return false;
    rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * height));
    if (rows == nullptr)
        return false;
    for (unsigned y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(out + std::size_t(y) * width);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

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

// Reads the scanlines into the rows; CMYK ones are converted row by row.
void readJpegRows(jpeg_decompress_struct& info, std::uint32_t* pixels, bool cmyk) {
    unsigned width = info.output_width;
    while (info.output_scanline < info.output_height) {
        auto* out =
            reinterpret_cast<std::uint8_t*>(pixels + std::size_t(info.output_scanline) * width);
        JSAMPROW row = out;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk)
            cmykToBgra(out, width, info.saw_Adobe_marker);
    }
}

void jpegMessage(j_common_ptr) {}

}  // namespace

bool decodePngInto(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
                   std::uint32_t* out, std::string& error) {
    PngSource source{data, size, 0, {}, "it is not the picture its header declares"};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "no memory to decode";
        return false;
    }
    png_bytep* volatile rows = nullptr;
    volatile bool whole = false;
    if (setjmp(source.jump) == 0) {
        png_set_read_fn(png, &source, pngRead);
        whole = readPng(png, info, out, rows, width, height);
    }
    if (rows)
        png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (whole)
        premultiplyRows(out, std::size_t(width) * height);
    else
        error = source.reason;
    return whole;
}

bool decodeJpegInto(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
                    std::uint32_t* out, std::string& error) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
    errors.manager.output_message = jpegMessage;
    std::snprintf(errors.reason, sizeof errors.reason, "it is not the picture its header declares");
    volatile bool whole = false;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        jpeg_read_header(&info, TRUE);
        // Grey and YCbCr pictures come out as B, G, R, A; CMYK ones as four inks to convert.
        bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        if (info.image_width == width && info.image_height == height) {
            info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
            jpeg_start_decompress(&info);
            if (info.output_components == 4 && info.output_width == width &&
                info.output_height == height) {
                readJpegRows(info, out, cmyk);
                jpeg_finish_decompress(&info);
                whole = true;
            }
        }
    }
    jpeg_destroy_decompress(&info);
    if (!whole)
        error = errors.reason;
    return whole;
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
