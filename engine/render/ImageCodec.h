#pragma once
// Picture files in and out: PNG, JPEG and WebP decoded from memory into premultiplied textures,
// PNG and JPEG encoded from them. Every file comes from outside (the packaged assets, downloaded
// packs), so a picture is checked before it is decoded: its header must name a known format
// and a size within the decoding budget, and a file cut short is refused. A refused picture
// yields null and one log line naming it; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

enum class ImageFormat { Unknown, Png, Jpeg, WebP };

// What the header of a picture says, read without decoding it.
struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;
    std::uint32_t width = 0, height = 0;
    // False when the bytes end before the picture does (a download cut short).
    bool complete = false;
};

// Reads the format and size from the first bytes: the PNG IHDR chunk, the JPEG start-of-frame
// segment, the WebP VP8 / VP8L / VP8X header. Format Unknown when none of them is found.
ImageHeader readImageHeader(const std::uint8_t* data, std::size_t size);

// The decoding budget: pictures whose header declares a wider or taller size are refused before
// any pixel is decoded. 4096 x 4096 unless changed.
struct ImageSizeLimit {
    int maxWidth = 4096;
    int maxHeight = 4096;
};
void setImageSizeLimit(ImageSizeLimit limit);
ImageSizeLimit getImageSizeLimit();

// A picture decoded into premultiplied pixels, or the reason it was refused.
struct DecodedPicture {
    int width = 0, height = 0;
    PixelMemory pixels;  // null when refused
    std::string error;   // why it was refused ("the file is truncated")
};
// Checks and decodes a PNG, JPEG or WebP picture without logging or touching anything shared
// (the size limit is read atomically), so a worker thread may call it.
DecodedPicture decodePicture(const std::uint8_t* data, std::size_t size);

class RowDecoder;

// A picture decoded in slices, for a platform that decodes on the thread that draws: the same
// pixels, or the same refusal, as decodePicture, a few rows at a time (a WebP picture is decoded
// whole by its first step). It touches nothing shared.
class SlicedPicture {
public:
    explicit SlicedPicture(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
    ~SlicedPicture();
    SlicedPicture(const SlicedPicture&) = delete;
    SlicedPicture& operator=(const SlicedPicture&) = delete;

    // Decodes rows for about `budgetMs` (a few rows at least); true once nothing is left to do.
    bool step(double budgetMs);
    bool done() const { return mDone; }
    // The picture, or the reason it was refused; what is left is decoded first.
    DecodedPicture take();

private:
    void begin();
    void end();

    std::shared_ptr<const std::vector<std::uint8_t>> mBytes;
    std::unique_ptr<RowDecoder> mRows;
    PixelMemory mPixels;
    DecodedPicture mPicture;
    int mWidth = 0, mHeight = 0;
    bool mStarted = false, mDone = false;
};

// The texture of a decoded picture (handed to reference counting), or null with the log line of
// its refusal; `name` labels that line.
Texture* textureOf(DecodedPicture picture, const std::string& name);

// Decodes a PNG, JPEG or WebP picture into a new premultiplied texture (handed to reference
// counting). `name` only labels the log line of a refusal.
Texture* decodeImage(const std::uint8_t* data, std::size_t size, const std::string& name);
inline Texture* decodeImage(const std::vector<std::uint8_t>& data, const std::string& name) {
    return decodeImage(data.data(), data.size(), name);
}

// Encodes the texture as PNG (with or without its alpha channel) or JPEG (never alpha), the
// pixels un-premultiplied. Empty on failure (logged).
std::vector<std::uint8_t> encodeImage(const Texture& texture, ImageFormat format,
                                      bool keepAlpha = true, int jpegQuality = 90);

// Encodes and writes the file atomically (a reader never sees half a picture). False on failure
// (logged).
bool saveImage(const Texture& texture, const std::string& path, ImageFormat format,
               bool keepAlpha = true);

// ".png" -> Png, ".jpg" / ".jpeg" -> Jpeg, ".webp" -> WebP (any case); Unknown otherwise.
ImageFormat imageFormatForFileName(const std::string& fileName);

}  // namespace engine
