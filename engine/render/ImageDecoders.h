#pragma once
// The fast decoders behind decodeImage: PNG through libpng and JPEG through libjpeg, written
// straight into a premultiplied texture. The caller has checked the header (format, size within
// the limit, the whole file present); `width` and `height` are what the header declared, and a
// picture that decodes to another size is refused.
//
// Each returns null when the library refuses the bytes or the picture is of a kind it leaves to
// the general decoder (a CMYK JPEG); decodeImage then tries that one, which logs the reason.
#include <cstddef>
#include <cstdint>

namespace engine {

class Texture;

Texture* decodePngDirect(const std::uint8_t* data, std::size_t size, unsigned width,
                         unsigned height);
Texture* decodeJpegDirect(const std::uint8_t* data, std::size_t size, unsigned width,
                          unsigned height);

}  // namespace engine
