#include <gtest/gtest.h>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "menus_fixture.h"
#include "state/GameState.h"

using namespace engine;

namespace {
const std::vector<std::string> kClick = {"click.wav"};

Size sizeOf(const ControlButton* button) {
    return button->getContentSize();
}
}  // namespace

TEST(MainMenuScreen, ButtonsStandBelowEachOtherAndTheDialogPlacesAreHidden) {
    MenuSession s;
    Scene* scene = s.director()->getRunningScene();
    ASSERT_EQ(scene->getTag(), 100);
    MainMenu* menu = s.menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getLocalZOrder(), 0);
    struct Place {
        int tag, z;
    };
    for (Place place : {Place{555, 1}, Place{999, 4}, Place{888, 5}}) {
        Node* dialog = scene->getChildByTag(place.tag);
        ASSERT_NE(dialog, nullptr) << place.tag;
        EXPECT_EQ(dialog->getLocalZOrder(), place.z);
        EXPECT_FALSE(dialog->isVisible());
    }

    Vec2 center = s.director()->getVisibleOrigin() + Vec2(384, 512);
    for (ControlButton* b : {menu->mPlayButton, menu->mStoreButton, menu->mRateUsButton,
                             menu->mShareButton, menu->mMoreButton, menu->mSoundButton}) {
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->doesAdjustBackgroundImage());
        EXPECT_EQ(b->getParent(), menu);
    }
    auto step = [](const ControlButton* upper) {
        return sizeOf(upper).height + sizeOf(upper).height / 3;
    };
    EXPECT_EQ(menu->mPlayButton->getPosition(), center);
    EXPECT_EQ(menu->mStoreButton->getPosition(),
              Vec2(center.x, center.y - step(menu->mPlayButton)));
    float rateY = menu->mStoreButton->getPositionY() - step(menu->mStoreButton);
    EXPECT_EQ(menu->mRateUsButton->getPosition(), Vec2(center.x, rateY));
    float bottom = rateY - step(menu->mRateUsButton);
    float half = sizeOf(menu->mRateUsButton).width / 2;
    EXPECT_EQ(menu->mShareButton->getPosition(), Vec2(center.x - half, bottom));
    EXPECT_EQ(menu->mMoreButton->getPosition(), Vec2(center.x, bottom));
    EXPECT_EQ(menu->mSoundButton->getPosition(), Vec2(center.x + half, bottom));
    EXPECT_FLOAT_EQ(menu->mMoreButton->getScale(), 0.9f);
    EXPECT_TRUE(menu->mPlayButton->getZoomOnTouchDown());
    EXPECT_FALSE(menu->mShareButton->getZoomOnTouchDown());
    EXPECT_FALSE(menu->mMoreButton->getZoomOnTouchDown());
    EXPECT_FALSE(menu->mSoundButton->getZoomOnTouchDown());
    // The buttons do not overlap: each row starts below the one above.
    EXPECT_LT(SceneDump::worldBounds(menu->mStoreButton).getMaxY(),
              SceneDump::worldBounds(menu->mPlayButton).getMinY());
    EXPECT_LT(SceneDump::worldBounds(menu->mShareButton).getMaxX(),
              SceneDump::worldBounds(menu->mMoreButton).getMinX());

    ASSERT_NE(menu->mSoundIcon, nullptr);
    EXPECT_EQ(menu->mSoundIcon->getFileName(), "sound_on.png");
    ASSERT_NE(menu->mCoinPopup, nullptr);
    EXPECT_FALSE(menu->mCoinPopup->isVisible());
    EXPECT_EQ(menu->mCoinPopup->getPosition(), center);
    EXPECT_EQ(menu->mCoinPopup->getChildByTag(111), menu->mCoinPopupIcon);
    EXPECT_EQ(menu->mCoinPopup->getChildByTag(222), menu->mCoinPopupLabel);

    // Rate Us pulses between 0.94 and its full size for as long as the menu lives.
    float smallest = 2, largest = 0;
    for (int frame = 0; frame < 130; ++frame) {
        s.game().frame();
        smallest = std::min(smallest, menu->mRateUsButton->getScale());
        largest = std::max(largest, menu->mRateUsButton->getScale());
    }
    EXPECT_NEAR(smallest, 0.94f, 0.01f);
    EXPECT_GE(largest, 1.0f);
}

TEST(MainMenuScreen, SettingsCheckIsScheduledOnceTwoSecondsAfterConstruction) {
    MenuSession s;
    EXPECT_TRUE(s.menu()->isScheduled("onCheckForUpdate"));
    s.game().advance(1.8f);
    EXPECT_TRUE(s.menu()->isScheduled("onCheckForUpdate"));
    s.game().advance(0.2f);
    EXPECT_FALSE(s.menu()->isScheduled("onCheckForUpdate"));
}

