// The jelly button through the real touch path: the title scale under the press zoom, the
// straight 0.05 s zoom against the elastic bounce, a release that bounces back from wherever the
// press zoom had got to, the clone step and the widget factory.
#include <gtest/gtest.h>

#include <string>

#include "engine/actions/Easing.h"
#include "engine/io/FileService.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/WidgetFactory.h"
#include "ui/QZXButton.h"

using namespace engine;

namespace {

// Runs one bare scene on the headless driver, so that touches go through the real dispatch and
// time moves only when a test steps it. Each test gets a fresh file service, and the texture cache
// is dropped afterwards.
class QZXButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileService::resetInstance();
        std::string assets = std::string(QUIZ_ASSETS_DIR) + "/";
        // Pictures and fonts lie in separate folders, and the buttons name their files without a
        // path, so both folders have to be searched.
        FileService::getInstance().setSearchPaths({assets + "graphics/assets/", assets + "fonts/"});
        scene = Scene::create();
        driver.director().runWithScene(scene);
    }
    void TearDown() override {
        TextureCache::destroyInstance();
        FileService::resetInstance();
    }
    // A button centred on the middle of the screen, with or without a pressed picture.
    QZXButton* addButton(bool pressedPicture = true) {
        QZXButton* button =
            QZXButton::create("button_nml.png", pressedPicture ? "gray_btn_bg.png" : "");
        // The same point that press() and release() touch; a button placed elsewhere would not get
        // them.
        button->setPosition(384, 512);
        button->setPressedActionEnabled(true);
        button->setTitleFontName("fut_w_60.fnt");
        button->setTitleText("Go");
        scene->addChild(button);
        return button;
    }
    // Steps one frame after the touch, so the zoom is already under way when a test reads a scale.
    void press() {
        driver.touchDown({384, 512});
        driver.step();
    }
    void release() {
        driver.touchUp({384, 512});
        driver.step();
    }
    // The title and the pictures are scaled separately, so each has its own reader.
    float titleScale(QZXButton* button) const { return button->getTitleRenderer()->getScale(); }
    float pressedScale(QZXButton* button) const {
        return button->getRendererClicked()->getScaleX();
    }

    HeadlessDriver driver;
    Scene* scene = nullptr;
};

TEST_F(QZXButtonTest, NewButtonZoomsLikeTheStandardOne) {
    QZXButton* button = addButton();
    EXPECT_FLOAT_EQ(button->getTitleScale(), 1.0f);
    EXPECT_FALSE(button->getJellyEffectEnable());
    // The zoom is added to the resting scale, so 0.1 takes a pressed picture from 1.0 to 1.1.
    EXPECT_FLOAT_EQ(button->getZoomScale(), 0.1f);
    EXPECT_EQ(button->getDescription(), "QZXButton");
    EXPECT_EQ(button->getTitleFontSize(), 10);

    press();
    driver.step();
    // Two frames in, the straight zoom lies strictly between its ends; a further 0.05 s is its
    // whole length and brings it to exactly 1.1.
    EXPECT_GT(pressedScale(button), 1.0f);
    EXPECT_LT(pressedScale(button), 1.1f);
    driver.advance(0.05f);
    EXPECT_FLOAT_EQ(pressedScale(button), 1.1f);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(titleScale(button), 1.1f);
    // Without the jelly effect there is no way back to watch: one frame after the release every
    // scale is at rest.
    release();
    EXPECT_FLOAT_EQ(pressedScale(button), 1.0f);
    EXPECT_FLOAT_EQ(titleScale(button), 1.0f);
}

TEST_F(QZXButtonTest, TitleRestsAtItsScaleAndGrowsByTheZoom) {
    for (bool pressedPicture : {true, false}) {
        SCOPED_TRACE(pressedPicture ? "pressed picture" : "normal picture only");
        QZXButton* button = addButton(pressedPicture);
        button->setTitleScale(0.8f);
        EXPECT_FLOAT_EQ(titleScale(button), 0.8f);
        press();
        driver.advance(0.1f);
        // The zoom is added, not multiplied: 0.8 + 0.1 = 0.9, where a factor of 1.1 would give
        // 0.88.
        EXPECT_FLOAT_EQ(titleScale(button), 0.9f);
        release();
        EXPECT_FLOAT_EQ(titleScale(button), 0.8f);
        // The next round puts its button on the same spot, so this one has to go or it could still
        // take the touches.
        button->removeFromParent();
    }
}

