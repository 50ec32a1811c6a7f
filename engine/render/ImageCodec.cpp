// Sections: header probes (PNG, JPEG, WebP) - decoding - encoding - writing files.
#include "engine/render/ImageCodec.h"

// jpeglib.h uses FILE without including its header.
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/render/ImageDecoders.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Atomic because decodePicture, which reads both through getImageSizeLimit, may run on a worker
// thread.
std::atomic<int> sMaxWidth{4096};
std::atomic<int> sMaxHeight{4096};

// These readers go byte by byte, so neither the alignment of p nor the byte order of the machine
// matters. The bytes 01 02 give 258 from be16 and 513 from le16. None checks a length: the caller
// must know that the bytes are there.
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
    // Goes from the signature to the size in IHDR, then along the chunks to IEND. An early return
    // after the signature still names the format, so checkAndAllocate refuses such a file for its
    // zero size or as truncated, not as an unknown kind of file.
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    ImageHeader h;
    if (n < 8 || std::memcmp(d, signature, 8) != 0)
        return h;
    h.format = ImageFormat::Png;
    // The first chunk follows the 8 signature bytes: 4 of length, 4 of type at offset 12, then
    // width and height at 16 and 20. The height ends at byte 23, hence the 24.
    if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return h;
    h.width = be32(d + 16);
    h.height = be32(d + 20);
    // Walk the chunks: the picture is whole when IEND arrives inside the bytes.
    std::size_t pos = 8;
    // A chunk takes 12 bytes besides its data: length, type and checksum. An IHDR at 8 with 13
    // bytes of data puts the next chunk at 8 + 12 + 13 = 33.
    while (pos + 12 <= n) {
        std::uint32_t length = be32(d + pos);
        if (std::memcmp(d + pos + 4, "IEND", 4) == 0) {
            h.complete = true;
            break;
        }
        // Compared with what is left instead of added to pos, so a huge declared length cannot
        // wrap the sum. The loop's condition keeps the subtraction from going below zero.
        if (length > n - pos - 12)
            break;
        pos += 12 + std::size_t(length);
    }
    return h;
}

// C4, C8 and CC lie within the range but start no frame: they mark Huffman tables, a reserved
// extension and arithmetic coding conditions.
bool isJpegStartOfFrame(std::uint8_t m) {
    return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
}

// Walks the marker segments up to the first scan, taking the size from a start-of-frame segment on
// the way. Each early return gives what was found so far with `complete` still false.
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
        // Advances by one byte, not two, because the second FF may itself be the start of the
        // marker.
        if (marker == 0xff) {  // fill byte
            ++pos;
            continue;
        }
        // These markers stand alone, with no length after them; reading one would take the next
        // marker's bytes for a length.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            pos += 2;
            continue;
        }
        std::uint32_t length = be16(d + pos + 2);
        // The length counts its own two bytes, so less than 2 is malformed. Once this passes, the
        // whole segment lies within the data.
        if (length < 2 || pos + 2 + length > n)
            return h;
        // The segment holds its length, a precision byte, then height before width. The width ends
        // at pos + 8, and a length of 7 is the least that reaches it.
        if (isJpegStartOfFrame(marker) && length >= 7) {
            h.height = be16(d + pos + 5);
            h.width = be16(d + pos + 7);
            haveFrame = true;
        }
        if (marker == 0xda) {
            // Entropy-coded data never holds FF D9 (FF is stuffed with 00 there), so an end of
            // image after the first scan header means the last scan arrived whole.
            std::size_t scan = pos + 2 + length;
            // Searched from the back, so bytes appended after the end of the image do no harm and
            // a whole file is usually settled at once. Without a frame header the loop does not
            // run and the picture stays incomplete.
            for (std::size_t i = n - 1; haveFrame && i > scan; --i) {
                if (d[i] == 0xd9 && d[i - 1] == 0xff) {
                    h.complete = true;
                    break;
                }
            }
            return h;
        }
        // An end of image before any scan: there is no picture data to decode.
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
    // One check for all three layouts below. The field that reaches furthest is the VP8X height:
    // the body starts at 20, and its three bytes at body + 7 end at 29.
    if (n < 30)
        return h;
    const std::uint8_t* chunk = d + 12;
    const std::uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {
        // Frame tag (3 bytes), start code 9D 01 2A, then 14-bit width and height.
        if (body[3] != 0x9d || body[4] != 0x01 || body[5] != 0x2a)
            return h;
        // The two bits above the 14 of each side are a scaling hint, not part of the size.
        h.width = le16(body + 6) & 0x3fff;
        h.height = le16(body + 8) & 0x3fff;
    } else if (std::memcmp(chunk, "VP8L", 4) == 0) {
        if (body[0] != 0x2f)
            return h;
        // Both sides are stored less one, width in the low 14 bits and height in the next 14. Bits
        // of 0x1C00F give 15 + 1 = 16 wide and 7 + 1 = 8 high.
        std::uint32_t bits = le32(body + 1);
        h.width = (bits & 0x3fff) + 1;
        h.height = ((bits >> 14) & 0x3fff) + 1;
    } else if (std::memcmp(chunk, "VP8X", 4) == 0) {
        h.width = le24(body + 4) + 1;
        h.height = le24(body + 7) + 1;
    } else {
        return h;
    }
    // The RIFF size leaves out the 8 bytes of the tag and of itself. Added in 64 bits, so a
    // declared size near the 32-bit maximum does not wrap to a small one and pass as complete.
    h.complete = std::uint64_t(riffSize) + 8 <= n;
    return h;
}

}  // namespace

