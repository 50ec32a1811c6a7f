// Every packaged file the game loads by name is found through the search paths the app sets up
// at launch and reads as what it claims to be: pictures decode, fonts load with their pages,
// sounds are short 16-bit PCM, the firework particle file plays a burst of its spark picture. The
// pictures that the layout places side by side must also fit the 768-point design width.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/io/FileService.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/ParticleSystem.h"
#include "host/automation/GameSession.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

const std::vector<std::string> kPictures = {
    "button_nml.png",
    "c1.png",
    "c2.png",
    "c3.png",
    "c4.png",
    "c5.png",
    "c5_2.png",
    "coin_bg.png",
    "game_bg.jpg",
    "game_logo.png",
    "gray_btn_bg.png",
    "green_btn_bg.png",
    "iap_discountbg.png",
    "ic_action_bg_act.png",
    "ic_ans_bg_act.png",
    "ic_ans_bg_nml.png",
    "ic_back_arrow_act.png",
    "ic_back_arrow_nml.png",
    "ic_badge.png",
    "ic_close.png",
    "ic_congrats.png",
    "ic_option_act.png",
    "ic_option_nml.png",
    "ic_pressed.png",
    "ic_skip.png",
    "ic_status_bg.png",
    "icon_facebook.png",
    "icon_google_plus.png",
    "icon_mail.png",
    "icon_rateus.png",
    "icon_subscribe.png",
    "icon_twitter.png",
    "icon_video_ad.png",
    "in_app_bg.png",
    "level_locked_nml.png",
    "level_unlocked_act.png",
    "level_unlocked_nml.png",
    "picback.png",
    "remove_bg.png",
    "remove_ic_bg.png",
    "reveal_bg.png",
    "reveal_ic_bg.png",
    "rope.png",
    "sh_ic.png",
    "sliderProgress_act.png",
    "sliderProgress_nml.png",
    "solve_bg.png",
    "solve_ic_bg.png",
    "sound_off.png",
    "sound_on.png",
    "stars.png",
    "tg_bg_act.png",
    "tg_bg_nml.png",
    "tgup_bg_act.png",
    "tgup_bg_nml.png",
    "transbg.png",
    "v_coin.png",
};
const std::vector<std::string> kFonts = {"fut_w_60.fnt", "fut_b_60.fnt", "goldyfont.fnt",
                                         "font_lc.fnt"};
const std::vector<std::string> kSounds = {"click.wav",     "pop_letter.wav",  "push_letter.wav",
                                          "stage_win.wav", "magic_chime.wav", "ka_ching.wav",
                                          "fail.wav"};

// The app launched on the packaged assets, so lookups use the search paths it sets up.
class PackagedAssets : public ::testing::Test {
protected:
    void SetUp() override {
        SessionOptions options;
        options.assetsDir = QUIZ_ASSETS_DIR;
        options.dataDir = mData.path();
        options.render = false;
        mSession = std::make_unique<GameSession>(options);
        mSession->start();
    }

    FileService& files() { return FileService::getInstance(); }

    // The picture decoded from the file the search paths find; null when missing or unreadable.
    RefPtr<Texture> picture(const std::string& name) {
        std::string path = files().fullPathForFilename(name);
        if (path.empty())
            return {};
        RefPtr<Texture> texture = decodeImage(files().getDataFromFile(path), name);
        AutoreleasePool::drain();
        return texture;
    }

    TempDir mData;
    std::unique_ptr<GameSession> mSession;
};

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

struct WavInfo {
    bool valid = false;
    int format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0, dataBytes = 0;
};

// Walks the RIFF chunks for "fmt " and "data"; valid only when both are there and inside the file.
WavInfo readWav(const std::vector<std::uint8_t>& b) {
    WavInfo info;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        return info;
    }
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::uint32_t size = le32(b, at + 4);
        if (size > b.size() - at - 8)
            return info;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            info.format = le16(b, at + 8);
            info.channels = le16(b, at + 10);
            info.rate = le32(b, at + 12);
            info.bits = le16(b, at + 22);
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            info.dataBytes = size;
            info.valid = haveFormat;
            return info;
        }
        at += 8 + size + (size & 1);
    }
    return info;
}

TEST_F(PackagedAssets, EveryPictureIsFoundInTheInterfaceFolderAndDecodes) {
    const std::string folder = std::string(QUIZ_ASSETS_DIR) + "/graphics/assets/";
    for (const std::string& name : kPictures) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files().fullPathForFilename(name), folder + name);
        RefPtr<Texture> texture = picture(name);
        ASSERT_TRUE(texture);
        EXPECT_GT(texture->getPixelsWide(), 0);
        std::vector<std::uint8_t> data = files().getDataFromFile(name);
        ImageHeader header = readImageHeader(data.data(), data.size());
        EXPECT_EQ(header.format, imageFormatForFileName(name));
        EXPECT_TRUE(header.complete);
    }
}

