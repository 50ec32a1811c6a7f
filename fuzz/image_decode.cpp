// Picture bytes of any shape (PNG, JPEG, WebP or none) decode within the size budget or are
// refused; a decoded picture encodes back without fault.
#include <cstdint>

#include "engine/base/Ref.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    // A small budget keeps each run fast; the refusal path is the same at any size.
    engine::setImageSizeLimit({.maxWidth = 1024, .maxHeight = 1024});
    engine::ImageHeader header = engine::readImageHeader(data, size);
    (void)header;
    if (engine::Texture* texture = engine::decodeImage(data, size, "fuzz")) {
        engine::encodeImage(*texture, engine::ImageFormat::Png);
    }
    engine::AutoreleasePool::drain();
    return 0;
}
