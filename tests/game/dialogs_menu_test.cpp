// The main menu's dialogs through the real touch path and the scripted host: the coin shop, the
// share dialog and the download progress dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/ExtraLayer.h"
#include "dialogs/ShareLayer.h"
#include "dialogs/ShopLayer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ProgressBar.h"
#include "host/HostApplication.h"
#include "host/automation/ScreenView.h"
#include "menus_fixture.h"
#include "puzzle/Game.h"
#include "state/GameState.h"
#include "ui/VisibleRect.h"

using namespace engine;

namespace {
const char* const kCoin2 = "com.pinwheelapp.games.vuvaroviza.coin2";
// The host gets this id as the argument of the purchase. Ids count packs from 1 and rows() from 0,
// so this one belongs to rows()[2].
const char* const kCoin3 = "com.pinwheelapp.games.vuvaroviza.coin3";

// Looks only among the running scene's own children and gives null for a missing tag or another
// type. It needs a running scene, so it is called after the session has started.
template <class T>
T* dialog(MenuSession& s, int tag) {
    return dynamic_cast<T*>(s.director()->getRunningScene()->getChildByTag(tag));
}

// The pair the host must see for one purchase, in this order: the type code 188, then the product
// id.
std::vector<HostCall> purchaseCalls(const char* product) {
    return {{"onSetTypeCall", 188}, {"onPerformNativeAction", std::string(product)}};
}

// The Store button's tap and the zoom-in.
ShopLayer* openShop(MenuSession& s) {
    // Store works only while no dialog covers it. The 0.6 seconds bring the shop to full scale, so
    // its rows can be tapped where they will stay.
    s.tap(screenView(s.menu()).storeButton());
    s.game().advance(0.6f);
    return dialog<ShopLayer>(s, ShopLayer::kTag);
}

// The first node under `root` with the tag, depth first.
Node* findTag(Node* root, int tag) {
    // The root itself is not compared. Each child is checked before its own subtree, and null
    // means that no node below the root has the tag.
    for (Node* child : root->getChildren()) {
        if (child->getTag() == tag)
            return child;
        if (Node* found = findTag(child, tag))
            return found;
    }
    return nullptr;
}

// The default of -1 tells a key that was never written from a stored 0, so an expected 0 also
// proves that the key exists.
int stored(MenuSession& s, const char* key) {
    return s.game().store().getIntegerForKey(key, -1);
}
}  // namespace

TEST(DialogsMenu, ShopOpensWithDefaultPacksAndClosesOnTouchDownOfItsCloseButton) {
    MenuSession s;
    // The menu creates the shop along with itself, hidden and at scale 0; opening only shows and
    // scales it.
    ShopLayer* shop = dialog<ShopLayer>(s, ShopLayer::kTag);
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(shop->isVisible());
    EXPECT_EQ(shop->getScale(), 0);

    s.clearRecords();
    openShop(s);
    EXPECT_TRUE(shop->isVisible());
    EXPECT_FLOAT_EQ(shop->getScale(), 1.0f);
    // Exactly one click for the opening, as the records were cleared just before the tap.
    EXPECT_EQ(s.sounds(), std::vector<std::string>{"click.wav"});
    const char* prices[] = {"$0.99", "$1.99", "$4.99", "$9.99", "$19.99"};
    for (int pack = 0; pack < ShopLayer::kPackCount; ++pack) {
        SCOPED_TRACE(pack);
        ASSERT_NE(screenView(shop).rows()[pack], nullptr);
        // With nothing stored, one number serves as the row's tag and as the amount it shows. The
        // tag stays the pack's code when a setting changes the amount.
        EXPECT_EQ(screenView(shop).rows()[pack]->getTag(), ShopLayer::kItemCodes[pack]);
        EXPECT_EQ(screenView(shop).amountLabels()[pack]->getString(),
                  std::to_string(ShopLayer::kItemCodes[pack]));
        EXPECT_EQ(screenView(shop).priceLabels()[pack]->getString(), prices[pack]);
        EXPECT_FALSE(screenView(shop).offerBadges()[pack]->isVisible());
        if (pack > 0) {
            // Rows go down the panel, 1.5 row heights apart.
            float h = screenView(shop).rows()[pack]->getContentSize().height;
            EXPECT_FLOAT_EQ(screenView(shop).rows()[pack - 1]->getPositionY() -
                                screenView(shop).rows()[pack]->getPositionY(),
                            1.5f * h);
        }
    }
    const Size panel = screenView(shop).panel()->getContentSize();
    // The first row stands one row height below the panel's top, which together with the spacing
    // above fixes the place of every row.
    EXPECT_FLOAT_EQ(screenView(shop).rows()[0]->getPositionY(),
                    panel.height - screenView(shop).rows()[0]->getContentSize().height);
    EXPECT_EQ(screenView(shop).closeButton()->getPosition(), Vec2(0, panel.height));

    // The close button acts as the touch goes down, before it is released.
    Vec2 pixel = s.director()->convertDesignToFramePixel(
        MenuSession::centreOf(screenView(shop).closeButton()));
    s.director()->injectTouchBegan(1, pixel);
    s.game().frame();
    // Checked between the touch going down and its release; after the release a handler on
    // touch-up would give the same result.
    EXPECT_NE(shop->getNumberOfRunningActions(), 0u) << "the zoom-out started on touch-down";
    s.director()->injectTouchEnded(1, pixel);
    s.game().advance(0.6f);
    EXPECT_FALSE(shop->isVisible());
    EXPECT_EQ(shop->getScale(), 0);
    // The flag has to fall with the close, or the menu would go on treating the shop as open.
    EXPECT_FALSE(screenView(s.menu()).isStoreOpening());
    EXPECT_TRUE(s.game().host().codes().empty());
}

