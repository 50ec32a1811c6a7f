// The standard text buttons, made from the packaged fonts and pictures: title font, scale and
// colours of each variant, the label anchor, the backgrounds per state, and the button working
// through the real touch path.
#include <gtest/gtest.h>

#include <string>

#include "engine/io/FileService.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/ControlButton.h"
#include "ui/Utils.h"

using namespace engine;
using State = Control::State;

namespace {

// Gives each test a running scene and a file service that finds the packaged fonts and pictures by
// bare name. GoogleTest calls TearDown before it destroys the fixture's members, so the driver
// still exists while the font and texture caches are emptied.
class StandardButtons : public ::testing::Test {
protected:
    void SetUp() override {
        FileService::resetInstance();
        std::string assets = std::string(QUIZ_ASSETS_DIR) + "/";
        // The tests name files without folders, such as "green_btn_bg.png" and "fut_w_60.fnt", so
        // the picture and font folders are search paths of their own next to the asset root.
        FileService::getInstance().setSearchPaths(
            {assets + "graphics/assets/", assets + "fonts/", assets});
        scene = Scene::create();
        driver.director().runWithScene(scene);
    }
    void TearDown() override {
        // These caches and the file service are reached through statics and so outlive the
        // fixture; dropping them here keeps one test's fonts, textures and search paths out of the
        // next.
        BitmapFont::clearCache();
        TextureCache::destroyInstance();
        FileService::resetInstance();
    }
    static NineSliceSprite* background(const char* name) { return NineSliceSprite::create(name); }

    HeadlessDriver driver;
    Scene* scene = nullptr;
};

// The overloads differ only in what follows the three backgrounds: two colours and a size, a size
// alone, or a size and one colour. The expected label scale is the size over 65, so 36 gives about
// 0.554, while the bitmap-font variant takes its scale directly.
TEST_F(StandardButtons, EachVariantSetsItsFontScaleAndColours) {
    const Color3B black = Color3B::BLACK, red = Color3B::RED;
    struct Case {
        const char* what;
        ControlButton* button;
        const char* font;
        float scale;
        Color3B title, highlighted;
    } cases[] = {
        {"two colours",
         Utils::standardButtonWithTitle("Play", background("green_btn_bg.png"), nullptr, nullptr,
                                        black, red, 36),
         "fut_w_60.fnt", 36 / 65.0f, black, red},
        {"white and gray",
         Utils::standardButtonWithTitle("Play", background("green_btn_bg.png"), nullptr, nullptr,
                                        50),
         "fut_w_60.fnt", 50 / 65.0f, Color3B::WHITE, Color3B::GRAY},
        {"one colour",
         Utils::standardButtonWithTitle("Play", background("green_btn_bg.png"), nullptr, nullptr,
                                        40, black),
         "fut_w_60.fnt", 40 / 65.0f, black, Color3B::GRAY},
        // The bitmap-font variant sets no highlighted colour: the normal one shows.
        {"bitmap font",
         Utils::standardButtonWithTitleWithBMFont(
             "fut_b_60.fnt", "Play", background("button_nml.png"), nullptr, nullptr, 0.6f),
         "fut_b_60.fnt", 0.6f, Color3B::GREEN, Color3B::GREEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.button, nullptr);
        Label* label = c.button->getTitleLabel();
        // Only the file name has to occur in the path, so a folder in front of it does not matter.
        EXPECT_NE(label->getBMFontFilePath().find(c.font), std::string::npos);
        EXPECT_EQ(label->getString(), "Play");
        EXPECT_EQ(label->getTextAlignment(), TextHAlignment::CENTER);
        EXPECT_FLOAT_EQ(label->getScale(), c.scale);
        EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.56f));
        EXPECT_EQ(c.button->getTitleColorForState(State::NORMAL), c.title);
        EXPECT_EQ(c.button->getTitleColorForState(State::HIGH_LIGHTED), c.highlighted);
        EXPECT_TRUE(c.button->doesAdjustBackgroundImage());
    }
}

// Backgrounds are compared by pointer, so a button must hold the very sprites it was given and not
// equal-looking ones.
TEST_F(StandardButtons, BackgroundsGoToTheirStatesAndANullOneKeepsTheNormal) {
    NineSliceSprite* normal = background("green_btn_bg.png");
    NineSliceSprite* highlighted = background("gray_btn_bg.png");
    ControlButton* button = Utils::standardButtonWithTitle("", normal, highlighted, nullptr,
                                                           Color3B::WHITE, Color3B::WHITE, 50);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getBackgroundSpriteForState(State::NORMAL), normal);
    EXPECT_EQ(button->getBackgroundSpriteForState(State::HIGH_LIGHTED), highlighted);
    // No disabled background was given, so the disabled button must go on showing the normal
    // sprite, and that sprite must not have been hidden by the state change.
    button->setEnabled(false);
    EXPECT_EQ(button->getBackgroundSprite(), normal);
    EXPECT_TRUE(normal->isVisible());

    // The opposite case: with a disabled background given and the highlighted one null, disabling
    // must switch to the new sprite.
    NineSliceSprite* disabled = background("gray_btn_bg.png");
    ControlButton* withDisabled =
        Utils::standardButtonWithTitle("", background("green_btn_bg.png"), nullptr, disabled, 50);
    withDisabled->setEnabled(false);
    EXPECT_EQ(withDisabled->getBackgroundSprite(), disabled);
}

// Plays one whole touch at the button's own position, with a frame stepped after the press and
// after the release before the displayed title colour is read.
TEST_F(StandardButtons, PressShowsTheHighlightedTitleColourAndReleaseFires) {
    ControlButton* button = Utils::standardButtonWithTitle("Go", background("green_btn_bg.png"),
                                                           background("gray_btn_bg.png"), nullptr,
                                                           Color3B::BLACK, Color3B::RED, 40);
    button->setPosition(384, 512);
    scene->addChild(button);
    int fired = 0;
    // The handler is registered for TOUCH_UP_INSIDE alone, so the final count of 1 means the
    // release fired it once and the press added nothing.
    button->addTargetWithActionForControlEvents([&](Ref*, Control::EventType) { ++fired; },
                                                Control::EventType::TOUCH_UP_INSIDE);
    driver.touchDown({384, 512});
    driver.step();
    EXPECT_EQ(button->getTitleLabel()->getDisplayedColor(), Color3B::RED);
    driver.touchUp({384, 512});
    driver.step();
    EXPECT_EQ(button->getTitleLabel()->getDisplayedColor(), Color3B::BLACK);
    EXPECT_EQ(fired, 1);
}

// A font file that does not exist must not cost the player the button: it is still created, keeps
// its title text and has a width above zero.
TEST_F(StandardButtons, MissingFontStillGivesAWorkingButton) {
    ControlButton* button = Utils::standardButtonWithTitleWithBMFont(
        "no_such_font.fnt", "Update!!!", background("button_nml.png"), nullptr, nullptr, 0.6f);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getCurrentTitle(), "Update!!!");
    EXPECT_GT(button->getContentSize().width, 0);
}

}  // namespace
