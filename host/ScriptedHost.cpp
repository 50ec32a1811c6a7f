/*
 * Appends each incoming call to one list, so requests, their arguments and banner calls keep the
 * order they came in.
 */
#include "host/ScriptedHost.h"

void ScriptedHost::onSetTypeCall(int code) {
    mCalls.push_back({"onSetTypeCall", code});
}

void ScriptedHost::onPerformNativeAction(const std::string& argument) {
    mCalls.push_back({"onPerformNativeAction", argument});
}

void ScriptedHost::onBannerCall(const std::string& method, const engine::host::HostArg* argument) {
    // The empty string stays as the argument when a banner method brings none.
    HostCall call{method, std::string()};
    if (argument)
        std::visit([&](const auto& value) { call.arg = value; }, *argument);
    mCalls.push_back(std::move(call));
}

std::vector<int> ScriptedHost::codes() const {
    std::vector<int> result;
    for (const auto& call : mCalls) {
        // The name is tested first because std::get<int> throws on an entry holding a string.
        if (call.method == "onSetTypeCall")
            result.push_back(std::get<int>(call.arg));
    }
    return result;
}
