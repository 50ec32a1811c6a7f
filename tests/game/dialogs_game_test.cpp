// The puzzle screen's dialogs through the real touch path and the scripted host: the coin shop,
// the free-coins offers, the help channels, the win overlay's rate and video offers, the back
// key's order, and answers that arrive twice, late or out of order.
#include <gtest/gtest.h>

#include "dialogs/BonusLayer.h"
#include "dialogs/DialogKit.h"
#include "dialogs/HelpLayer.h"
#include "dialogs/ShopLayer.h"
#include "engine/scene/Label.h"
#include "host/HostApplication.h"
#include "host/automation/ScreenView.h"
#include "puzzle_fixture.h"
#include "shell/Protocol.h"
#include "state/GameState.h"
#include "ui/VisibleRect.h"

using namespace engine;

namespace {
// Searches by tag on each call and yields null when no layer has the tag or the layer is of
// another type, so a caller dereferences the result only once the puzzle screen is open.
template <class T>
T* layer(int tag) {
    return dynamic_cast<T*>(Utils::layerWithTag(tag));
}
// This and the next two accessors look the layer up afresh instead of keeping a pointer, so a test
// that builds one fixture per loop pass gets the layer of the current screen.
ShopLayer* shop() {
    return layer<ShopLayer>(ShopLayer::kTag);
}
BonusLayer* bonus() {
    return layer<BonusLayer>(BonusLayer::kTag);
}
HelpLayer* help() {
    return layer<HelpLayer>(HelpLayer::kTag);
}

// Catalogue and stored settings for one launch; `more` writes its keys before the screen opens.
// The order of the first words matters: open(1, 1) starts on CAT, and the rate and video test then
// solves CAT, DOG and COW in turn.
PuzzleOptions options(std::function<void(SettingsStore&)> more = {}) {
    PuzzleOptions o;
    o.catalogue = "CAT:cat,DOG:dog,COW:cow|OWL:owl";
    // The wrapper is needed because `more` may be empty, as in options(), and calling an empty
    // std::function throws.
    o.stored = [more](SettingsStore& store) {
        if (more)
            more(store);
    };
    return o;
}

void openShop(PuzzleFixture& f) {
    // The label's parent takes the tap, as the label is only the text on it.
    f.tapNode(screenView(f.game()).coinLabel()->getParent());
    // Lets the zoom-in finish, so that the next tap is aimed at a row in its final place and size.
    f.session().advance(0.6f);
}
// Works only while Free! is enabled. Once every offer is done the button is off, and a test has to
// call onOpenBonusLayer() itself.
void openBonus(PuzzleFixture& f) {
    f.tapNode(screenView(f.game()).freeBtn());
    f.session().advance(0.6f);
}
// The Help button: the capture, the next frame's hand-over and the zoom-in.
void openHelp(PuzzleFixture& f) {
    f.tapNode(screenView(f.game()).helpBtn());
    f.session().advance(0.7f);
}
// Types the answer and waits for the overlay's buttons.
void win(PuzzleFixture& f, const std::string& answer) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's next
    // lines still run.
    ASSERT_TRUE(f.type(answer));
    f.session().advance(2.0f);
    ASSERT_TRUE(screenView(f.game()).isWinShown());
}

// The row tags from top to bottom. The y is negated because the sort is ascending: rows at y 300
// and 200 become -300 and -200, so the upper one comes first.
std::vector<int> rowTags(BonusLayer* b) {
    std::vector<std::pair<float, int>> rows;
    for (Node* child : screenView(b).buttonsNode()->getChildren())
        rows.push_back({-child->getPositionY(), child->getTag()});
    std::sort(rows.begin(), rows.end());
    std::vector<int> tags;
    for (auto& row : rows)
        tags.push_back(row.second);
    return tags;
}
}  // namespace

