// The main menu's first frame, its pictures decoded ahead on worker threads from launch: the
// frame is the one drawn with every picture decoded at once, and what is decoded ahead is what
// that frame shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/BitmapFont.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "host/automation/GameSession.h"
#include "menus/MainMenu.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Pictures and fonts dropped, as in a process that has just started.
void coldCaches() {
    BitmapFont::clearCache();
    TextureCache::getInstance()->removeAllTextures();
    TextureCache::getInstance()->setDecodeLater(true);
}

// The first frame of a fresh launch, as premultiplied pixels.
std::vector<std::uint32_t> firstFrame(const TempDir& data) {
    GameSession session(SessionOptions{.assetsDir = QUIZ_ASSETS_DIR, .dataDir = data.path()});
    session.start();
    session.frame();
    std::string shot = data.path() + "first.png";
    EXPECT_TRUE(session.screenshot(shot));
    RefPtr<Texture> frame = TextureCache::getInstance()->addImage(shot);
    if (!frame)
        return {};
    const std::uint32_t* p = frame->pixels();
    return {p, p + std::size_t(frame->getPixelsWide()) * std::size_t(frame->getPixelsHigh())};
}

}  // namespace

TEST(AppFirstFrame, PicturesDecodedAheadDrawTheFrameOfPicturesDecodedAtOnce) {
    coldCaches();
    TempDir ahead;
    std::vector<std::uint32_t> drawnAhead = firstFrame(ahead);
    coldCaches();
    TextureCache::getInstance()->setDecodeLater(false);
    TempDir atOnce;
    std::vector<std::uint32_t> drawnAtOnce = firstFrame(atOnce);
    coldCaches();
    ASSERT_FALSE(drawnAhead.empty());
    EXPECT_TRUE(drawnAhead == drawnAtOnce);
}

// Each picture decoded ahead is drawn by the first frame (none decoded for nothing), and the
// first frame decodes on the main thread only small icons besides (the sound icon, which the
// stored settings choose).
TEST(AppFirstFrame, WhatIsDecodedAheadIsWhatTheFirstFrameShows) {
    coldCaches();
    TempDir data;
    GameSession session(SessionOptions{.assetsDir = QUIZ_ASSETS_DIR, .dataDir = data.path()});
    session.start();
    session.frame();
    TextureCache& cache = *TextureCache::getInstance();
    std::size_t ahead = 0;
    for (const std::string& name : MainMenu::firstFramePictures()) {
        SCOPED_TRACE(name);
        Texture* texture = cache.getTextureForKey(name);
        ASSERT_NE(texture, nullptr);
        EXPECT_FALSE(texture->isPending());
        ahead += texture->getByteSize();
    }
    const std::size_t icon = 64 * 64 * 4;
    EXPECT_LE(cache.getTotalBytes() - ahead, 2 * icon);
    coldCaches();
}