ImageHeader readImageHeader(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr)
        return {};
    // The three signatures exclude each other, so the order of the probes does not matter. The
    // first format recognised is the answer, even when its size could not be read.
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
    // The extension keeps its dot and starts at the last one: "a.png.WEBP" gives ".webp".
    std::string ext = fileName.substr(dot);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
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
// The checks of a picture's header before any of it is decoded, and its zeroed pixels; false
// with the reason in `error` when it is refused.
bool checkAndAllocate(const std::uint8_t* data, std::size_t size, ImageHeader& header,
                      PixelMemory& pixels, std::string& error) {
    header = readImageHeader(data, size);
    if (header.format == ImageFormat::Unknown) {
        error = "not a PNG, JPEG or WebP picture";
        return false;
    }
    ImageSizeLimit limit = getImageSizeLimit();
    // Tested before completeness, so a picture that is both too large and cut short is reported as
    // too large.
    if (header.width == 0 || header.height == 0 || header.width > unsigned(limit.maxWidth) ||
        header.height > unsigned(limit.maxHeight)) {
        char reason[128];
        std::snprintf(reason, sizeof reason, "it declares %u x %u pixels, the limit is %d x %d",
                      header.width, header.height, limit.maxWidth, limit.maxHeight);
        error = reason;
        return false;
    }
    if (!header.complete || size > std::size_t(INT32_MAX)) {
        error = "the file is truncated";
        return false;
    }
    // A bound apart from the budget, which setImageSizeLimit can raise above what a texture takes.
    if (header.width > unsigned(Texture::MAX_SIDE) || header.height > unsigned(Texture::MAX_SIDE)) {
        error = "it is larger than a texture can be";
        return false;
    }
    // Zeroed, as the decoders expect (transparent black where a row is left unwritten).
    pixels.reset(
        static_cast<std::uint32_t*>(std::calloc(std::size_t(header.width) * header.height, 4)));
    if (!pixels) {
        error = "no memory for its pixels";
        return false;
    }
    return true;
}
}  // namespace

// The pixels stay in a local until the decoder succeeds, so a failure partway returns null pixels
// and a zero size along with the decoder's reason.
DecodedPicture decodePicture(const std::uint8_t* data, std::size_t size) {
    DecodedPicture picture;
    ImageHeader header;
    PixelMemory pixels;
    if (!checkAndAllocate(data, size, header, pixels, picture.error))
        return picture;
    bool decoded = false;
    if (header.format == ImageFormat::Png) {
        decoded =
            decodePngInto(data, size, header.width, header.height, pixels.get(), picture.error);
    } else if (header.format == ImageFormat::Jpeg) {
        decoded =
            decodeJpegInto(data, size, header.width, header.height, pixels.get(), picture.error);
    } else {
        decoded =
            decodeWebPInto(data, size, header.width, header.height, pixels.get(), picture.error);
    }
    if (decoded) {
        picture.width = int(header.width);
        picture.height = int(header.height);
        picture.pixels = std::move(pixels);
    }
    return picture;
}