TEST(DialogsGame, PurchaseFromThePuzzleScreenFliesToTheCoinButton) {
    // Packs count from 1 in the key and from 0 in rows(), so this amount belongs to rows()[2]. It
    // is stored to show that the credit follows the setting.
    PuzzleFixture f(options([](SettingsStore& s) { s.setIntegerForKey("Coin3_Amount", 900); }));
    Game* game = f.open(1, 1);
    openShop(f);
    ASSERT_TRUE(shop()->isVisible());
    // Drops what opening the screen sent, so that codes() below holds only the purchase.
    f.session().host().clear();
    f.tapNode(screenView(shop()).rows()[2]);
    f.tapNode(screenView(shop()).rows()[2]);
    // Two taps give one request, as the second falls while the first is in flight, yet both count
    // as attempts: the counter goes up whether or not anything is sent.
    EXPECT_EQ(f.session().host().codes(), std::vector<int>{188});
    EXPECT_EQ(f.storedInt(keys::USER_PURCHASE_ATTEMPT), 2);

    HostApplication::answerPurchase(1);
    // The balance is 100 + 900 at once, while the label keeps the old 100 until the pop-up has
    // landed. A check of the label alone would miss an early or a lost credit.
    EXPECT_EQ(mTotalCoinCount, 1000);
    EXPECT_EQ(screenView(game).coinLabel()->getString(), "100") << "the label waits for the pop-up";
    EXPECT_EQ(screenView(game).coinPopupLabel()->getString(), "+900");
    // Long enough for both the pop-up's flight and the shop's zoom-out, so the label, the pop-up
    // and the shop can be checked together.
    f.session().advance(1.1f);
    EXPECT_EQ(screenView(game).coinLabel()->getString(), "1000");
    EXPECT_FALSE(screenView(game).coinPopup()->isVisible());
    EXPECT_FALSE(shop()->isVisible());
    EXPECT_EQ(f.storedInt(keys::TOTAL_COIN_COUNT), 1000);
    EXPECT_EQ(f.storedInt(keys::USER_PURCHASE_COUNTER), 1);

    // A failed purchase closes the shop and changes nothing.
    openShop(f);
    f.tapNode(screenView(shop()).rows()[0]);
    HostApplication::answerPurchase(0);
    f.session().advance(0.6f);
    EXPECT_FALSE(shop()->isVisible());
    EXPECT_EQ(mTotalCoinCount, 1000);
    // Still the 1 from the first purchase: this counter goes up on paid purchases only, unlike the
    // attempts.
    EXPECT_EQ(f.storedInt(keys::USER_PURCHASE_COUNTER), 1);
}

TEST(DialogsGame, FreeCoinRowsAndPanelHeightFollowTheSwitches) {
    // One launch with the three switches off and one with them on, as the rows that the switches
    // control are read from the store.
    for (bool switches : {false, true}) {
        SCOPED_TRACE(switches);
        PuzzleFixture f(options([switches](SettingsStore& s) {
            s.setBoolForKey(keys::GAME_SCENE_SUBSCRIBE_US_OFFER, switches);
            s.setBoolForKey(keys::GAME_SCENE_GPLUS_SHARE_OFFER, switches);
            s.setBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, switches);
        }));
        f.open(1, 1);
        openBonus(f);
        BonusLayer* b = bonus();
        ASSERT_TRUE(b->isVisible());
        // Taken from the dialog's own metrics, so the expected heights hold for whatever frame the
        // fixture uses. The panel is u / 5 high per row plus 0.12 of a row: 3.12 for three rows,
        // 6.12 for six.
        const float u =
            dialogkit::usableHeight(screenView(b).metrics(), screenView(b).metrics().layoutScale());
        if (switches) {
            // 407, 107 and 207 are there in both runs; the switches add 707, 607 and 307 below
            // them, in that order.
            EXPECT_EQ(rowTags(b), (std::vector<int>{407, 107, 207, 707, 607, 307}));
            EXPECT_NEAR(screenView(b).panel()->getContentSize().height, u / 5 * 6.12f, 0.01f);
        } else {
            EXPECT_EQ(rowTags(b), (std::vector<int>{407, 107, 207}));
            EXPECT_NEAR(screenView(b).panel()->getContentSize().height, u / 5 * 3.12f, 0.01f);
        }
        for (Node* row : screenView(b).buttonsNode()->getChildren())
            EXPECT_TRUE(static_cast<ControlButton*>(row)->isEnabled()) << row->getTag();
        // x 0 and the panel's full height: the button has to move up with the panel when the
        // optional rows make it taller.
        EXPECT_EQ(screenView(b).closeButton()->getPosition(),
                  Vec2(0, screenView(b).panel()->getContentSize().height));
    }
}

