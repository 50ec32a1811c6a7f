// The numbers shared with the host application, stored scripts and dumps keep their values: every
// other test names them, so this is the one place that says what they are.
#include <gtest/gtest.h>

#include "shell/Protocol.h"

// Compares the protocol constants with literals written out a second time, so changing a value in
// the header fails here until this copy is changed too. Single codes go through a table of named
// cases; the pack items and the z orders are compared index by index. The checks are EXPECTs, so
// one run reports each mismatch.
TEST(Protocol, TheNumbersTheHostAndStoredScriptsKnowKeepTheirValues) {
    struct Case {
        const char* name;
        int value, expected;
    };
    using namespace protocol;
    // Values need not be unique across groups: 100 is the main menu scene, the picture tag and the
    // menu shown request alike.
    const Case cases[] = {
        {"main menu scene", kMainMenuScene, 100},
        {"main menu layer", kMainMenuLayer, 111},
        {"level scene", kLevelScene, 200},
        {"level layer", kLevelLayer, 222},
        {"puzzle scene", kPuzzleScene, 300},
        {"puzzle layer", kPuzzleLayer, 333},
        {"shop", kShopTag, 555},
        {"help", kHelpTag, 666},
        {"bonus", kBonusTag, 777},
        {"extra", kExtraTag, 888},
        {"share", kShareTag, 999},
        {"picture", kPictureTag, 100},
        {"coin popup icon", kCoinPopupIconTag, 111},
        {"coin popup label", kCoinPopupLabelTag, 222},
        {"progress panel", kProgressPanelTag, 999},
        {"more games", kMoreGamesRequest, 20},
        {"puzzle solved", kPuzzleSolvedRequest, 24},
        {"menu shown", kMainMenuShownRequest, 100},
        {"levels shown", kLevelListShownRequest, 200},
        {"puzzle shown", kPuzzleShownRequest, 300},
        {"alert", kAlertRequest, 32},
        {"rate for coins", kRateWithRewardRequest, 144},
        {"rate", kRateRequest, 244},
        {"purchase", kPurchaseRequest, 188},
        {"offer", kOfferRequest, 288},
        {"help request", kHelpRequest, 388},
        {"share request", kShareRequest, 488},
        {"exit", kExitRequest, 989},
        {"facebook offer", kFacebookOffer, 107},
        {"twitter offer", kTwitterOffer, 207},
        {"rate offer", kRateOffer, 307},
        {"video offer", kVideoOffer, 407},
        {"google+ offer", kGplusShareOffer, 607},
        {"subscribe offer", kSubscribeOffer, 707},
        {"facebook help", kFacebookHelp, 1070},
        {"google+ help", kGplusHelp, 1170},
        {"twitter help", kTwitterHelp, 2070},
        {"others help", kOthersHelp, 5070},
        {"twitter share", kTwitterShare, 91},
        {"facebook share", kFacebookShare, 92},
        {"mail share", kMailShare, 93},
        {"google+ share", kGplusShare, 94},
        {"failed", kStatusFailed, 0},
        {"done", kStatusDone, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
    // With five initializers a smaller kPackCount does not compile, and a larger one fills the
    // rest with zeros, which must then match kPackItems as well.
    const int packs[kPackCount] = {100, 250, 750, 2000, 5000};
    for (int pack = 0; pack < kPackCount; ++pack)
        EXPECT_EQ(kPackItems[pack], packs[pack]) << pack;
    const int zOrders[] = {kPuzzleShopZ, kPuzzleHelpZ, kPuzzleBonusZ, kPuzzleExtraZ,
                           kMenuShopZ,   kMenuShareZ,  kMenuExtraZ};
    // Paired with zOrders by position, so both keep the same order: index 5 expects 4 for
    // kMenuShareZ.
    const int expectedZ[] = {1, 2, 3, 4, 1, 4, 5};
    // A constant added to both arrays is checked only once this bound grows too.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(zOrders[i], expectedZ[i]) << i;
}
