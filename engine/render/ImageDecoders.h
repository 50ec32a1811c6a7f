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
#include <string>

namespace engine {

bool decodePngInto(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
                   std::uint32_t* out, std::string& error);
bool decodeJpegInto(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
                    std::uint32_t* out, std::string& error);
bool decodeWebPInto(const std::uint8_t* data, std::size_t size, unsigned width, unsigned height,
                    std::uint32_t* out, std::string& error);

}  // namespace engine