TEST(DialogsMenu, PurchaseCreditsTheCurrentAmountOnceAndFliesThePopup) {
    // These settings are written before the launch, because the shop shows its amounts and offers
    // from the store.
    MenuSession s("", [](SettingsStore& store) {
        store.setIntegerForKey(keys::coinAmount(3).c_str(), 900);
        store.setStringForKey(keys::coinOffer(2).c_str(), "-%30");
    });
    ShopLayer* shop = openShop(s);
    EXPECT_EQ(screenView(shop).amountLabels()[2]->getString(), "900");
    EXPECT_TRUE(screenView(shop).offerBadges()[1]->isVisible());
    EXPECT_EQ(screenView(shop).offerLabels()[1]->getString(), "-%30");
    EXPECT_FLOAT_EQ(screenView(shop).offerLabels()[1]->getRotation(), 45);
    // The badge belongs to the pack with a stored offer text; the pack beside it, without one,
    // keeps its badge hidden.
    EXPECT_FALSE(screenView(shop).offerBadges()[0]->isVisible());

    const int before = mTotalCoinCount;
    s.clearRecords();
    // A second tap while the purchase is in flight counts an attempt and sends nothing.
    s.tap(screenView(shop).rows()[2]);
    s.tap(screenView(shop).rows()[2]);
    s.tap(screenView(shop).rows()[0]);
    // Three taps but one request: the repeated row and the other pack are both held back while the
    // first purchase is in flight.
    EXPECT_EQ(s.game().host().calls(), purchaseCalls(kCoin3));
    EXPECT_EQ(stored(s, keys::USER_PURCHASE_ATTEMPT), 3);
    // The ignored taps are silent as well; only the one that sent the request clicks.
    EXPECT_EQ(s.sounds(), std::vector<std::string>{"click.wav"});

    HostApplication::answerPurchase(1);
    EXPECT_EQ(mTotalCoinCount, before + 900);
    EXPECT_EQ(s.sounds(), (std::vector<std::string>{"click.wav", "ka_ching.wav"}));
    MainMenu* menu = s.menu();
    EXPECT_TRUE(screenView(menu).coinPopup()->isVisible());
    EXPECT_EQ(screenView(menu).coinPopupLabel()->getString(), "+900");
    // Read while the pop-up is still in flight: the balance must not wait for the animation, which
    // the player could cut short by leaving.
    EXPECT_EQ(stored(s, keys::TOTAL_COIN_COUNT), before + 900) << "paid coins are kept at once";
    EXPECT_EQ(stored(s, keys::USER_PURCHASE_COUNTER), 1);

    // The answer arriving again, late, credits nothing more.
    HostApplication::answerPurchase(1);
    s.game().advance(0.6f);
    HostApplication::answerPurchase(1);
    EXPECT_FALSE(shop->isVisible());
    s.game().advance(0.5f);
    EXPECT_FALSE(screenView(menu).coinPopup()->isVisible());
    // Back at the centre after its flight, ready for the next purchase to start from there.
    EXPECT_EQ(screenView(menu).coinPopup()->getPosition(), VisibleRect::center());
    EXPECT_EQ(mTotalCoinCount, before + 900);
    EXPECT_EQ(stored(s, keys::TOTAL_COIN_COUNT), before + 900);
    EXPECT_EQ(stored(s, keys::USER_PURCHASE_COUNTER), 1);
}