// On a tall phone the rows are narrow; an offer's text still stands on one line inside its row.
TEST(DialogsGame, OfferTextsStayOnOneLineInsideTheirRowsOnATallPhone) {
    PuzzleOptions o = options([](SettingsStore& s) {
        s.setBoolForKey(keys::GAME_SCENE_SUBSCRIBE_US_OFFER, true);
        s.setBoolForKey(keys::GAME_SCENE_GPLUS_SHARE_OFFER, true);
        s.setBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, true);
    });
    o.frame = Size(1080, 2340);
    PuzzleFixture f(o);
    f.open(1, 1);
    openBonus(f);
    BonusLayer* b = bonus();
    ASSERT_TRUE(b->isVisible());
    int texts = 0;
    for (Node* row : screenView(b).buttonsNode()->getChildren()) {
        const float rowWidth = row->getContentSize().width;
        for (Node* child : row->getChildren()) {
            auto* label = dynamic_cast<Label*>(child);
            // Only a text with a space can break between words, so a label holding a single word
            // or number is passed over.
            if (!label || label->getString().find(' ') == std::string::npos)
                continue;
            ++texts;
            SCOPED_TRACE(label->getString());
            EXPECT_EQ(label->getStringNumLines(), 1);
            // The content size is the label's size before its own scale, so it is multiplied by
            // the scale to be comparable with the row's width.
            EXPECT_LT(label->getContentSize().width * label->getScale(), rowWidth);
        }
    }
    // One text for each of the six rows. Without this count the test would pass even if the filter
    // above matched no label at all.
    EXPECT_EQ(texts, 6);
}

