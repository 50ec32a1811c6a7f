#pragma once
// The platform-side half of the app as the native core sees it: the two static methods the
// bridge calls (and the banner methods), and the four native entry points it answers through.
// A concrete host (scripted for tests and automation, desktop for play) decides how to perform
// each request and when to answer.
#include <string>

#include "engine/host/CallInterface.h"

class HostApplication {
public:
    virtual ~HostApplication();

    // Registers this host's static methods with the call interface under the host activity class;
    // uninstall() removes every registered method. One host is installed at a time.
    void install();
    void uninstall();

    // The static methods. onSetTypeCall comes first for every request, onPerformNativeAction
    // second for the codes that carry an argument string.
    virtual void onSetTypeCall(int code) = 0;
    virtual void onPerformNativeAction(const std::string& argument) = 0;
    // The banner methods; `method` is the function's name, `argument` its value if any.
    virtual void onBannerCall(const std::string& method, const engine::host::HostArg* argument) {}

    // Answers, through the native entry points. Call them on the engine's main thread.
    static void answerPurchase(int status);
    static void answerBonus(int status);
    static void answerExit(int buttonIndex);
    static void answerAlert(int buttonIndex);

    // The code of the latest onSetTypeCall, so a host knows what the next argument is for.
    int pendingCode() const { return mPendingCode; }

protected:
    void rememberCode(int code) { mPendingCode = code; }

private:
    int mPendingCode = 0;
    bool mInstalled = false;
};
