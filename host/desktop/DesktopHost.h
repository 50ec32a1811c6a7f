#pragma once
// The host application of the desktop: it answers the game's requests as a phone's host would,
// asking the player with a message box where a phone would show its own screen. A purchase asks
// "Buy <amount> coins for <price>?" (Buy / Cancel); the free-coin offers, the rating page and the
// help channels ask whether the player completed the action (Done / Not now); the exit request
// asks to confirm leaving. Notices (a screen shown, a puzzle solved) are logged. Share puts the
// share text with the game's link on the clipboard and says so in a message box; More opens the
// more-games page with xdg-open when the machine has it, and says what it would open when not.
// Where no message box can be shown, the configured policy answers. Every message box is
// parented to the game window (and so centred over it) and its text is wrapped to a width that
// fits over the window.
//
// Questions are not asked inside the game's frame: a request is queued and asked by
// serviceRequests(), which the platform calls on the main thread between frames; the answer goes
// through the native entry points from there. Every call is also recorded, as the scripted host
// records it, for the dump.
#include <deque>
#include <functional>
#include <string>
#include <vector>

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
    // The text Share puts on the clipboard, and the page More opens.
    static std::string shareText();
    static std::string moreGamesPage();
    // The text with its lines broken at spaces so that none is longer than `width` characters.
    static std::string wrap(const std::string& text, std::size_t width = 56);
    // The program that opens a page in the browser ("xdg-open" unless changed), looked up on
    // PATH when More is tapped.
    void setOpener(std::string program) { mOpener = std::move(program); }

private:
    struct Request {
        int code;
        std::string argument;
    };
    int ask(const HostQuestion& question);
    int showMessageBox(const HostQuestion& question);
    void answer(int code, int choice);
    // Share and More: carried out between frames, with nothing to answer.
    void share(const std::string& channel);
    void openMoreGames();
    void tell(const std::string& title, const std::string& message);
    void reapOpeners();

    Policy mPolicy;
    Prompt mPrompt;
    SDL_Window* mWindow = nullptr;
    std::deque<Request> mPending;
    std::string mOpener = "xdg-open";
    std::vector<int> mOpeners;  // process ids of openers still running
};