TEST_F(QZXButtonTest, JellyReleaseBouncesBackFromWhereThePressHadGot) {
    QZXButton* button = addButton();
    button->setJellyEffectEnable(true);
    press();
    // The plain zoom would have arrived at 1.1 by this time, which is what tells the two kinds of
    // press apart.
    driver.advance(0.05f);
    float reached = pressedScale(button);
    // The elastic press is still on its way after 0.05 s.
    EXPECT_GT(reached, 1.0f);
    EXPECT_NE(reached, 1.1f);
    driver.touchUp({384, 512});
    driver.step();
    // The bounce back starts where the press zoom was stopped, not at either end: one frame
    // into it the scale is that far along the curve from there.
    float along = ease(Curve::ElasticOut, HeadlessDriver::kFrameTime / QZXButton::kJellyTime,
                       QZXButton::kJellyPeriod);
    // Moves from the reached scale towards 1 by the eased share. With a reached scale of 1.08 and
    // a share of 0.5, say, that is 1.08 - 0.08 * 0.5 = 1.04. A bounce starting from 1.1 or from 1
    // would miss this value.
    EXPECT_NEAR(pressedScale(button), reached + (1.0f - reached) * along, 1e-4f);
    // Still swinging after a quarter of a second; the further 0.3 s takes it past the end, where
    // it must rest at exactly 1.
    driver.advance(0.25f);
    EXPECT_NE(pressedScale(button), 1.0f);
    driver.advance(0.3f);
    EXPECT_FLOAT_EQ(pressedScale(button), 1.0f);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(titleScale(button), 1.0f);
}

TEST_F(QZXButtonTest, WithoutThePressedActionAPressOnlySwapsThePictures) {
    QZXButton* button = addButton();
    button->setPressedActionEnabled(false);
    // The jelly effect is switched on as well, to show that it does nothing by itself: the 0.6 s
    // would let either zoom run out, yet the scale stays at 1.
    button->setJellyEffectEnable(true);
    press();
    driver.advance(0.6f);
    EXPECT_TRUE(button->getRendererClicked()->isVisible());
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    EXPECT_FLOAT_EQ(pressedScale(button), 1.0f);
    release();
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    EXPECT_FALSE(button->getRendererClicked()->isVisible());
}

TEST_F(QZXButtonTest, CloneCopiesTheStandardPropertiesButNotTheJellyOnes) {
    QZXButton* model = addButton();
    model->setZoomScale(0.3f);
    model->setTitleScale(0.5f);
    model->setJellyEffectEnable(true);
    // clone() hands back a general widget, so the cast checks that the copy really is this class.
    auto* copy = dynamic_cast<QZXButton*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_TRUE(copy->isPressedActionEnabled());
    EXPECT_EQ(copy->getNormalFile(), "button_nml.png");
    EXPECT_EQ(copy->getTitleText(), "Go");
    // Back at the default 1.0 and not the model's 0.5, while the zoom of 0.3 above came across.
    // Code that clones such a button has to set the title scale and the jelly effect again.
    EXPECT_FLOAT_EQ(copy->getTitleScale(), 1.0f);
    EXPECT_FALSE(copy->getJellyEffectEnable());
}

TEST_F(QZXButtonTest, WidgetFactoryMakesItByClassName) {
    QZXButton::registerWithFactory();
    QZXButton::registerWithFactory();  // a second start-up registers nothing again
    Widget* widget = WidgetFactory::getInstance().createWidget("QZXButton");
    auto* button = dynamic_cast<QZXButton*>(widget);
    // The cast gives null both for an unknown class name and for a widget of another class, so
    // this one check covers the two.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getDescription(), "QZXButton");
    EXPECT_FLOAT_EQ(button->getTitleScale(), 1.0f);
}

}  // namespace
