#pragma once
// Every key of the settings store the game writes or reads, with the defaults readers pass.
// Three families are built at run time with "%s%d" from a prefix and a 1-based number.
#include <string>

namespace keys {

inline constexpr const char* GAME_FIRST_RUN_COMPLETE = "GAME_FIRST_RUN_COMPLETE";
inline constexpr const char* SOUND_ENABLED = "SOUND_ENABLED";
inline constexpr const char* TOTAL_COIN_COUNT = "TOTAL_COIN_COUNT";
inline constexpr const char* CURRENT_PUZZLE_LEVEL = "CURRENT_PUZZLE_LEVEL";
inline constexpr const char* CURRENT_PUZZLE_INDEX = "CURRENT_PUZZLE_INDEX";
inline constexpr const char* TOTAL_LEVEL_SOLVED = "TOTAL_LEVEL_SOLVED";
inline constexpr const char* USER_APP_OPEN_COUNTER = "USER_APP_OPEN_COUNTER";
inline constexpr const char* USER_FINISHED_GAME = "USER_FINISHED_GAME";
inline constexpr const char* USER_PURCHASE_COUNTER = "USER_PURCHASE_COUNTER";
inline constexpr const char* USER_PURCHASE_ATTEMPT = "USER_PURCHASE_ATTEMPT";
inline constexpr const char* SOLVE_COST_VALUE = "SOLVE_COST_VALUE";
inline constexpr const char* REVEAL_COST_VALUE = "REVEAL_COST_VALUE";
inline constexpr const char* REMOVE_COST_VALUE = "REMOVE_COST_VALUE";
inline constexpr const char* SKIP_COST_VALUE = "SKIP_COST_VALUE";
inline constexpr const char* RATE_SP_OFFER_REWARD_AMOUNT = "RATE_SP_OFFER_REWARD_AMOUNT";
inline constexpr const char* VIDEO_AD_REWARD_VALUE = "VIDEO_AD_REWARD_VALUE";
inline constexpr const char* GAME_SCENE_RATE_US_SP_OFFER = "GAME_SCENE_RATE_US_SP_OFFER";
inline constexpr const char* GAME_SCENE_GPLUS_SHARE_OFFER = "GAME_SCENE_GPLUS_SHARE_OFFER";
inline constexpr const char* GAME_SCENE_SUBSCRIBE_US_OFFER = "GAME_SCENE_SUBSCRIBE_US_OFFER";
inline constexpr const char* GAME_RATE_GIVEN = "GAME_RATE_GIVEN";
inline constexpr const char* LIKED_ON_FB = "LIKED_ON_FB";
inline constexpr const char* FOLLOWED_ON_TWT = "FOLLOWED_ON_TWT";
inline constexpr const char* GPLUS_SHARE_DONE = "GPLUS_SHARE_DONE";
inline constexpr const char* SUBSCRIBE_US_DONE = "SUBSCRIBE_US_DONE";
inline constexpr const char* SAW_VIDEO_AD = "SAW_VIDEO_AD";
inline constexpr const char* TOTAL_BONUS_COIN = "TOTAL_BONUS_COIN";
inline constexpr const char* VIDEO_AD_REQUEST = "VIDEO_AD_REQUEST";
inline constexpr const char* VIDEO_AD_SUCCESS = "VIDEO_AD_SUCCESS";
inline constexpr const char* ASKED_FOR_HELP_FACEBOOK = "ASKED_FOR_HELP_FACEBOOK";
inline constexpr const char* ASKED_FOR_HELP_TWITTER = "ASKED_FOR_HELP_TWITTER";
inline constexpr const char* ASKED_FOR_HELP_GPLUS = "ASKED_FOR_HELP_GPLUS";
inline constexpr const char* ASKED_FOR_HELP_MAIL = "ASKED_FOR_HELP_MAIL";
inline constexpr const char* DISCOUNT_MSG_STRING = "DISCOUNT_MSG_STRING";
inline constexpr const char* VIDEO_AD_ORDER = "VIDEO_AD_ORDER";
inline constexpr const char* I_AD_ORDER = "I_AD_ORDER";
inline constexpr const char* I_AD_COUNTER = "I_AD_COUNTER";
inline constexpr const char* GPLUS_TAG = "GPLUS_TAG";
inline constexpr const char* ADMOB_B_ID = "ADMOB_B_ID";
inline constexpr const char* ADMOB_I_ID = "ADMOB_I_ID";
inline constexpr const char* RESOURCE_VERSION_CODE = "RESOURCE_VERSION_CODE";
inline constexpr const char* RESOURCE_DOWNLOAD_LINK = "RESOURCE_DOWNLOAD_LINK";
inline constexpr const char* RESOURCE_DOWNLOAD_MESSAGE = "RESOURCE_DOWNLOAD_MESSAGE";
// The SHA-256 of the offered pack in hexadecimal, when the settings carry one.
inline constexpr const char* RESOURCE_SHA256 = "RESOURCE_SHA256";
inline constexpr const char* DOWNLOADED_FOLDER_COUNT = "DOWNLOADED_FOLDER_COUNT";
inline constexpr const char* DOWNLOADED_PLIST_FILE_DIR = "DOWNLOADED_PLIST_FILE_DIR";
// The purchase, the free-coin offer, the rating for coins and the help request in flight: asked of
// the host and not answered yet. Each is its product (item code), the coins its answer pays and
// the layer tag that asked; item 0 when none is in flight.
inline constexpr const char* PURCHASE_IN_FLIGHT_ITEM = "PURCHASE_IN_FLIGHT_ITEM";
inline constexpr const char* PURCHASE_IN_FLIGHT_AMOUNT = "PURCHASE_IN_FLIGHT_AMOUNT";
inline constexpr const char* PURCHASE_IN_FLIGHT_ORIGIN = "PURCHASE_IN_FLIGHT_ORIGIN";
inline constexpr const char* OFFER_IN_FLIGHT_ITEM = "OFFER_IN_FLIGHT_ITEM";
inline constexpr const char* OFFER_IN_FLIGHT_AMOUNT = "OFFER_IN_FLIGHT_AMOUNT";
inline constexpr const char* OFFER_IN_FLIGHT_ORIGIN = "OFFER_IN_FLIGHT_ORIGIN";
inline constexpr const char* RATING_IN_FLIGHT_ITEM = "RATING_IN_FLIGHT_ITEM";
inline constexpr const char* RATING_IN_FLIGHT_AMOUNT = "RATING_IN_FLIGHT_AMOUNT";
inline constexpr const char* RATING_IN_FLIGHT_ORIGIN = "RATING_IN_FLIGHT_ORIGIN";
inline constexpr const char* HELP_IN_FLIGHT_ITEM = "HELP_IN_FLIGHT_ITEM";
inline constexpr const char* HELP_IN_FLIGHT_AMOUNT = "HELP_IN_FLIGHT_AMOUNT";
inline constexpr const char* HELP_IN_FLIGHT_ORIGIN = "HELP_IN_FLIGHT_ORIGIN";

// The families' prefixes.
inline constexpr const char* LEVEL_PREFIX = "LEVEL_";
inline constexpr const char* LEVEL_COMPLETE_PREFIX = "LEVEL_COMPLETE_";
inline constexpr const char* DOWNLOADED_FOLDER_PREFIX = "DOWNLOADED_FOLDER_";

// A family key: prefix and number joined with "%s%d" (LEVEL_3, DOWNLOADED_FOLDER_1).
std::string numbered(const char* prefix, int number);

// The coin shop's five packs (1..5): "Coin%d_Amount", "Coin%d_PRICE_STRING", "Coin%d_Offer".
std::string coinAmount(int pack);
std::string coinPriceString(int pack);
std::string coinOffer(int pack);

// Defaults readers pass.
inline constexpr int kDefaultCoins = 100;
inline constexpr int kDefaultSolveCost = 40;
inline constexpr int kDefaultRevealCost = 10;
inline constexpr int kDefaultRemoveCost = 5;
inline constexpr int kDefaultSkipCost = 20;
inline constexpr int kDefaultRateReward = 50;
inline constexpr int kDefaultVideoReward = 5;
inline constexpr int kDefaultResourceVersion = 1;
inline constexpr int kDefaultCoinAmounts[5] = {100, 250, 750, 2000, 5000};
inline constexpr const char* kDefaultPriceStrings[5] = {"$0.99", "$1.99", "$4.99", "$9.99",
                                                        "$19.99"};

}  // namespace keys
