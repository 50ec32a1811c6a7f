/*
 * Records how pixman images were set up and builds equal ones later. logBits() and logSolid() fill
 * a LoggedImage, and makeLoggedImage() turns it back into a pixman image. Pixels are not copied
 * when a texture owns them, so a replay reads what that texture's memory holds by then.
 */
#include "engine/render/CompositeLog.h"

namespace engine {

LoggedImage logBits(pixman_image_t* image, const Texture* owner,
                    const pixman_transform_t* transform, pixman_filter_t filter,
                    pixman_repeat_t repeat, bool componentAlpha) {
    LoggedImage logged;
    logged.kind = LoggedImage::Kind::Bits;
    logged.format = pixman_image_get_format(image);
    logged.width = pixman_image_get_width(image);
    logged.height = pixman_image_get_height(image);
    logged.stride = pixman_image_get_stride(image);
    logged.bits = pixman_image_get_data(image);
    if (owner) {
        logged.owner = const_cast<Texture*>(owner);
    } else {
        // The stride is in bytes and the copy in 32-bit words: 256 bytes over 10 rows makes 640
        // words.
        logged.copy.assign(logged.bits,
                           logged.bits + std::size_t(logged.stride) / 4 * logged.height);
    }
    logged.transformed = transform != nullptr;
    if (transform)
        logged.transform = *transform;
    logged.filter = filter;
    logged.repeat = repeat;
    logged.componentAlpha = componentAlpha;
    return logged;
}

LoggedImage logSolid(std::uint32_t color, bool componentAlpha) {
    LoggedImage logged;
    logged.kind = LoggedImage::Kind::Solid;
    logged.color = color;
    logged.componentAlpha = componentAlpha;
    return logged;
}

pixman_image_t* makeLoggedImage(const LoggedImage& image) {
    pixman_image_t* made = nullptr;
    if (image.kind == LoggedImage::Kind::Solid) {
        std::uint32_t c = image.color;
        // Multiplying by 257 widens 8 bits to 16 over the full range: 0xff becomes 0xffff and 0x80
        // becomes 0x8080.
        pixman_color_t color{std::uint16_t(((c >> 16) & 0xff) * 257),
                             std::uint16_t(((c >> 8) & 0xff) * 257),
                             std::uint16_t((c & 0xff) * 257), std::uint16_t((c >> 24) * 257)};
        made = pixman_image_create_solid_fill(&color);
    } else if (image.kind == LoggedImage::Kind::Bits) {
        // A copy is preferred because the bits pointer still leads to the original memory, which
        // may have been reused. Pixman does not copy these pixels either, so the logged image must
        // outlive the one made, which the caller releases.
        const std::uint32_t* bits = image.copy.empty() ? image.bits : image.copy.data();
        made = pixman_image_create_bits(image.format, image.width, image.height,
                                        const_cast<std::uint32_t*>(bits), image.stride);
        if (made && image.transformed)
            pixman_image_set_transform(made, &image.transform);
        if (made) {
            pixman_image_set_filter(made, image.filter, nullptr, 0);
            pixman_image_set_repeat(made, image.repeat);
        }
    }
    if (made && image.componentAlpha)
        pixman_image_set_component_alpha(made, 1);
    return made;
}

}  // namespace engine
