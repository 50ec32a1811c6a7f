// Sections: header probes (PNG, JPEG, WebP) - decoding - encoding - writing files.
#include "engine/render/ImageCodec.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/render/ImageDecoders.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

std::atomic<int> sMaxWidth{4096};
std::atomic<int> sMaxHeight{4096};

std::uint32_t be16(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 8) | p[1];
}
std::uint32_t be32(const std::uint8_t* p) {
    return (be16(p) << 16) | be16(p + 2);
}
std::uint32_t le16(const std::uint8_t* p) {
    return (std::uint32_t(p[1]) << 8) | p[0];
}
std::uint32_t le24(const std::uint8_t* p) {
    return le16(p) | (std::uint32_t(p[2]) << 16);
}
std::uint32_t le32(const std::uint8_t* p) {
    return le24(p) | (std::uint32_t(p[3]) << 24);
}

// --- header probes ------------------------------------------------------------------------------

ImageHeader readPng(const std::uint8_t* d, std::size_t n) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    ImageHeader h;
    if (n < 8 || std::memcmp(d, signature, 8) != 0)
        return h;
    h.format = ImageFormat::Png;
    if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return h;
    h.width = be32(d + 16);
    h.height = be32(d + 20);
    // Walk the chunks: the picture is whole when IEND arrives inside the bytes.
    std::size_t pos = 8;
    while (pos + 12 <= n) {
        std::uint32_t length = be32(d + pos);
        if (std::memcmp(d + pos + 4, "IEND", 4) == 0) {
            h.complete = true;
            break;
        }
        if (length > n - pos - 12)
            break;
        pos += 12 + std::size_t(length);
    }
    return h;
}

bool isJpegStartOfFrame(std::uint8_t m) {
    return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
}

ImageHeader readJpeg(const std::uint8_t* d, std::size_t n) {
    ImageHeader h;
    if (n < 3 || d[0] != 0xff || d[1] != 0xd8 || d[2] != 0xff)
        return h;
    h.format = ImageFormat::Jpeg;
    std::size_t pos = 2;
    bool haveFrame = false;
    while (pos + 4 <= n) {
        if (d[pos] != 0xff)
            return h;
        std::uint8_t marker = d[pos + 1];
        if (marker == 0xff) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            pos += 2;
            continue;
        }
        std::uint32_t length = be16(d + pos + 2);
        if (length < 2 || pos + 2 + length > n)
            return h;
        if (isJpegStartOfFrame(marker) && length >= 7) {
            h.height = be16(d + pos + 5);
            h.width = be16(d + pos + 7);
            haveFrame = true;
        }
        if (marker == 0xda) {
            // Entropy-coded data never holds FF D9 (FF is stuffed with 00 there), so an end of
            // image after the first scan header means the last scan arrived whole.
            std::size_t scan = pos + 2 + length;
            for (std::size_t i = n - 1; haveFrame && i > scan; --i) {
                if (d[i] == 0xd9 && d[i - 1] == 0xff) {
                    h.complete = true;
                    break;
                }
            }
            return h;
        }
        if (marker == 0xd9)
            return h;
        pos += 2 + length;
    }
    return h;
}

ImageHeader readWebP(const std::uint8_t* d, std::size_t n) {
    ImageHeader h;
    if (n < 16 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WEBP", 4) != 0)
        return h;
    h.format = ImageFormat::WebP;
    std::uint32_t riffSize = le32(d + 4);
    if (n < 30)
        return h;
    const std::uint8_t* chunk = d + 12;
    const std::uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {
        // Frame tag (3 bytes), start code 9D 01 2A, then 14-bit width and height.
        if (body[3] != 0x9d || body[4] != 0x01 || body[5] != 0x2a)
            return h;
        h.width = le16(body + 6) & 0x3fff;
        h.height = le16(body + 8) & 0x3fff;
    } else if (std::memcmp(chunk, "VP8L", 4) == 0) {
        if (body[0] != 0x2f)
            return h;
        std::uint32_t bits = le32(body + 1);
        h.width = (bits & 0x3fff) + 1;
        h.height = ((bits >> 14) & 0x3fff) + 1;
    } else if (std::memcmp(chunk, "VP8X", 4) == 0) {
        h.width = le24(body + 4) + 1;
        h.height = le24(body + 7) + 1;
    } else {
        return h;
    }
    h.complete = std::uint64_t(riffSize) + 8 <= n;
    return h;
}

const char* formatName(ImageFormat f) {
    switch (f) {
        case ImageFormat::Png:
            return "PNG";
        case ImageFormat::Jpeg:
            return "JPG";
        case ImageFormat::WebP:
            return "WEBP";
        default:
            return "unknown";
    }
}

}  // namespace

