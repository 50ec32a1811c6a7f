#pragma once
// The numbers the game shares with its host application and its automation: the tags of the
// scenes, of their screens and dialog layers, the dialogs' z-orders, the request codes sent to the
// host, the item codes of the requests that carry one, and the statuses the host answers with.
// They are part of the contract with the host (and of stored scripts and dumps), so each has one
// name and is written down here only.
namespace protocol {

// --- scenes and their screens
// --------------------------------------------------------------------- The running scene's tag,
// and its screen layer's (at z-order 0).
inline constexpr int kMainMenuScene = 100, kMainMenuLayer = 111;
inline constexpr int kLevelScene = 200, kLevelLayer = 222;
inline constexpr int kPuzzleScene = 300, kPuzzleLayer = 333;

// --- dialog layers
// ---------------------------------------------------------------------------------- Their tags on
// the scene that holds them, the same on every scene.
inline constexpr int kShopTag = 555, kHelpTag = 666, kBonusTag = 777, kExtraTag = 888,
                     kShareTag = 999;
// Their z-orders on the puzzle scene and on the main menu scene.
inline constexpr int kPuzzleShopZ = 1, kPuzzleHelpZ = 2, kPuzzleBonusZ = 3, kPuzzleExtraZ = 4;
inline constexpr int kMenuShopZ = 1, kMenuShareZ = 4, kMenuExtraZ = 5;

// --- elements
// --------------------------------------------------------------------------------------- Tags of
// elements inside a screen or dialog, found again by them: the puzzle picture in its frame, the
// coin popup's icon and amount on the main menu, the progress dialog's panel.
inline constexpr int kPictureTag = 100;
inline constexpr int kCoinPopupIconTag = 111, kCoinPopupLabelTag = 222;
inline constexpr int kProgressPanelTag = 999;

// --- request codes
// ---------------------------------------------------------------------------------- Notices: the
// host is told, and answers nothing.
inline constexpr int kMoreGamesRequest = 20;
inline constexpr int kPuzzleSolvedRequest = 24;
inline constexpr int kMainMenuShownRequest = 100;
inline constexpr int kLevelListShownRequest = 200;
inline constexpr int kPuzzleShownRequest = 300;
// Requests the host answers through a status entry point or a button index.
inline constexpr int kAlertRequest = 32;
inline constexpr int kRateWithRewardRequest = 144;
inline constexpr int kRateRequest = 244;
inline constexpr int kPurchaseRequest = 188;
inline constexpr int kOfferRequest = 288;
inline constexpr int kHelpRequest = 388;
inline constexpr int kShareRequest = 488;
inline constexpr int kExitRequest = 989;

// --- item codes
// ------------------------------------------------------------------------------------- A coin pack
// (purchase request) is named by its default amount of coins.
inline constexpr int kPackCount = 5;
inline constexpr int kPackItems[kPackCount] = {100, 250, 750, 2000, 5000};
// The free-coin offers (offer request).
inline constexpr int kFacebookOffer = 107, kTwitterOffer = 207, kRateOffer = 307, kVideoOffer = 407,
                     kGplusShareOffer = 607, kSubscribeOffer = 707;
// The help channels (help request).
inline constexpr int kFacebookHelp = 1070, kGplusHelp = 1170, kTwitterHelp = 2070,
                     kOthersHelp = 5070;
// The share networks (share request).
inline constexpr int kTwitterShare = 91, kFacebookShare = 92, kMailShare = 93, kGplusShare = 94;

// --- statuses
// --------------------------------------------------------------------------------------- What the
// host answers a purchase, offer, rating or help request with; any other value is refused.
inline constexpr int kStatusFailed = 0, kStatusDone = 1;

}  // namespace protocol