TEST(DialogsGame, EveryOfferPaysOnceAndTheVideoComesBackAfterASolve) {
    PuzzleFixture f(options([](SettingsStore& s) {
        s.setBoolForKey(keys::GAME_SCENE_SUBSCRIBE_US_OFFER, true);
        s.setBoolForKey(keys::GAME_SCENE_GPLUS_SHARE_OFFER, true);
        s.setBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, true);
        s.setIntegerForKey(keys::RATE_SP_OFFER_REWARD_AMOUNT, 80);
    }));
    Game* game = f.open(1, 1);
    // `item` is the row's tag, `done` the flag the payment sets in the store and `host` the
    // argument of the native call.
    struct Offer {
        int item, coins;
        const char* done;
        const char* host;
    };
    // The rating has to stay last: the branches on 307 below rely on it being the payment that
    // leaves no offer open and turns Free! off.
    const Offer offers[] = {{407, 5, keys::SAW_VIDEO_AD, "VIDEO"},
                            {107, 40, keys::LIKED_ON_FB, "FB"},
                            {207, 30, keys::FOLLOWED_ON_TWT, "TWT"},
                            {707, 40, keys::SUBSCRIBE_US_DONE, "SUBSCRIBE_US"},
                            {607, 40, keys::GPLUS_SHARE_DONE, "GPLUS_SHARE"},
                            {307, 80, keys::GAME_RATE_GIVEN, "RATE"}};
    // Expected values kept beside the game's own. The six offers add 5 + 40 + 30 + 40 + 40 + 80,
    // so bonusTotal ends at 235.
    int balance = mTotalCoinCount, bonusTotal = 0;
    for (const Offer& offer : offers) {
        SCOPED_TRACE(offer.item);
        openBonus(f);
        ASSERT_TRUE(bonus()->isVisible());
        Node* row = screenView(bonus()).buttonsNode()->getChildByTag(offer.item);
        ASSERT_NE(row, nullptr);
        f.session().host().clear();
        f.tapNode(row);
        f.tapNode(row);  // in flight: ignored
        // The type code goes out before the action, and one pair only, though the row was tapped
        // twice.
        EXPECT_EQ(f.session().host().calls(),
                  (std::vector<HostCall>{{"onSetTypeCall", 288},
                                         {"onPerformNativeAction", std::string(offer.host)}}));
        HostApplication::answerBonus(1);
        HostApplication::answerBonus(1);  // the same answer again pays nothing
        balance += offer.coins;
        bonusTotal += offer.coins;
        EXPECT_EQ(mTotalCoinCount, balance);
        // Unlike a purchase, whose label waits for the pop-up, an offer shows in the label as soon
        // as the answer is handled.
        EXPECT_EQ(screenView(game).coinLabel()->getString(), std::to_string(balance));
        EXPECT_TRUE(f.storedBool(offer.done));
        f.session().advance(0.6f);
        EXPECT_FALSE(bonus()->isVisible());
        // The last offer paid turns Free! off; until then the dialog opens again, the paid
        // optional row gone and a paid fixed row disabled.
        if (offer.item == 307) {
            EXPECT_FALSE(screenView(game).freeBtn()->isEnabled());
            // A tap on the disabled button would open nothing, so the dialog is opened through its
            // handler to look at its rows.
            bonus()->onOpenBonusLayer();
        } else {
            openBonus(f);
        }
        // Looked up again after the reopening, since a paid optional row is no longer there and
        // the earlier `row` pointer must not be used for it.
        Node* again = screenView(bonus()).buttonsNode()->getChildByTag(offer.item);
        if (offer.item == 307 || offer.item == 707 || offer.item == 607)
            EXPECT_EQ(again, nullptr);
        else
            EXPECT_FALSE(static_cast<ControlButton*>(again)->isEnabled());
        // Closed and zoomed out before the next pass, whose openBonus() needs the Free! button
        // uncovered.
        bonus()->onCloseBonusLayer();
        f.session().advance(0.6f);
    }
    EXPECT_EQ(f.storedInt(keys::TOTAL_BONUS_COIN), bonusTotal);
    // One request for two taps: the tap made while the video was in flight is not counted.
    EXPECT_EQ(f.storedInt(keys::VIDEO_AD_REQUEST), 1);
    EXPECT_EQ(f.storedInt(keys::VIDEO_AD_SUCCESS), 1);
    EXPECT_EQ(f.storedInt(keys::TOTAL_COIN_COUNT), balance);
    EXPECT_FALSE(screenView(game).freeBtn()->isEnabled()) << "every offer is done";

    // A solved puzzle renews the video: Free! comes back and the video pays again.
    win(f, "CAT");
    f.tapContinue();
    f.session().advance(2.5f);
    EXPECT_TRUE(screenView(game).freeBtn()->isEnabled());
    openBonus(f);
    auto* video =
        static_cast<ControlButton*>(screenView(bonus()).buttonsNode()->getChildByTag(407));
    EXPECT_TRUE(video->isEnabled());
    // Taken after the win, so that the win's own reward does not mix with the video's 5.
    const int before = mTotalCoinCount;
    f.tapNode(video);
    HostApplication::answerBonus(1);
    EXPECT_EQ(mTotalCoinCount, before + 5);
    EXPECT_EQ(f.storedInt(keys::VIDEO_AD_SUCCESS), 2);
}