ImageHeader readImageHeader(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr)
        return {};
    for (auto probe : {readPng, readJpeg, readWebP}) {
        ImageHeader h = probe(data, size);
        if (h.format != ImageFormat::Unknown)
            return h;
    }
    return {};
}

void setImageSizeLimit(ImageSizeLimit limit) {
    sMaxWidth = limit.maxWidth;
    sMaxHeight = limit.maxHeight;
}

ImageSizeLimit getImageSizeLimit() {
    return {sMaxWidth.load(), sMaxHeight.load()};
}

ImageFormat imageFormatForFileName(const std::string& fileName) {
    auto dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return ImageFormat::Unknown;
    std::string ext = fileName.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".png")
        return ImageFormat::Png;
    if (ext == ".jpg" || ext == ".jpeg")
        return ImageFormat::Jpeg;
    if (ext == ".webp")
        return ImageFormat::WebP;
    return ImageFormat::Unknown;
}

// --- decoding -----------------------------------------------------------------------------------

namespace {

// Copies an ARGB8888 surface into the texture, premultiplying each pixel.
void copyPremultiplied(SDL_Surface* argb, Texture& texture) {
    for (int y = 0; y < argb->h; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + std::size_t(y) * argb->pitch);
        std::uint32_t* out = texture.pixels() + std::size_t(y) * texture.getPixelsWide();
        for (int x = 0; x < argb->w; ++x) {
            std::uint32_t p = row[x];
            std::uint8_t a = p >> 24;
            if (a == 255) {
                out[x] = p;
            } else if (a == 0) {
                out[x] = 0;
            } else {
                out[x] = Texture::premultiply(
                    {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), a});
            }
        }
    }
}

}  // namespace

Texture* decodeImage(const std::uint8_t* data, std::size_t size, const std::string& name) {
    ImageHeader header = readImageHeader(data, size);
    if (header.format == ImageFormat::Unknown) {
        log("image %s refused: not a PNG, JPEG or WebP picture", name.c_str());
        return nullptr;
    }
    ImageSizeLimit limit = getImageSizeLimit();
    if (header.width == 0 || header.height == 0 || header.width > unsigned(limit.maxWidth) ||
        header.height > unsigned(limit.maxHeight)) {
        log("image %s refused: it declares %u x %u pixels, the limit is %d x %d", name.c_str(),
            header.width, header.height, limit.maxWidth, limit.maxHeight);
        return nullptr;
    }
    if (!header.complete || size > std::size_t(INT32_MAX)) {
        log("image %s refused: the file is truncated", name.c_str());
        return nullptr;
    }
    // PNG and JPEG go straight into the texture; the general decoder below is for WebP, for
    // the rare kinds the direct ones leave to it, and for the refusal's reason.
    Texture* direct = nullptr;
    if (header.format == ImageFormat::Png) {
        direct = decodePngDirect(data, size, header.width, header.height);
    } else if (header.format == ImageFormat::Jpeg) {
        direct = decodeJpegDirect(data, size, header.width, header.height);
    }
    if (direct)
        return direct;
    SDL_RWops* source = SDL_RWFromConstMem(data, int(size));
    SDL_Surface* decoded =
        source ? IMG_LoadTyped_RW(source, 1, formatName(header.format)) : nullptr;
    if (decoded == nullptr) {
        log("image %s refused: %s", name.c_str(), SDL_GetError());
        return nullptr;
    }
    Texture* texture = nullptr;
    if (decoded->w == int(header.width) && decoded->h == int(header.height)) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
        texture = argb ? Texture::create(argb->w, argb->h) : nullptr;
        if (texture)
            copyPremultiplied(argb, *texture);
        SDL_FreeSurface(argb);
    }
    SDL_FreeSurface(decoded);
    if (texture == nullptr)
        log("image %s refused: it could not be converted", name.c_str());
    return texture;
}

