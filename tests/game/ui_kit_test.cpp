// The small helpers of ui/: the screen metrics, the sound effect that plays only while sound is on,
// printf-style text with no length limit, backgrounds kept at their picture's size, and the empty
// element for a picture that does not load. Real packaged pictures, a real settings file in a
// temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/SilentAudioEngine.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "state/SettingsKeys.h"
#include "support/TempDir.h"
#include "ui/ButtonBackground.h"
#include "ui/Format.h"
#include "ui/Pictures.h"
#include "ui/ScreenMetrics.h"
#include "ui/Sound.h"
#include "ui/Utils.h"

using namespace engine;
using State = Control::State;
namespace {

class UiKit : public ::testing::Test {
protected:
    void SetUp() override {
        FileService::resetInstance();
        const std::string assets = std::string(QUIZ_ASSETS_DIR) + "/";
        auto& files = FileService::getInstance();
        files.setWritablePath(writable.path());
        files.setSearchPaths({assets + "graphics/assets/", assets + "fonts/", assets + "sounds/"});
        SettingsStore::getInstance().open(writable.path() + "settings.sqlite");
        AudioEngine::setInstance(nullptr);
        silent = SilentAudioEngine::current();
        ASSERT_NE(silent, nullptr);
    }
    void TearDown() override {
        AudioEngine::setInstance(nullptr);
        SettingsStore::getInstance().close();
        BitmapFont::clearCache();
        TextureCache::destroyInstance();
        FileService::resetInstance();
    }

    TempDir writable;
    HeadlessDriver driver;
    SilentAudioEngine* silent = nullptr;
};

TEST_F(UiKit, AnEffectPlaysOnlyWhileSoundIsOnReadAtEachCall) {
    // Never written: off.
    ui::playEffect("click.wav");
    SettingsStore::getInstance().setBoolForKey(keys::SOUND_ENABLED, true);
    ui::playEffect("click.wav");
    SettingsStore::getInstance().setBoolForKey(keys::SOUND_ENABLED, false);
    ui::playEffect("stage_win.wav");
    SettingsStore::getInstance().setBoolForKey(keys::SOUND_ENABLED, true);
    ui::playEffect("stage_win.wav");
    EXPECT_EQ(silent->playedNames(), (std::vector<std::string>{"click.wav", "stage_win.wav"}));
}

TEST_F(UiKit, FormattedTextIsNeverCut) {
    const std::string word(300, 'x');
    EXPECT_EQ(ui::format("%s!", word.c_str()), word + "!");
    EXPECT_EQ(ui::format("%d coins, level %s", 2000, "12"), "2000 coins, level 12");
    EXPECT_EQ(ui::format("%s", ""), "");
}

TEST_F(UiKit, EveryStateKeepsItsOwnPicturesSizeWhateverTheTitle) {
    NineSliceSprite* normal = NineSliceSprite::create("green_btn_bg.png");
    NineSliceSprite* disabled = NineSliceSprite::create("ic_pressed.png");
    ControlButton* button = Utils::standardButtonWithTitle(
        "A title much wider than any of the two backgrounds", normal, nullptr, disabled, 60);
    ASSERT_NE(button, nullptr);
    ASSERT_GT(normal->getContentSize().width, normal->getOriginalSize().width);

    ui::keepBackgroundSize(button);
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(normal->getContentSize(), normal->getOriginalSize());
    EXPECT_EQ(disabled->getContentSize(), disabled->getOriginalSize());
    // A new title no longer resizes them.
    button->setTitleForState("OK", State::NORMAL);
    EXPECT_EQ(normal->getContentSize(), normal->getOriginalSize());
    ui::keepBackgroundSize(nullptr);
}

TEST_F(UiKit, AMissingPictureGivesAnEmptyElementOfItsKind) {
    Sprite* missing = ui::spriteOrEmpty("no_such_picture.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getContentSize(), Size());
    NineSliceSprite* missingSlice = ui::sliceOrEmpty("no_such_picture.png");
    ASSERT_NE(missingSlice, nullptr);
    EXPECT_EQ(missingSlice->getContentSize(), Size());

    Sprite* coin = ui::spriteOrEmpty("c1.png");
    ASSERT_NE(coin, nullptr);
    EXPECT_GT(coin->getContentSize().width, 0);
    NineSliceSprite* slice = ui::sliceOrEmpty("ic_pressed.png");
    EXPECT_EQ(slice->getContentSize(), Size(250, 90));
}

}  // namespace

// The layout scale follows the visible width only on frames that are not a whole multiple of the
// design width; the named points and the fit stay inside the visible rectangle.
TEST(ScreenMetricsRule, LayoutScaleFitAndPointsFollowTheVisibleRectangleAndTheFrame) {
    struct Case {
        Rect visible;
        Size frame;
        float layoutScale;
    };
    const Case cases[] = {
        {{0, 0, 768, 1024}, {768, 1024}, 1.0f},
        {{0, 0, 768, 1024}, {1536, 2048}, 1.0f},
        {{96, 0, 576, 1024}, {1080, 1920}, 576.0f / 768},
        {{148.5f, 0, 471, 1024}, {1170, 2532}, 471.0f / 768},
        {{0, 90, 768, 844}, {910, 1000}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame.width);
        const ui::ScreenMetrics m(c.visible, c.frame);
        EXPECT_FLOAT_EQ(m.layoutScale(), c.layoutScale);
        EXPECT_FLOAT_EQ(m.widthScale(), c.visible.size.width / 768);
        EXPECT_EQ(m.center(), Vec2(c.visible.getMidX(), c.visible.getMidY()));
        EXPECT_EQ(m.leftBottom(), c.visible.origin);
        EXPECT_EQ(m.rightTop(), Vec2(c.visible.getMaxX(), c.visible.getMaxY()));
        // What fits is drawn at its size; what is wider shrinks to the visible width exactly.
        EXPECT_EQ(m.fitWidth(c.visible.size.width), 1.0f);
        EXPECT_FLOAT_EQ(m.fitWidth(2 * c.visible.size.width), 0.5f);
        EXPECT_FLOAT_EQ(m.font(65), 1.0f);
    }
}
