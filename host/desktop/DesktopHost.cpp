/*
 * Plays the phone's part for the game on a desktop. The two callbacks the game reaches only log
 * and queue: onPerformNativeAction puts questions, Share and More on mPending, and serviceRequests
 * later takes the whole queue and works through it in order. A question goes to ask, which uses
 * the injected prompt or an SDL box and falls back to the policy, and the choice returns to the
 * game through answer. Share ends in a one-button notice; More starts a browser process whose id
 * stays in mOpeners until reapOpeners collects it.
 */
#include "host/desktop/DesktopHost.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/base/Log.h"
#include "host/HostQuestions.h"
#include "host/desktop/MessageBoxPlacement.h"
#include "shell/JniURL.h"
#include "shell/Protocol.h"

using engine::log;

namespace {

// Carried out by the host between frames, with nothing to answer: More and Share.
bool isAction(int code) {
    return code == protocol::kMoreGamesRequest || code == protocol::kShareRequest;
}

// The game's store identifier: the products are named after it ("<game>.coin1").
std::string gameIdentifier() {
    // Cuts the first pack's product at its last dot. A product without a dot is returned whole,
    // and with no product at all the identifier is empty.
    const char* first = hostArgumentForItem(protocol::kPurchaseRequest, protocol::kPackItems[0]);
    std::string product = first ? first : "";
    std::size_t dot = product.rfind('.');
    return dot == std::string::npos ? product : product.substr(0, dot);
}

// The program's full path when PATH (or the name itself, when it has a slash) names one that
// can be run; empty otherwise.
std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty entry in PATH means the current directory.
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        // Directories usually carry the execute bit too, so access alone would accept a folder
        // that has the program's name.
        if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate))
            return candidate;
    }
    return {};
}

}  // namespace

DesktopHost::DesktopHost(Policy policy, Prompt prompt)
    : mPolicy(policy), mPrompt(std::move(prompt)) {}

bool DesktopHost::parsePolicy(const std::string& text, Policy& policy) {
    return parseHostPolicy(text, policy);
}

void DesktopHost::onSetTypeCall(int code) {
    ScriptedHost::onSetTypeCall(code);
    if (!HostQuestions::isQuestion(code) && !HostQuestions::noticeFor(code) && !isAction(code)) {
        log("host: request %d is not one this host knows; nothing done", code);
    }
}

void DesktopHost::onPerformNativeAction(const std::string& argument) {
    ScriptedHost::onPerformNativeAction(argument);
    int code = pendingCode();
    // More and Share are carried out between frames; the other notices are only logged.
    if (isAction(code)) {
        if (code == protocol::kShareRequest) {
            const char* channel = HostQuestions::channelName(argument);
            log("host: share the app on %s", channel ? channel : argument.c_str());
        }
        mPending.push_back({code, argument});
    } else if (const char* notice = HostQuestions::noticeFor(code)) {
        log("host: %s (%d)", notice, code);
    } else if (HostQuestions::isQuestion(code)) {
        mPending.push_back({code, argument});
    }
}

bool DesktopHost::questionFor(int code, const std::string& argument, HostQuestion& question) {
    return HostQuestions::questionFor(code, argument, question);
}

void DesktopHost::serviceRequests() {
    reapOpeners();
    // Answers may lead to new requests; those wait for the next call.
    std::deque<Request> batch;
    // Swapping leaves mPending empty, so a request made while an answer runs lands in the new
    // queue and not in the deque this loop walks, where push_back would invalidate the iterators.
    batch.swap(mPending);
    for (const Request& request : batch) {
        if (request.code == protocol::kShareRequest) {
            const char* channel = HostQuestions::channelName(request.argument);
            share(channel ? channel : request.argument);
            continue;
        }
        if (request.code == protocol::kMoreGamesRequest) {
            openMoreGames();
            continue;
        }
        HostQuestion question;
        if (!questionFor(request.code, request.argument, question)) {
            // A question that cannot be put together still gets an answer, 0, so the game hears
            // back about it.
            log("host: request %d with \"%s\" cannot be carried out; answered 0", request.code,
                request.argument.c_str());
            answer(request.code, 0);
            continue;
        }
        answer(request.code, ask(question));
    }
}

int DesktopHost::ask(const HostQuestion& question) {
    // A negative choice means that no box appeared, which is different from 0, the player's
    // refusal. Only then does the policy decide, with 1 for Approve and 0 for Decline.
    int choice = mPrompt ? mPrompt(question) : showMessageBox(question);
    if (choice < 0) {
        choice = mPolicy == Policy::Approve ? 1 : 0;
        log("host: no message box for \"%s\"; the %s policy answers %d", question.message.c_str(),
            mPolicy == Policy::Approve ? "approve" : "decline", choice);
    }
    return choice;
}

