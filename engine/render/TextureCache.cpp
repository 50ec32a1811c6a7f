/*
 * Finds textures by key or resolved path and decides when the pixels of newly loaded pictures are
 * made. On a miss, add resolves the name and load returns either a decoded texture or a pending
 * one, backed by a slice decoder or a worker job. Pending pictures can also wait in mSoon, which
 * decodeNextSoon works through under a time budget. That list holds keys rather than references,
 * so each one is looked up again and a waiting picture can still be dropped from the cache.
 */
#include "engine/render/TextureCache.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/PictureWorkers.h"

namespace engine {

namespace {
// Created empty on first use. After destroyInstance resets it, the next getInstance builds a new
// cache, so pointers to the old one must not be kept.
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

// A packaged picture whose header is sound is decoded when first drawn: a screen loads the
// pictures of its hidden dialogs and of fonts' pages it may never show. Pictures from the
// writable folder (downloaded packs, screenshots) come from outside and are decoded at once, so a
// bad one is refused here.
Texture* TextureCache::load(const std::string& path, bool ahead) {
    std::vector<std::uint8_t> data = FileService::getInstance().getDataFromFile(path);
    const std::string& writable = FileService::getInstance().getWritablePath();
    // An empty writable path is ruled out first, because an empty prefix would match every path
    // and mark all pictures as outside.
    bool outside = !writable.empty() && path.compare(0, writable.size(), writable) == 0;
    ImageHeader header = readImageHeader(data.data(), data.size());
    ImageSizeLimit limit = getImageSizeLimit();
    bool sound = header.format != ImageFormat::Unknown && header.complete && header.width > 0 &&
                 header.height > 0 && header.width <= std::uint32_t(limit.maxWidth) &&
                 header.height <= std::uint32_t(limit.maxHeight);
    // A header that fails the test is not refused here: decodeImage gets the bytes and its result,
    // null included, is returned.
    if (outside || !sound || !mDecodeLater)
        return decodeImage(data, path);
    // `data` is emptied here, so the immediate decode above has to come first. Shared ownership
    // lets the bytes outlive this call without a copy.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
    if (!ahead) {
        // Decoded on this thread: in slices where it is asked for a little at a time.
        auto sliced = std::make_shared<SlicedPicture>(std::move(bytes));
        // Both callbacks share one SlicedPicture: decodeSome advances it through step, and the
        // final take collects the picture. A draw that cannot wait calls take directly, without
        // finishing the steps.
        return Texture::createDecodedLater(
            int(header.width), int(header.height),
            [sliced, path] { return textureOf(sliced->take(), path); },
            [sliced](double budgetMs) { return sliced->step(budgetMs); });
    }
    auto job = std::make_shared<PictureJob>(std::move(bytes));
    PictureWorkers::getInstance().post(job);
    // The closure holds its own reference to the job, so the result can still be collected after
    // the workers let go of theirs.
    return Texture::createDecodedLater(int(header.width), int(header.height),
                                       [job, path] { return textureOf(job->take(), path); });
}

Texture* TextureCache::addImage(const std::string& name) {
    return add(name, false);
}

Texture* TextureCache::addImageDecodedAhead(const std::string& name) {
    return add(name, true);
}

Texture* TextureCache::add(const std::string& name, bool ahead) {
    // Trying the name as given catches full paths and addTexture keys without a file lookup. A
    // short name usually misses here and is found by the second search, under its resolved path. A
    // texture already held is returned as it is, whatever `ahead` says.
    if (auto held = mTextures.find(name); held != mTextures.end())
        return held->second.get();
    std::string path = FileService::getInstance().fullPathForFilename(name);
    if (path.empty()) {
        log("image %s not found", name.c_str());
        return nullptr;
    }
    if (auto held = mTextures.find(path); held != mTextures.end())
        return held->second.get();
    Texture* texture = load(path, ahead);
    if (texture == nullptr)
        return nullptr;
    // The name must equal the map key, because listToDecodeSoon queues getName() and
    // decodeNextSoon looks it up in mTextures.
    texture->setName(path);
    mTextures.emplace(path, texture);
    return texture;
}

void TextureCache::decodeSoon(const std::string& name) {
    if (PictureWorkers::threadCount() > 0)
        addImageDecodedAhead(name);
    else
        listToDecodeSoon(addImage(name));
}

bool TextureCache::noWorkerThreads() {
    return PictureWorkers::threadCount() == 0;
}

void TextureCache::decodeBetweenFrames(const std::string& name) {
    // With the switch off the picture is not even loaded.
    if (mBetweenFrames)
        listToDecodeSoon(addImage(name));
}

void TextureCache::listToDecodeSoon(const Texture* texture) {
    if (texture == nullptr || !texture->isPending())
        return;
    if (std::find(mSoon.begin(), mSoon.end(), texture->getName()) == mSoon.end())
        mSoon.push_back(texture->getName());
}

bool TextureCache::decodeNextSoon(double budgetMs) {
    // Keys whose texture is gone or already decoded are discarded at no cost to the budget, and at
    // most one picture is worked on per call. A true result may mean only such stale keys remain,
    // which the next call clears.
    while (!mSoon.empty()) {
        auto held = mTextures.find(mSoon.front());
        if (held == mTextures.end() || !held->second->isPending()) {
            mSoon.pop_front();
            continue;
        }
        // A picture that decodes in slices stays first until its last one.
        if (held->second->decodeSome(budgetMs))
            mSoon.pop_front();
        break;
    }
    return !mSoon.empty();
}

void TextureCache::addTexture(Texture* texture, const std::string& key) {
    if (texture == nullptr || key.empty())
        return;
    // An existing name is kept, so a texture added under a second key still answers to its first.
    if (texture->getName().empty())
        texture->setName(key);
    // Assignment replaces whatever texture the key held before.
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
    // Compares by address and removes every key the texture is held under. Its name may remain in
    // mSoon, where decodeNextSoon skips it.
    std::erase_if(mTextures,
                  [texture](const auto& entry) { return entry.second.get() == texture; });
}

void TextureCache::removeTextureForKey(const std::string& key) {
    // The exact key wins; the name is resolved to a path only when nothing was held under it.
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
    // Without this, the old keys would make hasPicturesToDecodeSoon report work for an empty
    // cache.
    mSoon.clear();
}

std::size_t TextureCache::getTotalBytes() const {
    std::size_t total = 0;
    // getByteSize does not trigger a decode, so asking for the total leaves pending pictures
    // pending.
    for (const auto& [key, texture] : mTextures)
        total += texture->getByteSize();
    return total;
}

}  // namespace engine
