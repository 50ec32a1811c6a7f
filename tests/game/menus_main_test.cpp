/*
 * Checks where the main menu's buttons stand, when its update check runs, and what taps, dialogs
 * and the back key lead to. Each test launches the game through MenuSession, reaches the buttons
 * through screenView and reads results from the nodes, the scene stack, the recorded host codes
 * and sounds, or the settings store. Launch leaves records of its own, so tests that compare
 * recorded codes or sounds call clearRecords() first. The dialogs are siblings of the menu in the
 * main scene, found by tag, and while one is visible the buttons under it do not react.
 */
#include <gtest/gtest.h>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "host/automation/ScreenView.h"
#include "menus_fixture.h"
#include "shell/Protocol.h"
#include "state/GameState.h"

using namespace engine;

namespace {
// Compared with the whole sound record, so a second click fails a test just as a missing one does.
const std::vector<std::string> kClick = {"click.wav"};

// The node's own content size, from which the layout is worked out. The overlap checks use
// SceneDump::worldBounds instead.
Size sizeOf(const ControlButton* button) {
    return button->getContentSize();
}
}  // namespace

TEST(MainMenuScreen, ButtonsStandBelowEachOtherAndTheDialogPlacesAreHidden) {
    MenuSession s;
    Scene* scene = s.director()->getRunningScene();
    ASSERT_EQ(scene->getTag(), protocol::kMainMenuScene);
    MainMenu* menu = s.menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getLocalZOrder(), 0);
    struct Place {
        int tag, z;
    };
    // Each element names its type because a list of bare braces gives the range-for nothing to
    // deduce.
    for (Place place : {Place{protocol::kShopTag, protocol::kMenuShopZ},
                        Place{protocol::kShareTag, protocol::kMenuShareZ},
                        Place{protocol::kExtraTag, protocol::kMenuExtraZ}}) {
        Node* dialog = scene->getChildByTag(place.tag);
        ASSERT_NE(dialog, nullptr) << place.tag;
        EXPECT_EQ(dialog->getLocalZOrder(), place.z);
        EXPECT_FALSE(dialog->isVisible());
    }

    // The fixture's default frame shows 768 x 1024 design points, so half of each lands in the
    // middle of the screen.
    Vec2 center = s.director()->getVisibleOrigin() + Vec2(384, 512);
    for (ControlButton* b : {screenView(menu).playButton(), screenView(menu).storeButton(),
                             screenView(menu).rateUsButton(), screenView(menu).shareButton(),
                             screenView(menu).moreButton(), screenView(menu).soundButton()}) {
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->doesAdjustBackgroundImage());
        EXPECT_EQ(b->getParent(), menu);
    }
    // Distance from a button's centre to the next one down: its height plus a third, so 90 gives
    // 120. y grows upwards, which is why the step is subtracted below.
    auto step = [](const ControlButton* upper) {
        return sizeOf(upper).height + sizeOf(upper).height / 3;
    };
    EXPECT_EQ(screenView(menu).playButton()->getPosition(), center);
    EXPECT_EQ(screenView(menu).storeButton()->getPosition(),
              Vec2(center.x, center.y - step(screenView(menu).playButton())));
    float rateY =
        screenView(menu).storeButton()->getPositionY() - step(screenView(menu).storeButton());
    EXPECT_EQ(screenView(menu).rateUsButton()->getPosition(), Vec2(center.x, rateY));
    float bottom = rateY - step(screenView(menu).rateUsButton());
    // Share and Sound stand this far left and right of More: with a Rate Us button 300 wide, 150
    // to each side.
    float half = sizeOf(screenView(menu).rateUsButton()).width / 2;
    EXPECT_EQ(screenView(menu).shareButton()->getPosition(), Vec2(center.x - half, bottom));
    EXPECT_EQ(screenView(menu).moreButton()->getPosition(), Vec2(center.x, bottom));
    EXPECT_EQ(screenView(menu).soundButton()->getPosition(), Vec2(center.x + half, bottom));
    EXPECT_FLOAT_EQ(screenView(menu).moreButton()->getScale(), 0.9f);
    EXPECT_TRUE(screenView(menu).playButton()->getZoomOnTouchDown());
    EXPECT_FALSE(screenView(menu).shareButton()->getZoomOnTouchDown());
    EXPECT_FALSE(screenView(menu).moreButton()->getZoomOnTouchDown());
    EXPECT_FALSE(screenView(menu).soundButton()->getZoomOnTouchDown());
    // The buttons do not overlap: each row starts below the one above.
    EXPECT_LT(SceneDump::worldBounds(screenView(menu).storeButton()).getMaxY(),
              SceneDump::worldBounds(screenView(menu).playButton()).getMinY());
    EXPECT_LT(SceneDump::worldBounds(screenView(menu).shareButton()).getMaxX(),
              SceneDump::worldBounds(screenView(menu).moreButton()).getMinX());

    ASSERT_NE(screenView(menu).soundIcon(), nullptr);
    EXPECT_EQ(screenView(menu).soundIcon()->getFileName(), "sound_on.png");
    ASSERT_NE(screenView(menu).coinPopup(), nullptr);
    EXPECT_FALSE(screenView(menu).coinPopup()->isVisible());
    EXPECT_EQ(screenView(menu).coinPopup()->getPosition(), center);
    // The tag and screenView have to lead to the same node, so that code using either one changes
    // the same popup.
    EXPECT_EQ(screenView(menu).coinPopup()->getChildByTag(protocol::kCoinPopupIconTag),
              screenView(menu).coinPopupIcon());
    EXPECT_EQ(screenView(menu).coinPopup()->getChildByTag(protocol::kCoinPopupLabelTag),
              screenView(menu).coinPopupLabel());

    // Rate Us pulses between 0.94 and its full size for as long as the menu lives.
    float smallest = 2, largest = 0;
    for (int frame = 0; frame < 130; ++frame) {
        s.game().frame();
        smallest = std::min(smallest, screenView(menu).rateUsButton()->getScale());
        largest = std::max(largest, screenView(menu).rateUsButton()->getScale());
    }
    // Sampling once a frame can miss the exact turning point, hence the tolerance.
    EXPECT_NEAR(smallest, 0.94f, 0.01f);
    EXPECT_GE(largest, 1.0f);
}

