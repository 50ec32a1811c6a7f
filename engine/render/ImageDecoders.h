#pragma once
// The decoders behind decodePicture: PNG through libpng, JPEG (grey, colour or CMYK) through
// libjpeg and WebP through libwebp, written straight into premultiplied ARGB32 rows. The caller has
// checked the header (format, size within the limit, the whole file present); `width` and `height`
// are what the header declared, and a picture that decodes to another size is refused. `out` holds
// width x height zeroed pixels, allocated by the caller. They touch nothing shared, so a worker
// thread may run them.
//
// Each returns false when the library refuses the bytes, with the reason in `error`.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// A PNG or JPEG decoded a few rows at a time, into `out` as the decoders below write it: the
// same pixels, or the same refusal, spread over calls. `data` and `out` outlive it.
class RowDecoder {
public:
    virtual ~RowDecoder() = default;
    // Reads up to `rows` more rows (an interlaced PNG reads each row once a pass); false once the
    // picture is refused, with the reason in error().
    virtual bool readRows(unsigned rows) = 0;
    // Every row read and the picture whole, or refused.
    virtual bool finished() const = 0;
    bool ok() const { return mError.empty(); }
    const std::string& error() const { return mError; }

protected:
    void fail(const char* reason) {
        if (mError.empty())
            mError = reason && *reason ? reason : "its compressed data is damaged";
    }

private:
    std::string mError;
};
std::unique_ptr<RowDecoder> startPngRows(const std::uint8_t* data, std::size_t size, unsigned width,
                                         unsigned height, std::uint32_t* out);
std::unique_ptr<RowDecoder> startJpegRows(const std::uint8_t* data, std::size_t size,
                                          unsigned width, unsigned height, std::uint32_t* out);

bool decodePngInto(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
                   std::uint32_t* out, std::string& error);
bool decodeJpegInto(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
                    std::uint32_t* out, std::string& error);
bool decodeWebPInto(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
                    std::uint32_t* out, std::string& error);

}  // namespace engine
