#include "host/desktop/DesktopHost.h"

#include <SDL.h>

#include "engine/base/Log.h"
#include "host/HostQuestions.h"
#include "shell/Protocol.h"

using engine::log;

DesktopHost::DesktopHost(Policy policy, Prompt prompt)
    : mPolicy(policy), mPrompt(std::move(prompt)) {}

bool DesktopHost::parsePolicy(const std::string& text, Policy& policy) {
    return parseHostPolicy(text, policy);
}

void DesktopHost::onSetTypeCall(int code) {
    ScriptedHost::onSetTypeCall(code);
    if (!HostQuestions::isQuestion(code) && !HostQuestions::noticeFor(code) &&
        code != protocol::kShareRequest) {
        log("host: request %d is not one this host knows; nothing done", code);
    }
}

void DesktopHost::onPerformNativeAction(const std::string& argument) {
    ScriptedHost::onPerformNativeAction(argument);
    int code = pendingCode();
    if (const char* notice = HostQuestions::noticeFor(code)) {
        log("host: %s (%d)", notice, code);
    } else if (code == protocol::kShareRequest) {
        const char* channel = HostQuestions::channelName(argument);
        log("host: share the app on %s", channel ? channel : argument.c_str());
    } else if (HostQuestions::isQuestion(code)) {
        mPending.push_back({code, argument});
    }
}

bool DesktopHost::questionFor(int code, const std::string& argument, HostQuestion& question) {
    return HostQuestions::questionFor(code, argument, question);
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
    HostQuestions::answer(code, choice);
}