TEST(MainMenuScreen, SettingsCheckIsScheduledOnceTwoSecondsAfterConstruction) {
    MenuSession s;
    EXPECT_TRUE(s.menu()->isScheduled("onCheckForUpdate"));
    // The fixture has already advanced 0.1 s, so this reaches about 1.9 s and the check is still
    // waiting. The next 0.2 s passes the two second mark, and the callback is no longer scheduled.
    s.game().advance(1.8f);
    EXPECT_TRUE(s.menu()->isScheduled("onCheckForUpdate"));
    s.game().advance(0.2f);
    EXPECT_FALSE(s.menu()->isScheduled("onCheckForUpdate"));
}

TEST(MainMenuScreen, TwoQuickTapsOnPlayPushOneLevelListAndPlayWorksAgainAfterBack) {
    MenuSession s;
    s.clearRecords();
    // Both taps are injected before the frame runs, so the second cannot rely on the list already
    // covering the menu. One scene and one click must come of them.
    s.tapTwiceInOneFrame(screenView(s.menu()).playButton());
    s.game().advance(0.6f);
    EXPECT_EQ(s.stack(), (std::vector<int>{protocol::kMainMenuScene, protocol::kLevelScene}));
    EXPECT_EQ(s.sounds(), kClick);
    EXPECT_EQ(mLevelListScrollFlag, 1) << "the level list found its first incomplete level";

    // Returning tells the host again that the menu is shown, and re-reads the unlocked level.
    s.game().store().setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 4);
    s.game().pressBack();
    s.game().advance(0.6f);
    EXPECT_EQ(s.stack(), std::vector<int>{protocol::kMainMenuScene});
    EXPECT_EQ(s.game().host().codes(), (std::vector<int>{protocol::kLevelListShownRequest,
                                                         protocol::kMainMenuShownRequest}));
    // The 4 was written to the store while the list was on top, so the global shows that the menu
    // read it again on return.
    EXPECT_EQ(mTotalLevelSolved, 4);
    // The menu must be out of its scene change here, since the test goes on to use Play once more.
    EXPECT_FALSE(screenView(s.menu()).isChangingScene());

    s.openLevelList();
    EXPECT_EQ(s.stack(), (std::vector<int>{protocol::kMainMenuScene, protocol::kLevelScene}));
}

