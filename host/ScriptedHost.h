#pragma once
// The host for tests and automation: records every call it receives, in order, and answers only
// when told to (purchase, bonus, exit, alert), as a phone's host would once the player acted.
#include <string>
#include <variant>
#include <vector>

#include "host/HostApplication.h"

struct HostCall {
    std::string method;  // "onSetTypeCall", "onPerformNativeAction", banner names
    std::variant<int, bool, std::string> arg;  // the int code, or the argument string
    bool operator==(const HostCall&) const = default;
};

class ScriptedHost : public HostApplication {
public:
    void onSetTypeCall(int code) override;
    void onPerformNativeAction(const std::string& argument) override;
    void onBannerCall(const std::string& method, const engine::host::HostArg* argument) override;

    const std::vector<HostCall>& calls() const { return mCalls; }
    // The request codes received, in order (the onSetTypeCall arguments).
    std::vector<int> codes() const;
    void clear() { mCalls.clear(); }

private:
    std::vector<HostCall> mCalls;
};
