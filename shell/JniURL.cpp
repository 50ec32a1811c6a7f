#include "shell/JniURL.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/host/CallInterface.h"
#include "shell/Protocol.h"

using engine::host::CallInterface;
using engine::host::HostArg;
using engine::host::MethodInfo;

NativeBridge::NativeHelper* miOSBridge = nullptr;
NativeBridge::NativeHelper* staticPointer = nullptr;

namespace {

using namespace protocol;

// The request codes the exit and alert entry points wait for.
constexpr std::int32_t kExitCode = kExitRequest;
constexpr std::int32_t kAlertCode = kAlertRequest;
// The codes of the two status entry points' own kinds, and those either may answer.
constexpr std::int32_t kPurchaseCode = kPurchaseRequest, kOfferCode = kOfferRequest;
constexpr std::int32_t kAnsweredByEither[] = {kRateWithRewardRequest, kRateRequest, kHelpRequest};

NativeBridge::LateAnswerHandler gLatePurchase = nullptr;
NativeBridge::LateAnswerHandler gLateOffer = nullptr;
// The late-answer handlers of the requests either entry point may answer that keep a record of
// their own (the rating for coins and the help request), the one asked last first.
NativeBridge::LateAnswerHandler gLateRating = nullptr;
NativeBridge::LateAnswerHandler gLateHelp = nullptr;
bool gHelpAskedLast = false;

struct ItemArgument {
    std::int32_t code;
    std::int32_t item;
    const char* argument;
};

constexpr ItemArgument kItemArguments[] = {
    {kPurchaseRequest, kPackItems[0], "com.pinwheelapp.games.vuvaroviza.coin1"},
    {kPurchaseRequest, kPackItems[1], "com.pinwheelapp.games.vuvaroviza.coin2"},
    {kPurchaseRequest, kPackItems[2], "com.pinwheelapp.games.vuvaroviza.coin3"},
    {kPurchaseRequest, kPackItems[3], "com.pinwheelapp.games.vuvaroviza.coin4"},
    {kPurchaseRequest, kPackItems[4], "com.pinwheelapp.games.vuvaroviza.coin5"},
    {kOfferRequest, kFacebookOffer, "FB"},
    {kOfferRequest, kTwitterOffer, "TWT"},
    {kOfferRequest, kRateOffer, "RATE"},
    {kOfferRequest, kVideoOffer, "VIDEO"},
    {kOfferRequest, kGplusShareOffer, "GPLUS_SHARE"},
    {kOfferRequest, kSubscribeOffer, "SUBSCRIBE_US"},
    {kHelpRequest, kFacebookHelp, "FB"},
    {kHelpRequest, kGplusHelp, "GPLUS"},
    {kHelpRequest, kTwitterHelp, "TWT"},
    {kHelpRequest, kOthersHelp, "MAIL"},
    {kShareRequest, kTwitterShare, "TWT"},
    {kShareRequest, kFacebookShare, "FB"},
    {kShareRequest, kMailShare, "MAIL"},
    {kShareRequest, kGplusShare, "GPLUS"},
};

void runCallback(NativeBridge::NativeHelper* record, int value) {
    if (record->callback)
        record->callback(&value);
}

void callHost(const MethodInfo& method, HostArg argument) {
    CallInterface::getInstance().callStaticVoidMethod(method, {std::move(argument)});
}

// Sends the item's argument; false (after a log line) when the item is not in the table, so that
// nothing undefined ever reaches the host.
bool performWithItem(const MethodInfo& perform, const NativeBridge::NativeHelper* record) {
    const char* argument =
        record->data ? hostArgumentForItem(record->type, *record->data) : nullptr;
    if (argument == nullptr) {
        engine::log("onJniNativeMethodCall: no item for request %d (item %s), nothing sent",
                    record->type, record->data ? std::to_string(*record->data).c_str() : "none");
        return false;
    }
    callHost(perform, CallInterface::newStringUTF(argument));
    return true;
}

// The answer entry points share this: the pending record's callback with the host's value.
void answerPending(int value) {
    if (staticPointer && staticPointer->callback)
        staticPointer->callback(&value);
}

// Whether a late-answer handler took the answer.
bool lateTakes(NativeBridge::LateAnswerHandler late, int status) {
    return late && late(status);
}

// A status entry point: the pending request hears it when it is of the entry point's kind or one
// either may answer; otherwise a request of its kind still in flight does, then a rating or help
// request still in flight (either entry point answers those), and failing all the pending one.
void answerStatus(std::int32_t ownCode, NativeBridge::LateAnswerHandler late, int status) {
    const std::int32_t pending = staticPointer ? staticPointer->type : 0;
    bool pendingHears = pending == ownCode;
    for (std::int32_t code : kAnsweredByEither)
        pendingHears = pendingHears || pending == code;
    if (!pendingHears) {
        NativeBridge::LateAnswerHandler first = gHelpAskedLast ? gLateHelp : gLateRating;
        NativeBridge::LateAnswerHandler second = gHelpAskedLast ? gLateRating : gLateHelp;
        if (lateTakes(late, status) || lateTakes(first, status) || lateTakes(second, status))
            return;
    }
    answerPending(status);
}

void callBanner(const char* name, const char* signature, std::vector<HostArg> args) {
    MethodInfo method;
    if (CallInterface::getInstance().getStaticMethodInfo(method, kHostActivityClass, name,
                                                         signature)) {
        CallInterface::getInstance().callStaticVoidMethod(method, std::move(args));
    }
}

}  // namespace