// --- encoding -----------------------------------------------------------------------------------

namespace {

// An SDL stream that appends to a byte vector (the encoders write sequentially and may seek).
struct VectorStream {
    std::vector<std::uint8_t>* bytes;
    std::size_t pos;
};

Sint64 streamSize(SDL_RWops* rw) {
    return Sint64(static_cast<VectorStream*>(rw->hidden.unknown.data1)->bytes->size());
}

Sint64 streamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* s = static_cast<VectorStream*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET   ? 0
                  : whence == RW_SEEK_CUR ? Sint64(s->pos)
                                          : Sint64(s->bytes->size());
    if (base + offset < 0)
        return SDL_SetError("seek before start");
    s->pos = std::size_t(base + offset);
    return Sint64(s->pos);
}

size_t streamRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}

size_t streamWrite(SDL_RWops* rw, const void* ptr, size_t size, size_t count) {
    auto* s = static_cast<VectorStream*>(rw->hidden.unknown.data1);
    std::size_t n = size * count;
    if (s->pos + n > s->bytes->size())
        s->bytes->resize(s->pos + n);
    std::memcpy(s->bytes->data() + s->pos, ptr, n);
    s->pos += n;
    return count;
}

int streamClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

SDL_RWops* openVectorStream(VectorStream& state) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr)
        return nullptr;
    rw->size = streamSize;
    rw->seek = streamSeek;
    rw->read = streamRead;
    rw->write = streamWrite;
    rw->close = streamClose;
    rw->hidden.unknown.data1 = &state;
    return rw;
}

// A straight-alpha copy of the texture: ARGB8888 with alpha, or RGB24 without.
SDL_Surface* straightSurface(const Texture& texture, bool withAlpha) {
    int w = texture.getPixelsWide(), h = texture.getPixelsHigh();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
        0, w, h, withAlpha ? 32 : 24, withAlpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB24);
    if (s == nullptr)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch;
        for (int x = 0; x < w; ++x) {
            Color4B c = texture.colorAt(x, y);
            if (withAlpha) {
                reinterpret_cast<std::uint32_t*>(row)[x] = (std::uint32_t(c.a) << 24) |
                                                           (std::uint32_t(c.r) << 16) |
                                                           (std::uint32_t(c.g) << 8) | c.b;
            } else {
                row[x * 3] = c.r;
                row[x * 3 + 1] = c.g;
                row[x * 3 + 2] = c.b;
            }
        }
    }
    return s;
}

}  // namespace

std::vector<std::uint8_t> encodeImage(const Texture& texture, ImageFormat format, bool keepAlpha,
                                      int jpegQuality) {
    std::vector<std::uint8_t> bytes;
    if (format != ImageFormat::Png && format != ImageFormat::Jpeg) {
        log("image %s not saved: only PNG and JPEG can be written", texture.getName().c_str());
        return bytes;
    }
    SDL_Surface* surface = straightSurface(texture, format == ImageFormat::Png && keepAlpha);
    VectorStream state{&bytes, 0};
    SDL_RWops* out = surface ? openVectorStream(state) : nullptr;
    int result = -1;
    if (out && format == ImageFormat::Png) {
        result = IMG_SavePNG_RW(surface, out, 1);
    } else if (out) {
        result = IMG_SaveJPG_RW(surface, out, 1, jpegQuality);
    }
    SDL_FreeSurface(surface);
    if (result != 0) {
        log("image %s could not be encoded: %s", texture.getName().c_str(), SDL_GetError());
        bytes.clear();
    }
    return bytes;
}

// --- writing files ------------------------------------------------------------------------------

bool saveImage(const Texture& texture, const std::string& path, ImageFormat format,
               bool keepAlpha) {
    std::vector<std::uint8_t> bytes = encodeImage(texture, format, keepAlpha);
    if (bytes.empty())
        return false;
    if (!FileService::getInstance().writeDataToFile(bytes, path)) {
        log("image %s could not be written", path.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