TEST(MainMenuScreen, TwoQuickTapsOnPlayPushOneLevelListAndPlayWorksAgainAfterBack) {
    MenuSession s;
    s.clearRecords();
    s.tapTwiceInOneFrame(s.menu()->mPlayButton);
    s.game().advance(0.6f);
    EXPECT_EQ(s.stack(), (std::vector<int>{100, 200}));
    EXPECT_EQ(s.sounds(), kClick);
    EXPECT_EQ(mLevelListScrollFlag, 1) << "the level list found its first incomplete level";

    // Returning sends 100 again and re-reads the unlocked level.
    s.game().store().setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 4);
    s.game().pressBack();
    s.game().advance(0.6f);
    EXPECT_EQ(s.stack(), std::vector<int>{100});
    EXPECT_EQ(s.game().host().codes(), (std::vector<int>{200, 100}));
    EXPECT_EQ(mTotalLevelSolved, 4);
    EXPECT_FALSE(s.menu()->mIsChangingScene);

    s.openLevelList();
    EXPECT_EQ(s.stack(), (std::vector<int>{100, 200}));
}

TEST(MainMenuScreen, AVisibleDialogBlocksTheButtonsAndTakesTheBackKey) {
    struct Case {
        int tag;
        bool closedByBack;
    };
    for (Case c : {Case{555, true}, Case{999, true}, Case{888, false}}) {
        SCOPED_TRACE(c.tag);
        MenuSession s;
        Node* dialog = s.director()->getRunningScene()->getChildByTag(c.tag);
        dialog->setVisible(true);
        s.clearRecords();
        MainMenu* menu = s.menu();
        for (ControlButton* b : {menu->mPlayButton, menu->mRateUsButton, menu->mMoreButton}) {
            s.tap(b);
        }
        s.game().advance(0.6f);
        EXPECT_EQ(s.stack(), std::vector<int>{100});
        EXPECT_TRUE(s.game().host().codes().empty());
        EXPECT_TRUE(s.sounds().empty());

        s.game().pressBack();
        // A dialog closes with its 0.5 s zoom-out.
        s.game().advance(0.6f);
        EXPECT_EQ(dialog->isVisible(), !c.closedByBack);
        EXPECT_TRUE(s.game().host().codes().empty()) << "no exit question over a dialog";
        if (c.closedByBack) {
            // With the dialog gone the buttons and the back key work again.
            s.tap(menu->mRateUsButton);
            s.game().pressBack();
            EXPECT_EQ(s.game().host().codes(), (std::vector<int>{244, 989}));
        }
    }
}

TEST(MainMenuScreen, RateUsAsksEveryTimeAndMoreOnceItsRequestWasSent) {
    MenuSession s;
    s.clearRecords();
    MainMenu* menu = s.menu();
    s.tap(menu->mRateUsButton);
    s.tap(menu->mRateUsButton);
    s.tap(menu->mMoreButton);
    EXPECT_FALSE(menu->mIsMoreRequestPending);
    s.tap(menu->mMoreButton);
    EXPECT_EQ(s.game().host().codes(), (std::vector<int>{244, 244, 20, 20}));
    EXPECT_EQ(s.sounds().size(), 4u);
}

TEST(MainMenuScreen, SoundToggleClicksOnlyWhenTurningOnAndSurvivesARestart) {
    MenuSession s;
    {
        s.clearRecords();
        MainMenu* menu = s.menu();
        s.tap(menu->mSoundButton);
        EXPECT_FALSE(s.game().store().getBoolForKey(keys::SOUND_ENABLED, true));
        EXPECT_EQ(menu->mSoundIcon->getFileName(), "sound_off.png");
        EXPECT_TRUE(s.sounds().empty()) << "no click when sound goes off";
        // Every later click obeys the switch at once.
        s.tap(menu->mRateUsButton);
        EXPECT_TRUE(s.sounds().empty());

        s.tap(menu->mSoundButton);
        EXPECT_TRUE(s.game().store().getBoolForKey(keys::SOUND_ENABLED, false));
        EXPECT_EQ(menu->mSoundIcon->getFileName(), "sound_on.png");
        EXPECT_EQ(s.sounds(), kClick);

        s.tap(menu->mSoundButton);
    }
    // The next launch uses the same writable folder.
    s.session.reset();
    SessionOptions options;
    options.assetsDir = QUIZ_ASSETS_DIR;
    options.dataDir = s.data.path();
    GameSession again(options);
    again.start();
    again.advance(0.1f);
    {
        auto* relaunched = dynamic_cast<MainMenu*>(
            Director::getInstance()->getRunningScene()->getChildByTag(MainMenu::kLayerTag));
        ASSERT_NE(relaunched, nullptr);
        EXPECT_FALSE(again.store().getBoolForKey(keys::SOUND_ENABLED, true));
        EXPECT_EQ(relaunched->mSoundIcon->getFileName(), "sound_off.png");
    }
}
