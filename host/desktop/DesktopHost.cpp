#include "host/desktop/DesktopHost.h"

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "shell/JniURL.h"
#include "state/SettingsKeys.h"

using engine::log;

namespace {

constexpr int kShopItems[5] = {100, 250, 750, 2000, 5000};

// The pack (1..5) of a product identifier, 0 when it names none.
int packOfProduct(const std::string& product) {
    for (int i = 0; i < 5; ++i) {
        const char* id = hostArgumentForItem(188, kShopItems[i]);
        if (id && product == id)
            return i + 1;
    }
    return 0;
}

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
        case 20:
            return "more games asked for";
        case 24:
            return "puzzle solved";
        case 100:
            return "main menu shown";
        case 200:
            return "level list shown";
        case 300:
            return "puzzle screen shown";
        default:
            return nullptr;
    }
}

bool isQuestion(int code) {
    return code == 144 || code == 244 || code == 188 || code == 288 || code == 388 || code == 989;
}

}  // namespace

DesktopHost::DesktopHost(Policy policy, Prompt prompt)
    : mPolicy(policy), mPrompt(std::move(prompt)) {}

bool DesktopHost::parsePolicy(const std::string& text, Policy& policy) {
    return parseHostPolicy(text, policy);
}

void DesktopHost::onSetTypeCall(int code) {
    ScriptedHost::onSetTypeCall(code);
    if (!isQuestion(code) && !noticeFor(code) && code != 488) {
        log("host: request %d is not one this host knows; nothing done", code);
    }
}

void DesktopHost::onPerformNativeAction(const std::string& argument) {
    ScriptedHost::onPerformNativeAction(argument);
    int code = pendingCode();
    if (const char* notice = noticeFor(code)) {
        log("host: %s (%d)", notice, code);
    } else if (code == 488) {
        const char* channel = channelName(argument);
        log("host: share the app on %s", channel ? channel : argument.c_str());
    } else if (isQuestion(code)) {
        mPending.push_back({code, argument});
    }
}

bool DesktopHost::questionFor(int code, const std::string& argument, HostQuestion& question) {
    question = {};
    question.yes = "Done";
    question.no = "Not now";
    switch (code) {
        case 188: {
            int pack = packOfProduct(argument);
            if (pack == 0)
                return false;
            auto& store = engine::SettingsStore::getInstance();
            int amount = store.getIntegerForKey(keys::coinAmount(pack), kShopItems[pack - 1]);
            std::string price = store.getStringForKey(keys::coinPriceString(pack),
                                                      keys::kDefaultPriceStrings[pack - 1]);
            question.title = "Coin shop";
            question.message = "Buy " + std::to_string(amount) + " coins for " + price + "?";
            question.yes = "Buy";
            question.no = "Cancel";
            return true;
        }
        case 288: {
            const char* action = offerAction(argument);
            if (!action)
                return false;
            question.title = "Free coins";
            question.message = std::string(action) + ", then come back. Was it done?";
            return true;
        }
        case 388: {
            const char* channel = channelName(argument);
            if (!channel)
                return false;
            std::string picture =
                engine::FileService::getInstance().getWritablePath() + "quizgame.png";
            question.title = "Ask friends";
            question.message = std::string("Send the picture of this puzzle (") + picture +
                               ") to your friends on " + channel + ". Was it sent?";
            return true;
        }
        case 144:
        case 244:
            question.title = "Rate the game";
            question.message = "Rate the game in the store, then come back. Was it rated?";
            return true;
        case 989:
            question.title = "Leave the game";
            question.message = "Do you want to leave the game?";
            question.yes = "Leave";
            question.no = "Stay";
            return true;
        default:
            return false;
    }
}

void DesktopHost::serviceRequests() {
    // Answers may lead to new requests; those wait for the next call.
    std::deque<Request> batch;
    batch.swap(mPending);
    for (const Request& request : batch) {
        HostQuestion question;
        if (!questionFor(request.code, request.argument, question)) {
            log("host: request %d with \"%s\" cannot be carried out; answered 0", request.code,
                request.argument.c_str());
            answer(request.code, 0);
            continue;
        }
        answer(request.code, ask(question));
    }
}

int DesktopHost::ask(const HostQuestion& question) {
    int choice = mPrompt ? mPrompt(question) : showMessageBox(question);
    if (choice < 0) {
        choice = mPolicy == Policy::Approve ? 1 : 0;
        log("host: no message box for \"%s\"; the %s policy answers %d", question.message.c_str(),
            mPolicy == Policy::Approve ? "approve" : "decline", choice);
    }
    return choice;
}

int DesktopHost::showMessageBox(const HostQuestion& question) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, question.no.c_str()},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, question.yes.c_str()},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = mWindow;
    data.title = question.title.c_str();
    data.message = question.message.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
        log("host: message box cannot be shown (%s)", SDL_GetError());
        return -1;
    }
    // Closed without a choice: as a phone's host, the player backed out.
    return chosen == 1 ? 1 : 0;
}

void DesktopHost::answer(int code, int choice) {
    log("host: request %d answered %d", code, choice);
    switch (code) {
        case 188:
            answerPurchase(choice);
            break;
        case 989:
            answerExit(choice);
            break;
        default:
            answerBonus(choice);
            break;
    }
}
