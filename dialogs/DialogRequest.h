#pragma once
// What the four dialogs' request and completion functions share: a dialog's request to the host
// goes through the one request record of the bridge, and an answer is for the dialog only while
// that record still holds the dialog's own code (any newer request has overwritten it). The item
// of the request in flight is the dialog's item-click global, which is 0 once an answer is in.
#include "shell/JniURL.h"

namespace dialogkit {

// A dialog's answer to its own request, with the host's status and the item it was for.
using Answer = void (*)(int status, int item);

struct DialogRequest {
    // The dialog's own request code (188, 288, 388 or 488).
    int code;
    // The dialog's item-click global: the item of its request in flight, 0 when none.
    int* clickedAt;
    // The dialog's completion, which the bridge calls with a pointer to the status.
    NativeBridge::Callback completion;

    // Sends `item` when `requested` is the dialog's own code, the record exists and the bridge
    // knows the item for that code; anything else is ignored, so nothing undefined reaches the
    // host. The record keeps its own copy of the item.
    void send(int requested, int item) const;

    // Hands the answer to `answer` (when given) with the item in flight, when the record still
    // holds the dialog's code and there is a status. The item-click global is 0 while `answer`
    // runs, so a request the answer leads to cannot be answered with this item, and 0 after it
    // in every case.
    void complete(const void* status, Answer answer) const;
};

}  // namespace dialogkit