TEST(DialogsGame, HelpPaysOncePerNetworkAndPuzzleAndTheOthersRowNothing) {
    PuzzleFixture f(options());
    Game* game = f.open(1, 1);
    openHelp(f);
    HelpLayer* h = help();
    ASSERT_TRUE(h->isVisible());
    // The screen is captured before the dialog opens; by now the capture must have ended and its
    // file be the picture the dialog offers.
    EXPECT_FALSE(screenView(game).isCapturing());
    EXPECT_EQ(h->picturePath(), f.data().path() + "quizgame.png");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(screenView(h).rewardCoins()[i]->isVisible());
        EXPECT_EQ(screenView(h).rewardLabels()[i]->getString(), "5");
    }
    struct Ask {
        // A plain function pointer, to which lambdas without captures convert. The button is
        // fetched at the moment of the tap.
        ControlButton* (*row)(const HelpLayer*);
        const char* host;
        int paid;
    };
    auto facebook = [](const HelpLayer* l) { return screenView(l).facebookButton(); };
    // The repeated FB still reaches the host but pays 0, as that network has been paid for this
    // puzzle. MAIL never pays, so the five requests bring 15 coins.
    const Ask asks[] = {
        {facebook, "FB", 5},
        {facebook, "FB", 0},
        {[](const HelpLayer* l) { return screenView(l).othersButton(); }, "MAIL", 0},
        {[](const HelpLayer* l) { return screenView(l).twitterButton(); }, "TWT", 5},
        {[](const HelpLayer* l) { return screenView(l).gplusButton(); }, "GPLUS", 5}};
    for (const Ask& ask : asks) {
        SCOPED_TRACE(ask.host);
        // The first pass uses the dialog opened above; each later one opens it again after the
        // answer closed it. `h` stays valid, as closing only hides the layer.
        if (!h->isVisible())
            openHelp(f);
        const int before = mTotalCoinCount;
        f.session().host().clear();
        f.tapNode(ask.row(h));
        // Help requests carry the type 388, where the free-coins offers carry 288.
        EXPECT_EQ(f.session().host().calls(),
                  (std::vector<HostCall>{{"onSetTypeCall", 388},
                                         {"onPerformNativeAction", std::string(ask.host)}}));
        HostApplication::answerBonus(1);
        HostApplication::answerBonus(1);
        EXPECT_EQ(mTotalCoinCount, before + ask.paid);
        EXPECT_EQ(f.storedInt(keys::TOTAL_COIN_COUNT), mTotalCoinCount);
        f.session().advance(0.6f);
        EXPECT_FALSE(h->isVisible());
    }
    openHelp(f);
    // The three paid networks have lost their reward coins, though their buttons can still be
    // used.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(screenView(h).rewardCoins()[i]->isVisible());
    EXPECT_FALSE(screenView(h).rewardCoins()[0]->isVisible());
    // A failure closes the dialog and pays nothing.
    f.tapNode(screenView(h).othersButton());
    HostApplication::answerBonus(0);
    f.session().advance(0.6f);
    EXPECT_FALSE(h->isVisible());

    // After a solved puzzle every named network pays again.
    win(f, "CAT");
    f.tapContinue();
    f.session().advance(2.5f);
    openHelp(f);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(screenView(h).rewardCoins()[i]->isVisible());
}

TEST(DialogsGame, TheBackKeyClosesTheFirstVisibleDialogInTheScreensOrder) {
    PuzzleFixture f(options());
    Game* game = f.open(1, 1);
    // Opened through the handlers, since an open dialog would cover the buttons that open the
    // others. All three are visible together, so the order of closing can be seen.
    shop()->onOpenShopLayer();
    bonus()->onOpenBonusLayer();
    help()->onOpenHelpLayer("x", false);
    f.session().advance(0.6f);
    // The list is the expected order: shop, free coins, help. The casts give its elements one
    // common type, which the loop's braced list needs.
    for (Node* closing :
         {static_cast<Node*>(shop()), static_cast<Node*>(bonus()), static_cast<Node*>(help())}) {
        f.session().pressBack();
        f.session().advance(0.6f);
        EXPECT_FALSE(closing->isVisible());
    }
    // The last code is still the one sent when the puzzle was shown, so none of the three presses
    // went through to the screen's own back.
    EXPECT_EQ(f.session().host().codes().back(), protocol::kPuzzleShownRequest)
        << "the screen stays";
    ASSERT_NE(f.game(), nullptr);
    f.session().pressBack();
    f.session().advance(1.0f);
    EXPECT_EQ(Utils::layerWithTag(Game::kLayerTag), nullptr) << "then the screen's own back";
    (void)game;
}

