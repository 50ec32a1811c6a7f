// What a phone's host asks the player for each request, shared by the hosts that ask (the
// desktop's message boxes, the web page's dialogs).
#include "host/HostQuestions.h"

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "host/HostApplication.h"
#include "shell/JniURL.h"
#include "shell/Protocol.h"
#include "state/PurchaseInFlight.h"
#include "state/SettingsKeys.h"

using engine::log;

namespace {

using namespace protocol;
// A reference to an array of exactly kPackCount items: a table of another length would not
// compile, so the loops and the pack - 1 indexes below stay within it.
constexpr const int (&kShopItems)[kPackCount] = kPackItems;

// The pack (1..5) of a product identifier, 0 when it names none.
int packOfProduct(const std::string& product) {
    // Compares the text with the identifier the protocol gives each pack's item. Packs count from
    // 1 and the table from 0, so a match at index 2 returns 3; an item without an identifier is
    // passed over.
    for (int i = 0; i < kPackCount; ++i) {
        const char* id = hostArgumentForItem(kPurchaseRequest, kShopItems[i]);
        if (id && product == id)
            return i + 1;
    }
    return 0;
}

// Words must match exactly, case included. Null for any other word makes questionFor() turn the
// offer down.
const char* offerAction(const std::string& word) {
    if (word == "FB")
        return "Like our page on Facebook";
    if (word == "TWT")
        return "Follow us on Twitter";
    if (word == "RATE")
        return "Rate the game in the store";
    if (word == "VIDEO")
        return "Watch a short video";
    if (word == "GPLUS_SHARE")
        return "Share the game on Google+";
    if (word == "SUBSCRIBE_US")
        return "Subscribe to our channel";
    return nullptr;
}

}  // namespace

namespace HostQuestions {

// Not the same set as the offer words: "GPLUS" and "MAIL" are known only here, "GPLUS_SHARE" only
// there. The names are literals, so the pointer stays valid.
const char* channelName(const std::string& word) {
    if (word == "FB")
        return "Facebook";
    if (word == "GPLUS")
        return "Google+";
    if (word == "TWT")
        return "Twitter";
    if (word == "MAIL")
        return "mail";
    return nullptr;
}

const char* noticeFor(int code) {
    switch (code) {
        case kMoreGamesRequest:
            return "more games asked for";
        case kPuzzleSolvedRequest:
            return "puzzle solved";
        case kMainMenuShownRequest:
            return "main menu shown";
        case kLevelListShownRequest:
            return "level list shown";
        case kPuzzleShownRequest:
            return "puzzle screen shown";
        default:
            return nullptr;
    }
}

// Looks at the code alone. It can be true where questionFor() still returns false, as for a
// purchase whose product identifier matches no pack.
bool isQuestion(int code) {
    return code == kRateWithRewardRequest || code == kRateRequest || code == kPurchaseRequest ||
           code == kOfferRequest || code == kHelpRequest || code == kExitRequest;
}

bool questionFor(int code, const std::string& argument, HostQuestion& question) {
    // Clears what an earlier question left in the object. When the result is false, the title and
    // message are empty and only the default buttons are filled in.
    question = {};
    question.yes = "Done";
    question.no = "Not now";
    switch (code) {
        case kPurchaseRequest: {
            int pack = packOfProduct(argument);
            if (pack == 0)
                return false;
            auto& store = engine::SettingsStore::getInstance();
            // The amount the game recorded for this purchase, which its shop row showed and its
            // success credits; the stored one when none of this pack is in flight.
            const PurchaseInFlight record = PurchaseInFlight::load(PurchaseInFlight::Kind::Pack);
            // The record counts only if it is in flight and for this very item; a record for pack
            // 2 says nothing about a question for pack 3. Without a stored amount the item's own
            // number serves as the coin count, so that number is both identifier and default.
            int amount = record.inFlight() && record.item == kShopItems[pack - 1]
                             ? record.amount
                             : store.getIntegerForKey(keys::coinAmount(pack), kShopItems[pack - 1]);
            // The price always comes from the settings, even when the amount came from the record,
            // with the default string of the same pack as fallback.
            std::string price = store.getStringForKey(keys::coinPriceString(pack),
                                                      keys::kDefaultPriceStrings[pack - 1]);
            question.title = "Coin shop";
            question.message = "Buy " + std::to_string(amount) + " coins for " + price + "?";
            question.yes = "Buy";
            question.no = "Cancel";
            return true;
        }
        case kOfferRequest: {
            const char* action = offerAction(argument);
            if (!action)
                return false;
            question.title = "Free coins";
            // The action opens the sentence: "RATE" gives "Rate the game in the store, then come
            // back. Was it done?"
            question.message = std::string(action) + ", then come back. Was it done?";
            return true;
        }
        case kHelpRequest: {
            // Checked before anything is put together, because appending a null pointer to a
            // string is undefined. "FB" ends the message with "friends on Facebook. Was it sent?"
            const char* channel = channelName(argument);
            if (!channel)
                return false;
            // The file by its name: its folder is the game's own, and a full path makes a line
            // wider than the window.
            question.title = "Ask friends";
            question.message = std::string(
                                   "Send the picture of this puzzle, quizgame.png in "
                                   "the game's folder, to your friends on ") +
                               channel + ". Was it sent?";
            return true;
        }
        // Both rating requests ask the same thing and ignore the argument; the caller keeps the
        // code to pass on to answer().
        case kRateWithRewardRequest:
        case kRateRequest:
            question.title = "Rate the game";
            question.message = "Rate the game in the store, then come back. Was it rated?";
            return true;
        case kExitRequest:
            question.title = "Leave the game";
            question.message = "Do you want to leave the game?";
            question.yes = "Leave";
            question.no = "Stay";
            return true;
        default:
            return false;
    }
}

// Neither value is checked here. Every code other than purchase and exit takes the bonus entry
// point, so a code that is only a notice would be answered as a bonus too.
void answer(int code, int choice) {
    log("host: request %d answered %d", code, choice);
    switch (code) {
        case kPurchaseRequest:
            HostApplication::answerPurchase(choice);
            break;
        case kExitRequest:
            HostApplication::answerExit(choice);
            break;
        default:
            HostApplication::answerBonus(choice);
            break;
    }
}

}  // namespace HostQuestions
