#include "engine/render/TextureCache.h"

#include <memory>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/render/ImageCodec.h"

namespace engine {

namespace {
std::unique_ptr<TextureCache>& instance() {
    static std::unique_ptr<TextureCache> cache;
    return cache;
}
}  // namespace

TextureCache* TextureCache::getInstance() {
    auto& cache = instance();
    if (!cache)
        cache.reset(new TextureCache());
    return cache.get();
}

void TextureCache::destroyInstance() {
    instance().reset();
}

Texture* TextureCache::addImage(const std::string& name) {
    if (auto held = mTextures.find(name); held != mTextures.end())
        return held->second.get();
    std::string path = FileService::getInstance().fullPathForFilename(name);
    if (path.empty()) {
        log("image %s not found", name.c_str());
        return nullptr;
    }
    if (auto held = mTextures.find(path); held != mTextures.end())
        return held->second.get();
    Texture* texture = decodeImage(FileService::getInstance().getDataFromFile(path), path);
    if (texture == nullptr)
        return nullptr;
    texture->setName(path);
    mTextures.emplace(path, texture);
    return texture;
}

void TextureCache::addTexture(Texture* texture, const std::string& key) {
    if (texture == nullptr || key.empty())
        return;
    if (texture->getName().empty())
        texture->setName(key);
    mTextures[key] = texture;
}

Texture* TextureCache::getTextureForKey(const std::string& key) const {
    if (auto held = mTextures.find(key); held != mTextures.end())
        return held->second.get();
    std::string path = FileService::getInstance().fullPathForFilename(key);
    if (auto held = mTextures.find(path); !path.empty() && held != mTextures.end()) {
        return held->second.get();
    }
    return nullptr;
}

void TextureCache::removeTexture(Texture* texture) {
    std::erase_if(mTextures,
                  [texture](const auto& entry) { return entry.second.get() == texture; });
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (mTextures.erase(key) == 0) {
        std::string path = FileService::getInstance().fullPathForFilename(key);
        if (!path.empty())
            mTextures.erase(path);
    }
}

void TextureCache::removeUnusedTextures() {
    // The cache's own reference is the only one left on an unused texture.
    std::erase_if(mTextures,
                  [](const auto& entry) { return entry.second->getReferenceCount() == 1; });
}

void TextureCache::removeAllTextures() {
    mTextures.clear();
}

std::size_t TextureCache::getTotalBytes() const {
    std::size_t total = 0;
    for (const auto& [key, texture] : mTextures)
        total += texture->getByteSize();
    return total;
}

}  // namespace engine