TEST_F(PackagedAssets, FontsLoadWithTheirPagesAndCoverPrintableAscii) {
    for (const std::string& name : kFonts) {
        SCOPED_TRACE(name);
        BitmapFont* font = BitmapFont::get(name);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getSize(), 60);
        for (std::uint32_t c = 0x21; c < 0x7f; ++c) {
            EXPECT_NE(font->getGlyph(c), nullptr) << char(c);
        }
    }
}

TEST_F(PackagedAssets, SoundsAreShortSixteenBitPcm) {
    for (const std::string& name : kSounds) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(files().fullPathForFilename(name).empty());
        WavInfo wav = readWav(files().getDataFromFile(name));
        ASSERT_TRUE(wav.valid);
        EXPECT_EQ(wav.format, 1);  // PCM
        EXPECT_EQ(wav.bits, 16);
        ASSERT_GT(wav.channels, 0);
        ASSERT_GT(wav.rate, 0u);
        double seconds = double(wav.dataBytes) / (wav.rate * wav.channels * 2);
        EXPECT_GT(seconds, 0.01);
        EXPECT_LT(seconds, 3.0);
    }
}

// The burst is drawn additively with the spark picture; a spark with an opaque border would
// show as a square on the screen. Played as the puzzle screen plays it (half a second of
// emission), it throws out a crowd of sparks in every direction and is over soon after.
TEST_F(PackagedAssets, FireworkIsAShortAdditiveBurstOfStarSparks) {
    RefPtr<ParticleSystem> firework = ParticleSystem::create("ExpandingUniverse1.plist");
    ASSERT_TRUE(firework);
    const ParticleEmitter& e = firework->getEmitter();
    EXPECT_EQ(e.mode, ParticleEmitter::Mode::GRAVITY);
    EXPECT_EQ(e.blend, BlendMode::Additive);
    EXPECT_GE(e.angleVar, 180);
    EXPECT_LT(e.gravity.y, 0);  // sparks fall
    EXPECT_GT(e.startSize, e.endSize);
    EXPECT_EQ(e.endColor.a, 0);  // and fade out

    RefPtr<Texture> spark = picture("stars.png");
    ASSERT_TRUE(spark);
    ASSERT_NE(firework->getTexture(), nullptr);
    EXPECT_EQ(firework->getTexture()->getPixelsWide(), spark->getPixelsWide());
    int w = spark->getPixelsWide(), h = spark->getPixelsHigh();
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
        EXPECT_EQ(spark->colorAt(x, y).a, 0) << x << "," << y;
    }
    Color4B centre = spark->colorAt(w / 2, h / 2);
    EXPECT_EQ(centre.a, 255);
    EXPECT_GT(std::min({centre.r, centre.g, centre.b}), 240);  // white, so the colours tint it

    firework->setDuration(0.5f);
    firework->resetSystem();
    int most = 0;
    for (int frame = 0; frame < 30; ++frame) {
        firework->update(1.0f / 60);
        most = std::max(most, firework->getParticleCount());
    }
    EXPECT_GE(most, 60);
    for (int frame = 0; frame < 150; ++frame) {
        firework->update(1.0f / 60);
    }
    EXPECT_EQ(firework->getParticleCount(), 0);  // over 3 seconds after it started
}

