/*
 * Carries a dialog's request to the host bridge and its answer back, matching the two by the code
 * left in the bridge's record.
 */
#include "dialogs/DialogRequest.h"

#include <cstdint>

namespace dialogkit {

void DialogRequest::send(int requested, int item) const {
    if (requested != code || miOSBridge == nullptr || hostArgumentForItem(code, item) == nullptr)
        return;
    std::int32_t data = item;
    // Set before the call, because complete() accepts an answer only under this code.
    miOSBridge->type = code;
    miOSBridge->onNativeCall(completion, &data, code);
}

void DialogRequest::complete(const void* status, Answer answer) const {
    if (answer && miOSBridge != nullptr && miOSBridge->type == code && status != nullptr) {
        const int item = *clickedAt;
        *clickedAt = 0;
        answer(*static_cast<const int*>(status), item);
    }
    *clickedAt = 0;
}

}  // namespace dialogkit