SlicedPicture::SlicedPicture(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : mBytes(std::move(bytes)) {}

// Defined here and not in the header, where RowDecoder is only declared: the unique_ptr needs the
// complete type to delete it.
SlicedPicture::~SlicedPicture() = default;

void SlicedPicture::begin() {
    mStarted = true;
    // A null pointer to the bytes is treated as an empty file and refused as an unknown format.
    // Static, so the reference below has something lasting to bind to.
    static const std::vector<std::uint8_t> none;
    const std::vector<std::uint8_t>& bytes = mBytes ? *mBytes : none;
    ImageHeader header;
    if (!checkAndAllocate(bytes.data(), bytes.size(), header, mPixels, mPicture.error)) {
        mDone = true;
        return;
    }
    mWidth = int(header.width);
    mHeight = int(header.height);
    if (header.format == ImageFormat::Png) {
        mRows =
            startPngRows(bytes.data(), bytes.size(), header.width, header.height, mPixels.get());
    } else if (header.format == ImageFormat::Jpeg) {
        mRows =
            startJpegRows(bytes.data(), bytes.size(), header.width, header.height, mPixels.get());
    } else {
        // Has no row decoder, so it is finished at once. decodePicture checks the header again and
        // allocates pixels of its own; those made above are dropped.
        mPicture = decodePicture(bytes.data(), bytes.size());
        mPixels.reset();
        mDone = true;
    }
}

// Needs mRows, so it runs after a begin that left mDone false, and once the rows have been read.
void SlicedPicture::end() {
    if (mRows->ok()) {
        mPicture.width = mWidth;
        mPicture.height = mHeight;
        mPicture.pixels = std::move(mPixels);
    } else {
        mPicture.error = mRows->error();
        mPixels.reset();
    }
    // The row decoder was given a pointer into the bytes, so it goes before this object's hold on
    // them.
    mRows.reset();
    mBytes.reset();
    mDone = true;
}

bool SlicedPicture::step(double budgetMs) {
    // Taken before begin, so that checking the header and zeroing the pixels count against the
    // budget too.
    const auto start = std::chrono::steady_clock::now();
    if (!mStarted)
        begin();
    while (!mDone) {
        // Sixteen rows of a phone-sized picture take well under a millisecond.
        mRows->readRows(16);
        if (mRows->finished()) {
            end();
            break;
        }
        // The time is looked at after a batch, not before, so even a budget of zero moves the
        // picture on by one batch and repeated calls come to an end.
        std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        if (spent.count() >= budgetMs)
            break;
    }
    return mDone;
}

// Works at any point: before the first step, between steps or after the last. It moves the result
// out, so it is meant to be called once.
DecodedPicture SlicedPicture::take() {
    if (!mStarted)
        begin();
    if (!mDone) {
        // The largest unsigned number, to ask for all the rows that remain in one call.
        mRows->readRows(~0u);
        end();
    }
    return std::move(mPicture);
}

Texture* decodeImage(const std::uint8_t* data, std::size_t size, const std::string& name) {
    return textureOf(decodePicture(data, size), name);
}

Texture* textureOf(DecodedPicture picture, const std::string& name) {
    Texture* texture = nullptr;
    if (picture.pixels) {
        texture =
            Texture::createWithPixels(picture.width, picture.height, std::move(picture.pixels));
        // The decode itself succeeded and left no reason, so one is set here for the log line
        // below.
        if (texture == nullptr)
            picture.error = "no memory for its pixels";
    }
    if (texture == nullptr)
        log("image %s refused: %s", name.c_str(), picture.error.c_str());
    return texture;
}

// --- encoding -----------------------------------------------------------------------------------

namespace {

// Straight-alpha rows of the texture: R, G, B, A with alpha, or R, G, B without.
std::vector<std::uint8_t> straightRows(const Texture& texture, bool withAlpha) {
    // The rows are packed without padding, at width times 3 or 4 bytes each; encodePng and
    // encodeJpeg compute their row addresses from that.
    int w = texture.getPixelsWide(), h = texture.getPixelsHigh();
    std::size_t channels = withAlpha ? 4 : 3;
    std::vector<std::uint8_t> rows(std::size_t(w) * std::size_t(h) * channels);
    std::uint8_t* out = rows.data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Color4B c = texture.colorAt(x, y);
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
            if (withAlpha)
                *out++ = c.a;
        }
    }
    return rows;
}

// One object serves libpng twice: as the write pointer that pngWrite gets back and as the error
// pointer that pngWriteError gets back.
struct PngSink {
    std::vector<std::uint8_t>* bytes;
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX];
};

void pngWrite(png_structp png, png_bytep data, png_size_t count) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes->insert(sink->bytes->end(), data, data + count);
}

// Nothing to flush: pngWrite appends straight to memory.
void pngFlush(png_structp) {}

// libpng requires that its error handler never return, hence the jump back into encodePng. The
// message is copied first.
void pngWriteError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->reason, sizeof sink->reason, "%s", message);
    std::longjmp(sink->jump, 1);
}

void pngWriteWarning(png_structp, png_const_charp) {}

