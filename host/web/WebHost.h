#pragma once
// The host application of the web: the page's JavaScript answers the game's requests as a phone's
// host would, in HTML dialogs over the canvas (web/shell/quiz.js). A question (purchase, offer,
// rating, help, exit) goes to the page with its texts; the page answers through
// quiz_web_host_answer when the player has chosen, outside the game's frame. Sharing the app goes
// to the browser's share sheet or the clipboard. Every call is also recorded, as the scripted
// host records it, for the dump.
#include "host/ScriptedHost.h"

class WebHost : public ScriptedHost {
public:
    void onSetTypeCall(int code) override;
    void onPerformNativeAction(const std::string& argument) override;
};