TEST(DialogsGame, RateAndVideoOnTheWinOverlayPayOnceAndContinueOnce) {
    PuzzleFixture f(options(
        [](SettingsStore& s) { s.setBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, true); }));
    Game* game = f.open(1, 1);
    win(f, "CAT");
    ASSERT_TRUE(screenView(game).rateUsCoin()->isVisible());
    // Taken after the win's reward, so the differences below hold only what the rating paid.
    const int afterWin = mTotalCoinCount;
    f.session().host().clear();
    f.tapNode(screenView(game).rateUsBtn());
    EXPECT_EQ(f.session().host().codes(), std::vector<int>{144});
    HostApplication::answerBonus(1);
    HostApplication::answerPurchase(1);
    // 50 is paid when no reward amount is stored. The purchase answer that follows the bonus one
    // adds nothing, as the request has already been settled.
    EXPECT_EQ(mTotalCoinCount, afterWin + 50);
    EXPECT_TRUE(f.storedBool(keys::GAME_RATE_GIVEN));
    f.session().advance(2.5f);
    EXPECT_FALSE(screenView(game).isWinShown());
    EXPECT_EQ(mCurrentPuzzleIndex, 2);
    HostApplication::answerBonus(1);  // late: the next puzzle stays as it is
    f.session().advance(2.5f);
    EXPECT_EQ(mTotalCoinCount, afterWin + 50);

    // With the rating given, Video Ad stands beside Rate Us and a watched video pays its amount.
    win(f, "DOG");
    ASSERT_TRUE(screenView(game).videoAdBtn()->isVisible());
    const int afterSecond = mTotalCoinCount;
    f.session().host().clear();
    f.tapNode(screenView(game).videoAdBtn());
    EXPECT_EQ(f.session().host().calls(),
              (std::vector<HostCall>{{"onSetTypeCall", 288},
                                     {"onPerformNativeAction", std::string("VIDEO")}}));
    // Counted when the video is asked for; the success counter moves only with the host's answer.
    EXPECT_EQ(f.storedInt(keys::VIDEO_AD_REQUEST), 1);
    HostApplication::answerBonus(1);
    HostApplication::answerBonus(1);
    EXPECT_EQ(mTotalCoinCount, afterSecond + 5);
    EXPECT_EQ(f.storedInt(keys::VIDEO_AD_SUCCESS), 1);
    f.session().advance(2.5f);
    EXPECT_FALSE(screenView(game).isWinShown());
    EXPECT_EQ(mCurrentPuzzleIndex, 3);

    // A declined video continues without counting; the rate button now asks for 244.
    win(f, "COW");
    f.tapNode(screenView(game).videoAdBtn());
    HostApplication::answerBonus(0);
    f.session().advance(2.5f);
    EXPECT_FALSE(screenView(game).isWinShown());
    EXPECT_EQ(f.storedInt(keys::VIDEO_AD_SUCCESS), 1);
}

TEST(DialogsGame, AnswersTwiceLateAndOutOfOrderNeverCreditTwiceNorGoBelowZero) {
    PuzzleFixture f(options([](SettingsStore& s) {
        // With the first run marked as done the game starts from the stored 5 coins, where the
        // other tests start from 100.
        s.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
        s.setIntegerForKey(keys::TOTAL_COIN_COUNT, 5);
    }));
    Game* game = f.open(1, 1);
    // Free coins asked, then the shop asked before the offer's answer: each entry point answers
    // its own kind, the like through the bonus one and the purchase through the purchase one, and
    // each pays once.
    openBonus(f);
    f.tapNode(screenView(bonus()).facebookButton());
    // Closing the dialog does not cancel the request: the like is still pending and is paid by the
    // answer below.
    bonus()->onCloseBonusLayer();
    f.session().advance(0.6f);
    openShop(f);
    f.tapNode(screenView(shop()).rows()[0]);
    HostApplication::answerBonus(1);
    HostApplication::answerPurchase(1);
    HostApplication::answerBonus(1);
    f.session().advance(1.2f);
    // 5 + 40 for the like + 100 for the first pack. The second bonus answer finds nothing pending.
    EXPECT_EQ(mTotalCoinCount, 145);
    EXPECT_TRUE(f.storedBool(keys::LIKED_ON_FB));

    // Spending down to the last coins never takes the balance below zero.
    for (int i = 0; i < 8; ++i) {
        f.tapNode(screenView(game).skipBtn());
        f.session().advance(2.5f);
        ASSERT_GE(mTotalCoinCount, 0);
        // When the shop comes up during the skips it has to be closed, or it would cover the skip
        // button for the next pass.
        if (shop()->isVisible()) {
            shop()->onCloseShopLayer();
            f.session().advance(0.6f);
        }
    }
    // The skips took 140 of the 145 coins, and the last 5 were left alone.
    EXPECT_EQ(mTotalCoinCount, 5);
    EXPECT_EQ(f.storedInt(keys::TOTAL_COIN_COUNT), 5);
    // Late answers for the long-closed dialogs credit nothing.
    HostApplication::answerPurchase(1);
    HostApplication::answerBonus(1);
    f.session().advance(1.2f);
    EXPECT_EQ(mTotalCoinCount, 5);
    EXPECT_EQ(f.storedInt(keys::USER_PURCHASE_COUNTER), 1);
}
