// A .fnt text of any shape is read or refused. Its page "page.png" (64 x 64) exists beside it, so
// the glyph and kerning checks run against a real page.
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/base/Ref.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string fontPath() {
    static std::string path = [] {
        auto folder = fuzz::scratchFolder("font");
        engine::RefPtr<engine::Texture> page(engine::Texture::create(64, 64));
        if (page)
            engine::saveImage(*page, (folder / "page.png").string(), engine::ImageFormat::Png);
        return (folder / "font.fnt").string();
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::BitmapFont* font = engine::BitmapFont::createFromText(text, fontPath());
    if (font) {
        for (std::uint32_t c = 0; c < 128; ++c) {
            if (const engine::Glyph* glyph = font->getGlyph(c))
                (void)glyph->xAdvance;
            (void)font->getKerning(c, 'A');
        }
    }
    engine::AutoreleasePool::drain();
    return 0;
}