std::string DesktopHost::shareText() {
    return "Guess the pictures with me in Vimalo Quiz! " +
           std::string("https://play.google.com/store/apps/details?id=") + gameIdentifier();
}

std::string DesktopHost::moreGamesPage() {
    // The publisher's other games: the store's search for the games named like this one.
    std::string id = gameIdentifier();
    // Drops the last part of the identifier: "org.sample.quiz" would search for "org.sample". An
    // identifier without a dot is searched for as it is.
    std::size_t dot = id.rfind('.');
    return "https://play.google.com/store/search?c=apps&q=" +
           (dot == std::string::npos ? id : id.substr(0, dot));
}

std::string DesktopHost::wrap(const std::string& text, std::size_t width) {
    std::string out, line;
    std::stringstream paragraphs(text);
    bool firstParagraph = true;
    for (std::string paragraph; std::getline(paragraphs, paragraph, '\n');) {
        // The break goes before each paragraph but the first, so blank lines inside the text
        // survive and no break is added at its end.
        if (!firstParagraph)
            out += '\n';
        firstParagraph = false;
        std::stringstream words(paragraph);
        line.clear();
        for (std::string word; words >> word;) {
            // The 1 counts the joining space. With a width of 10, "Buy 100 coins now" breaks
            // before "coins" (7 + 1 + 5 = 13) and gives "Buy 100" and "coins now". A word longer
            // than the width gets a line of its own and is not split, so a link stays whole.
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                out += line + '\n';
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        out += line;
    }
    return out;
}

void DesktopHost::share(const std::string& channel) {
    const std::string text = shareText();
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        log("host: the share text cannot go on the clipboard (%s)", SDL_GetError());
        tell("Share", "The share text could not be put on the clipboard. Share this on " + channel +
                          ":\n" + text);
        return;
    }
    log("host: the share text for %s is on the clipboard: %s", channel.c_str(), text.c_str());
    tell("Share",
         "The share text is on the clipboard, ready to paste into " + channel + ":\n" + text);
}

void DesktopHost::openMoreGames() {
    const std::string page = moreGamesPage();
    const std::string opener = findProgram(mOpener);
    if (opener.empty()) {
        log("host: more games: no %s to open %s", mOpener.c_str(), page.c_str());
        tell("More games", "This machine has no " + mOpener +
                               " to open the more-games page in a browser. The page is:\n" + page);
        return;
    }
    // The page goes to the opener as one argument, never through a shell; the opener is left
    // to itself and reaped when it ends.
    pid_t child = 0;
    // posix_spawn wants non-const pointers ended by a null, hence the casts; both strings outlive
    // the call.
    char* argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(page.c_str()), nullptr};
    // The error number is the return value itself, zero for success, and only then does child hold
    // a process id to keep.
    if (::posix_spawn(&child, opener.c_str(), nullptr, nullptr, argv, environ) != 0) {
        log("host: more games: %s could not be started for %s", opener.c_str(), page.c_str());
        tell("More games", "The more-games page could not be opened. It is:\n" + page);
        return;
    }
    mOpeners.push_back(child);
    log("host: more games: %s %s", opener.c_str(), page.c_str());
}

void DesktopHost::reapOpeners() {
    for (auto it = mOpeners.begin(); it != mOpeners.end();) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 at once while the opener still runs. Its id or -1 means
        // there is nothing left to wait for, so the entry goes, and erase hands back the next
        // position to continue from.
        it = ::waitpid(*it, &status, WNOHANG) == 0 ? it + 1 : mOpeners.erase(it);
    }
}

// The empty `no` marks a notice, which showMessageBox draws with one button. The reply is dropped,
// so the policy plays no part here.
void DesktopHost::tell(const std::string& title, const std::string& message) {
    HostQuestion notice{.title = title, .message = message, .yes = "OK", .no = ""};
    if (mPrompt) {
        mPrompt(notice);
        return;
    }
    showMessageBox(notice);
}

int DesktopHost::showMessageBox(const HostQuestion& question) {
    // The button ids are the answers themselves, 0 and 1.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, question.no.c_str()},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, question.yes.c_str()},
    };
    const bool notice = question.no.empty();
    // A notice has one button, so this copy of it takes Escape as well as Return.
    SDL_MessageBoxButtonData ok = buttons[1];
    if (notice)
        ok.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    // Wrapped so the box is narrower than the window it is centred over.
    const std::string message = wrap(question.message);
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = mWindow;
    data.title = question.title.c_str();
    // The data holds bare pointers, so the wrapped text lives in a local until the box has closed.
    data.message = message.c_str();
    data.numbuttons = notice ? 1 : 2;
    data.buttons = notice ? &ok : buttons;
    int chosen = -1;
    // Must exist before SDL_ShowMessageBox, which blocks until the box closes; its destructor ends
    // the helper thread on both return paths.
    MessageBoxPlacement placement(mWindow, question.title);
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