const char* hostArgumentForItem(std::int32_t code, std::int32_t item) {
    for (const auto& entry : kItemArguments) {
        if (entry.code == code && entry.item == item)
            return entry.argument;
    }
    return nullptr;
}

void NativeBridge::NativeHelper::onNativeCall(Callback newCallback, std::int32_t* newData,
                                              std::int32_t newType) {
    type = newType;
    callback = newCallback;
    // The record outlives the requesting function: it keeps its own copy of the item.
    item = newData ? *newData : 0;
    data = newData ? &item : nullptr;
    onJniNativeMethodCall(this);
}

void NativeBridge::setLateAnswerHandler(std::int32_t code, LateAnswerHandler handler) {
    if (code == kPurchaseCode)
        gLatePurchase = handler;
    else if (code == kOfferCode)
        gLateOffer = handler;
    else if (code == kRateWithRewardRequest)
        gLateRating = handler;
    else if (code == kHelpRequest)
        gLateHelp = handler;
}

extern "C" int onJniNativeMethodCall(NativeBridge::NativeHelper* record) {
    if (record == nullptr)
        return 0;
    auto& calls = CallInterface::getInstance();
    MethodInfo perform, setType;
    if (!calls.getStaticMethodInfo(perform, kHostActivityClass, "onPerformNativeAction",
                                   "(Ljava/lang/String;)V") ||
        !calls.getStaticMethodInfo(setType, kHostActivityClass, "onSetTypeCall", "(I)V")) {
        return 0;
    }
    staticPointer = record;
    if (record->type == kHelpRequest || record->type == kRateWithRewardRequest)
        gHelpAskedLast = record->type == kHelpRequest;
    callHost(setType, static_cast<int>(record->type));

    switch (record->type) {
        case kMoreGamesRequest:
            callHost(perform, std::string());
            runCallback(record, kMoreGamesRequest);
            break;
        case kPuzzleSolvedRequest:
        case kMainMenuShownRequest:
        case kLevelListShownRequest:
        case kPuzzleShownRequest:
            callHost(perform, std::string());
            runCallback(record, 1);
            break;
        case kRateWithRewardRequest:
        case kRateRequest:
        case kExitCode:
            callHost(perform, std::string());
            break;
        case kPurchaseRequest:
        case kOfferRequest:
        case kHelpRequest:
            performWithItem(perform, record);
            break;
        case kShareRequest:
            if (record->data && hostArgumentForItem(kShareRequest, *record->data)) {
                runCallback(record, 1);
            }
            performWithItem(perform, record);
            break;
        default:
            break;
    }
    return 1;
}

extern "C" void purchaseStatusFromJava(void*, void*, int status) {
    answerStatus(kPurchaseCode, gLatePurchase, status);
}

extern "C" void bonusStatusFromJava(void*, void*, int status) {
    answerStatus(kOfferCode, gLateOffer, status);
}

extern "C" void nativeExitCallBack(void*, void*, int buttonIndex) {
    if (staticPointer && staticPointer->type == kExitCode)
        answerPending(buttonIndex);
}

extern "C" void nativeAlertCallBack(void*, void*, int buttonIndex) {
    if (staticPointer && staticPointer->type == kAlertCode)
        answerPending(buttonIndex);
}

extern "C" void showAdmobJNI() {
    callBanner("showAdmobJNI", "()V", {});
}
extern "C" void hideAdmobJNI() {
    callBanner("hideAdmobJNI", "()V", {});
}
extern "C" void setAdmobVisibleJNI(int value) {
    callBanner("setAdmobVisibleJNI", "(I)V", {value});
}
extern "C" void setVisibleAdmobJNI(bool visible) {
    callBanner("setVisibleAdmobJNI", "(Z)V", {visible});
}
extern "C" void setAdmobVisibilityJNI(const char* text) {
    callBanner("setAdmobVisibilityJNI", "(Ljava/lang/String;)V",
               {CallInterface::newStringUTF(text)});
}