TEST(MainMenuScreen, AVisibleDialogBlocksTheButtonsAndTakesTheBackKey) {
    struct Case {
        int tag;
        // False for the dialog that the back key leaves open.
        bool closedByBack;
    };
    for (Case c : {Case{protocol::kShopTag, true}, Case{protocol::kShareTag, true},
                   Case{protocol::kExtraTag, false}}) {
        SCOPED_TRACE(c.tag);
        MenuSession s;
        Node* dialog = s.director()->getRunningScene()->getChildByTag(c.tag);
        // Shown directly and not through its button, so the case depends on visibility alone.
        dialog->setVisible(true);
        s.clearRecords();
        MainMenu* menu = s.menu();
        for (ControlButton* b : {screenView(menu).playButton(), screenView(menu).rateUsButton(),
                                 screenView(menu).moreButton()}) {
            s.tap(b);
        }
        // Longer than the 0.5 s cross-fade, so a Play tap that got through would show in the
        // stack.
        s.game().advance(0.6f);
        EXPECT_EQ(s.stack(), std::vector<int>{protocol::kMainMenuScene});
        EXPECT_TRUE(s.game().host().codes().empty());
        EXPECT_TRUE(s.sounds().empty());

        s.game().pressBack();
        // A dialog closes with its 0.5 s zoom-out.
        s.game().advance(0.6f);
        // The dialog under kExtraTag stays visible, yet it still takes the key: the next check
        // finds no exit request for it either.
        EXPECT_EQ(dialog->isVisible(), !c.closedByBack);
        EXPECT_TRUE(s.game().host().codes().empty()) << "no exit question over a dialog";
        if (c.closedByBack) {
            // With the dialog gone the buttons and the back key work again.
            s.tap(screenView(menu).rateUsButton());
            s.game().pressBack();
            // The records were not cleared in between, so the list holds just these two requests,
            // in the order they were made.
            EXPECT_EQ(s.game().host().codes(),
                      (std::vector<int>{protocol::kRateRequest, protocol::kExitRequest}));
        }
    }
}

TEST(MainMenuScreen, RateUsAsksEveryTimeAndMoreOnceItsRequestWasSent) {
    MenuSession s;
    s.clearRecords();
    MainMenu* menu = s.menu();
    s.tap(screenView(menu).rateUsButton());
    s.tap(screenView(menu).rateUsButton());
    s.tap(screenView(menu).moreButton());
    // The flag is already clear after the first tap, so the second one is sent as well: four taps
    // give four codes and four clicks.
    EXPECT_FALSE(screenView(menu).isMoreRequestPending());
    s.tap(screenView(menu).moreButton());
    EXPECT_EQ(s.game().host().codes(),
              (std::vector<int>{protocol::kRateRequest, protocol::kRateRequest,
                                protocol::kMoreGamesRequest, protocol::kMoreGamesRequest}));
    EXPECT_EQ(s.sounds().size(), 4u);
}

TEST(MainMenuScreen, SoundToggleClicksOnlyWhenTurningOnAndSurvivesARestart) {
    MenuSession s;
    {
        s.clearRecords();
        // This pointer stays inside the block, so nothing can use it after the session is reset
        // below.
        MainMenu* menu = s.menu();
        s.tap(screenView(menu).soundButton());
        // The default passed is the opposite of the expected value, so a key that was never
        // written fails the check.
        EXPECT_FALSE(s.game().store().getBoolForKey(keys::SOUND_ENABLED, true));
        EXPECT_EQ(screenView(menu).soundIcon()->getFileName(), "sound_off.png");
        EXPECT_TRUE(s.sounds().empty()) << "no click when sound goes off";
        // Every later click obeys the switch at once.
        s.tap(screenView(menu).rateUsButton());
        EXPECT_TRUE(s.sounds().empty());

        s.tap(screenView(menu).soundButton());
        EXPECT_TRUE(s.game().store().getBoolForKey(keys::SOUND_ENABLED, false));
        EXPECT_EQ(screenView(menu).soundIcon()->getFileName(), "sound_on.png");
        EXPECT_EQ(s.sounds(), kClick);

        // Leaves sound off for the restart. A first launch starts with it on, so only the saved
        // value can make the next menu show it off.
        s.tap(screenView(menu).soundButton());
    }
    // The next launch uses the same writable folder.
    s.session.reset();
    // The first session is gone before the second starts, as both work through the one Director
    // instance. Only the session was reset: s still holds the TempDir whose path is reused.
    SessionOptions options;
    options.assetsDir = QUIZ_ASSETS_DIR;
    options.dataDir = s.data.path();
    // Built directly because another MenuSession would bring a data folder of its own, without the
    // saved switch.
    GameSession again(options);
    again.start();
    again.advance(0.1f);
    {
        auto* relaunched = dynamic_cast<MainMenu*>(
            Director::getInstance()->getRunningScene()->getChildByTag(MainMenu::kLayerTag));
        // Stops the test here if the relaunched menu is not found, since its sound icon is read
        // through this pointer.
        ASSERT_NE(relaunched, nullptr);
        EXPECT_FALSE(again.store().getBoolForKey(keys::SOUND_ENABLED, true));
        EXPECT_EQ(screenView(relaunched).soundIcon()->getFileName(), "sound_off.png");
    }
}
