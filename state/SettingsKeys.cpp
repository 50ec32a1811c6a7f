/*
 * Builds settings keys from fixed text and a number, which goes in unchecked: pack 2 gives
 * Coin2_Amount, Coin2_PRICE_STRING and Coin2_Offer.
 */
#include "state/SettingsKeys.h"

#include "ui/Format.h"

namespace keys {

std::string numbered(const char* prefix, int number) {
    return ui::format("%s%d", prefix, number);
}

std::string coinAmount(int pack) {
    return "Coin" + std::to_string(pack) + "_Amount";
}
std::string coinPriceString(int pack) {
    return "Coin" + std::to_string(pack) + "_PRICE_STRING";
}
std::string coinOffer(int pack) {
    return "Coin" + std::to_string(pack) + "_Offer";
}

}  // namespace keys
