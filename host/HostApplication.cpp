/*
 * Links a host object to the call interface in both directions. install() registers lambdas that
 * unpack the arguments and forward them to the virtual methods, while the answer functions call
 * the native entry points directly with null for their first two parameters. The lambdas capture
 * `this`, so a host must stay in place and alive while it is installed.
 */
#include "host/HostApplication.h"

#include "shell/JniURL.h"

using engine::host::CallInterface;
using engine::host::HostArg;

HostApplication::~HostApplication() {
    uninstall();
}

void HostApplication::install() {
    auto& calls = CallInterface::getInstance();
    // Starts from an empty table, so methods an earlier host registered cannot be called any more.
    calls.unregisterAll();
    calls.registerStaticMethod(kHostActivityClass, "onSetTypeCall", "(I)V",
                               [this](const std::vector<HostArg>& args) {
                                   int code = std::get<int>(args.at(0));
                                   // Stored before the virtual call, so pendingCode() already
                                   // gives this code inside onSetTypeCall().
                                   rememberCode(code);
                                   onSetTypeCall(code);
                               });
    calls.registerStaticMethod(kHostActivityClass, "onPerformNativeAction", "(Ljava/lang/String;)V",
                               [this](const std::vector<HostArg>& args) {
                                   onPerformNativeAction(std::get<std::string>(args.at(0)));
                               });
    struct Banner {
        const char* name;
        const char* signature;
    };
    for (Banner banner :
         {Banner{"showAdmobJNI", "()V"}, Banner{"hideAdmobJNI", "()V"},
          Banner{"setAdmobVisibleJNI", "(I)V"}, Banner{"setVisibleAdmobJNI", "(Z)V"},
          Banner{"setAdmobVisibilityJNI", "(Ljava/lang/String;)V"}}) {
        // A copy for the lambda to own, since `banner` ends with each pass of the loop.
        std::string name = banner.name;
        calls.registerStaticMethod(kHostActivityClass, name, banner.signature,
                                   [this, name](const std::vector<HostArg>& args) {
                                       // Methods with the signature "()V" bring no argument and
                                       // pass null. Otherwise the pointer leads into `args`, so it
                                       // must not be kept after the call.
                                       onBannerCall(name, args.empty() ? nullptr : &args[0]);
                                   });
    }
    mInstalled = true;
}

void HostApplication::uninstall() {
    if (!mInstalled)
        return;
    CallInterface::getInstance().unregisterAll();
    mInstalled = false;
}

void HostApplication::answerPurchase(int status) {
    purchaseStatusFromJava(nullptr, nullptr, status);
}
void HostApplication::answerBonus(int status) {
    bonusStatusFromJava(nullptr, nullptr, status);
}
void HostApplication::answerExit(int buttonIndex) {
    nativeExitCallBack(nullptr, nullptr, buttonIndex);
}
void HostApplication::answerAlert(int buttonIndex) {
    nativeAlertCallBack(nullptr, nullptr, buttonIndex);
}