TEST(DialogsMenu, FailedLateAndForeignAnswersCreditNothing) {
    // `act` runs with a purchase of the second pack already pending, and `shopOpenAfter` tells
    // whether the answer ended that purchase.
    struct Case {
        const char* name;
        std::function<void(MenuSession&, ShopLayer*)> act;
        bool shopOpenAfter;
    };
    const std::vector<Case> cases = {
        {"failure closes the shop",
         [](MenuSession&, ShopLayer*) { HostApplication::answerPurchase(0); }, false},
        {"a status other than 0 or 1",
         [](MenuSession&, ShopLayer*) { HostApplication::answerPurchase(2); }, true},
        {"failure, then a success for the same request",
         [](MenuSession& s, ShopLayer*) {
             HostApplication::answerPurchase(0);
             // Lets the shop close first, so the success meets a request that the failure has
             // already ended.
             s.game().advance(0.6f);
             HostApplication::answerPurchase(1);
         },
         false},
        // The rating's return may come through either entry point: it is no purchase answer.
        {"success while the rating request is pending",
         [](MenuSession& s, ShopLayer*) {
             // Replaces the pending purchase with the rating's type, 244. The success then matches
             // no purchase, so it neither pays nor closes the shop.
             s.menu()->onCallNativeMethod(244);
             HostApplication::answerPurchase(1);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case, so that no pending request or counter carries over from the
        // one before.
        MenuSession s;
        ShopLayer* shop = openShop(s);
        const int before = mTotalCoinCount;
        s.tap(screenView(shop).rows()[1]);
        c.act(s, shop);
        s.game().advance(1.2f);
        EXPECT_EQ(mTotalCoinCount, before);
        EXPECT_EQ(stored(s, keys::TOTAL_COIN_COUNT), before);
        // 0 and not -1: the key is there, and no purchase has been counted in it.
        EXPECT_EQ(stored(s, keys::USER_PURCHASE_COUNTER), 0);
        EXPECT_FALSE(screenView(s.menu()).coinPopup()->isVisible());
        EXPECT_EQ(shop->isVisible(), c.shopOpenAfter);
    }
}

TEST(DialogsMenu, StoreIsIgnoredWhileTheShopStillZoomsOutAfterAPurchase) {
    MenuSession s;
    ShopLayer* shop = openShop(s);
    s.tap(screenView(shop).rows()[1]);
    s.clearRecords();
    HostApplication::answerPurchase(1);
    // Stops in the middle of the zoom-out, while the shop is still visible.
    s.game().advance(0.2f);
    // The closing shop still covers the Store button, so its handler is called as a tap would.
    s.menu()->onOpenStore();
    s.game().advance(0.4f);
    EXPECT_FALSE(shop->isVisible());
    // No click.wav in the list, so the menu turned the call down before it did anything, and the
    // shop finished closing undisturbed.
    EXPECT_EQ(s.sounds(), std::vector<std::string>{"ka_ching.wav"});
    // Once closed, Store opens it again.
    openShop(s);
    EXPECT_TRUE(shop->isVisible());
}

TEST(DialogsMenu, ShareSendsTheLastRowTappedOnlyAfterTheZoomOut) {
    MenuSession s;
    ShareLayer* share = dialog<ShareLayer>(s, ShareLayer::kTag);
    ASSERT_NE(share, nullptr);
    s.tap(screenView(s.menu()).shareButton());
    s.game().advance(0.6f);
    ASSERT_TRUE(share->isVisible());
    s.clearRecords();

    // The rows lie deeper than the dialog's own children, hence the search through the subtree. 91
    // is the Twitter row and 93, tapped below, the mail one.
    auto* twitter = dynamic_cast<ControlButton*>(findTag(share, 91));
    ASSERT_NE(twitter, nullptr);
    EXPECT_EQ(twitter->getTitleForState(Control::State::NORMAL), "Share On Twitter");
    s.tap(twitter);
    EXPECT_TRUE(s.game().host().calls().empty()) << "nothing is sent while the dialog closes";
    EXPECT_TRUE(screenView(s.menu()).isShareOpening());
    s.game().advance(0.1f);
    // A tap during the zoom-out replaces the choice made before it. The request goes out when the
    // dialog has closed, so the host gets MAIL and nothing for Twitter.
    s.tap(findTag(share, 93));
    s.game().advance(0.6f);
    EXPECT_FALSE(share->isVisible());
    EXPECT_EQ(s.game().host().calls(),
              (std::vector<HostCall>{{"onSetTypeCall", 488},
                                     {"onPerformNativeAction", std::string("MAIL")}}));
    // Back to 0 once sent; a value left here would be sent again by the next plain close.
    EXPECT_EQ(mShareItemClickedAt, 0);
    EXPECT_FALSE(screenView(s.menu()).isShareOpening());

    // Closing by the close button or the back key sends nothing.
    for (bool byBack : {false, true}) {
        s.clearRecords();
        s.tap(screenView(s.menu()).shareButton());
        s.game().advance(0.6f);
        ASSERT_TRUE(share->isVisible());
        if (byBack)
            s.game().pressBack();
        else
            share->onCloseShareLayer(nullptr, Control::EventType::TOUCH_DOWN);
        s.game().advance(0.6f);
        EXPECT_FALSE(share->isVisible());
        EXPECT_TRUE(s.game().host().codes().empty());
    }
}

TEST(DialogsMenu, ProgressDialogShowsPercentClosesAtHundredAndKeepsOnePanel) {
    MenuSession s;
    ExtraLayer* extra = dialog<ExtraLayer>(s, ExtraLayer::kTag);
    ASSERT_NE(extra, nullptr);
    // The layer exists from the start but has no panel until a download is announced.
    EXPECT_EQ(extra->panel(), nullptr);
    // The second round shows that a used dialog starts anew: one panel, 0% and no close button.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Builds the panel, so it has to come before the layer is opened.
        extra->onInitDialogForDownloadProgress("Downloading new puzzles");
        extra->onOpenExtraLayer();
        s.game().advance(0.6f);
        // The count stays 1 in the second round only if the first round's panel was removed; a
        // leftover would make it 2.
        EXPECT_EQ(screenView(extra).dimBackground()->getChildrenCount(), 1u);
        ASSERT_NE(extra->panel(), nullptr);
        EXPECT_EQ(extra->percentLabel()->getString(), "0%");
        EXPECT_FALSE(extra->closeButton()->isVisible());
        // The message plate is the panel's first child, so the order in which the panel's parts
        // are added matters here.
        auto* plate = dynamic_cast<ControlButton*>(extra->panel()->getChildren().front());
        ASSERT_NE(plate, nullptr);
        EXPECT_EQ(plate->getCurrentTitle(), "Downloading new puzzles");

        extra->onDownloadProgress(99);
        s.game().advance(0.6f);
        // 99 is the last value that keeps the dialog open; the close starts only at 100.
        EXPECT_TRUE(extra->isVisible());
        EXPECT_EQ(extra->percentLabel()->getString(), "99%");
        // The back key keeps the dialog and asks nothing.
        s.clearRecords();
        s.game().pressBack();
        s.game().advance(0.6f);
        EXPECT_TRUE(extra->isVisible());
        EXPECT_TRUE(s.game().host().codes().empty());

        extra->onDownloadProgress(100);
        // The label and the bar reach 100 at once, while the panel is still there to be read; it
        // is removed only after the zoom-out.
        EXPECT_EQ(extra->percentLabel()->getString(), "100%");
        EXPECT_FLOAT_EQ(dynamic_cast<ProgressBar*>(extra->fill())->getPercent(), 100);
        s.game().advance(0.6f);
        EXPECT_FALSE(extra->isVisible());
        EXPECT_EQ(extra->panel(), nullptr) << "the panel goes once the layer has closed";
    }
}

// On phones narrower than the design area the message plate, the bar and the percentage still
// stand inside the panel, so the percentage is not drawn over the menu below it.
TEST(DialogsMenu, ProgressDialogPartsStayInsideThePanelOnEveryScreen) {
    // Three shapes: 3:4, 9:16 and the much taller 9:19.5, where the least width is left for the
    // dialog.
    for (Size frame : {Size(768, 1024), Size(1080, 1920), Size(1080, 2340)}) {
        SCOPED_TRACE(std::to_string(int(frame.width)) + "x" + std::to_string(int(frame.height)));
        MenuSession s("", {}, frame);
        ExtraLayer* extra = dialog<ExtraLayer>(s, ExtraLayer::kTag);
        ASSERT_NE(extra, nullptr);
        extra->onInitDialogForDownloadProgress("Downloading new puzzles, please wait...");
        extra->onOpenExtraLayer();
        s.game().advance(0.6f);
        ASSERT_NE(extra->panel(), nullptr);
        // World bounds put the panel and its parts into one coordinate space, whatever their
        // parents and scales.
        const Rect panel = SceneDump::worldBounds(extra->panel());
        const Node* plate = extra->panel()->getChildren().front();
        for (const Node* part : {plate, static_cast<const Node*>(extra->fill()),
                                 static_cast<const Node*>(extra->percentLabel())}) {
            const Rect box = SceneDump::worldBounds(part);
            // Half a unit is allowed on each side for rounding.
            EXPECT_GE(box.getMinX(), panel.getMinX() - 0.5f) << part->getName();
            EXPECT_LE(box.getMaxX(), panel.getMaxX() + 0.5f) << part->getName();
            EXPECT_GE(box.getMinY(), panel.getMinY() - 0.5f) << part->getName();
            EXPECT_LE(box.getMaxY(), panel.getMaxY() + 0.5f) << part->getName();
        }
    }
}

// The main menu has the progress dialog's pictures decoded while the Update button is offered
// (the page decodes them between frames): every picture the open dialog draws, in progress and
// after a failure, is one of them, so its first frame decodes none.
TEST(DialogsMenu, ProgressDialogDrawsOnlyThePicturesDecodedBeforeItOpens) {
    MenuSession s;
    ExtraLayer* extra = dialog<ExtraLayer>(s, ExtraLayer::kTag);
    ASSERT_NE(extra, nullptr);
    extra->onInitDialogForDownloadProgress("Downloading new puzzles");
    extra->onOpenExtraLayer();
    s.game().advance(0.6f);
    // A partly filled bar, so that the fill's picture is drawn along with the empty bar's.
    extra->onDownloadProgress(40);
    std::set<std::string> drawn;
    // The order matters: the failure changes the open dialog, so the normal state has to be drawn
    // first. `drawn` gathers the pictures of both.
    for (bool failed : {false, true}) {
        if (failed)
            extra->onDownloadFailed();
        Renderer renderer;
        renderer.setFrameSize(768, 1024);
        renderer.renderScene(extra);
        for (const DisplayEntry& entry : renderer.lastList().entries) {
            // Entries without a picture of their own have nothing to decode and are passed over.
            if (entry.given) {
                const std::string& path = entry.given->getName();
                // Keeps the file name only, as the list holds bare names: "a/b/c.png" gives
                // "c.png". A path without a slash stays whole, because npos + 1 is 0.
                drawn.insert(path.substr(path.find_last_of('/') + 1));
            }
        }
    }
    const std::vector<std::string>& ahead = ExtraLayer::progressPictures();
    // Guards against an empty drawing, with which the loop below would pass without checking
    // anything.
    EXPECT_GE(drawn.size(), 5u);
    for (const std::string& picture : drawn) {
        EXPECT_NE(std::find(ahead.begin(), ahead.end(), picture), ahead.end())
            << picture << " is drawn by the progress dialog but not decoded before it opens";
    }
}

TEST(DialogsMenu, ProgressDialogFailureKeepsTheFillAndClosesByItsButton) {
    MenuSession s;
    ExtraLayer* extra = dialog<ExtraLayer>(s, ExtraLayer::kTag);
    extra->onInitDialogForDownloadProgress("Downloading");
    extra->onOpenExtraLayer();
    s.game().advance(0.6f);
    extra->onDownloadProgress(37);
    extra->onDownloadFailed();
    // The bar stays where the download stopped, while the text beside it changes to the failure
    // message in red.
    EXPECT_FLOAT_EQ(dynamic_cast<ProgressBar*>(extra->fill())->getPercent(), 37);
    EXPECT_EQ(extra->percentLabel()->getString(), ExtraLayer::kFailureText);
    EXPECT_EQ(extra->percentLabel()->getColor(), Color3B::RED);
    Node* close = extra->closeButton();
    ASSERT_TRUE(close->isVisible());
    EXPECT_EQ(close->getPosition(), Vec2(0, extra->panel()->getContentSize().height));

    // The menu's buttons stay blocked until the player closes the dialog.
    s.clearRecords();
    // Reaches no button: the dialog is still open and takes the touch, so the host hears nothing.
    s.tap(screenView(s.menu()).rateUsButton());
    EXPECT_TRUE(s.game().host().codes().empty());
    s.tap(close);
    s.game().advance(0.6f);
    EXPECT_FALSE(extra->isVisible());
    // The same tap works after the close, which shows that it was the dialog that held it back.
    s.tap(screenView(s.menu()).rateUsButton());
    EXPECT_EQ(s.game().host().codes(), std::vector<int>{244});
}

// The main menu has the pictures of the level list and of the puzzle screen decoded while it
// waits for the player's tap (the page decodes them between frames), so that neither screen's
// first frames decode them: every packaged picture the two screens draw once they are in, but
// the puzzle's own, is one of those or one of the menu's first frame; and each listed picture is
// drawn by one of them.
TEST(DialogsMenu, TheNextScreensDrawOnlyPicturesTheMenuHasDecodedAhead) {
    MenuSession s;
    // Draws the scene with a renderer of its own and returns the file names of the pictures in its
    // display list.
    auto drawnBy = [](Node* scene) {
        Renderer renderer;
        renderer.setFrameSize(768, 1024);
        renderer.renderScene(scene);
        std::set<std::string> drawn;
        for (const DisplayEntry& entry : renderer.lastList().entries) {
            if (entry.given) {
                const std::string& path = entry.given->getName();
                drawn.insert(path.substr(path.find_last_of('/') + 1));
            }
        }
        return drawn;
    };
    ASSERT_TRUE(s.game().tapText("Play"));
    s.game().advance(2.0f);
    ASSERT_NE(s.levels(), nullptr);
    // Collected now, before the tap on the level replaces this scene with the puzzle screen.
    const std::set<std::string> levels = drawnBy(s.director()->getRunningScene());
    ASSERT_TRUE(s.game().tapText("Level 1"));
    s.game().advance(3.0f);
    ASSERT_EQ(s.runningTag(), Game::kSceneTag);
    // The puzzle's own picture is the only one named after its base name.
    const std::string own = GameState::pictureOf(1, 1);
    std::set<std::string> puzzle;
    for (const std::string& picture : drawnBy(s.director()->getRunningScene())) {
        // rfind with position 0 is a starts-with test: with a base name "cat", "cat.png" is left
        // out of the set.
        if (picture.rfind(own, 0) != 0)
            puzzle.insert(picture);
    }
    const std::vector<std::string>& first = MainMenu::firstFramePictures();
    // Both tuples have to deduce to the same type, since the braces form a single list of them.
    for (const auto& [screen, drawn, ahead] :
         {std::tuple{"level list", levels, LevelLayer::screenPictures()},
          std::tuple{"puzzle screen", puzzle, Game::screenPictures()}}) {
        EXPECT_GE(drawn.size(), 3u) << screen;
        for (const std::string& picture : drawn) {
            // A picture of the menu's first frame counts too, as it has been decoded by the time
            // the menu is on screen.
            bool listed = std::find(ahead.begin(), ahead.end(), picture) != ahead.end() ||
                          std::find(first.begin(), first.end(), picture) != first.end();
            EXPECT_TRUE(listed) << picture << " is drawn by the " << screen
                                << " but not decoded ahead";
        }
        // The other direction: a listed picture that the screen does not draw would be decoded for
        // nothing, so the lists have to shrink with the screens.
        for (const std::string& picture : ahead) {
            EXPECT_TRUE(drawn.count(picture) > 0)
                << picture << " is decoded ahead for the " << screen << " but not drawn";
        }
    }
}
