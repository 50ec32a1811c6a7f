#pragma once
// Shared set-up of the rendering tests: a temporary resource folder that is also the search path
// and the writable path, small textures written pixel by pixel, and frames printed as letter
// pictures so an exact comparison reads like the image it checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "engine/base/Color.h"
#include "engine/base/Ref.h"
#include "engine/io/FileService.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

namespace testing_support {

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileService::resetInstance();
        files().setResourceRoot(dir.path());
        files().setSearchPaths({dir.path()});
        files().setWritablePath(dir / "writable/");
    }
    void TearDown() override {
        engine::BitmapFont::clearCache();
        engine::TextureCache::destroyInstance();
        engine::AutoreleasePool::drain();
        engine::FileService::resetInstance();
    }
    static engine::FileService& files() { return engine::FileService::getInstance(); }

    // Writes a texture as a PNG below the temporary folder; gives its full path.
    std::string writePng(const std::string& name, const engine::Texture& texture) {
        std::vector<std::uint8_t> png = engine::encodeImage(texture, engine::ImageFormat::Png);
        return dir.write(name, std::string(png.begin(), png.end()));
    }

    TempDir dir;
};

// Premultiplied ARGB of a straight colour.
inline std::uint32_t argb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return engine::Texture::premultiply({r, g, b, a});
}

// x * y / 255 rounded, the 8-bit product every premultiplied blend uses.
inline int mul(int x, int y) {
    int t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// A texture from straight colours, row by row from the top.
inline engine::Texture* makeTexture(int width, int height,
                                    const std::vector<engine::Color4B>& pixels) {
    engine::Texture* texture = engine::Texture::create(width, height);
    for (int i = 0; i < width * height && i < int(pixels.size()); ++i) {
        texture->setColor(i % width, i / width, pixels[std::size_t(i)]);
    }
    return texture;
}

// One letter per pixel, one line per row, from a legend of premultiplied colours; '?' for any
// colour the legend lacks.
inline std::string picture(const engine::Texture& texture,
                           const std::map<std::uint32_t, char>& legend) {
    std::string out;
    for (int y = 0; y < texture.getPixelsHigh(); ++y) {
        for (int x = 0; x < texture.getPixelsWide(); ++x) {
            auto found = legend.find(texture.pixelAt(x, y));
            out += found == legend.end() ? '?' : found->second;
        }
        out += '\n';
    }
    return out;
}

// The legend of the basic colours the tests draw with.
inline const std::map<std::uint32_t, char>& basicLegend() {
    static const std::map<std::uint32_t, char> legend = {
        {argb(0, 0, 0), '.'},     {argb(255, 0, 0), 'R'},     {argb(0, 255, 0), 'G'},
        {argb(0, 0, 255), 'B'},   {argb(255, 255, 255), 'W'}, {argb(0, 255, 255), 'C'},
        {argb(255, 0, 255), 'M'}, {argb(255, 255, 0), 'Y'},   {0u, ' '}};
    return legend;
}

inline const engine::Color4B RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255}, BLUE{0, 0, 255, 255},
    WHITE{255, 255, 255, 255}, CLEAR{0, 0, 0, 0};

}  // namespace testing_support