// The rows are built before the jump's start, so the long jump skips no destructor.
bool encodePng(const std::vector<std::uint8_t>& pixels, int w, int h, bool withAlpha,
               std::vector<std::uint8_t>& bytes, std::string& error) {
    // The reason starts out filled for the case where creating one of the structs gives null
    // without an error being reported.
    PngSink sink{&bytes, {}, "no memory to encode"};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, pngWriteError, pngWriteWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::size_t stride = std::size_t(w) * (withAlpha ? 4 : 3);
    // Volatile because it changes after setjmp: the value of an ordinary local would be
    // indeterminate after the long jump.
    volatile bool done = false;
    if (info && setjmp(sink.jump) == 0) {
        png_set_write_fn(png, &sink, pngWrite, pngFlush);
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
                     withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y)
            png_write_row(png, pixels.data() + std::size_t(y) * stride);
        png_write_end(png, nullptr);
        done = true;
    }
    // Reached after success, after a jump and when a struct could not be created; libpng accepts
    // null pointers here.
    png_destroy_write_struct(&png, &info);
    if (!done)
        error = sink.reason;
    return done;
}

// The output buffer lives here, beside the jump: the library moves it as it grows, and it must be
// freed after a long jump as well.
struct JpegSinkErrors {
    // Must stay the first member: the library knows only this part, and jpegWriteError casts its
    // address back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX];
    unsigned char* buffer;
    unsigned long size;
};

// libjpeg's default handler ends the process. This one formats the message, then jumps back to
// encodeJpeg, since it must not return either.
void jpegWriteError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegSinkErrors*>(info->err);
    errors->manager.format_message(info, errors->reason);
    std::longjmp(errors->jump, 1);
}

void jpegWriteMessage(j_common_ptr) {}

bool encodeJpeg(const std::vector<std::uint8_t>& pixels, int w, int h, int quality,
                std::vector<std::uint8_t>& bytes, std::string& error) {
    jpeg_compress_struct info;
    JpegSinkErrors errors{};
    // Fills the whole table of handlers, so the two replacements have to come after it.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegWriteError;
    errors.manager.output_message = jpegWriteMessage;
    volatile bool done = false;
    jpeg_create_compress(&info);
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_dest(&info, &errors.buffer, &errors.size);
        info.image_width = JDIMENSION(w);
        info.image_height = JDIMENSION(h);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // Chooses the settings from the input colour space, so that is set before; the quality
        // comes after, or the defaults would replace it.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        jpeg_start_compress(&info, TRUE);
        // jpeg_write_scanlines advances next_scanline itself, which both ends the loop and picks
        // the row: row 2 of a picture 10 wide starts at byte 60.
        while (info.next_scanline < info.image_height) {
            JSAMPROW row =
                const_cast<JSAMPROW>(pixels.data() + std::size_t(info.next_scanline) * w * 3);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        // Copied only after jpeg_finish_compress, which writes out the last data and settles the
        // size.
        bytes.assign(errors.buffer, errors.buffer + errors.size);
        done = true;
    }
    jpeg_destroy_compress(&info);
    std::free(errors.buffer);
    if (!done)
        error = errors.reason;
    return done;
}

}  // namespace

std::vector<std::uint8_t> encodeImage(const Texture& texture, ImageFormat format, bool keepAlpha,
                                      int jpegQuality) {
    std::vector<std::uint8_t> bytes;
    if (format != ImageFormat::Png && format != ImageFormat::Jpeg) {
        log("image %s not saved: only PNG and JPEG can be written", texture.getName().c_str());
        return bytes;
    }
    // JPEG has no alpha channel, so keepAlpha counts for PNG alone. The rows and the encoder must
    // agree on this flag, as it sets the bytes per pixel.
    bool withAlpha = format == ImageFormat::Png && keepAlpha;
    int w = texture.getPixelsWide(), h = texture.getPixelsHigh();
    std::vector<std::uint8_t> pixels = straightRows(texture, withAlpha);
    std::string error;
    bool done = format == ImageFormat::Png ? encodePng(pixels, w, h, withAlpha, bytes, error)
                                           : encodeJpeg(pixels, w, h, jpegQuality, bytes, error);
    if (!done) {
        log("image %s could not be encoded: %s", texture.getName().c_str(), error.c_str());
        // A failed encoder may have appended part of a file already; callers such as saveImage
        // take an empty result as the sign of failure.
        bytes.clear();
    }
    return bytes;
}

// --- writing files ------------------------------------------------------------------------------

bool saveImage(const Texture& texture, const std::string& path, ImageFormat format,
               bool keepAlpha) {
    std::vector<std::uint8_t> bytes = encodeImage(texture, format, keepAlpha);
    // encodeImage has already logged the reason.
    if (bytes.empty())
        return false;
    if (!FileService::getInstance().writeDataToFile(bytes, path)) {
        log("image %s could not be written", path.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
