#pragma once
// The host application of the desktop: it answers the game's requests as a phone's host would,
// asking the player with a message box where a phone would show its own screen. A purchase asks
// "Buy <amount> coins for <price>?" (Buy / Cancel); the free-coin offers, the rating page and the
// help channels ask whether the player completed the action (Done / Not now); the exit request
// asks to confirm leaving. Notices (a screen shown, a puzzle solved, more games) and shares are
// logged. Where no message box can be shown, the configured policy answers.
//
// Questions are not asked inside the game's frame: a request is queued and asked by
// serviceRequests(), which the platform calls on the main thread between frames; the answer goes
// through the native entry points from there. Every call is also recorded, as the scripted host
// records it, for the dump.
#include <deque>
#include <functional>
#include <string>

#include "host/HostPolicy.h"
#include "host/HostQuestions.h"
#include "host/ScriptedHost.h"

struct SDL_Window;

class DesktopHost : public ScriptedHost {
public:
    // How a request is answered when no message box can be shown.
    using Policy = HostPolicy;
    // Shows the question; 1 for the affirmative button, 0 for the other (or the box closed
    // without a choice), -1 when no box could be shown.
    using Prompt = std::function<int(const HostQuestion&)>;

    // Without a prompt, SDL message boxes ask (over the window given by setWindow).
    explicit DesktopHost(Policy policy = Policy::Decline, Prompt prompt = {});

    // "approve" or "decline"; false for anything else.
    static bool parsePolicy(const std::string& text, Policy& policy);
    void setWindow(SDL_Window* window) { mWindow = window; }
    Policy policy() const { return mPolicy; }

    void onSetTypeCall(int code) override;
    void onPerformNativeAction(const std::string& argument) override;

    // Asks the questions queued since the last call, in order, and answers each one.
    void serviceRequests();
    bool hasPendingRequests() const { return !mPending.empty(); }

    // The question a request asks; false for the requests that are only noted.
    static bool questionFor(int code, const std::string& argument, HostQuestion& question);

private:
    struct Request {
        int code;
        std::string argument;
    };
    int ask(const HostQuestion& question);
    int showMessageBox(const HostQuestion& question);
    void answer(int code, int choice);

    Policy mPolicy;
    Prompt mPrompt;
    SDL_Window* mWindow = nullptr;
    std::deque<Request> mPending;
};
