// A particle list of any shape gives a particle system that runs for a second, or none. Its
// texture file "stars.png" (8 x 8) exists beside it, so lists that name it get real sparks.
#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/io/PropertyList.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "engine/scene/ParticleSystem.h"
#include "fuzz/FuzzSupport.h"

namespace {

const std::string& textureFolder() {
    static std::string folder = [] {
        auto path = fuzz::scratchFolder("particles");
        engine::RefPtr<engine::Texture> stars(engine::Texture::create(8, 8));
        if (stars)
            engine::saveImage(*stars, (path / "stars.png").string(), engine::ImageFormat::Png);
        return path.string() + "/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    std::vector<char> buffer(data, data + size);
    buffer.push_back('\0');
    engine::Value list = engine::parsePropertyList(buffer.data(), size, "fuzz");
    if (list.isMap()) {
        if (engine::ParticleSystem* system =
                engine::ParticleSystem::createWithDictionary(list.asValueMap(), textureFolder())) {
            engine::RefPtr<engine::ParticleSystem> keep(system);
            for (int frame = 0; frame < 60; ++frame)
                system->update(1.0f / 60);
            system->stopSystem();
            system->update(0.5f);
        }
    }
    engine::AutoreleasePool::drain();
    return 0;
}
