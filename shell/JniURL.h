#pragma once
// The host bridge: the one request record, the dispatcher that hands a request to the host
// application's two static methods, and the native entry points through which the host answers.
// Only the latest request can be answered: every request overwrites the record.
#include <cstdint>

namespace NativeBridge {

using Callback = void (*)(void* result);

// The request record. The item is copied into the record itself, so `data` points at `item` (or
// is null when the request has none) and never at the requesting function's local copy.
struct NativeHelper {
    std::int32_t type = 0;
    Callback callback = nullptr;
    std::int32_t* data = nullptr;
    std::int32_t item = 0;

    // Stores the request and runs the dispatcher on it.
    void onNativeCall(Callback callback, std::int32_t* data, std::int32_t type);
};

// Hears an answer for a request the shared record no longer holds: a purchase (188), a free-coin
// offer (288), a rating for coins (144) or a help request (388) that is still in flight in its
// own record although a newer request (or a restart) has replaced it in the shared one. Returns
// false when nothing of its kind was in flight, and the answer then goes on as the entry points
// below say.
using LateAnswerHandler = bool (*)(int status);
void setLateAnswerHandler(std::int32_t code, LateAnswerHandler handler);

}  // namespace NativeBridge

// The host activity class whose static methods the dispatcher calls.
inline constexpr const char* kHostActivityClass = "app/QuizHostActivity";

// The record, owned by the application object for the life of the process (null before launch
// and after it is destroyed), and the record of the request in flight.
extern NativeBridge::NativeHelper* miOSBridge;
extern NativeBridge::NativeHelper* staticPointer;

// The host argument for an item of codes 188, 288, 388 and 488; null when the item is not in
// that code's table.
const char* hostArgumentForItem(std::int32_t code, std::int32_t item);

extern "C" {
// The dispatcher. Returns 0 when the host's methods cannot be found (nothing is sent and no
// callback runs), 1 otherwise.
int onJniNativeMethodCall(NativeBridge::NativeHelper* record);

// Answers from the host, called on the engine's main thread. The environment and class arguments
// of the platform's native-method convention are accepted and unused. Each status entry point
// answers the pending request when it is the entry point's own kind (188 for purchases, 288 for
// offers) or one either may answer (144, 244, 388); otherwise its own kind's request in flight
// hears it (the late-answer handler), then a rating or help request in flight (the one asked
// last first), and failing those the pending request.
void purchaseStatusFromJava(void* env, void* clazz, int status);
void bonusStatusFromJava(void* env, void* clazz, int status);
void nativeExitCallBack(void* env, void* clazz, int buttonIndex);
void nativeAlertCallBack(void* env, void* clazz, int buttonIndex);

// The advertising banner's functions; no screen calls them.
void showAdmobJNI();
void hideAdmobJNI();
void setAdmobVisibleJNI(int value);
void setVisibleAdmobJNI(bool visible);
void setAdmobVisibilityJNI(const char* text);
}
