// PNG and JPEG decoded straight into a texture's premultiplied ARGB rows: libpng and libjpeg write
// the rows in the texture's own byte order (B, G, R, A in memory), so no intermediate picture is
// allocated, converted and copied. Both libraries report errors by a long jump back to the
// decoding function; nothing with a destructor lives between the jump's start and its target.
#include "engine/render/ImageDecoders.h"

// jpeglib.h uses FILE without including its header.
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "engine/render/Texture.h"

namespace engine {

namespace {

// Premultiplies the colour of every pixel whose alpha is neither 0 nor 255 (those two are done:
// 255 leaves the colour as it is, 0 is transparent black).
void premultiplyRows(Texture& texture) {
    std::uint32_t* p = texture.pixels();
    std::size_t count = std::size_t(texture.getPixelsWide()) * texture.getPixelsHigh();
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
};

void pngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->pos)
        png_error(png, "read past the end");
    std::memcpy(out, source->data + source->pos, count);
    source->pos += count;
}

void pngError(png_structp png, png_const_charp) {
    std::longjmp(static_cast<PngSource*>(png_get_error_ptr(png))->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Returns the texture, or null when the picture is not what its header said. A texture made
// before libpng gives up belongs to the autorelease pool, so the long jump leaks nothing.
Texture* readPng(png_structp png, png_infop info, Texture* volatile& texture,
                 png_bytep* volatile& rows, unsigned width, unsigned height) {
    png_set_user_limits(png, width, height);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height)
        return nullptr;
    // Whatever the stored form (palette, grey, 16 bits, with or without alpha): 8-bit B, G, R, A.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4)
        return nullptr;
    texture = Texture::create(int(width), int(height));
    rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * height));
    if (texture == nullptr || rows == nullptr)
        return nullptr;
    for (unsigned y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(texture->pixels() + std::size_t(y) * width);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return texture;
}

// --- JPEG ---------------------------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpegMessage(j_common_ptr) {}

}  // namespace

Texture* decodePngDirect(const std::uint8_t* data, std::size_t size, unsigned width,
                         unsigned height) {
    PngSource source{data, size, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    Texture* volatile texture = nullptr;
    png_bytep* volatile rows = nullptr;
    Texture* result = nullptr;
    if (setjmp(source.jump) == 0) {
        png_set_read_fn(png, &source, pngRead);
        result = readPng(png, info, texture, rows, width, height);
    }
    if (rows)
        png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (result)
        premultiplyRows(*result);
    return result;
}

Texture* decodeJpegDirect(const std::uint8_t* data, std::size_t size, unsigned width,
                          unsigned height) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
    errors.manager.output_message = jpegMessage;
    Texture* volatile texture = nullptr;
    volatile bool whole = false;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        jpeg_read_header(&info, TRUE);
        // Grey and YCbCr pictures come out as B, G, R, A; CMYK ones are left to the other path.
        if (info.jpeg_color_space != JCS_CMYK && info.jpeg_color_space != JCS_YCCK &&
            info.image_width == width && info.image_height == height) {
            info.out_color_space = JCS_EXT_BGRA;
            jpeg_start_decompress(&info);
            texture =
                info.output_components == 4 ? Texture::create(int(width), int(height)) : nullptr;
            if (texture) {
                while (info.output_scanline < info.output_height) {
                    JSAMPROW row = reinterpret_cast<JSAMPROW>(
                        texture->pixels() + std::size_t(info.output_scanline) * width);
                    jpeg_read_scanlines(&info, &row, 1);
                }
                jpeg_finish_decompress(&info);
                whole = true;
            }
        }
    }
    jpeg_destroy_decompress(&info);
    return whole ? static_cast<Texture*>(texture) : nullptr;
}

}  // namespace engine
