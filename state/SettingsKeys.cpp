#include "state/SettingsKeys.h"

#include <cstdio>

namespace keys {

std::string numbered(const char* prefix, int number) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%d", prefix, number);
    return buffer;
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