// Sizes the screens rely on: what is laid out in rows fits the width that shows it, the
// background covers the design area, and the dim layer lets the screen show through. A tall
// phone (9 : 19.5) shows only the middle 472 points of the 768-point design width; the letter
// tiles and answer boxes are squeezed to it by the screen scale, everything else must fit.
TEST_F(PackagedAssets, PicturesFitTheLayoutThatPlacesThem) {
    constexpr float kDesignWidth = 768;
    constexpr float kNarrowWidth = 1024 * 9 / 19.5f;
    struct Fit {
        const char* name;
        float scale;    // as drawn
        int count;      // drawn side by side
        float gap;      // points between neighbours
        float width;    // that must hold them
        float atLeast;  // the share of that width the row should fill, so tiles do not look lost
    };
    const Fit fits[] = {
        {"ic_option_nml.png", 1, 10, 0, kDesignWidth, 0.8f},  // ten pool letters per row
        {"ic_option_act.png", 1, 10, 0, kDesignWidth, 0.8f},
        {"ic_ans_bg_nml.png", 1, 10, 0, kDesignWidth, 0.8f},  // ten answer boxes per row
        {"ic_ans_bg_act.png", 1, 10, 0, kDesignWidth, 0.8f},
        {"solve_bg.png", 0.6f, 3, 5, kNarrowWidth, 0.8f},  // three hint buttons in a row
        {"remove_bg.png", 0.6f, 3, 5, kNarrowWidth, 0.8f},
        {"reveal_bg.png", 0.6f, 3, 5, kNarrowWidth, 0.8f},
        {"ic_pressed.png", 0.6f, 3, 5, kNarrowWidth, 0.8f},
        // A dialog row inside its panel, 100 points narrower than the screen; dialogs scale
        // their rows down with the screen.
        {"green_btn_bg.png", 1, 1, 0, kDesignWidth - 100, 0.7f},
        {"gray_btn_bg.png", 1, 1, 0, kDesignWidth - 100, 0.7f},
        {"button_nml.png", 0.8f, 1, 0, kNarrowWidth, 0},
        {"game_logo.png", 1, 1, 0, kNarrowWidth, 0},
        {"ic_badge.png", 1.5f, 1, 0, kNarrowWidth, 0},
        {"ic_congrats.png", 1.5f, 1, 0, kNarrowWidth, 0},
    };
    for (const Fit& fit : fits) {
        SCOPED_TRACE(fit.name);
        RefPtr<Texture> texture = picture(fit.name);
        ASSERT_TRUE(texture);
        float row = texture->getPixelsWide() * fit.scale * fit.count + fit.gap * (fit.count - 1);
        EXPECT_LE(row, fit.width);
        EXPECT_GE(row, fit.width * fit.atLeast);
    }

    // The main menu's bottom row: Share and Sound centred on the ends of the Rate Us button.
    RefPtr<Texture> menuButton = picture("button_nml.png");
    RefPtr<Texture> roundButton = picture("tg_bg_nml.png");
    ASSERT_TRUE(menuButton && roundButton);
    EXPECT_LE((menuButton->getPixelsWide() + roundButton->getPixelsWide()) * 0.8f, kNarrowWidth);

    // The top bar is centred between the back arrow (5 points from the left edge) and the
    // store button (at the right edge).
    RefPtr<Texture> back = picture("ic_back_arrow_nml.png");
    RefPtr<Texture> bar = picture("ic_action_bg_act.png");
    RefPtr<Texture> store = picture("coin_bg.png");
    ASSERT_TRUE(back && bar && store);
    float side = std::max(back->getPixelsWide() + 5.0f, float(store->getPixelsWide()));
    EXPECT_LE(bar->getPixelsWide() / 2.0f + side, kNarrowWidth / 2);
    // The level badge (drawn at 0.6) sits a tenth of the bar in from either end; on a tall phone
    // it stays clear of the back arrow on the left and of the store button on the right.
    RefPtr<Texture> badge = picture("ic_status_bg.png");
    ASSERT_TRUE(badge);
    const float slot = kNarrowWidth / 2 - bar->getPixelsWide() * 0.4f;
    const float badgeHalf = badge->getPixelsWide() * 0.6f / 2;
    EXPECT_GE(slot - badgeHalf, back->getPixelsWide() + 5.0f);
    EXPECT_LE(kNarrowWidth - slot + badgeHalf, kNarrowWidth - store->getPixelsWide());

    // The coin shop's pack icons are drawn 1:1 centred a tenth into their row, while the row is
    // drawn at the dialog's scale (the visible width / 768): each icon stays inside its row.
    RefPtr<Texture> shopRow = picture("green_btn_bg.png");
    ASSERT_TRUE(shopRow);
    const float tenth = shopRow->getPixelsWide() * (kNarrowWidth / kDesignWidth) / 10;
    for (const char* icon : {"c1.png", "c2.png", "c3.png", "c4.png", "c5.png"}) {
        SCOPED_TRACE(icon);
        RefPtr<Texture> texture = picture(icon);
        ASSERT_TRUE(texture);
        EXPECT_LE(texture->getPixelsWide() / 2.0f, tenth);
    }

    RefPtr<Texture> background = picture("game_bg.jpg");
    ASSERT_TRUE(background);
    EXPECT_GE(background->getPixelsWide(), 768);
    EXPECT_GE(background->getPixelsHigh(), 1024);

    RefPtr<Texture> dim = picture("transbg.png");
    ASSERT_TRUE(dim);
    std::uint8_t alpha = dim->colorAt(dim->getPixelsWide() / 2, dim->getPixelsHigh() / 2).a;
    EXPECT_GT(alpha, 60);
    EXPECT_LT(alpha, 230);
}

}  // namespace
