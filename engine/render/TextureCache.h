#pragma once
// The process-wide texture cache: each picture is decoded once and shared, keyed by its full
// path, so two sprites of "c1.png" hold one texture. Main thread only.
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

namespace engine {

class TextureCache {
public:
    static TextureCache* getInstance();
    // Drops every texture (tests call it between cases).
    static void destroyInstance();

    // The texture of a picture name resolved through the search paths (or a full path),
    // decoded on first use. Null when no search path holds it or the picture is refused
    // (logged once per attempt).
    Texture* addImage(const std::string& name);
    // The same, and a packaged picture starts decoding on a worker thread at once (see
    // PictureWorkers.h): for the pictures a coming frame shows. Its first draw waits only for
    // its own decode; a refusal is logged then, on the main thread, as addImage's would be.
    Texture* addImageDecodedAhead(const std::string& name);
    // For a picture a coming dialog shows, so that its first frame does not decode it: with
    // worker threads it is decoded ahead on one (as addImageDecodedAhead); without (the page),
    // it waits in a list that the platform decodes, a slice at a time, between frames
    // (decodeNextSoon). A picture already held and decoded costs nothing.
    void decodeSoon(const std::string& name);
    // For a picture a later frame may show, where pictures decode on the thread that draws (the
    // page): it waits in that list too. With worker threads nothing is done: a picture first
    // drawn there costs its frame little, and one decoded ahead on a worker would hold its
    // pixels, and the worker's memory, until then.
    void decodeBetweenFrames(const std::string& name);
    // Whether decodeBetweenFrames lists pictures (where there are no worker threads; tests may
    // turn it on).
    void setDecodesBetweenFrames(bool on) { mBetweenFrames = on; }
    // Decodes the first picture of that list still held and pending, for about `budgetMs` where
    // it decodes in slices (else whole); whether any is left.
    bool decodeNextSoon(double budgetMs = kSliceMs);
    // What one task between frames spends decoding.
    static constexpr double kSliceMs = 6.0;
    bool hasPicturesToDecodeSoon() const { return !mSoon.empty(); }
    // Keeps a texture made elsewhere under a key of the caller's choice.
    void addTexture(Texture* texture, const std::string& key);
    // The texture held under a full path, a key, or a name that resolves to a held path.
    // Null when none is held; never loads.
    Texture* getTextureForKey(const std::string& key) const;

    void removeTexture(Texture* texture);
    void removeTextureForKey(const std::string& key);
    // Drops the textures that nobody but the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();

    std::size_t getTextureCount() const { return mTextures.size(); }
    // Bytes of pixel memory held by the cached textures (pictures not yet drawn hold none).
    std::size_t getTotalBytes() const;
    // Off: every picture is decoded as it is loaded (for comparisons).
    void setDecodeLater(bool on) { mDecodeLater = on; }

private:
    TextureCache() = default;
    Texture* add(const std::string& name, bool ahead);
    static bool noWorkerThreads();
    // Puts a pending texture at the end of the list decodeNextSoon works through, once.
    void listToDecodeSoon(const Texture* texture);
    Texture* load(const std::string& path, bool ahead);
    bool mDecodeLater = true;
    bool mBetweenFrames = noWorkerThreads();
    std::unordered_map<std::string, RefPtr<Texture>> mTextures;
    // The keys of the pictures decodeSoon listed; a texture let go meanwhile is passed over.
    std::deque<std::string> mSoon;
};

}  // namespace engine
