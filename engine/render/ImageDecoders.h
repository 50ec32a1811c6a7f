#pragma once
// The decoders behind decodeImage: PNG through libpng, JPEG (grey, colour or CMYK) through libjpeg
// and WebP through libwebp, written straight into a premultiplied texture. The caller has checked
// the header (format, size within the limit, the whole file present); `width` and `height` are what
// the header declared, and a picture that decodes to another size is refused.
//
// Each returns null when the library refuses the bytes, with the reason in `error`.
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

class Texture;

Texture* decodePngDirect(const std::uint8_t* data, std::size_t size, unsigned width,
                         unsigned height, std::string& error);
Texture* decodeJpegDirect(const std::uint8_t* data, std::size_t size, unsigned width,
                          unsigned height, std::string& error);
Texture* decodeWebPDirect(const std::uint8_t* data, std::size_t size, unsigned width,
                          unsigned height, std::string& error);

}  // namespace engine
